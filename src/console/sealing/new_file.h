// The file a seal writes: made whole in the document's folder (with no name, or, where
// the file system has none, under a private name of the document's own) and put under
// the document's name only then, so that a kill at any moment leaves the old document or
// the new one, whole, and never a half. Each failure ends the run with its error.
#pragma once

#include <string>
#include <string_view>

#include "console/system/files/whole_file.h"
#include "console/system/folders/folder.h"

namespace kelu {

class NewFile {
public:
    // A file that will take the name; ends the run with the error of its making.
    NewFile(const Folder& folder, std::string name);

    // Ends the run on a failed write ("Disk full" for lack of room).
    void write(std::string_view bytes);
    // Renamed over the name: the one moment the old file (if any) gives way.
    void put_in_place();
    // The same, only while the name still leads to the file held: "File already exists"
    // when it does not.
    void put_in_place_of(int held);
    // Given the name only if nothing has it: false when something has it.
    bool link_in_place();
    int fd() const { return file_.fd(); }
    // The file's descriptor, for writing on once it is in place.
    UniqueFd take_fd() { return file_.take_fd(); }

private:
    WholeFile file_;
};

// The private names a seal gives the file it writes: "." and the name, ".kelu-" and six
// letters or digits. They hold only sealed bytes; those this user left are removed when
// the document is next written.
void remove_private_names(const Folder& folder, const std::string& name);

}  // namespace kelu
