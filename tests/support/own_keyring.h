// A keyring of the test's own: the process enters a user namespace of its own (call it
// in a child process, before any thread), where the user's persistent keyring starts
// empty and goes with the namespace, so that what a test counts there is its own and no
// key of it is left in the user's real keyrings.
#pragma once

namespace kelu::test {

// False when no user namespace can be made here.
bool enter_own_keyring();

// The same, with a mount namespace of the test's own as well: an ordinary user may
// mount there (a tmpfs, a file bound over another), as the same user, or as the
// namespace's root, to whom the files of every other user (the real root's, "nobody"'s
// included) belong to another.
bool enter_own_mounts(bool as_root = false);

// The live keys named "kelu-journal:..." that the user's persistent keyring holds.
int live_journal_keys();

}  // namespace kelu::test
