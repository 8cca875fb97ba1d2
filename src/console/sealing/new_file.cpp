/*
 * Builds a document's new bytes in a separate file and gives that file the document's name as the
 * last step. The order is to construct, write as often as needed, then make one placing call,
 * whose result placed turns into a return value or the error that ends the run.
 * remove_private_names clears what interrupted runs left, matching entries by the same prefix the
 * constructor hands to the file.
 */
#include "console/sealing/new_file.h"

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

std::string private_start(const std::string& name) { return "." + name + std::string(private_mark); }

bool letter_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

[[noreturn]] void fail_writing(int error) { fail(file_error(FileAction::transfer, error, false)); }

// Nothing can be made in a folder that was removed meanwhile.
[[noreturn]] void fail_making(int error) {
    fail(error == ENOENT ? ErrorCode::path_not_found : file_error(FileAction::transfer, error, false));
}

// Ends the run on what kept the file from its name (naming: the link or the rename);
// false when the name is taken.
bool placed(WholeFile::Placed placed, FileAction naming) {
    // Several cases read errno as the placing call left it, so nothing that could change it may
    // run between that call and this switch.
    switch (placed) {
    case WholeFile::Placed::in_place: return true;
    // Of a failed sync of the folder, only the disk's own error ends the run.
    case WholeFile::Placed::folder_unsynced:
        if (errno == EIO) fail(ErrorCode::device_io_error);
        return true;
    case WholeFile::Placed::unwritten: fail_writing(errno);
    case WholeFile::Placed::name_taken: return false;
    case WholeFile::Placed::not_held: fail(ErrorCode::file_already_exists);
    case WholeFile::Placed::not_placed: fail(file_error(naming, errno, false));
    }
    return false;
}

bool is_private_name_of(const std::string& entry, const std::string& name) {
    // Both sides are put in capitals, so case does not matter: for "A.BAS" the start is
    // ".A.BAS.KELU-", 12 characters, and ".a.bas.kelu-x7Qp2Z" fits it with 18.
    const std::string start = capitals(private_start(name));
    const std::string folded = capitals(entry);
    if (folded.size() != start.size() + WholeFile::private_letters || !folded.starts_with(start)) return false;
    return std::all_of(folded.begin() + static_cast<std::ptrdiff_t>(start.size()), folded.end(), letter_or_digit);
}

}  // namespace

void remove_private_names(const Folder& folder, const std::string& name) {
    bool removed = false;
    for (const std::string& entry : folder.names()) {
        if (!is_private_name_of(entry, name)) continue;
        Entry found = folder.entry(entry);
        // A folder, a link or another user's file that happens to fit the pattern is left alone.
        if (found.kind != EntryKind::regular || found.owner != this_user()) continue;
        // The removal stands before the ||; the other way round, the first success would keep
        // every later entry from being removed.
        removed = folder.remove(entry) || removed;
    }
    if (removed) folder.sync();
}

NewFile::NewFile(const Folder& folder, std::string name)
    : file_(folder, name, private_start(name), WholeFile::Leftovers::swept) {
    if (!file_) fail_making(errno);
}

void NewFile::write(std::string_view bytes) {
    fault_point(FaultPoint::write);
    if (!write_all(file_.fd(), bytes)) fail_writing(errno);
}

void NewFile::put_in_place() { placed(file_.replace(), FileAction::rename); }

void NewFile::put_in_place_of(int held) { placed(file_.replace_if_held(held), FileAction::rename); }

bool NewFile::link_in_place() { return placed(file_.link_new(), FileAction::open_for_writing); }

}  // namespace kelu
