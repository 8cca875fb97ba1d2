/*
 * Creates a uniquely named folder, optionally makes it the current directory, and undoes both at
 * the end. A non-empty previous_ means the folder is entered; enter() and leave() keep that state,
 * so either may be called twice in a row.
 */
#include "support/files/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/keyring/journal_keys.h"
#include <stdexcept>

namespace kelu::test {

namespace fs = std::filesystem;

// Once the delegated constructor has finished, the destructor runs even if enter() throws, so the
// folder is still removed.
TempFolder::TempFolder(const std::string& prefix) : TempFolder(aside, prefix) { enter(); }

TempFolder::TempFolder(Aside, const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The order matters: the current directory is moved out before the folder goes, and the
    // journals must still exist when their keys are looked up.
    leave();
    forget_journal_keys(path_);
    std::error_code ignored;
    // Read-only files and folders of a test must not stop the clean-up.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void TempFolder::enter() {
    // A second enter() must not record this folder as the one to go back to.
    if (previous_.empty()) previous_ = fs::current_path().string();
    fs::current_path(path_);
}

void TempFolder::leave() {
    if (previous_.empty()) return;
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    previous_.clear();
}

void TempFolder::write(const std::string& name, const std::string& bytes, unsigned mode) const {
    fs::path file = fs::path(path_) / name;
    {
        // The inner block closes the stream, so the bytes are written out before the mode is set.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    chmod(file.c_str(), mode);
}

std::string TempFolder::read(const std::string& name) const {
    std::ifstream in(fs::path(path_) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempFolder::exists(const std::string& name) const { return fs::exists(fs::path(path_) / name); }

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(path_))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kelu::test
