// A keyring of the test's own: the process enters a user namespace of its own (call it
// in a child process, before any thread), where the user's persistent keyring starts
// empty and goes with the namespace, so that what a test counts there is its own and no
// key of it is left in the user's real keyrings.
#pragma once

namespace kelu::test {

// False when no user namespace can be made here. With every_user (for root, who may),
// every user and group id is mapped to itself, so that root keeps its power over the
// files of others (chown, a drop to "nobody").
bool enter_own_keyring(bool every_user = false);

// Gives up the powers an ordinary user has over its own files in a namespace it made,
// so that a test process acts as the user it is.
bool drop_namespace_powers();

// The same, with a mount namespace of the test's own as well: an ordinary user may
// mount there (a tmpfs, a file bound over another), as the same user, or as the
// namespace's root, to whom the files of every other user (the real root's, "nobody"'s
// included) belong to another.
bool enter_own_mounts(bool as_root = false);

// The live keys named "kelu-journal:..." that the user's persistent keyring holds.
int live_journal_keys();

// Takes them all away: for the keys of journals a killed run left under a private name,
// which no journal names any more. Only in a keyring of the test's own.
void forget_every_journal_key();

}  // namespace kelu::test
