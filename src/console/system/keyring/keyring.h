// Secret keys held by the kernel's key retention service, never on a disk: in the user's
// persistent keyring, which outlives the user's processes for a while (the kernel's
// persistent_keyring_expiry, three days by default, from its last fetch), or in the user
// keyring, which dies with the user's last process, where the kernel has no persistent
// ones. The keyring is searched explicitly, not through the session keyring, so that a
// run from another terminal, ssh or cron finds the same keys. A key grants its user
// alone reading and searching it, and lives at most its own timeout.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelu {

enum class KeyLookup {
    found,
    gone,         // the kernel says: never made, expired or revoked
    unavailable,  // the keyring cannot be reached now
};

using KeySerial = std::int32_t;

class Keyring {
public:
    // The user's keyring; nothing where the kernel refuses keyrings (some containers).
    static std::optional<Keyring> open();

    // Reads the key's size bytes into the buffer, and gives its serial.
    KeyLookup find(const std::string& description, unsigned char* key, std::size_t size,
                   KeySerial* serial = nullptr) const;
    // Adds a new key that expires after the timeout; nothing when it cannot be added
    // whole (no room in the user's quota among others), and then no key is left.
    std::optional<KeySerial> add(const std::string& description, const unsigned char* key, std::size_t size,
                                 std::chrono::seconds timeout) const;
    // Fetches the keyring again, which renews its own expiry, and gives the key the
    // whole timeout again.
    KeyLookup renew(KeySerial key, std::chrono::seconds timeout) const;
    // The key goes at once; one that is gone already is no failure.
    void invalidate(KeySerial key) const;
    void remove(const std::string& description) const;

private:
    Keyring(std::int32_t serial, bool persistent) : serial_(serial), persistent_(persistent) {}
    std::int32_t serial_;
    bool persistent_;
};

}  // namespace kelu
