// The keys of the journals a test leaves behind, taken out of the user's keyring with
// the folder, so that runs of the tests do not fill it.
#pragma once

#include <string>

namespace kelu::test {

void forget_journal_keys(const std::string& folder);

// Takes the journals' keys out of the user's keyring without revoking them: the kernel
// then says the keys are not there (ENOKEY), as for a key never made or expired away.
void unlink_journal_keys(const std::string& folder);

// Gives the journals' keys a second to live and waits until the kernel says they expired
// (EKEYEXPIRED); false when one did not.
bool expire_journal_keys(const std::string& folder);

// The description of the key of the journal at the path; empty for one without a key.
std::string journal_key(const std::string& path);

// The key's line of /proc/keys (its permissions and timeout among its fields); empty
// when the kernel has no such key.
std::string proc_keys_line(const std::string& description);

}  // namespace kelu::test
