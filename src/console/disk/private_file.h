// The rule for a companion file found among the documents (help.dir, list.bat,
// list2.bat): it is used there only when nobody but the user can have put or changed it;
// otherwise the shipped one is.
#pragma once

#include <string>

namespace kelu {

// The file (not a link) and its folder belong to the user or to root, and neither the
// group nor others may write to them.
bool private_to_user(const std::string& path);

}  // namespace kelu
