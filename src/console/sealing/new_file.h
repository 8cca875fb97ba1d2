// The file a seal writes: made in the document's folder with no name (or, where the file
// system has none, under a private name of the document's own), and put under the
// document's name only once it is whole, so that a kill at any moment leaves the old
// document or the new one, whole, and never a half.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/system/folders/folder.h"

namespace kelu {

class NewFile {
public:
    // A file that will take the name; ends the run with the error of its making.
    NewFile(const Folder& folder, std::string name);
    // A private name that stays is removed; an unnamed file simply goes.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Ends the run on a failed write ("Disk full" for lack of room).
    void write(std::string_view bytes);
    // The file under a private name, synced, renamed over the name, and the folder
    // synced: the one moment the old file (if any) gives way. still_there, when given,
    // is asked right before the rename whether the name still holds what may be
    // replaced; "File already exists" when it does not.
    void put_in_place(const std::function<bool()>& still_there = {});
    // The file synced and given the name only if nothing has it, and the folder synced:
    // false when something has it.
    bool link_in_place();
    int fd() const { return fd_.get(); }
    // The file's descriptor, for writing on once it is in place.
    UniqueFd take_fd() { return std::move(fd_); }

private:
    const Folder& folder_;
    std::string name_;
    UniqueFd fd_;
    std::string private_name_;  // while the file has one
};

// The private names a seal gives the file it writes: "." and the name, ".kelu-" and six
// letters or digits. They hold only sealed bytes; those this user left are removed when
// the document is next written.
std::string private_name(const std::string& name);
bool is_private_name_of(const std::string& entry, const std::string& name);
void remove_private_names(const Folder& folder, const std::string& name);

}  // namespace kelu
