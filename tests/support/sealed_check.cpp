/*
 * Tells what a file holds by comparing its bytes with the known plain text and, failing that, by
 * running the real D on a copy of it. The copy and D's output live in the work folder under fixed
 * names, so two checks must not share that folder at once. A failure to copy, start or decipher
 * gives an empty result, which matches no plain text.
 */
#include "support/sealed_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kelu::test {

namespace fs = std::filesystem;

std::optional<std::string> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Only a file that cannot be opened gives nothing; an empty one gives an empty string.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> deciphered(const std::string& path, const std::string& password, const std::string& work) {
    fs::path in = fs::path(work) / "sealed.in";
    fs::path out = fs::path(work) / "plain.out";
    std::error_code ignored;
    // Clears an earlier result, so that what is read below comes from this run of D.
    fs::remove(out, ignored);
    if (!fs::copy_file(path, in, fs::copy_options::overwrite_existing, ignored)) return std::nullopt;
    pid_t pid = fork();
    if (pid == 0) {
        // Quiet: D writes its notices on the test's output otherwise.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(KELU_BUILD_LIBEXEC_DIR "/D", "D", password.c_str(), in.c_str(), out.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves the test's exit handlers and copied stream
        // buffers alone, and the nonzero status makes the parent return nothing.
        _exit(127);
    }
    int status = 0;
    // The order matters: status is meaningful only once waitpid has returned this child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::optional<std::string> plain = file_bytes(out.string());
    fs::remove(in, ignored);
    fs::remove(out, ignored);
    return plain;
}

const char* holding_name(Holding holding) {
    switch (holding) {
    case Holding::absent: return "absent";
    case Holding::plain: return "plain";
    case Holding::sealed: return "sealed";
    case Holding::plain_beginning: return "the beginning of the plain form";
    case Holding::other: return "something else";
    }
    return "?";
}

Holding holding_of(const std::string& path, const std::string& plain, const std::string& password,
                   const std::string& work) {
    std::optional<std::string> bytes = file_bytes(path);
    if (!bytes) return Holding::absent;
    if (*bytes == plain) return Holding::plain;
    // With the plain text "abc", both "ab" and an empty file count as its beginning. A longer file
    // never matches, since the compared part ends with the plain text.
    if (plain.compare(0, bytes->size(), *bytes) == 0) return Holding::plain_beginning;
    // Comes last because it starts a process.
    if (deciphered(path, password, work) == plain) return Holding::sealed;
    return Holding::other;
}

}  // namespace kelu::test
