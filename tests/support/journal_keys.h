// The keys of the journals a test leaves behind, taken out of the user's keyring with
// the folder, so that runs of the tests do not fill it.
#pragma once

#include <string>

namespace kelu::test {

void forget_journal_keys(const std::string& folder);

}  // namespace kelu::test
