// Secret keys held by the kernel's key retention service, never on a disk: in the user's
// persistent keyring, which outlives the user's processes for a while (the kernel's
// persistent_keyring_expiry, three days by default), or in the user keyring, which dies
// with the user's last process, where the kernel has no persistent ones. The keyring is
// searched explicitly, not through the session keyring, so that a run from another
// terminal, ssh or cron finds the same keys. A key grants its user alone reading and
// searching it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelu {

enum class KeyLookup {
    found,
    gone,         // never made, expired or revoked: what it kept is lost
    unavailable,  // the keyring cannot be reached now
};

class Keyring {
public:
    // The user's keyring; nothing where the kernel refuses keyrings (some containers).
    static std::optional<Keyring> open();

    // Reads the key's size bytes into the buffer.
    KeyLookup find(const std::string& description, unsigned char* key, std::size_t size) const;
    // Adds the key, or gives the one of that description these bytes; false on failure.
    bool add(const std::string& description, const unsigned char* key, std::size_t size) const;
    // Removes the key; one that is gone already is no failure.
    void remove(const std::string& description) const;

private:
    explicit Keyring(std::int32_t serial) : serial_(serial) {}
    std::int32_t serial_;
};

}  // namespace kelu
