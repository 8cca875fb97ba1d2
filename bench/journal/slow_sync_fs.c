// A passthrough file system whose syncs are slow: it shows the folder BACKING at the
// mount point and sleeps SYNC_MS (default 20) in every fsync and fdatasync of a file or
// a folder before passing it on, as a disk whose cache flush takes that long would.
// Everything else goes straight to BACKING. Built and mounted by bench/journal/enter.sh:
//
//   slow_sync_fs BACKING MOUNT_POINT [FUSE OPTIONS...]
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

// Opened once in main and kept for the life of the process. Every path is resolved against this
// descriptor, so a relative BACKING still works after FUSE goes into the background and changes
// its working directory.
static int backing = -1;
static long sync_ms = 20;

// The path inside BACKING: "/" is the folder itself.
static const char* rel(const char* path) { return path[1] ? path + 1 : "."; }

// Splits the delay into seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns. When a signal
// interrupts it, nanosleep leaves the remaining time in t, so the loop sleeps only the rest and
// the total stays right.
static void slow_sync(void) {
    struct timespec t = {sync_ms / 1000, (sync_ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// Turns the C convention of -1 and errno into the negative error number FUSE expects. Values from
// 0 up pass through, which is how read and write return their byte counts. Nothing that may change
// errno can come between the call and this.
static int result(int r) { return r < 0 ? -errno : r; }

static void* fs_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    // Reports BACKING's own inode numbers in place of ones made up by FUSE, so hard links to one
    // file show the same number.
    cfg->use_ino = 1;
    // Lets FUSE pass a null path to operations on an open handle. Those must therefore use fi->fh
    // and not call rel on the path before checking fi.
    cfg->nullpath_ok = 1;
    return NULL;
}

// An open file is asked through its descriptor, which works even after its name is gone. By name,
// a symbolic link is described itself, not its target.
static int fs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    if (fi) return result(fstat((int)fi->fh, st));
    return result(fstatat(backing, rel(path), st, AT_SYMLINK_NOFOLLOW));
}

static int fs_access(const char* path, int mask) { return result(faccessat(backing, rel(path), mask, 0)); }

static int fs_readlink(const char* path, char* buf, size_t size) {
    // readlinkat adds no terminator, so one byte is held back for it. A longer target is cut to
    // fit, and success is 0 here, not the length.
    ssize_t n = readlinkat(backing, rel(path), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = '\0';
    return 0;
}

static int fs_opendir(const char* path, struct fuse_file_info* fi) {
    int fd = openat(backing, rel(path), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return -errno;
    }
    // For a folder fh holds the DIR pointer, while for a file it holds a descriptor; the folder
    // handlers must cast it back accordingly. The stream now owns fd.
    fi->fh = (uint64_t)(uintptr_t)dir;
    return 0;
}

static int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                      enum fuse_readdir_flags flags) {
    (void)path, (void)offset, (void)flags;
    DIR* dir = (DIR*)(uintptr_t)fi->fh;
    // Each call lists the folder from the start, because fill is given offset 0 and FUSE buffers
    // the whole listing itself. Without the rewind, a second listing through the same handle would
    // come out empty.
    rewinddir(dir);
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        struct stat st = {0};
        st.st_ino = entry->d_ino;
        // Only the file type is known here, not the permissions: DTTOIF moves it to the type bits
        // of the mode, so DT_DIR, 4, becomes octal 040000.
        st.st_mode = (mode_t)DTTOIF(entry->d_type);
        // A nonzero return means the buffer takes no more entries.
        if (fill(buf, entry->d_name, &st, 0, 0)) break;
    }
    return 0;
}

static int fs_releasedir(const char* path, struct fuse_file_info* fi) {
    (void)path;
    // Closes the descriptor from fs_opendir too.
    closedir((DIR*)(uintptr_t)fi->fh);
    return 0;
}

static int fs_fsyncdir(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    slow_sync();
    // Borrowed from the stream, so it must not be closed here.
    int fd = dirfd((DIR*)(uintptr_t)fi->fh);
    return result(datasync ? fdatasync(fd) : fsync(fd));
}

static int fs_mkdir(const char* path, mode_t mode) { return result(mkdirat(backing, rel(path), mode)); }
static int fs_unlink(const char* path) { return result(unlinkat(backing, rel(path), 0)); }
// AT_REMOVEDIR makes unlinkat behave as rmdir.
static int fs_rmdir(const char* path) { return result(unlinkat(backing, rel(path), AT_REMOVEDIR)); }
// The target is stored as the text it is, without rel, since it need not name anything inside
// BACKING.
static int fs_symlink(const char* to, const char* path) { return result(symlinkat(to, backing, rel(path))); }
static int fs_link(const char* from, const char* to) { return result(linkat(backing, rel(from), backing, rel(to), 0)); }

static int fs_rename(const char* from, const char* to, unsigned int flags) {
    // renameat2 rather than renameat, so that flags such as RENAME_NOREPLACE reach BACKING.
    return result(renameat2(backing, rel(from), backing, rel(to), flags));
}

static int fs_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    if (fi) return result(fchmod((int)fi->fh, mode));
    return result(fchmodat(backing, rel(path), mode, 0));
}

static int fs_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
    if (fi) return result(fchown((int)fi->fh, uid, gid));
    return result(fchownat(backing, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

static int fs_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
    if (fi) return result(ftruncate((int)fi->fh, size));
    // There is no truncate relative to a folder descriptor, so the file is opened for the moment.
    int fd = openat(backing, rel(path), O_WRONLY);
    if (fd < 0) return -errno;
    // Taken before close, which could overwrite errno.
    int r = result(ftruncate(fd, size));
    close(fd);
    return r;
}

static int fs_utimens(const char* path, const struct timespec times[2], struct fuse_file_info* fi) {
    if (fi) return result(futimens((int)fi->fh, times));
    return result(utimensat(backing, rel(path), times, AT_SYMLINK_NOFOLLOW));
}

static int fs_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
    // The mode is used whole because main clears the umask.
    int fd = openat(backing, rel(path), fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int fs_open(const char* path, struct fuse_file_info* fi) {
    // Without O_NOFOLLOW, a link as the last part of the path is followed instead of failing with
    // ELOOP.
    int fd = openat(backing, rel(path), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int fs_read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)path;
    // pread carries its own offset, so requests served at once on one handle do not disturb a
    // shared file position.
    return result((int)pread((int)fi->fh, buf, size, offset));
}

static int fs_write(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)path;
    return result((int)pwrite((int)fi->fh, buf, size, offset));
}

static int fs_statfs(const char* path, struct statvfs* st) {
    (void)path;
    return result(fstatvfs(backing, st));
}

static int fs_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int fs_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    // The delay comes on top of whatever BACKING's own sync takes.
    slow_sync();
    return result(datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

static int fs_fallocate(const char* path, int mode, off_t offset, off_t length, struct fuse_file_info* fi) {
    (void)path;
    return result(fallocate((int)fi->fh, mode, offset, length));
}

static off_t fs_lseek(const char* path, off_t offset, int whence, struct fuse_file_info* fi) {
    (void)path;
    // Does not go through result, whose int would cut large offsets: 3 GiB, 3221225472, does not
    // fit in it.
    off_t r = lseek((int)fi->fh, offset, whence);
    return r < 0 ? -errno : r;
}

// Operations left null here are answered by FUSE itself, so closing a file, for one, has no delay.
static const struct fuse_operations ops = {
    .init = fs_init,
    .getattr = fs_getattr,
    .access = fs_access,
    .readlink = fs_readlink,
    .opendir = fs_opendir,
    .readdir = fs_readdir,
    .releasedir = fs_releasedir,
    .fsyncdir = fs_fsyncdir,
    .mkdir = fs_mkdir,
    .unlink = fs_unlink,
    .rmdir = fs_rmdir,
    .symlink = fs_symlink,
    .link = fs_link,
    .rename = fs_rename,
    .chmod = fs_chmod,
    .chown = fs_chown,
    .truncate = fs_truncate,
    .utimens = fs_utimens,
    .create = fs_create,
    .open = fs_open,
    .read = fs_read,
    .write = fs_write,
    .statfs = fs_statfs,
    .release = fs_release,
    .fsync = fs_fsync,
    .fallocate = fs_fallocate,
    .lseek = fs_lseek,
};

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s BACKING MOUNT_POINT [FUSE OPTIONS...]\n", argv[0]);
        return 2;
    }
    backing = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backing < 0) {
        perror(argv[1]);
        return 1;
    }
    const char* ms = getenv("SYNC_MS");
    // A value of 0 adds no delay, and neither does text that does not start with a number, as
    // strtol then gives 0.
    if (ms) sync_ms = strtol(ms, NULL, 10);
    // FUSE hands over modes with the caller's umask already applied; this process's own would take
    // away more bits.
    umask(0);
    // Drops BACKING from what FUSE parses: "prog BACKING MOUNT -f" becomes "prog MOUNT -f", with
    // argc going from 4 to 3.
    argv[1] = argv[0];
    return fuse_main(argc - 1, argv + 1, &ops, NULL);
}
