// A keyring of the test's own: the process enters a user namespace of its own (call it
// in a child process, before any thread), where the user's persistent keyring starts
// empty and goes with the namespace, so that what a test counts there is its own and no
// key of it is left in the user's real keyrings.
#pragma once

namespace kelu::test {

// A user namespace of the process's own, as the same user (with CLONE_NEWNS among the
// flags, a mount namespace too, where an ordinary user may mount); false when none can
// be made here.
bool enter_own_user_namespace(int more_flags = 0);

// False when no user namespace can be made here.
inline bool enter_own_keyring() { return enter_own_user_namespace(); }

// The live keys named "kelu-journal:..." that the user's persistent keyring holds.
int live_journal_keys();

}  // namespace kelu::test
