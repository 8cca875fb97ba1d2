/*
 * Reads and compares files by path and lists folders. Both file readers open through open_regular
 * and read through read_block, which hides short reads from them.
 */
#include "console/system/files/file_contents.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "console/system/files/io.h"
#include "console/system/files/unique_fd.h"

namespace kelu {

namespace {

UniqueFd open_regular(const std::string& path) {
    // O_NONBLOCK keeps a FIFO without a writer from holding the open. The type is then checked on
    // the descriptor, so it is that of the very file opened, even if the name changes meanwhile.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info;
    if (fd && (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))) return UniqueFd();
    return fd;
}

// Fills the block as far as the file goes; -1 on failure.
ssize_t read_block(int fd, char* block, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // One read may return less than asked, so reading goes on until the block is full or the
        // file ends. same_contents needs this, or its two blocks could cover different stretches.
        ssize_t got = read_some(fd, block + done, size - done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

std::optional<std::string> read_start(const std::string& path, std::size_t count) {
    UniqueFd fd = open_regular(path);
    if (!fd) return std::nullopt;
    std::string bytes(count, '\0');
    ssize_t got = read_block(fd.get(), bytes.data(), count);
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

bool same_contents(const std::string& first, const std::string& second) {
    UniqueFd a = open_regular(first);
    UniqueFd b = open_regular(second);
    if (!a || !b) return false;
    char block_a[8192];
    char block_b[8192];
    bool same = true;
    for (;;) {
        ssize_t got_a = read_block(a.get(), block_a, sizeof block_a);
        ssize_t got_b = read_block(b.get(), block_b, sizeof block_b);
        // The counts are tested before memcmp, which so never gets a negative length. Files of
        // 8192 and 8193 bytes that start alike pass the first round and differ in the second, 0
        // against 1.
        if (got_a < 0 || got_b != got_a || std::memcmp(block_a, block_b, static_cast<std::size_t>(got_a)) != 0) {
            same = false;
            break;
        }
        if (got_a == 0) break;
    }
    // Plain text passed through these blocks.
    explicit_bzero(block_a, sizeof block_a);
    explicit_bzero(block_b, sizeof block_b);
    return same;
}

std::vector<std::string> entry_names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        // Copied at once, because the next readdir may overwrite the entry.
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

}  // namespace kelu
