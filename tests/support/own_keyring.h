// A keyring of the test's own: the process enters a user namespace of its own (call it
// in a child process, before any thread), where the user's persistent keyring starts
// empty and goes with the namespace, so that what a test counts there is its own and no
// key of it is left in the user's real keyrings.
#pragma once

namespace kelu::test {

// False when no user namespace can be made here.
bool enter_own_keyring();

// The live keys named "kelu-journal:..." that the user's persistent keyring holds.
int live_journal_keys();

}  // namespace kelu::test
