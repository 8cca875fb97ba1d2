#include "console/sealing/new_file.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>

#include "base/os/fault_hook.h"
#include "console/disk/errno_errors.h"
#include "console/model/error.h"
#include "console/model/names.h"
#include "console/system/files/io.h"

namespace kelu {

namespace {

constexpr std::string_view private_mark = ".kelu-";
constexpr std::size_t private_letters = 6;

bool letter_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

[[noreturn]] void fail_writing(int error) { fail(file_error(FileAction::transfer, error, false)); }

// Nothing can be made in a folder that was removed meanwhile.
[[noreturn]] void fail_making(int error) {
    fail(error == ENOENT ? ErrorCode::path_not_found : file_error(FileAction::transfer, error, false));
}

// Gives the file a fresh private name with make, until one is free.
template <class Make>
std::string with_private_name(const std::string& name, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = private_name(name);
        if (make(candidate)) return candidate;
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace

std::string private_name(const std::string& name) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out = "." + name + std::string(private_mark);
    for (std::size_t k = 0; k < private_letters; ++k) out += letters[randombytes_uniform(sizeof letters - 1)];
    return out;
}

bool is_private_name_of(const std::string& entry, const std::string& name) {
    const std::string start = capitals("." + name + std::string(private_mark));
    const std::string folded = capitals(entry);
    if (folded.size() != start.size() + private_letters || !folded.starts_with(start)) return false;
    return std::all_of(folded.begin() + static_cast<std::ptrdiff_t>(start.size()), folded.end(), letter_or_digit);
}

void remove_private_names(const Folder& folder, const std::string& name) {
    bool removed = false;
    for (const std::string& entry : folder.names()) {
        if (!is_private_name_of(entry, name)) continue;
        Entry found = folder.entry(entry);
        if (found.kind != EntryKind::regular || found.owner != this_user()) continue;
        removed = folder.remove(entry) || removed;
    }
    if (removed) folder.sync();
}

NewFile::NewFile(const Folder& folder, std::string name) : folder_(folder), name_(std::move(name)) {
    fd_ = folder_.unnamed_file();
    if (fd_) return;
    if (!no_unnamed_files(errno)) fail_making(errno);
    private_name_ = with_private_name(name_, [&](const std::string& candidate) {
        fd_ = folder_.new_file(candidate);
        return static_cast<bool>(fd_);
    });
    if (!fd_) fail_making(errno);
}

NewFile::~NewFile() {
    if (private_name_.empty()) return;
    if (folder_.remove(private_name_)) folder_.sync();
}

void NewFile::write(std::string_view bytes) {
    fault_point(FaultPoint::write);
    if (!write_all(fd_.get(), bytes)) fail_writing(errno);
}

void NewFile::put_in_place(const std::function<bool()>& still_there) {
    if (private_name_.empty()) {
        private_name_ = with_private_name(name_, [&](const std::string& candidate) {
            return folder_.link_unnamed(fd_.get(), candidate);
        });
        if (private_name_.empty()) fail_writing(errno);
    }
    if (!sync_file(fd_.get())) fail_writing(errno);
    if (still_there && !still_there()) fail(ErrorCode::file_already_exists);
    if (!folder_.rename(private_name_, name_)) fail(file_error(FileAction::rename, errno, false));
    private_name_.clear();
    // The new name lasts through a power cut only once the folder is synced.
    if (!folder_.sync() && errno == EIO) fail(ErrorCode::device_io_error);
}

bool NewFile::link_in_place() {
    if (!sync_file(fd_.get())) fail_writing(errno);
    const bool linked = private_name_.empty() ? folder_.link_unnamed(fd_.get(), name_) : folder_.link(private_name_, name_);
    if (!linked) {
        if (errno == EEXIST) return false;
        fail(file_error(FileAction::open_for_writing, errno, false));
    }
    if (!private_name_.empty() && folder_.remove(private_name_)) private_name_.clear();
    if (!folder_.sync() && errno == EIO) fail(ErrorCode::device_io_error);
    return true;
}

}  // namespace kelu
