// The fixture of the tests of C and D: a fresh folder, and the commands run in it, by
// hand with file names or in the filter form, at the cheapest key cost unless told.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/ciphers/cipher_run.h"
#include "support/files/temp_folder.h"

namespace kelu::test {

// What D gives before the sealed bytes of a document it cannot open.
inline const std::string notice_line =
    "\"Senha errada ou documento danificado: o documento continua cifrado.\"\r\n\x1a";

class CipherFolder : public ::testing::Test {
protected:
    using Env = std::map<std::string, std::string>;
    // The cheapest cost, so that each seal takes milliseconds.
    const Env cheap{{"KELU_KDF_OPSLIMIT", "1"}, {"KELU_KDF_MEMLIMIT", "8192"}};

    std::string path(const std::string& name) const { return folder.path(name); }
    void put(const std::string& name, const std::string& bytes) const;
    std::string get(const std::string& name) const;
    std::set<std::string> names() const;
    // The hidden temporaries a command may have left beside its output.
    std::set<std::string> hidden_names() const;

    // Runs C or D in the folder with these key cost settings (none: the defaults).
    // Standard input holds `input`, or is closed when it is none.
    CipherResult run(const char* command, const std::vector<std::string>& args,
                     const std::optional<std::string>& input = std::string(), const Env& env = {}) const;
    // The filter form, at the cheapest cost unless told.
    CipherResult filter(const char* command, const std::string& input, const std::string& password) const;
    CipherResult filter(const char* command, const std::string& input, const std::string& password,
                        const Env& env) const;

    // Seals `plain` as plain.txt into sealed.dir by hand and returns the sealed bytes.
    std::string seal(const std::string& plain, const std::string& password);

    TempFolder folder{TempFolder::aside, "kelu-cipher-"};
    // The limit on the size of a file the commands write.
    rlim_t file_size_limit = RLIM_INFINITY;
    // Runs in the command's process before it starts.
    std::function<void()> in_child;
};

}  // namespace kelu::test
