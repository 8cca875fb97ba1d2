/*
 * Works on the kernel keys of the journals under a folder. One shared walk reads the header of
 * each journal file to learn its key's description and hands that to a callback, so the journals
 * must still be on disk when a key is forgotten, unlinked or expired. Forgetting goes through
 * Keyring; the other two search the persistent keyring directly.
 */
#include "support/keyring/journal_keys.h"

#include <keyutils.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>

#include "console/sealing/journal/journal_form.h"
#include "console/system/keyring/keyring.h"

namespace kelu::test {

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string journal_key(const std::string& path) {
    const std::string bytes = read_file(path);
    // A missing file reads as an empty string, so it takes the same path as bytes without a valid
    // header.
    const auto header = read_header(bytes);
    if (!header || !header->first.keyed) return {};
    return journal_key_description(header->first.key_id);
}

namespace {

// Calls each with the description of every journal key of the journals in the folder and
// below it; stops at the first false.
bool each_key_of_journals_in(const std::string& folder, const std::function<bool(const std::string&)>& each) {
    // With the error code, a folder that cannot be opened gives an empty walk, and the result is
    // true.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.path().filename().string().ends_with(".journal") || !entry.is_regular_file(error)) continue;
        const std::string description = journal_key(entry.path().string());
        if (!description.empty() && !each(description)) return false;
    }
    return true;
}

// The -1 stands for the calling user; the link into the process keyring gives this process
// possession of the keys inside.
key_serial_t persistent_keyring() { return keyctl_get_persistent(-1, KEY_SPEC_PROCESS_KEYRING); }

}  // namespace

void forget_journal_keys(const std::string& folder) {
    std::optional<Keyring> keyring = Keyring::open();
    if (!keyring) return;
    each_key_of_journals_in(folder, [&](const std::string& description) {
        keyring->remove(description);
        return true;
    });
}

void unlink_journal_keys(const std::string& folder) {
    const key_serial_t keyring = persistent_keyring();
    each_key_of_journals_in(folder, [&](const std::string& description) {
        const key_serial_t key = keyctl_search(keyring, "user", description.c_str(), 0);
        if (key >= 0) keyctl_unlink(key, keyring);
        return true;
    });
}

bool expire_journal_keys(const std::string& folder) {
    const key_serial_t keyring = persistent_keyring();
    return each_key_of_journals_in(folder, [&](const std::string& description) {
        const key_serial_t key = keyctl_search(keyring, "user", description.c_str(), 0);
        // A missing key ends the walk here, and journals after it keep their keys' lifetimes.
        if (key < 0 || keyctl_set_timeout(key, 1) != 0) return false;
        // A wait for the kernel's clock, not a measure of the program.
        for (int look = 0; look < 100; ++look) {
            // A failed search alone is not enough: errno tells an expired key from an absent one.
            // A hundred looks 50 ms apart allow about five seconds.
            if (keyctl_search(keyring, "user", description.c_str(), 0) < 0 && errno == EKEYEXPIRED) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    });
}

std::string proc_keys_line(const std::string& description) {
    std::ifstream keys("/proc/keys");
    // The space and the colon bound the match: "k1" finds "k1: 32" but not "k10: 32".
    for (std::string line; std::getline(keys, line);)
        if (line.ends_with(" " + description) || line.find(" " + description + ":") != std::string::npos) return line;
    return {};
}

}  // namespace kelu::test
