/*
 * Finds the kernel keys that belong to the journals in a folder and removes, unlinks or expires
 * them. Each of the three walks the folder for names ending in ".journal" and asks journal_key for
 * the key's description, which it reads from the journal's header. The journals must therefore
 * still be there and readable when these functions run.
 */
#include "support/journal_keys.h"

#include <keyutils.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "console/sealing/journal_form.h"
#include "console/system/keyring.h"

namespace kelu::test {

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string journal_key(const std::string& path) {
    const std::string bytes = read_file(path);
    const auto header = read_header(bytes);
    // An empty description tells the callers to pass over a journal that has no readable header or
    // is not keyed.
    if (!header || !header->first.keyed) return {};
    static const char digits[] = "0123456789abcdef";
    std::string description = "kelu-journal:";
    // Two hex digits for each byte, the high half first: 0xA7 adds "a7". Being unsigned, c cannot
    // give a negative index.
    for (unsigned char c : header->first.key_id) {
        description += digits[c >> 4];
        description += digits[c & 15];
    }
    return description;
}

void forget_journal_keys(const std::string& folder) {
    std::optional<Keyring> keyring = Keyring::open();
    std::error_code error;
    if (!keyring) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".journal") || !entry.is_regular_file(error)) continue;
        const std::string description = journal_key(entry.path().string());
        if (!description.empty()) keyring->remove(description);
    }
}

void unlink_journal_keys(const std::string& folder) {
    // The -1 stands for the calling user; the call also links the persistent keyring into the
    // process keyring.
    const key_serial_t keyring = keyctl_get_persistent(-1, KEY_SPEC_PROCESS_KEYRING);
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.path().filename().string().ends_with(".journal")) continue;
        const std::string description = journal_key(entry.path().string());
        if (description.empty()) continue;
        const key_serial_t key = keyctl_search(keyring, "user", description.c_str(), 0);
        if (key >= 0) keyctl_unlink(key, keyring);
    }
}

bool expire_journal_keys(const std::string& folder) {
    const key_serial_t keyring = keyctl_get_persistent(-1, KEY_SPEC_PROCESS_KEYRING);
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.path().filename().string().ends_with(".journal")) continue;
        const std::string description = journal_key(entry.path().string());
        if (description.empty()) continue;
        const key_serial_t key = keyctl_search(keyring, "user", description.c_str(), 0);
        // Unlike an unlinked key, an expired one is still found for a while, and the search then
        // fails with EKEYEXPIRED. A key that is missing from the start makes the whole call fail.
        if (key < 0 || keyctl_set_timeout(key, 1) != 0) return false;
        // A wait for the kernel's clock, not a measure of the program.
        bool gone = false;
        // Looks up to 100 times at 50 ms intervals, about five seconds for a timeout of one. errno
        // is read straight after the search, before another call can change it.
        for (int look = 0; look < 100 && !gone; ++look) {
            gone = keyctl_search(keyring, "user", description.c_str(), 0) < 0 && errno == EKEYEXPIRED;
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!gone) return false;
    }
    // Also the result when the folder holds no keyed journal.
    return true;
}

// In /proc/keys the description either ends the line or is followed by a colon and more detail.
// Asking for the space before it and the colon after it keeps a description from matching a longer
// one that merely contains it.
std::string proc_keys_line(const std::string& description) {
    std::ifstream keys("/proc/keys");
    for (std::string line; std::getline(keys, line);)
        if (line.ends_with(" " + description) || line.find(" " + description + ":") != std::string::npos) return line;
    return {};
}

}  // namespace kelu::test
