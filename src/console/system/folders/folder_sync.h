// Making a rename or delete in a folder named by its path last: a power cut must not
// bring back a name (a deciphered file least of all).
#pragma once

#include <string>

namespace kelu {

// fsync of the folder; false with errno set when it fails.
bool sync_folder(const std::string& folder);

// Removes a file of the program's own (a leftover, a copy it no longer needs) and syncs
// its folder; a file that is already gone is no failure.
void remove_synced(const std::string& path);

}  // namespace kelu
