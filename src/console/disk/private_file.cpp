/*
 * Checks the folder as well as the file, since whoever may write to a folder can replace its
 * files.
 */
#include "console/disk/private_file.h"

#include "base/parent_folder.h"
#include "console/system/folders/paths.h"

namespace kelu {

bool private_to_user(const std::string& path) {
    PathFacts file = look_at(path, false);
    return file.regular && only_this_user_may_change(file) &&
           only_this_user_may_change(look_at(parent_folder(path), true));
}

}  // namespace kelu
