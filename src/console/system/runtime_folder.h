// The user's private folder for what lasts only while the machine runs (the document
// locks): XDG_RUNTIME_DIR when it is set and private to the user, else /tmp/kelu-<uid>,
// made with mode 0700 if need be. A folder that is a link, someone else's, or open to
// the group or others is never taken, so nobody else can plant anything there.
#pragma once

#include <optional>
#include <string>

namespace kelu {

// Nothing (errno set) when neither can be had.
std::optional<std::string> private_runtime_folder(const std::string& xdg_runtime_dir);

}  // namespace kelu
