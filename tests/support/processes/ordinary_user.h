// An ordinary user for the parts of tests that need one when the suite runs as root (as
// CI does): "nobody", in a folder given to it.
#pragma once

#include <string>

namespace kelu::test {

// Gives the folder and all it holds to the ordinary user.
void give_to_ordinary_user(const std::string& folder);

// Makes this process the ordinary user for good, or ends it with status 126. Call it in
// a child process.
void become_ordinary_user();

}  // namespace kelu::test
