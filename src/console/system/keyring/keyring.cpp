#include "console/system/keyring/keyring.h"

#include <keyutils.h>

#include <cerrno>

namespace kelu {

namespace {

constexpr const char* key_type = "user";
// View and read for both the possessor and the user, search and attribute changes for
// the possessor; nothing for the group or others.
constexpr key_perm_t key_permissions =
    KEY_POS_VIEW | KEY_POS_READ | KEY_POS_SEARCH | KEY_POS_SETATTR | KEY_USR_VIEW | KEY_USR_READ | KEY_USR_SEARCH;

bool key_is_gone(int error) { return error == ENOKEY || error == EKEYEXPIRED || error == EKEYREVOKED; }

KeyLookup failed_lookup() { return key_is_gone(errno) ? KeyLookup::gone : KeyLookup::unavailable; }

// Linked into this process's keyring, so that the process possesses it.
key_serial_t persistent_keyring() { return keyctl_get_persistent(-1, KEY_SPEC_PROCESS_KEYRING); }

}  // namespace

std::optional<Keyring> Keyring::open() {
    key_serial_t persistent = persistent_keyring();
    if (persistent >= 0) return Keyring(persistent, true);
    if (errno != EOPNOTSUPP) return std::nullopt;
    key_serial_t user = keyctl_get_keyring_ID(KEY_SPEC_USER_KEYRING, 1);
    if (user < 0) return std::nullopt;
    return Keyring(user, false);
}

KeyLookup Keyring::find(const std::string& description, unsigned char* key, std::size_t size,
                        KeySerial* serial) const {
    key_serial_t found = keyctl_search(serial_, key_type, description.c_str(), 0);
    if (found < 0) return failed_lookup();
    long length = keyctl_read(found, reinterpret_cast<char*>(key), size);
    if (length < 0) return failed_lookup();
    // A key of another size is not one this program made.
    if (static_cast<std::size_t>(length) != size) return KeyLookup::unavailable;
    if (serial) *serial = found;
    return KeyLookup::found;
}

std::optional<KeySerial> Keyring::add(const std::string& description, const unsigned char* key, std::size_t size,
                                      std::chrono::seconds timeout) const {
    key_serial_t added = add_key(key_type, description.c_str(), key, size, serial_);
    if (added < 0) return std::nullopt;
    if (keyctl_setperm(added, key_permissions) != 0 ||
        keyctl_set_timeout(added, static_cast<unsigned>(timeout.count())) != 0) {
        keyctl_invalidate(added);
        return std::nullopt;
    }
    return added;
}

KeyLookup Keyring::renew(KeySerial key, std::chrono::seconds timeout) const {
    if (persistent_ && persistent_keyring() < 0) return failed_lookup();
    if (keyctl_set_timeout(key, static_cast<unsigned>(timeout.count())) != 0) return failed_lookup();
    return KeyLookup::found;
}

void Keyring::invalidate(KeySerial key) const { keyctl_invalidate(key); }

void Keyring::remove(const std::string& description) const {
    key_serial_t found = keyctl_search(serial_, key_type, description.c_str(), 0);
    if (found >= 0) keyctl_invalidate(found);
}

}  // namespace kelu
