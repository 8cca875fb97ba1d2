// Where a document lies: its folder, held open by its descriptor from the moment its
// name is taken, and its file's name there. Everything done to the document goes
// through the folder, so that a folder renamed meanwhile still gets it.
#pragma once

#include <string>

#include "console/model/names.h"
#include "console/system/folders/folder.h"

namespace kelu {

struct DocumentPlace {
    Folder folder;
    std::string file_name;    // the entry as it lies on disk, or as a new one is made (UTF-8)
    std::string folded_name;  // the file name in capitals, code page 437: DOC.DIR is doc.dir
    std::string full_name;    // as the file table names it: equal full names are one file
    // The path the name leads to from the current folder, which moves with a folder
    // renamed above it: the same name typed again is this document.
    std::string path;

    bool named(const ResolvedName& name) const;
};

// The folder of the name, held open; "Path not found" when it does not exist.
DocumentPlace document_place(const ResolvedName& name);

// What opening a document for writing refuses, with its error, while nothing is made
// yet: something other than a file or link under the name, a file this user may not
// write or replace (another's, in a folder with the sticky bit), or a folder where
// nothing can be made ("Path/File access error").
void check_writable(const DocumentPlace& place);

}  // namespace kelu
