// The folder of a path, and making a rename or delete in it last: a power cut must not
// bring back a name (a deciphered file least of all).
#pragma once

#include <string>

namespace kelu {

// The folder a path lies in ("." for a bare file name).
std::string parent_folder(const std::string& path);

// fsync of the folder; false with errno set when it fails.
bool sync_folder(const std::string& folder);

// Removes a file of the program's own (a leftover, a copy it no longer needs) and syncs
// its folder; a file that is already gone is no failure.
void remove_synced(const std::string& path);

}  // namespace kelu
