#include "support/journal_keys.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/sealing/journal_form.h"
#include "console/system/keyring.h"

namespace kelu::test {

void forget_journal_keys(const std::string& folder) {
    std::optional<Keyring> keyring = Keyring::open();
    std::error_code error;
    if (!keyring) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".journal") || !entry.is_regular_file(error)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        const auto header = read_header(bytes);
        if (!header || !header->first.keyed) continue;
        static const char digits[] = "0123456789abcdef";
        std::string description = "kelu-journal:";
        for (unsigned char c : header->first.key_id) {
            description += digits[c >> 4];
            description += digits[c & 15];
        }
        keyring->remove(description);
    }
}

}  // namespace kelu::test
