// Resolved names on the Linux disk: a part matches an existing entry whatever the case
// of its letters a-z (the exact spelling first, else the first match in byte order);
// a part that matches nothing is spelt in small letters, as a new file is created.
// Name bytes above 127 are code page 437 and lie on disk as UTF-8.
#pragma once

#include <string>


#include "console/model/names.h"

namespace kelu {

// The typed name resolved from the current directory; the run ends with the error the
// name rules give.
ResolvedName resolve_typed_name(const Text& name, Wildcards wildcards);

std::string disk_path(const ResolvedName& name);

// The folder a path lies in exists (tells "Path not found" from "File not found").
bool parent_is_directory(const std::string& path);

}  // namespace kelu
