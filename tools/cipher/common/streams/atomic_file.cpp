/*
 * Stages the output in a WholeFile and gives it the target's name only in commit. A successful
 * open must come first, because write, restart and commit use optionals that it fills.
 */
#include "common/streams/atomic_file.h"

#include <cerrno>
#include <string>

#include "base/parent_folder.h"
#include "console/system/files/io.h"

namespace kelu::cipher {

AtomicOutput::~AtomicOutput() = default;

bool AtomicOutput::open(const char* path) {
    std::string target(path);
    // With no slash, find_last_of returns npos and adding 1 wraps to 0, so "out.bin" is wholly the
    // name; "dir/" leaves an empty name, refused as a directory.
    std::string name = target.substr(target.find_last_of('/') + 1);
    if (name.empty()) {
        errno = EISDIR;
        return false;
    }
    if (!folder_.open(parent_folder(target))) return false;
    const std::string hidden = "." + name + ".";
    file_.emplace(folder_, std::move(name), hidden, WholeFile::Leftovers::removed_on_signals);
    if (!*file_) return false;
    sink_.emplace(file_->fd());
    return true;
}

void AtomicOutput::write(ByteView bytes) { sink_->write(bytes); }

void AtomicOutput::restart() {
    if (!empty_file(file_->fd())) throw StreamFailed{StreamFailed::Side::writing, errno};
    sink_.emplace(file_->fd());
}

Written AtomicOutput::commit() {
    switch (file_->replace()) {
    case WholeFile::Placed::in_place: return Written::whole;
    // From here the output is the file under its name: whatever fails, it stays.
    case WholeFile::Placed::folder_unsynced: return Written::folder_unsynced;
    case WholeFile::Placed::unwritten:
    case WholeFile::Placed::name_taken:
    case WholeFile::Placed::not_held:
    case WholeFile::Placed::not_placed: break;
    }
    return Written::not_written;
}

}  // namespace kelu::cipher
