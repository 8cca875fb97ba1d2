#include "common/streams/atomic_file.h"

#include <sodium.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "base/os/fault_hook.h"
#include "base/parent_folder.h"
#include "console/system/files/io.h"
#include "console/system/signals/temporary_on_signal.h"

namespace kelu::cipher {

namespace {

// Calls make with fresh names ".<name>.XXXXXX" until one is not taken; the name made, or
// nothing with errno set.
template <class Make>
std::optional<std::string> with_fresh_temporary_name(const std::string& name, Make make) {
    std::string pattern = "." + name + ".XXXXXX";
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i)
            pattern[i] = letters[randombytes_uniform(sizeof letters - 1)];
        if (make(pattern)) return pattern;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// The unnamed file gets the target's name: at once where the name is free, else through
// a temporary name renamed over the old file, so that the name never goes missing.
bool name_unnamed(int fd, const Folder& folder, const std::string& name) {
    if (folder.link_unnamed(fd, name)) return true;
    if (errno != EEXIST) return false;
    SignalsHeld held;
    std::optional<std::string> temporary = with_fresh_temporary_name(name, [&](const std::string& candidate) {
        return set_temporary(folder.fd(), candidate) && folder.link_unnamed(fd, candidate);
    });
    if (!temporary) {
        forget_temporary();
        return false;
    }
    bool renamed = folder.rename(*temporary, name);
    int error = renamed ? 0 : errno;
    if (!renamed) folder.remove(*temporary);
    forget_temporary();
    errno = error;
    return renamed;
}

}  // namespace

AtomicOutput::~AtomicOutput() {
    if (unnamed_ || temporary_.empty()) return;
    SignalsHeld held;
    folder_.remove(temporary_);
    forget_temporary();
}

bool AtomicOutput::open(const char* path) {
    std::string target(path);
    name_ = target.substr(target.find_last_of('/') + 1);
    if (name_.empty()) {
        errno = EISDIR;
        return false;
    }
    if (!folder_.open(parent_folder(target))) return false;
    remove_temporary_on_signals();

    fd_ = folder_.unnamed_file();
    unnamed_ = static_cast<bool>(fd_);
    if (unnamed_) return true;
    if (!no_unnamed_files(errno)) return false;
    SignalsHeld held;
    std::optional<std::string> made = with_fresh_temporary_name(name_, [&](const std::string& candidate) {
        if (!set_temporary(folder_.fd(), candidate)) return false;
        fd_ = folder_.new_file(candidate);
        return static_cast<bool>(fd_);
    });
    if (!made) {
        forget_temporary();
        return false;
    }
    temporary_ = *made;
    return true;
}

void AtomicOutput::write(ByteView bytes) {
    // A point where a test can kill the command mid-output, once a MiB.
    if (written_ >= next_fault_point_) {
        fault_point(FaultPoint::write);
        next_fault_point_ += 1 << 20;
    }
    if (!write_all(fd_.get(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
        throw StreamFailed{StreamFailed::Side::writing, errno};
    written_ += bytes.size();
}

void AtomicOutput::restart() {
    if (!empty_file(fd_.get())) throw StreamFailed{StreamFailed::Side::writing, errno};
    written_ = 0;
    next_fault_point_ = 0;
}

Written AtomicOutput::commit() {
    bool done = sync_file(fd_.get());
    int error = done ? 0 : errno;
    {
        SignalsHeld held;
        if (done && unnamed_) {
            fault_point(FaultPoint::rename);
            done = name_unnamed(fd_.get(), folder_, name_);
            if (!done) error = errno;
        } else if (done) {
            done = folder_.rename(temporary_, name_);
            if (!done) error = errno;
        }
        if (!unnamed_ && !done) folder_.remove(temporary_);
        if (!unnamed_) forget_temporary();
        temporary_.clear();
    }
    if (!done) {
        errno = error;
        return Written::not_written;
    }
    // From here the output is the file under its name: whatever fails, it stays.
    return folder_.sync() ? Written::whole : Written::folder_unsynced;
}

}  // namespace kelu::cipher
