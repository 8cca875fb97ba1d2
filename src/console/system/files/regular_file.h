// Opening files that can only be regular files: a FIFO, a device or a folder under the
// name is refused before anything could block on it, and a new file never goes through
// a link.
#pragma once

#include <string>

#include "console/system/files/unique_fd.h"

namespace kelu {

struct OpenedFile {
    UniqueFd fd;
    int error = 0;             // the failing call's errno, when it failed
    bool not_regular = false;  // something other than a regular file lies under the name
    explicit operator bool() const { return static_cast<bool>(fd); }
};

// For reading. A link under the name is followed only when follow_link says so
// (otherwise it counts as not regular).
OpenedFile open_regular(const std::string& path, bool follow_link);
// The same for a name in the folder of that descriptor. This is the one place where
// the rule is kept.
OpenedFile open_regular_at(int folder, const std::string& name, bool follow_link);
// For reading and writing, never through a link.
OpenedFile open_regular_for_update_at(int folder, const std::string& name);

// A new empty regular file of mode 0600 for writing, put under the name at once. A file
// or a link of that name is replaced (the link's target is never touched), but not a
// file the user may not write; anything else there is refused.
OpenedFile create_replacing(const std::string& path);

}  // namespace kelu
