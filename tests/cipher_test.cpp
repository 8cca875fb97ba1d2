// The cipher commands C and D, run as the program runs them, in a fresh folder.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/kdf_settings.h"
#include "common/sealed_format.h"
#include "common/secure_bytes.h"
#include "support/env_setting.h"
#include "support/pty_program.h"
#include "support/sealed_forms.h"
#include "support/temp_folder.h"

// Drives the built C and D as child processes and judges them by exit status, output text and the
// files they leave. The Cipher fixture owns a temporary folder; a test puts files there, calls
// run(), which forks and executes a command with that folder as its working directory, and reads
// the results back. Two fixture fields, a file size limit and a failing system call, change the
// later runs of the same test, so they are set after the preparation that must succeed.
// CipherFaults adds runs that record their fault points or are killed at a chosen one. A few tests
// call the cost limits and the wiping functions directly.
extern char** environ;

namespace kelu {
namespace {

namespace fs = std::filesystem;

// What D writes in front of a document it cannot open, with the document's own bytes right behind.
// C looks for exactly these bytes to give the document back, so a change in the wording or in the
// closing CR LF and 0x1A breaks the way back for files already written.
const std::string notice_line =
    "\"Senha errada ou documento danificado: o documento continua cifrado.\"\r\n\x1a";

// The status is the exit code, or -1 when the command was ended by a signal or run() could not set
// up its pipes. The tests that kill a command count on that -1.
struct Result {
    int status;
    std::string out, err;
};

using test::chunk_overhead;
using test::chunk_size;
using test::header_size;
using test::lanes_at;
using test::memlimit_at;
using test::opslimit_at;
using test::salt_at;
using test::stream_at;
// Called as field(bytes, at, width), with the offset and the width in bytes of a number in the
// sealed header.
constexpr auto field = test::little_endian;
constexpr auto set_field = test::set_little_endian;

// The size of C's sealed form of that many plain bytes: a chunk of 17 bytes more for each
// full 65536 and one for the shorter last.
std::size_t sealed_size(std::size_t plain) { return header_size + plain + chunk_overhead * (plain / chunk_size + 1); }

// Reads to the end of the pipe and closes it, so the descriptor belongs to this function. The end
// comes only when every copy of the writing side is closed, the caller's own included.
std::string drain(int fd) {
    std::string text;
    char block[4096];
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) text.append(block, got);
    close(fd);
    return text;
}

// A system call that fails with an error, for this process and the programs it starts:
// the call numbered nr, when its argument at the index, masked, is the value.
struct FailingCall {
    // Compared with the call number of the x86-64 table, which is why the filter also looks at the
    // architecture.
    int nr;
    // The argument is an index from 0. The mask and the value are 32 bits wide, and the filter
    // loads just the low half of the 64-bit argument, which is enough for flags and descriptors.
    unsigned argument, mask, value;
    // The errno the caller sees; the system call itself is not carried out.
    int error;
};

#if defined(__x86_64__)
constexpr bool calls_can_fail = true;

// Installs a filter for the calling process, and the filter outlives execve. Jumps count from the
// next instruction: another architecture (5 ahead) and another call number (3 ahead) both land on
// ALLOW. Only when the masked argument equals the value does the last jump step over ALLOW to the
// instruction that returns the error. Adding or removing an instruction means counting these
// distances again.
void make_fail(const FailingCall& call) {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call.nr), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                 static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * call.argument)),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, call.mask),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call.value, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(call.error)),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // Without the no-new-privileges flag the kernel refuses a filter from an unprivileged process,
    // so it is set first. This runs in the forked child, hence _exit: a status of 126 says that
    // the filter, not the command, failed.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        _exit(126);
}
#else
constexpr bool calls_can_fail = false;
// Does nothing here, so a test that relies on a failing call must look at calls_can_fail and skip
// itself.
void make_fail(const FailingCall&) {}
#endif

// As on a file system without unnamed files.
constexpr unsigned tmpfile_flag = O_TMPFILE & ~O_DIRECTORY;
// Argument 2 of openat is its flags. O_TMPFILE contains the O_DIRECTORY bit, so that bit is taken
// out of the mask; otherwise the comparison would involve ordinary openings of folders too. Only
// openings that ask for an unnamed file get EOPNOTSUPP.
constexpr FailingCall no_unnamed_files{__NR_openat, 2, tmpfile_flag, tmpfile_flag, EOPNOTSUPP};
// The sync of the output's folder, which C and D open right after the input: the input is
// descriptor 3, the folder 4.
constexpr FailingCall folder_sync_fails{__NR_fsync, 0, ~0u, 4, EIO};

class Cipher : public ::testing::Test {
protected:
    using Env = std::map<std::string, std::string>;
    // The cheapest cost, so that each seal takes milliseconds.
    const Env cheap{{"KELU_KDF_OPSLIMIT", "1"}, {"KELU_KDF_MEMLIMIT", "8192"}};

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // The stream is a temporary that ends with the statement, so the bytes are flushed and the
    // file closed before a command is started on it. An existing file is replaced.
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // A missing file reads as an empty string, so comparing with "" does not prove that the file
    // is there.
    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (auto& entry : fs::directory_iterator(folder_)) found.insert(entry.path().filename());
        return found;
    }

    // Runs C or D in the folder. Standard input holds `input`, or is closed when it is null.
    Result run(const char* command, const std::vector<std::string>& args,
               const std::optional<std::string>& input = std::string(), const Env& env = {}) const {
        // The KELU_KDF_ settings of the surrounding shell are dropped (9 is the length of that
        // prefix), so the cost comes from `env` alone. With no `env` a command that seals would
        // use the full default cost.
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "KELU_KDF_", 9) != 0) environment.emplace_back(*e);
        for (auto& [name, value] : env) environment.push_back(name + "=" + value);
        // Pointers are taken only once the list of strings is complete: a vector that grows moves
        // its strings and would leave earlier pointers dangling. execve needs the null at the end.
        // The arguments below are built in the same order.
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = std::string(KELU_BUILD_LIBEXEC_DIR) + "/" + command;
        std::vector<std::string> argument_texts{program};
        argument_texts.insert(argument_texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argument_texts) argv.push_back(a.data());
        argv.push_back(nullptr);

        // Standard input is written before the start: passwords fit in a pipe.
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {-1, "", "pipe"};
        if (input && write(in[1], input->data(), input->size()) != static_cast<ssize_t>(input->size()))
            return {-1, "", "stdin"};
        // Closing the writing end lets the command reach the end of its input; with this end open
        // it would wait for more.
        close(in[1]);
        pid_t child = fork();
        if (child == 0) {
            // No controlling terminal: the command cannot ask on one.
            setsid();
            // The limit binds the child alone, so the test process can still write its own files
            // of any size.
            rlimit size{file_size_limit_, file_size_limit_};
            if (file_size_limit_ != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &size);
            // A closed descriptor 0 differs from an empty input: the first makes reading the
            // password fail, the second gives an empty password.
            if (input) dup2(in[0], 0);
            else close(0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            if (chdir(folder_.c_str()) != 0) _exit(127);
            // Descriptors the test process holds must not reach the command. It also frees the
            // numbers from 3 up, so that with standard input open the command's first file gets 3
            // and the next 4, which folder_sync_fails counts on.
            close_range(3, ~0u, 0);
            // Installed as late as possible, so that the preparation above is not subject to the
            // filter; execve follows at once.
            if (failing_call_) make_fail(*failing_call_);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        // The parent drops its copies of the child's ends. Were out[1] or err[1] kept open,
        // drain() would never see the end of the pipe.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        // The pipes are drained before waitpid, since a child with more to say than a pipe holds
        // would block while the parent waited for it. The braces fix the order: standard output
        // first, then the error output.
        Result result{-1, drain(out[0]), drain(err[0])};
        int status = 0;
        waitpid(child, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    // Seals `plain` as plain.txt into sealed.dir and returns the sealed bytes.
    std::string seal(const std::string& plain, const std::string& password) {
        // Uses fixed names, so a second call replaces both plain.txt and sealed.dir, and tests
        // refer to these names afterwards. A failure is noted with EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        put("plain.txt", plain);
        Result sealed = run("C", {"-", "plain.txt", "sealed.dir"}, password, cheap);
        EXPECT_EQ(sealed.status, 0) << sealed.err;
        return get("sealed.dir");
    }

    // The hidden temporaries a command may have left beside its output.
    std::set<std::string> hidden_names() const {
        // Catches a temporary whose name starts with a dot. An unnamed file has no entry in the
        // folder and so cannot show up here.
        std::set<std::string> hidden;
        for (const std::string& name : names())
            if (name.starts_with(".")) hidden.insert(name);
        return hidden;
    }

    test::TempFolder folder{test::TempFolder::aside, "kelu-cipher-"};
    // Initialised from the member above it, so the two must stay in this order.
    const fs::path folder_{folder.path()};
    // Applies to each run() after it is set. A test that needs sealed input makes it first.
    rlim_t file_size_limit_ = RLIM_INFINITY;
    // Empty means no filter. Like the size limit it stays in force for later runs, seal()
    // included.
    std::optional<FailingCall> failing_call_;
};

// Starts with a NUL byte and includes the line ends, the quote and 0x1A, so text handled as a C
// string or line by line would not come through whole.
std::string all_byte_values() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// Builds 479 lines of 255 characters, each with two quotes and CR LF: 479 * 259 = 124061 bytes,
// which is one full chunk of 65536 and a shorter last one.
std::string long_document() {
    std::string document;
    for (int line = 0; line < 479; ++line) {
        std::string text(255, ' ');
        for (int i = 0; i < 255; ++i) text[i] = static_cast<char>(' ' + 1 + (line * 7 + i) % 94);
        // A quote inside the text becomes an apostrophe, leaving the two quotes around each line
        // as the only ones.
        for (char& c : text) if (c == '"') c = '\'';
        document += "\"" + text + "\"\r\n";
    }
    return document;
}

TEST_F(Cipher, RoundTripGivesThePlainFormBackByteForByte) {
    struct Case {
        const char* what;
        std::string plain, password;
    } cases[] = {
        {"empty file", "", "senha"},
        {"empty password", "\"linha\"\r\n", ""},
        {"password with blanks", "\"a, b\"\r\n", " duas  palavras "},
        {"all byte values", all_byte_values(), all_byte_values()},
        {"479 lines of 255", long_document(), "010198"},
        {"one full chunk", std::string(chunk_size, 'a'), "senha"},
        {"one full chunk and a byte", std::string(chunk_size, 'b') + "c", "senha"},
        {"several chunks", long_document() + long_document() + long_document(), "senha"},
    };
    // The chunk cases sit on the edge of the size rule. Empty gives 62 + 17 = 79 bytes; exactly
    // 65536 gives 62 + 65536 + 2 * 17 = 65632, because an empty last chunk still follows the full
    // one; one byte more gives 65633.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string sealed = seal(c.plain, c.password);
        EXPECT_EQ(sealed.substr(0, 9), std::string("KELUSEAL\x02", 9));
        EXPECT_EQ(sealed.size(), sealed_size(c.plain.size()));
        // The first 40 bytes of the plain text must not appear in the sealed form. Searching for
        // an empty string finds it at 0, hence the separate answer for the empty file.
        EXPECT_EQ(sealed.find(c.plain.substr(0, 40)), c.plain.empty() ? 0 : std::string::npos);
        Result opened = run("D", {"-", "sealed.dir", "opened.dir"}, c.password, cheap);
        EXPECT_EQ(opened.status, 0) << opened.err;
        EXPECT_EQ(opened.out + opened.err, "");
        EXPECT_EQ(get("opened.dir"), c.plain);
    }
}

TEST_F(Cipher, PasswordByHandIsTheCodePage437OfTheProgramsPassword) {
    // "Olá ☺" by hand is the bytes O l 0xA0 blank 0x01 from the program.
    const std::string by_hand = "Ol\xc3\xa1 \xe2\x98\xba", from_program = "Ol\xa0 \x01";
    put("plain.txt", "\"texto\"\r\n");
    // The password goes in as an argument in UTF-8 here and through "-" as raw bytes on the next
    // line. The pair after it swaps the roles, so the conversion is checked in both C and D.
    ASSERT_EQ(run("C", {by_hand, "plain.txt", "a.dir"}, "", cheap).status, 0);
    ASSERT_EQ(run("D", {"-", "a.dir", "a.txt"}, from_program, cheap).status, 0);
    EXPECT_EQ(get("a.txt"), "\"texto\"\r\n");

    ASSERT_EQ(run("C", {"-", "plain.txt", "b.dir"}, from_program, cheap).status, 0);
    ASSERT_EQ(run("D", {by_hand, "b.dir", "b.txt"}, "", cheap).status, 0);
    EXPECT_EQ(get("b.txt"), "\"texto\"\r\n");

    // Standard input after "-" is taken exactly: a line end is part of the password.
    ASSERT_EQ(run("D", {"-", "b.dir", "c.txt"}, from_program + "\n", cheap).status, 3);
    // Even with a wrong password D creates the output; what tells the caller is the status 3 and
    // the notice at its start.
    EXPECT_EQ(get("c.txt").substr(0, notice_line.size()), notice_line);
}

TEST_F(Cipher, TypedPasswordsInUtf8TakeTheNearestCodePage437Form) {
    // The program stores "café" as its code page 437 bytes and "pão" as "pao".
    put("plain.txt", "\"texto\"\r\n");
    // Sealed with the raw bytes: 0x82 is é in code page 437. That code page has no ã, so the
    // nearest form of "pão" is plain "pao". The cases below must reach these same bytes from
    // UTF-8.
    ASSERT_EQ(run("C", {"-", "plain.txt", "cafe.dir"}, "caf\x82", cheap).status, 0);
    ASSERT_EQ(run("C", {"-", "plain.txt", "pao.dir"}, "pao", cheap).status, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {"argument", {"p\xc3\xa3o", "pao.dir", "out.txt"}, ""},
        {"argument with a letter code page 437 has", {"caf\xc3\xa9", "cafe.dir", "out.txt"}, ""},
        {"standard input with a line end", {"--password-stdin", "pao.dir", "out.txt"}, "p\xc3\xa3o\n"},
        {"standard input with CR LF", {"--password-stdin", "cafe.dir", "out.txt"}, "caf\xc3\xa9\r\n"},
        {"standard input without a line end", {"--password-stdin", "pao.dir", "out.txt"}, "p\xc3\xa3o"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed so that a case cannot pass on the output of the case before it.
        fs::remove(path("out.txt"));
        Result opened = run("D", c.args, c.input, cheap);
        EXPECT_EQ(opened.status, 0) << opened.err;
        EXPECT_EQ(get("out.txt"), "\"texto\"\r\n");
    }
    // Only one line end goes; a second one is part of the password.
    EXPECT_EQ(run("D", {"--password-stdin", "pao.dir", "out.txt"}, "pao\n\n", cheap).status, 3);
    // C takes the same forms.
    ASSERT_EQ(run("C", {"--password-stdin", "plain.txt", "again.dir"}, "p\xc3\xa3o\n", cheap).status, 0);
    EXPECT_EQ(run("D", {"-", "again.dir", "out.txt"}, "pao", cheap).status, 0);
}

TEST_F(Cipher, WrongPasswordShowsTheNoticeAndResealsByteForByte) {
    std::string sealed = seal("\"segredo\"\r\n", "certa");
    Result opened = run("D", {"errada", "sealed.dir", "opened.dir"}, "", cheap);
    EXPECT_EQ(opened.status, 3);
    // The sealed bytes follow the notice untouched, which is what allows C to give them back
    // below.
    EXPECT_EQ(get("opened.dir"), notice_line + sealed);

    // Takes the text between the quotes: the search starts at 1 to pass over the opening quote,
    // and its result less 1 is the length. The text is 67 bytes, within the 80 allowed, and must
    // hold no quote, line end or 0x1A of its own, since those bytes close the notice.
    std::string notice = notice_line.substr(1, notice_line.find('"', 1) - 1);
    EXPECT_LE(notice.size(), 80u);
    EXPECT_EQ(notice.find_first_of("\"\r\n\x1a"), std::string::npos);

    // C does not seal here. It recognises the notice form and takes the notice off again, so a
    // document opened with a wrong password and saved is not sealed a second time under it.
    Result resealed = run("C", {"errada", "opened.dir", "again.dir"}, "", cheap);
    EXPECT_EQ(resealed.status, 0);
    EXPECT_EQ(get("again.dir"), sealed);
    // No output of either command may repeat the password it was given.
    EXPECT_EQ((opened.out + opened.err + resealed.out + resealed.err).find("errada"), std::string::npos);

    // Opened again with the right password, the notice form gives the document.
    ASSERT_EQ(run("D", {"certa", "opened.dir", "right.dir"}, "", cheap).status, 0);
    EXPECT_EQ(get("right.dir"), "\"segredo\"\r\n");
}

TEST_F(Cipher, SealedFormIsTheDocumentedLayout) {
    // Read apart from D, by libsodium alone: a header of 62 bytes, then the chunks.
    for (std::size_t size : {std::size_t{0}, chunk_size, chunk_size + 1}) {
        SCOPED_TRACE(size);
        std::string plain(size, '\0');
        for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 26);
        put("plain.txt", plain);
        // The password hash in libsodium's public interface works with a single lane, so a file
        // sealed with the default of 4 could not be read by it alone.
        Env one_lane = cheap;
        one_lane["KELU_KDF_LANES"] = "1";
        ASSERT_EQ(run("C", {"-", "plain.txt", "sealed.dir"}, "senha", one_lane).status, 0);
        const std::string sealed = get("sealed.dir");
        EXPECT_EQ(field(sealed, opslimit_at, 4), 1u);
        EXPECT_EQ(field(sealed, memlimit_at, 8), 8192u);
        EXPECT_EQ(field(sealed, lanes_at, 1), 1u);
        EXPECT_EQ(test::opened_version_2(sealed, "senha"), plain);

        // And D opens what libsodium alone wrote.
        put("other.dir", test::sealed_version_2(test::chunks_as_sealed(plain), "senha"));
        // The other direction: a reader and a writer that share the same mistake would agree with
        // each other, but not with bytes made apart from both.
        ASSERT_EQ(run("D", {"-", "other.dir", "other.txt"}, "senha", cheap).status, 0);
        EXPECT_EQ(get("other.txt"), plain);
    }
}

TEST_F(Cipher, Version1DocumentsOpenAndComeBackByteForByte) {
    // Sizes around the 64 KiB pieces D reads them in, with the 16-byte tag behind.
    for (std::size_t size : {std::size_t{0}, std::size_t{5}, chunk_size - 16, chunk_size, chunk_size + 15,
                             chunk_size + 16, 2 * chunk_size + 100}) {
        SCOPED_TRACE(size);
        std::string plain = all_byte_values();
        while (plain.size() < size) plain += plain;
        plain.resize(size);
        // Version 1 files are made by the test's own helper, since C seals in version 2.
        const std::string sealed = test::sealed_version_1(plain, "senha");
        put("old.dir", sealed);
        ASSERT_EQ(run("D", {"-", "old.dir", "opened.txt"}, "senha", cheap).status, 0);
        EXPECT_EQ(get("opened.txt"), plain);

        // The notice form works for the old version too, and C gives back the version 1 bytes as
        // they were, without sealing them anew in version 2.
        Result wrong = run("D", {"-", "old.dir", "notice.txt"}, "errada", cheap);
        EXPECT_EQ(wrong.status, 3);
        EXPECT_EQ(get("notice.txt"), notice_line + sealed);
        ASSERT_EQ(run("C", {"-", "notice.txt", "back.dir"}, "errada", cheap).status, 0);
        EXPECT_EQ(get("back.dir"), sealed);

        std::string damaged = sealed;
        // The 31 keeps the flipped byte behind the 61-byte header even for the smallest file: an
        // empty text gives 77 bytes, and 77 / 2 + 31 = 69 lies in the tag at 61 to 76. In the
        // large sizes it falls in the encrypted text.
        damaged[damaged.size() / 2 + 31] ^= 0x20;
        put("damaged.dir", damaged);
        EXPECT_EQ(run("D", {"-", "damaged.dir", "damaged.txt"}, "senha", cheap).status, 3);
        EXPECT_EQ(get("damaged.txt"), notice_line + damaged);
        EXPECT_EQ(hidden_names(), std::set<std::string>{});
    }
    // Cut short of its tag, it is not a whole sealed file: C seals the notice form as text.
    const std::string cut = test::sealed_version_1("", "senha").substr(0, 61 + 15);
    put("cut.dir", cut);
    ASSERT_EQ(run("D", {"-", "cut.dir", "cut.txt"}, "senha", cheap).status, 3);
    // C takes the notice form for ordinary text here, so the new file is in version 2, and opening
    // it gives back the notice and the cut bytes together.
    ASSERT_EQ(run("C", {"-", "cut.txt", "cut.again"}, "senha", cheap).status, 0);
    EXPECT_EQ(get("cut.again").substr(0, 9), std::string("KELUSEAL\x02", 9));
    ASSERT_EQ(run("D", {"-", "cut.again", "cut.back"}, "senha", cheap).status, 0);
    EXPECT_EQ(get("cut.back"), notice_line + cut);
}

TEST_F(Cipher, DamagedFileShowsTheNoticeWithItsBytesKept) {
    // A full chunk and a final one of 2000 bytes.
    const std::string plain = std::string(chunk_size, 'a') + long_document().substr(0, 2000);
    const std::string sealed = seal(plain, "senha");
    // 62 + 65536 + 2000 + 2 * 17 = 67632 bytes. The final chunk starts at 62 + 65536 + 17 = 65615,
    // and the cases that cut the file use this offset.
    ASSERT_EQ(sealed.size(), header_size + chunk_size + 2000 + 2 * chunk_overhead);
    const std::size_t final_at = header_size + chunk_size + chunk_overhead;
    // XOR changes just the given bits, so the altered value depends on what seal() recorded. The
    // cheap settings leave the lanes at 4 and so raise the memory to 4 * 8192 = 32768. The flips
    // below give 3 passes, 33024 bytes and 2 lanes, all within the limits: D derives a different
    // key and fails on the chunks, not on the header.
    auto flipped = [&](std::size_t at, unsigned char bits) {
        std::string bytes = sealed;
        bytes[at] = static_cast<char>(bytes[at] ^ bits);
        return bytes;
    };
    auto with_lanes = [&](unsigned lanes) {
        std::string bytes = sealed;
        bytes[lanes_at] = static_cast<char>(lanes);
        return bytes;
    };
    using test::StreamChunk;
    // A secretstream marks each chunk with a tag under its authentication. FINAL closes the
    // stream, so a stream cut off at a chunk border can be told from a finished one.
    constexpr unsigned char message = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE,
                            final = crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    const std::string full(chunk_size, 'f'), part(2000, 'p');
    // What decides given_back is the outer shape, not whether the chunks verify. The rows with
    // true have a known version, a cost within the limits, and full chunks followed by a shorter
    // last one of at least 17 bytes. Version 3, 0 or 65 lanes, no last chunk or one of 16 bytes
    // break that shape. A byte added at the end does not: the last chunk then merely looks one
    // byte longer.
    struct Case {
        const char* what;
        std::string damaged;
        bool given_back;  // C restores it; else it takes the notice form for a text and seals it
    } cases[] = {
        {"version", flipped(8, 0x01), false},
        {"passes", flipped(opslimit_at, 0x02), true},
        {"memory", flipped(memlimit_at + 1, 0x01), true},
        {"lanes", flipped(lanes_at, 0x06), true},
        {"lanes 0", with_lanes(0), false},
        {"lanes 65", with_lanes(65), false},
        {"salt", flipped(salt_at + 5, 0x10), true},
        {"secretstream header", flipped(stream_at + 23, 0x80), true},
        {"first chunk", flipped(header_size + 1000, 0x04), true},
        {"final chunk", flipped(final_at + 7, 0x01), true},
        {"tag of the final chunk", flipped(sealed.size() - 1, 0x01), true},
        {"final chunk missing", sealed.substr(0, final_at), false},
        {"final chunk cut to 16 bytes", sealed.substr(0, final_at + 16), false},
        {"a byte after the final chunk", sealed + "x", true},
        {"header only", sealed.substr(0, header_size), false},
        {"a full chunk tagged final, then another",
         test::sealed_version_2({StreamChunk{full, final}, StreamChunk{part, final}}, "senha"), true},
        {"no chunk tagged final", test::sealed_version_2({StreamChunk{full, message}, StreamChunk{part, message}}, "senha"),
         true},
        {"only full chunks", test::sealed_version_2({StreamChunk{full, message}}, "senha"), false},
        {"a final chunk after the final chunk",
         test::sealed_version_2({StreamChunk{part, final}, StreamChunk{part, final}}, "senha"), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("damaged.dir", c.damaged);
        Result opened = run("D", {"senha", "damaged.dir", "opened.dir"}, "", cheap);
        EXPECT_EQ(opened.status, 3) << opened.err;
        // The output holds the whole input behind the notice and nothing deciphered. This matters
        // most for damage in the final chunk, where the first 65536 bytes still verify before the
        // failure is found.
        EXPECT_EQ(get("opened.dir"), notice_line + c.damaged);
        EXPECT_EQ(hidden_names(), std::set<std::string>{});
        ASSERT_EQ(run("C", {"senha", "opened.dir", "restored.dir"}, "", cheap).status, 0);
        if (c.given_back) {
            EXPECT_EQ(get("restored.dir"), c.damaged);
        } else {
            // C sealed the notice form as text, so opening it once more gives that text back.
            // Nothing of the damaged file is lost on this way either.
            ASSERT_EQ(run("D", {"senha", "restored.dir", "back.dir"}, "", cheap).status, 0);
            EXPECT_EQ(get("back.dir"), notice_line + c.damaged);
        }
    }
    // With a byte of the magic changed it is no sealed file: D lets it through unchanged.
    const std::string unmarked = flipped(3, 0x01);
    put("unmarked.dir", unmarked);
    EXPECT_EQ(run("D", {"senha", "unmarked.dir", "opened.dir"}, "", cheap).status, 0);
    EXPECT_EQ(get("opened.dir"), unmarked);
}

TEST_F(Cipher, PlainTextShapedLikeANoticeFormIsSealed) {
    // The notice, then the magic and plain text: no sealed document is in it.
    const std::string crafted = notice_line + "KELUSEAL" + "\"texto secreto\"\r\n";
    put("crafted.txt", crafted);
    ASSERT_EQ(run("C", {"senha", "crafted.txt", "crafted.dir"}, "", cheap).status, 0);
    std::string sealed = get("crafted.dir");
    EXPECT_EQ(sealed.substr(0, 9), std::string("KELUSEAL\x02", 9));
    // The words must not be readable in the output, in addition to the header being that of a
    // sealed file.
    EXPECT_EQ(sealed.find("secreto"), std::string::npos);
    ASSERT_EQ(run("D", {"senha", "crafted.dir", "back.txt"}, "", cheap).status, 0);
    EXPECT_EQ(get("back.txt"), crafted);
}

TEST_F(Cipher, CostAboveTheCapIsRefusedWithoutDeriving) {
    const std::string sealed = seal("\"x\"\r\n", "senha");
    struct Case {
        // Each row puts one figure out of range. The first four are above the cap; at 0xFFFFFFFF
        // passes a derivation would not end within a test. The others are under the least allowed
        // or have a bad lane count. The last has 64 lanes with 523264 bytes, 1024 short of the 64
        // * 8192 they need.
        std::uint64_t opslimit, memlimit, lanes;
    } cases[] = {{1, 1ull << 40, 1},
                 {1, cipher::maximum_kdf.memlimit + 1024, 1},
                 {0xFFFFFFFF, 8192, 1},
                 {cipher::maximum_kdf.opslimit + 1, 8192, 1},
                 {1, 1024, 1},
                 {0, 8192, 1},
                 {1, 8192, 0},
                 {1, 1 << 20, 65},
                 {1, 1 << 20, 255},
                 {1, 64 * 8192 - 1024, 64}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.opslimit) + " " + std::to_string(c.memlimit) + " " + std::to_string(c.lanes));
        std::string crafted = sealed;
        // Writes the cost straight into the header of a good file, since C would not record such
        // figures itself.
        set_field(crafted, opslimit_at, 4, c.opslimit);
        set_field(crafted, memlimit_at, 8, c.memlimit);
        set_field(crafted, lanes_at, 1, c.lanes);
        put("crafted.dir", crafted);
        Result opened = run("D", {"senha", "crafted.dir", "opened.dir"}, "", cheap);
        // A cost out of range ends like a wrong password, with status 3 and the bytes kept, and
        // not as a failure with status 1.
        EXPECT_EQ(opened.status, 3) << opened.err;
        EXPECT_EQ(get("opened.dir"), notice_line + crafted);
    }
}

TEST_F(Cipher, CostIsRecordedAndUnsealingUsesTheFilesOwn) {
    put("plain.txt", "\"custo\"\r\n");
    // What is asked for and what is recorded can differ. 0 passes and 10 bytes are raised to 1 and
    // 8192; an empty lane setting means 4, which needs 4 * 8192 = 32768 bytes; 100 lanes are cut
    // to 64, which need 524288.
    struct Case {
        const char *opslimit, *memlimit, *lanes;
        std::uint64_t recorded_opslimit, recorded_memlimit, recorded_lanes;
    } cases[] = {{"2", "65536", "3", 2, 65536, 3},
                 {"0", "10", "1", 1, 8192, 1},
                 {"1", "8192", "", 1, 4 * 8192, 4},  // at least 8 KiB a lane
                 {"1", "8192", "100", 1, 64 * 8192, 64}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.memlimit) + " " + c.lanes);
        Env cost{{"KELU_KDF_OPSLIMIT", c.opslimit}, {"KELU_KDF_MEMLIMIT", c.memlimit}, {"KELU_KDF_LANES", c.lanes}};
        ASSERT_EQ(run("C", {"s", "plain.txt", "sealed.dir"}, "", cost).status, 0);
        std::string sealed = get("sealed.dir");
        EXPECT_EQ(sealed.substr(0, 9), std::string("KELUSEAL\x02", 9));
        EXPECT_EQ(field(sealed, opslimit_at, 4), c.recorded_opslimit);
        EXPECT_EQ(field(sealed, memlimit_at, 8), c.recorded_memlimit);
        EXPECT_EQ(field(sealed, lanes_at, 1), c.recorded_lanes);
        // D runs with the cheap settings whichever cost was recorded, so the key comes out right
        // only if D takes the cost from the header.
        ASSERT_EQ(run("D", {"s", "sealed.dir", "opened.txt"}, "", cheap).status, 0);
        EXPECT_EQ(get("opened.txt"), "\"custo\"\r\n");
    }

}

TEST(CipherCost, SealingTakesTheSettingsWithinItsLimitsAndRefusesCheaperOnesOutsideTests) {
    // Checked without deriving a 512 MiB key. The test build allows cheaper costs; an
    // installed C does not. Lanes are no cost: any number from 1 to 64 is taken.
    using cipher::sealing_kdf;
    // A granted cost has its three figures and a null refusal. The optional is tested first, as
    // its contents may not be read when it is empty.
    auto same = [](const cipher::SealingCost& cost, std::uint64_t ops, std::uint64_t mem, std::uint64_t lanes) {
        return cost.kdf && cost.kdf->opslimit == ops && cost.kdf->memlimit == mem && cost.kdf->lanes == lanes &&
               cost.refusal == nullptr;
    };
    for (bool cheaper_allowed : {true, false}) {
        SCOPED_TRACE(cheaper_allowed);
        EXPECT_TRUE(same(sealing_kdf(nullptr, nullptr, nullptr, cheaper_allowed), 3, 512u << 20, 4));
        EXPECT_TRUE(same(sealing_kdf("", "", "", cheaper_allowed), 3, 512u << 20, 4));
        // Figures above the range are lowered to the top, 10 passes, 1 GiB and 64 lanes, and not
        // refused. This holds for a number too long for 64 bits as well.
        EXPECT_TRUE(same(sealing_kdf("1000", "99999999999999999999999", "65", cheaper_allowed), 10, 1u << 30, 64));
        EXPECT_TRUE(same(sealing_kdf("4", "536870912", "1", cheaper_allowed), 4, 512u << 20, 1));
        EXPECT_TRUE(same(sealing_kdf(nullptr, nullptr, "0", cheaper_allowed), 3, 512u << 20, 1));
        // Text that is no plain whole number is an error even where cheaper costs are allowed;
        // falling back to the default would hide a mistyped setting.
        for (auto [ops, mem, lanes] : {std::tuple<const char*, const char*, const char*>{"três", nullptr, nullptr},
                                       {nullptr, "-5", nullptr},
                                       {"3 ", nullptr, nullptr},
                                       {nullptr, nullptr, "quatro"}}) {
            auto cost = sealing_kdf(ops, mem, lanes, cheaper_allowed);
            EXPECT_FALSE(cost.kdf);
            EXPECT_TRUE(std::string(cost.refusal).starts_with("valor inválido"));
        }
    }
    EXPECT_TRUE(same(sealing_kdf("1", "8192", "1", true), 1, 8192, 1));
    // 0 passes is raised to 1, and 10 bytes to the 8192 that each of the 2 lanes needs, 16384 in
    // all.
    EXPECT_TRUE(same(sealing_kdf("0", "10", "2", true), 1, 16384, 2));
    // With cheaper costs not allowed, the 0 is not raised but refused. One figure below its
    // default is enough, and 536870911 is one byte under 512 MiB.
    for (auto [ops, mem] : {std::pair<const char*, const char*>{"0", nullptr}, {"2", nullptr}, {nullptr, "8192"},
                            {"3", "536870911"}}) {
        SCOPED_TRACE(std::string(ops ? ops : "-") + " " + (mem ? mem : "-"));
        auto cost = sealing_kdf(ops, mem, nullptr, false);
        EXPECT_FALSE(cost.kdf);
        // ASSERT, because making a std::string from a null pointer on the next line would be
        // undefined.
        ASSERT_NE(cost.refusal, nullptr);
        EXPECT_NE(std::string(cost.refusal).find("abaixo do padrão (3 passadas, 512 MiB)"), std::string::npos);
    }
}

TEST(CipherCost, UnsealingAcceptsTheDearestSealingCostAndRefusesAboveItsCap) {
    using cipher::KdfSettings;
    using cipher::maximum_kdf;
    using cipher::within_limits;
    // The largest 32-bit, 64-bit and 8-bit numbers as settings, so the result is the top that
    // sealing can reach. Taking it from sealing_kdf ties the two limits together: raise one
    // without the other and this test fails.
    const KdfSettings dearest = *cipher::sealing_kdf("4294967295", "18446744073709551615", "255", false).kdf;
    EXPECT_TRUE(within_limits(dearest));
    EXPECT_TRUE(within_limits(cipher::default_kdf));
    EXPECT_TRUE(within_limits(cipher::minimum_kdf));
    EXPECT_TRUE(within_limits(maximum_kdf));
    // Each line spoils one figure of an accepted cost. The last has 16383 bytes for 2 lanes, one
    // less than they need.
    EXPECT_FALSE(within_limits({maximum_kdf.opslimit + 1, dearest.memlimit, dearest.lanes}));
    EXPECT_FALSE(within_limits({dearest.opslimit, maximum_kdf.memlimit + 1, dearest.lanes}));
    EXPECT_FALSE(within_limits({dearest.opslimit, dearest.memlimit, 65}));
    EXPECT_FALSE(within_limits({1, 8192, 0}));
    EXPECT_FALSE(within_limits({1, 2 * 8192 - 1, 2}));
    EXPECT_EQ(maximum_kdf.lanes, 64u);
    // The cap is a small margin over what sealing makes, not a licence to hold the machine.
    EXPECT_LE(maximum_kdf.opslimit, dearest.opslimit + 4);
    // Worked out for a dearest cost of 10 passes and 1 GiB, the cap may be at most 14 passes and
    // 1.5 GiB.
    EXPECT_LE(maximum_kdf.memlimit, dearest.memlimit + dearest.memlimit / 2);
}

TEST_F(Cipher, PlainFilePassesThroughUnsealingWithANotice) {
    put("plain.dir", "\"deixado sem cifra\"\r\n");
    Result opened = run("D", {"senha", "plain.dir", "opened.dir"}, "", cheap);
    EXPECT_EQ(opened.status, 0);
    EXPECT_EQ(get("opened.dir"), "\"deixado sem cifra\"\r\n");
    // The message goes to standard output and the status stays 0, since passing an unsealed file
    // through is no failure.
    EXPECT_EQ(opened.out, "D: o arquivo não estava cifrado e passa sem mudança\n");

    // A notice line over something that is not sealed is an ordinary document to C.
    put("odd.txt", notice_line + "texto");
    ASSERT_EQ(run("C", {"senha", "odd.txt", "odd.dir"}, "", cheap).status, 0);
    ASSERT_EQ(run("D", {"senha", "odd.dir", "odd.back"}, "", cheap).status, 0);
    EXPECT_EQ(get("odd.back"), notice_line + "texto");
}

TEST_F(Cipher, EverySealHasAFreshSaltAndNonceAndMode0600) {
    // With an empty mask the permissions on the file are those the command asked for; the usual
    // mask could hide a mode that is too wide. The child inherits the mask, and it is put back
    // before any check can end the test.
    mode_t old_mask = umask(0);
    std::string first = seal("\"igual\"\r\n", "senha");
    std::string second = seal("\"igual\"\r\n", "senha");
    umask(old_mask);
    // Same text, same password, yet salt, stream header and chunks must all differ. Equal bytes
    // would show anyone who holds both files that the documents are the same.
    EXPECT_NE(first.substr(salt_at, 16), second.substr(salt_at, 16));
    EXPECT_NE(first.substr(stream_at, 24), second.substr(stream_at, 24));
    EXPECT_NE(first.substr(header_size), second.substr(header_size));
    struct stat info{};
    ASSERT_EQ(stat(path("sealed.dir").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // The exact set also shows that no temporary stayed behind, hidden or not.
    EXPECT_EQ(names(), (std::set<std::string>{"plain.txt", "sealed.dir"}));
}

TEST_F(Cipher, FailuresExitNonZeroWithOneLineAndLeaveNoFile) {
    put("plain.txt", "\"texto\"\r\n");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink("plain.txt", path("link"));
    fs::create_directory(path("folder"));
    fs::create_directory(path("locked"));
    // Readable and enterable but not writable, so the command can reach this folder but not create
    // a file in it.
    fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    // Status 1 is for a command that was understood and failed, 2 for a wrong number of arguments.
    // In the row with 5000 bytes it is the length of the password that fails, as plain.txt itself
    // can be read.
    struct Case {
        const char* command;
        std::vector<std::string> args;
        std::optional<std::string> input;
        Env env;
        int status;
    } cases[] = {
        {"C", {"s", "missing.txt", "out.dir"}, "", cheap, 1},
        {"D", {"s", "missing.txt", "out.dir"}, "", cheap, 1},
        {"C", {"s", "plain.txt", "nowhere/out.dir"}, "", cheap, 1},
        {"C", {"s", "plain.txt", "folder"}, "", cheap, 1},  // the rename fails: the temporary goes
        {"C", {"s", "plain.txt", "locked/out.dir"}, "", cheap, 1},
        {"C", {"-", "plain.txt", "out.dir"}, std::nullopt, cheap, 1},
        {"D", {"-", "plain.txt", "out.dir"}, std::string(5000, 'x'), cheap, 1},
        {"C", {"\xe6\x97\xa5", "plain.txt", "out.dir"}, "", cheap, 1},
        {"C", {"s", "plain.txt", "out.dir"}, "", {{"KELU_KDF_OPSLIMIT", "x"}}, 1},
        {"C", {"s", "plain.txt", "out.dir"}, "", {{"KELU_KDF_LANES", "-1"}}, 1},
        // Only a regular file is read: not through a link, and a FIFO without waiting.
        {"D", {"s", "fifo", "out.dir"}, "", cheap, 1},
        {"C", {"s", "link", "out.dir"}, "", cheap, 1},
        {"C", {"s", "folder", "out.dir"}, "", cheap, 1},
        {"D", {"s", "/dev/zero", "out.dir"}, "", cheap, 1},
        // Two names ask on the terminal, and there is none.
        {"C", {"plain.txt", "out.dir"}, "", cheap, 1},
        {"C", {"s"}, "", cheap, 2},
        {"D", {}, "", cheap, 2},
        {"D", {"s", "a", "b", "c"}, "", cheap, 2},
    };
    // Taken after the preparation, so that comparing with it shows any new file, be it an output,
    // a partial one or a temporary.
    const std::set<std::string> before = names();
    for (auto& c : cases) {
        // Permissions do not hold root back, so the write into the locked folder would succeed.
        if (c.args.size() == 3 && c.args[2].starts_with("locked/") && geteuid() == 0) continue;
        SCOPED_TRACE(c.command + (" " + (c.args.empty() ? "" : c.args.back())));
        Result result = run(c.command, c.args, c.input, c.env);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with(c.command + std::string(": "))) << result.err;
        // One line end in all: the message is a single line and nothing is added after it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(names(), before);
        // names() lists just the top of the folder, so the two inner folders are looked at on
        // their own.
        EXPECT_TRUE(fs::is_empty(path("folder")));
        EXPECT_TRUE(fs::is_empty(path("locked")));
    }
}

TEST_F(Cipher, HelpIsAShortUsageWithTheFourPasswordForms) {
    for (const char* command : {"C", "D"}) {
        SCOPED_TRACE(command);
        // Runs with no cost settings, which is fine because no key is derived for the help.
        Result help = run(command, {"--help"});
        EXPECT_EQ(help.status, 0);
        std::string name(command);
        EXPECT_TRUE(help.out.starts_with("Uso: " + name + " SENHA ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                                         "     " + name + " - ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                                         "     " + name + " --password-stdin ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                                         "     " + name + " ARQUIVO_LIDO ARQUIVO_CRIADO\n"))
            << help.out;
        EXPECT_NE(help.out.find("terminal"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
    // The help of D has to mention status 3, by which a script tells a wrong password from a
    // failure.
    EXPECT_NE(run("D", {"--help"}).out.find(", 3 quando"), std::string::npos);
}

TEST_F(Cipher, FileSizeLimitGivesAFailureAndNoFile) {
    seal(long_document(), "senha");
    // Set after seal(), whose own output would not fit. Both outputs are far above 4096 bytes: the
    // plain text has 124061 and the sealed form 124157. Reading the input and writing messages to
    // a pipe are not limited.
    file_size_limit_ = 4096;
    for (const char* command : {"C", "D"}) {
        SCOPED_TRACE(command);
        Result result = run(command, {"senha", command == std::string("C") ? "plain.txt" : "sealed.dir", "out.dir"},
                            "", cheap);
        // A write past the limit brings a signal that ends a process by default, which run() would
        // report as -1. Status 1 shows that the command got the error and reported it itself.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, command + std::string(": não foi possível gravar out.dir (arquivo maior que o limite "
                                                    "permitido)\n"));
        EXPECT_EQ(names(), (std::set<std::string>{"plain.txt", "sealed.dir"}));
    }
}

// The kinds of fault points each command passes, in order, with the counter of the fault hook.
class CipherFaults : public Cipher {
protected:
    // The counter file lies outside the temporary folder, so it must be removed here. The form
    // with an error code does not throw, so the cleanup of the base class is reached in any case.
    void TearDown() override {
        std::error_code ignored;
        fs::remove(counter(), ignored);
        Cipher::TearDown();
    }
    // Beside the folder and not inside it, so that names() and hidden_names() do not see it.
    std::string counter() const { return folder_.string() + ".ops"; }
    // Points count from 1. With 0 the run goes to its end, and points() uses that to learn the
    // sequence first.
    Env faults(long kill_at) const {
        Env env = cheap;
        env["KELU_FAULT_KILL_AT"] = std::to_string(kill_at);
        env["KELU_FAULT_COUNTER"] = counter();
        return env;
    }
    // Returns one letter for each fault point of a complete run, in order. The run does its work
    // as usual, so its output exists afterwards, and a caller that needs the earlier state has to
    // restore it. Status 3 is let through because one caller gives a wrong password on purpose.
    std::string points(const char* command, const std::vector<std::string>& args) {
        fs::remove(counter());
        EXPECT_LE(run(command, args, "", faults(0)).status, 3);
        std::ifstream in(counter(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(CipherFaults, EveryNamingOfTheOutputIsFollowedByASyncOfItsFolder) {
    seal("\"texto\"\r\n", "senha");
    put("old.dir", "antigo");
    struct Case {
        const char* command;
        std::vector<std::string> args;
    } cases[] = {
        {"C", {"senha", "plain.txt", "new.dir"}},
        {"C", {"senha", "plain.txt", "old.dir"}},   // renamed over the old file
        {"D", {"senha", "sealed.dir", "open.txt"}},
        {"D", {"errada", "sealed.dir", "notice.txt"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command + (" " + c.args.back()));
        std::string ops = points(c.command, c.args);
        ASSERT_NE(ops.rfind('r'), std::string::npos) << ops;
        // The string from the last 'r' to its end must be exactly "rf": the output gets its name,
        // the folder is synced, and no fault point follows. Without that sync a power cut could
        // lose the new name even though the file's contents were written.
        EXPECT_EQ(ops.substr(ops.rfind('r')), "rf") << ops;
    }
    EXPECT_EQ(hidden_names(), std::set<std::string>{});
}

TEST_F(CipherFaults, KillOutrightWhileWritingLeavesNoNamedPartialOutput) {
    // Several blocks of output, so that the kill comes with part of it written.
    const std::string plain(3 << 20, 'x');
    seal(plain, "senha");
    put("old.dir", "antigo");
    struct Case {
        const char* command;
        std::vector<std::string> args;
        std::optional<std::string> left;  // what the output's name holds after the kill
    } cases[] = {
        {"D", {"senha", "sealed.dir", "opened.dir"}, std::nullopt},
        {"C", {"senha", "plain.txt", "old.dir"}, "antigo"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::string ops = points(c.command, c.args);
        std::size_t first_write = ops.find('w');
        ASSERT_NE(ops.find('w', first_write + 1), std::string::npos) << ops;
        // The run that recorded the points has already written both outputs, so the state before
        // the kill is set up again.
        fs::remove(path("opened.dir"));
        put("old.dir", "antigo");
        fs::remove(counter());
        // The second write: one block is in the file.
        Result killed = run(c.command, c.args, "", faults(static_cast<long>(ops.find('w', first_write + 1)) + 1));
        // Ended by a signal, not by an exit of its own. Any other value means the kill did not
        // happen, and the checks below would say nothing.
        EXPECT_EQ(killed.status, -1);
        EXPECT_EQ(hidden_names(), std::set<std::string>{});
        // The output gets its name only once it is complete, so the kill leaves either the old
        // contents or no file at all.
        if (c.left) EXPECT_EQ(get(c.args.back()), *c.left);
        else EXPECT_FALSE(fs::exists(path(c.args.back())));
    }
}

TEST_F(CipherFaults, WithoutUnnamedFilesAHiddenTemporaryHoldsTheOutputMeanwhile) {
    if (!calls_can_fail) GTEST_SKIP() << "no system call filter for this machine";
    // Holds for all runs from here on, seal() included, so each command of this test has to take
    // the way through a named temporary.
    failing_call_ = no_unnamed_files;
    const std::string plain(3 << 20, 'x');
    seal(plain, "senha");
    put("old.dir", "antigo");
    ASSERT_EQ(run("C", {"senha", "plain.txt", "old.dir"}, "", cheap).status, 0);
    ASSERT_EQ(run("D", {"senha", "old.dir", "opened.dir"}, "", cheap).status, 0);
    EXPECT_EQ(get("opened.dir"), plain);
    struct stat info{};
    ASSERT_EQ(stat(path("opened.dir").c_str(), &info), 0);
    // The temporary must be created with the narrow mode, as the finished output keeps it.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(hidden_names(), std::set<std::string>{});

    // A kill outright leaves the hidden ".<name>.XXXXXX", which the program removes later,
    // and nothing under the name.
    fs::remove(path("opened.dir"));
    std::string ops = points("D", {"senha", "sealed.dir", "opened.dir"});
    fs::remove(path("opened.dir"));
    // The inner search finds the first write and the outer one the next. The index counts from 0
    // and the kill point from 1, hence the 1 added below.
    std::size_t second_write = ops.find('w', ops.find('w') + 1);
    ASSERT_NE(second_write, std::string::npos) << ops;
    fs::remove(counter());
    EXPECT_EQ(run("D", {"senha", "sealed.dir", "opened.dir"}, "", faults(static_cast<long>(second_write) + 1)).status, -1);
    EXPECT_FALSE(fs::exists(path("opened.dir")));
    std::set<std::string> left = hidden_names();
    // ASSERT, because the next line reads the first element of the set. Compare the kill test
    // above: there no file stays, as an unnamed file vanishes with its process.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(std::regex_match(*left.begin(), std::regex(R"(\.opened\.dir\.[A-Za-z0-9]{6})"))) << *left.begin();
}

TEST_F(Cipher, FailedFolderSyncAfterTheNamingLeavesTheOutputAndIsReported) {
    if (!calls_can_fail) GTEST_SKIP() << "no system call filter for this machine";
    const std::string sealed = seal("\"texto\"\r\n", "senha");
    put("old.txt", "antigo");
    // Set after seal(), whose own sync of the folder would fail as well. In D the sealed input is
    // descriptor 3 and the folder 4, so the sync of the output file itself is not touched.
    failing_call_ = folder_sync_fails;
    Result result = run("D", {"senha", "sealed.dir", "old.txt"}, "", cheap);
    // The document is complete under its name, yet the status is 1: without the sync it is not
    // certain that the name survives a power cut, and the caller has to know.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "D: gravou, mas não pôde sincronizar a pasta de old.txt (erro de leitura ou gravação no "
                          "disco)\n");
    // The new text and not "antigo": the rename came before the failing sync and is not undone.
    EXPECT_EQ(get("old.txt"), "\"texto\"\r\n");
    EXPECT_EQ(hidden_names(), std::set<std::string>{});
}

// Typed by hand on a terminal, the password is asked there without echo, in UTF-8.
TEST_F(Cipher, ByHandOnATerminalThePasswordIsAskedWithoutEcho) {
    // The programs on the terminal are started without a list of settings, unlike those of run(),
    // so the cheap cost is put in place once for the whole test and has to last through all three
    // blocks.
    test::CheapKeys cheap_keys;
    const std::string plain = "\"texto\"\r\n";
    put("plain.txt", plain);
    const std::string libexec = KELU_BUILD_LIBEXEC_DIR;
    // False as well when no end was seen or a signal ended the program, so a hanging command fails
    // the check and does not pass for status 0.
    auto ends_with = [](test::PtyProgram& program, int status) {
        std::optional<int> end = program.wait_for_end();
        return end && WIFEXITED(*end) && WEXITSTATUS(*end) == status;
    };
    {
        SCOPED_TRACE("D opens what the program sealed under pao");
        ASSERT_EQ(run("C", {"-", "plain.txt", "pao.dir"}, "pao", cheap).status, 0);
        test::PtyProgram d(libexec + "/D", {path("pao.dir"), path("opened.txt")});
        // Typing waits for the prompt. Keys sent earlier could arrive while the terminal still
        // echoes, and the check for no echo would then fail at random.
        ASSERT_TRUE(d.wait_for("Senha: "));
        d.type("p\xc3\xa3o\r");
        EXPECT_TRUE(ends_with(d, 0));
        // Looked for after the program has ended, when all it wrote is there to be searched.
        EXPECT_FALSE(d.wait_for("p\xc3\xa3o"));
        // The command turns echo off to ask and must leave the terminal modes as it found them, or
        // the user's shell would stay without echo.
        EXPECT_EQ(test::modes_difference(d.modes_before(), d.modes()), "");
        EXPECT_EQ(get("opened.txt"), plain);
    }
    {
        SCOPED_TRACE("C asks twice and seals under the code page 437 form");
        test::PtyProgram c(libexec + "/C", {path("plain.txt"), path("cafe.dir")});
        ASSERT_TRUE(c.wait_for("Senha: "));
        c.type("caf\xc3\xa9\r");
        ASSERT_TRUE(c.wait_for("Confirme a senha: "));
        c.type("caf\xc3\xa9\r");
        EXPECT_TRUE(ends_with(c, 0));
        EXPECT_FALSE(c.wait_for("caf\xc3\xa9"));
        EXPECT_EQ(test::modes_difference(c.modes_before(), c.modes()), "");
        // Opened with the raw byte 0x82 for é, which shows that the typed UTF-8 was converted
        // before the key was derived.
        ASSERT_EQ(run("D", {"-", "cafe.dir", "cafe.txt"}, "caf\x82", cheap).status, 0);
        EXPECT_EQ(get("cafe.txt"), plain);
    }
    {
        SCOPED_TRACE("C refuses two passwords that differ");
        test::PtyProgram c(libexec + "/C", {path("plain.txt"), path("differ.dir")});
        ASSERT_TRUE(c.wait_for("Senha: "));
        c.type("caf\xc3\xa9\r");
        ASSERT_TRUE(c.wait_for("Confirme a senha: "));
        // Differs from the first typing only in the accent, so C has to compare before it falls
        // back to any plainer letter.
        c.type("cafe\r");
        EXPECT_TRUE(ends_with(c, 1));
        EXPECT_TRUE(c.wait_for("C: as senhas diferem"));
        EXPECT_EQ(test::modes_difference(c.modes_before(), c.modes()), "");
        // The refusal has to come before the output gets its name.
        EXPECT_FALSE(fs::exists(path("differ.dir")));
    }
}

TEST(CipherSecrets, WipedBuffersReadZero) {
    // sodium_init gives 0 the first time and 1 when it was done before; only a negative result is
    // a failure.
    ASSERT_GE(sodium_init(), 0);
    cipher::LockedBytes locked(64);
    // Fills the whole capacity, which may be more than the 64 bytes asked for, so the check below
    // also covers bytes behind the size in use.
    std::memset(locked.data(), 'k', locked.capacity());
    locked.resize(64);
    locked.wipe();
    // Wiping resets the size but keeps the memory, so the zeros can be read through data() up to
    // the capacity.
    EXPECT_EQ(locked.size(), 0u);
    EXPECT_TRUE(std::all_of(locked.data(), locked.data() + locked.capacity(), [](unsigned char b) { return b == 0; }));

    std::vector<unsigned char> block(64, 'p');
    cipher::wipe_bytes(block.data(), block.size());
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](unsigned char b) { return b == 0; }));
}

}  // namespace
}  // namespace kelu
