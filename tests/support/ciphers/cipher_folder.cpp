/*
 * Gives the tests of C and D their file access and their ways to start a command, all inside one
 * temporary folder. The runs by hand and the filter form both fill in a CipherRun and leave the
 * process work to run_cipher. Sealing goes through the same path: it writes the plain file, runs C
 * and reads the result back.
 */
#include "support/ciphers/cipher_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kelu::test {

namespace fs = std::filesystem;

void CipherFolder::put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
}

// A missing file reads as empty, so a caller that must tell the two apart looks at names().
std::string CipherFolder::get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> CipherFolder::names() const {
    std::set<std::string> found;
    for (auto& entry : fs::directory_iterator(folder.path())) found.insert(entry.path().filename());
    return found;
}

std::set<std::string> CipherFolder::hidden_names() const {
    std::set<std::string> hidden;
    for (const std::string& name : names())
        if (name.starts_with(".")) hidden.insert(name);
    return hidden;
}

CipherResult CipherFolder::run(const char* command, const std::vector<std::string>& args,
                               const std::optional<std::string>& input, const Env& env) const {
    const rlim_t limit = file_size_limit;
    const std::function<void()> child = in_child;
    // The settings are passed on even when env is empty, which removes the test's own key cost
    // variables rather than keeping them.
    return run_cipher({.command = command,
                       .arguments = args,
                       .input = input,
                       .settings = env,
                       .folder = folder.path(),
                       .before_start = [limit, child] {
                           // Runs in the child, so the limit never touches the test process. Soft
                           // and hard limits are set alike, which keeps an unprivileged command
                           // from raising its own; RLIM_INFINITY leaves the inherited limit as it
                           // is.
                           rlimit size{limit, limit};
                           if (limit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &size);
                           if (child) child();
                       }});
}

CipherResult CipherFolder::filter(const char* command, const std::string& input, const std::string& password) const {
    return filter(command, input, password, cheap);
}

CipherResult CipherFolder::filter(const char* command, const std::string& input, const std::string& password,
                                  const Env& env) const {
    return run_cipher({.command = command,
                       .arguments = {"--password-fd", "3"},
                       .input = input,
                       .descriptor_3 = password,
                       .settings = env,
                       .folder = folder.path()});
}

std::string CipherFolder::seal(const std::string& plain, const std::string& password) {
    put("plain.txt", plain);
    CipherResult sealed = run("C", {"-", "plain.txt", "sealed.dir"}, password, cheap);
    // A failure is recorded but the function goes on, as a fatal assertion cannot be used where a
    // value is returned.
    EXPECT_EQ(sealed.status, 0) << sealed.err;
    return get("sealed.dir");
}

}  // namespace kelu::test
