/*
 * Finds the folder and the entry that a resolved name leads to, keeps that folder open for later
 * work, and tells beforehand whether the entry could be written.
 */
#include "console/disk/document_place.h"

#include <cerrno>

#include "base/parent_folder.h"
#include "console/disk/disk_names.h"
#include "console/disk/errno_errors.h"
#include "console/model/error.h"

namespace kelu {

DocumentPlace document_place(const ResolvedName& name) {
    DocumentPlace place;
    const std::string path = disk_path(name);
    const std::size_t slash = path.rfind('/');
    place.file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    place.folded_name = name.parts.back().capitals;
    place.full_name = name.full;
    place.path = path;
    if (!place.folder.open(parent_folder(path))) {
        // errno is copied at once, before another call can change it.
        int error = errno;
        fail(error == ENOENT || error == ENOTDIR ? ErrorCode::path_not_found
                                                 : file_error(FileAction::open_for_reading, error, false));
    }
    return place;
}

// The path is worked out afresh against the disk as it is now, so an entry made or removed since
// can change the answer.
bool DocumentPlace::named(const ResolvedName& name) const { return disk_path(name) == path; }

void check_writable(const DocumentPlace& place) {
    Entry entry = place.folder.entry(place.file_name);
    switch (entry.kind) {
    case EntryKind::missing:
    case EntryKind::link:  // a link is replaced, its target never touched
        if (!place.folder.may_replace(place.file_name)) fail(ErrorCode::path_file_access_error);
        break;
    case EntryKind::regular:
        // A regular file must pass both tests, while a link needs only the second.
        if (!place.folder.may_write(place.file_name) || !place.folder.may_replace(place.file_name))
            fail(ErrorCode::path_file_access_error);
        break;
    case EntryKind::other: fail(ErrorCode::path_file_access_error);
    case EntryKind::failed: fail(file_error(FileAction::open_for_writing, errno, false));
    }
    // Asked last, so that a refusal over the entry itself is the one reported.
    if (!place.folder.may_change()) fail(file_error(FileAction::open_for_writing, errno, false));
}

}  // namespace kelu
