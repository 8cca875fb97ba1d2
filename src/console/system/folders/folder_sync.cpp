#include "console/system/folders/folder_sync.h"

#include "base/os/fault_hook.h"
#include "base/parent_folder.h"
#include "console/system/folders/folder.h"
#include "console/system/folders/paths.h"

namespace kelu {

bool sync_folder(const std::string& folder) {
    Folder held;
    return held.open(folder) && held.sync();
}

void remove_synced(const std::string& path) {
    fault_point(FaultPoint::remove);
    remove_file(path);
    sync_folder(parent_folder(path));
}

}  // namespace kelu
