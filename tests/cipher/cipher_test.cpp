// The cipher commands C and D run by hand, with file names, in a fresh folder: the
// password forms, the outputs written atomically, failures and fault points.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/sealed/cipher_status.h"
#include "common/passwords/secure_bytes.h"
#include "support/ciphers/cipher_folder.h"
#include "support/ciphers/sealed_check.h"
#include "support/ciphers/sealed_forms.h"
#include "support/env_setting.h"
#include "support/processes/ordinary_user.h"
#include "support/processes/pty_program.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

using test::chunk_overhead;
using test::chunk_size;
using test::CipherResult;
using test::header_size_3;
using test::notice_line;

// A system call that fails with an error, for the command: the call numbered nr, when its
// argument at the index, masked, is the value.
struct FailingCall {
    // The filter compares one 32-bit word, so on this little-endian machine only the low half of
    // the 64-bit argument counts. That is enough for open flags and descriptors, not for pointers
    // or long sizes.
    int nr;
    unsigned argument, mask, value;
    int error;
};

// The tests that make calls fail are built only where the filter can be put in place.
#if defined(__x86_64__)
#define KELU_CALLS_CAN_FAIL 1

// Puts a seccomp filter on the calling process for good: it can't be taken off and it passes
// through exec. So it is called in the child, by way of in_child, and never in the test process
// itself. A second call adds another filter beside the first.
void make_fail(const FailingCall& call) {
    // Each jump counts the instructions to skip after itself. A foreign architecture skips 5 from
    // the second instruction and lands on ALLOW; another call number skips 3 and lands there too.
    // Once the argument is loaded and masked, a match skips 1, over ALLOW, to the errno result,
    // and a mismatch falls through to ALLOW. Adding or removing an instruction means counting
    // these again.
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
    // Without no_new_privs the kernel refuses a filter from a process that lacks the privilege for
    // it. If either step fails the child ends with 126, a status that no test here expects, rather
    // than run the command with its calls intact.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        _exit(126);
}
#endif

// As on a file system without unnamed files.
constexpr unsigned tmpfile_flag = O_TMPFILE & ~O_DIRECTORY;
// Argument 2 of openat is its flags. O_TMPFILE contains the O_DIRECTORY bit, so that bit is taken
// out of mask and value: an ordinary open of a folder must still succeed, and only a request for
// an unnamed file gets EOPNOTSUPP.
constexpr FailingCall no_unnamed_files{__NR_openat, 2, tmpfile_flag, tmpfile_flag, EOPNOTSUPP};
// The sync of the output's folder, which C and D open right after the input: the input is
// descriptor 3, the folder 4.
constexpr FailingCall folder_sync_fails{__NR_fsync, 0, ~0u, 4, EIO};
// The sync of the output itself, made right after its folder is opened: descriptor 5.
constexpr FailingCall output_sync_fails{__NR_fsync, 0, ~0u, 5, EIO};

// The size of C's sealed form of that many plain bytes: a chunk of 17 bytes more for each
// full 65536 and one for the shorter last.
std::size_t sealed_size(std::size_t plain) { return header_size_3 + plain + chunk_overhead * (plain / chunk_size + 1); }

// The counter is an int because a char could not reach 256 to end the loop. NUL comes first, so
// whatever handles this as a C string would lose all of it.
std::string all_byte_values() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// Each line is a quote, 255 characters, a quote, CR and LF: 259 bytes, and 479 of them make
// 124061, one full chunk and a shorter one. The characters run from 0x21 to 0x7E with no blank,
// and an inner quote becomes an apostrophe so that the only quotes are those around the line.
std::string long_document() {
    std::string document;
    for (int line = 0; line < 479; ++line) {
        std::string text(255, ' ');
        for (int i = 0; i < 255; ++i) text[i] = static_cast<char>(' ' + 1 + (line * 7 + i) % 94);
        for (char& c : text) if (c == '"') c = '\'';
        document += "\"" + text + "\"\r\n";
    }
    return document;
}

using Cipher = test::CipherFolder;

// Seals with C, checks the outside of the sealed file, then opens it with D into another name and
// compares. The sizes are chosen around the chunk border, where a stream is easiest to end
// wrongly.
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
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string sealed = seal(c.plain, c.password);
        // The length 9 is given so that the mark and the version byte are compared together, eight
        // letters and then 3.
        EXPECT_EQ(sealed.substr(0, 9), std::string("KELUSEAL\x03", 9));
        // A plain text that fills its chunks exactly still gets an empty last one: 65536 bytes
        // give 65536 / 65536 + 1 = 2 chunks, so 34 bytes of overhead, the same as 65537 bytes. The
        // empty file has one chunk.
        EXPECT_EQ(sealed.size(), sealed_size(c.plain.size()));
        // The start of the plain text must not show in the sealed bytes. An empty string is found
        // at position 0 of any string, hence the other expected value for the empty file.
        EXPECT_EQ(sealed.find(c.plain.substr(0, 40)), c.plain.empty() ? 0 : std::string::npos);
        CipherResult opened = run("D", {"-", "sealed.dir", "opened.dir"}, c.password, cheap);
        EXPECT_EQ(opened.status, 0) << opened.err;
        EXPECT_EQ(opened.out + opened.err, "");
        EXPECT_EQ(get("opened.dir"), c.plain);
    }
}

// The two forms are crossed in both directions, one sealing and the other opening, since a fault
// made alike on both sides would go unseen if each form opened only its own files.
TEST_F(Cipher, PasswordByHandIsTheCodePage437OfTheProgramsPassword) {
    // "Olá ☺" by hand is the bytes O l 0xA0 blank 0x01 from the program.
    const std::string by_hand = "Ol\xc3\xa1 \xe2\x98\xba", from_program = "Ol\xa0 \x01";
    // First direction: C converts the typed UTF-8, D takes the raw bytes. The two bytes C3 A1 must
    // become A0 and the three bytes E2 98 BA must become 01, or the key differs and D ends with 3.
    put("plain.txt", "\"texto\"\r\n");
    ASSERT_EQ(run("C", {"--password-stdin", "plain.txt", "a.dir"}, by_hand, cheap).status, 0);
    ASSERT_EQ(run("D", {"-", "a.dir", "a.txt"}, from_program, cheap).status, 0);
    EXPECT_EQ(get("a.txt"), "\"texto\"\r\n");

    // The other direction: C takes the raw bytes and D converts. The line end added after the
    // typed form must be dropped before the key is made.
    ASSERT_EQ(run("C", {"-", "plain.txt", "b.dir"}, from_program, cheap).status, 0);
    ASSERT_EQ(run("D", {"--password-stdin", "b.dir", "b.txt"}, by_hand + "\n", cheap).status, 0);
    EXPECT_EQ(get("b.txt"), "\"texto\"\r\n");

    // Standard input after "-" is taken exactly: a line end is part of the password.
    ASSERT_EQ(run("D", {"-", "b.dir", "c.txt"}, from_program + "\n", cheap).status, 3);
    // Only the start is compared: after the notice come the sealed bytes, which another test
    // checks in full.
    EXPECT_EQ(get("c.txt").substr(0, notice_line.size()), notice_line);
}

TEST_F(Cipher, TypedPasswordsInUtf8TakeTheNearestCodePage437Form) {
    // The program stores "café" as its code page 437 bytes and "pão" as "pao".
    put("plain.txt", "\"texto\"\r\n");
    // The reference files are sealed through "-" with the exact bytes, 82 for é, so what is tested
    // below is the conversion done by D and not a match between two conversions.
    ASSERT_EQ(run("C", {"-", "plain.txt", "cafe.dir"}, "caf\x82", cheap).status, 0);
    ASSERT_EQ(run("C", {"-", "plain.txt", "pao.dir"}, "pao", cheap).status, 0);
    struct Case {
        const char* what;
        std::string file, input;
    } cases[] = {
        {"a letter code page 437 lacks", "pao.dir", "p\xc3\xa3o\n"},
        {"a letter code page 437 has, with CR LF", "cafe.dir", "caf\xc3\xa9\r\n"},
        {"without a line end", "pao.dir", "p\xc3\xa3o"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case expects the same text, so an output left by the case before would hide one
        // that wrote nothing.
        fs::remove(path("out.txt"));
        CipherResult opened = run("D", {"--password-stdin", c.file, "out.txt"}, c.input, cheap);
        EXPECT_EQ(opened.status, 0) << opened.err;
        EXPECT_EQ(get("out.txt"), "\"texto\"\r\n");
    }
    // Only one line end goes; a second one is part of the password.
    EXPECT_EQ(run("D", {"--password-stdin", "pao.dir", "out.txt"}, "pao\n\n", cheap).status, 3);
    // C takes the same forms.
    ASSERT_EQ(run("C", {"--password-stdin", "plain.txt", "again.dir"}, "p\xc3\xa3o\n", cheap).status, 0);
    // Opened through "-" with plain "pao", which shows that C itself turned ã into a, without D
    // converting anything.
    EXPECT_EQ(run("D", {"-", "again.dir", "out.txt"}, "pao", cheap).status, 0);
}

TEST_F(Cipher, WrongPasswordWritesTheNoticeFormAndLeavesTheInput) {
    const std::string sealed = seal("\"segredo\"\r\n", "certa");
    // A password that appears nowhere else, so that the search for it in the messages below can't
    // match by chance.
    CipherResult opened = run("D", {"-", "sealed.dir", "opened.dir"}, "xyzzy42", cheap);
    EXPECT_EQ(opened.status, 3);
    EXPECT_EQ(get("opened.dir"), notice_line + sealed);
    EXPECT_EQ(get("sealed.dir"), sealed);
    EXPECT_EQ(opened.out, "");
    EXPECT_EQ((opened.out + opened.err).find("xyzzy42"), std::string::npos);

    // Takes the text between the first two quotes: from position 1, with the position of the
    // second quote less 1 as its length. With that quote at 10, the text is positions 1 to 9.
    std::string notice = notice_line.substr(1, notice_line.find('"', 1) - 1);
    // The notice has to stay one short quoted line: a quote, a line end or 0x1A inside it would
    // cut the line for a program that reads the document as quoted lines.
    EXPECT_LE(notice.size(), 80u);
    EXPECT_EQ(notice.find_first_of("\"\r\n\x1a"), std::string::npos);

    // Opened again with the right password, the notice form gives the document.
    ASSERT_EQ(run("D", {"-", "opened.dir", "right.dir"}, "certa", cheap).status, 0);
    // D therefore skips the notice line and deciphers what follows, so a wrong password loses
    // nothing even when the notice form is the only copy kept.
    EXPECT_EQ(get("right.dir"), "\"segredo\"\r\n");
}

TEST_F(Cipher, SealedFormIsTheDocumentedLayout) {
    // Read apart from D, by libsodium alone: a header of 64 bytes, the code page last,
    // then the chunks.
    for (std::size_t size : {std::size_t{0}, chunk_size, chunk_size + 1}) {
        // No byte, one chunk exactly, and one chunk with a single byte after it.
        SCOPED_TRACE(size);
        std::string plain(size, '\0');
        // 65536 is not a multiple of 26, it leaves 16, so the lone byte of a second chunk is 'q'
        // where the first chunk begins with 'a'. A chunk repeated or put out of order would show
        // in the comparison.
        for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 26);
        put("plain.txt", plain);
        Env one_lane = cheap;
        // libsodium's own password hash runs with a single lane, so C must seal with one for the
        // header to be opened without D.
        one_lane["KELU_KDF_LANES"] = "1";
        struct Case {
            std::vector<std::string> option;
            unsigned code_page;
        } cases[] = {{{}, 437}, {{"--code-page", "860"}, 860}, {{"--code-page", "437"}, 437}};
        // With no option the header must say 437, the same as when 437 is asked for.
        for (const Case& c : cases) {
            std::vector<std::string> arguments = c.option;
            arguments.insert(arguments.end(), {"-", "plain.txt", "sealed.dir"});
            ASSERT_EQ(run("C", arguments, "senha", one_lane).status, 0);
            const std::string sealed = get("sealed.dir");
            // The cost settings are recorded in the file, little-endian, at fixed places: 4 bytes,
            // then 8, then 1 for the lanes. The numbers are those of this cheap run; a change to
            // the cheap settings changes what is expected here.
            EXPECT_EQ(test::little_endian(sealed, test::opslimit_at, 4), 1u);
            EXPECT_EQ(test::little_endian(sealed, test::memlimit_at, 8), 8192u);
            EXPECT_EQ(test::little_endian(sealed, test::lanes_at, 1), 1u);
            std::optional<test::OpenedStream> opened = test::opened_stream(sealed, "senha");
            // Stops here when the stream does not open, since the lines below look inside the
            // optional.
            ASSERT_TRUE(opened);
            EXPECT_EQ(opened->version, 3u);
            EXPECT_EQ(opened->code_page, c.code_page);
            EXPECT_EQ(opened->plain, plain);
        }

        // And D opens what libsodium alone wrote, in versions 2 and 3.
        for (const std::string& other : {test::sealed_version_2(test::chunks_as_sealed(plain), "senha"),
                                         test::sealed_version_3(test::chunks_as_sealed(plain), "senha", 860)}) {
            // The opposite check: files built without C must open too. A mistake shared by C and D
            // would pass the round trip but fail here.
            put("other.dir", other);
            ASSERT_EQ(run("D", {"-", "other.dir", "other.txt"}, "senha", cheap).status, 0);
            EXPECT_EQ(get("other.txt"), plain);
        }
    }
}

TEST_F(Cipher, CTakesTheCodePageAsAnOptionBeforeTheRest) {
    put("plain.txt", "\"n\x84o\"\r\n");
    // The value must match exactly: an unsupported page, an empty value and a page with a prefix
    // are each refused with status 2 and the same line.
    for (const char* refused : {"850", "", "cp860"}) {
        SCOPED_TRACE(refused);
        CipherResult result = run("C", {"--code-page", refused, "-", "plain.txt", "sealed.dir"}, "senha", cheap);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "C: --code-page é 437 ou 860 (veja C --help)\n");
    }
    EXPECT_EQ(run("C", {"--code-page"}, "senha", cheap).status, 2);
    // D takes no code page: the document records its own.
    EXPECT_EQ(run("D", {"--code-page", "860", "-", "plain.txt", "opened.dir"}, "senha", cheap).status, 2);
    // Refused arguments are found before any output is made, for C and for D alike, so only the
    // input is in the folder.
    EXPECT_EQ(names(), (std::set<std::string>{"plain.txt"}));
    CipherResult help = run("C", {"--help"}, "", cheap);
    EXPECT_NE(help.out.find("--code-page 860"), std::string::npos);
}

// With --utf-8, D gives the deciphered text in UTF-8 from the code page the document
// records; what it cannot decipher, and a plain file, it gives unchanged.
TEST_F(Cipher, DGivesUtf8FromTheDocumentsOwnCodePage) {
    // Byte 84 is ã in code page 860 but ä in 437, while C9 is ╔ in both, so the texts below show
    // which table was used. The second literal is split after \x84 because the letters "dc" are
    // hexadecimal digits and would be read as part of the escape.
    const std::string in_860 = "\"n\x84o \x8E \xC9\"\r\n", in_437 = "\"m\x84" "dchen \xC9\"\r\n";
    put("860.txt", in_860);
    ASSERT_EQ(run("C", {"--code-page", "860", "-", "860.txt", "860.dir"}, "senha", cheap).status, 0);
    put("v2.dir", test::sealed_version_2(test::chunks_as_sealed(in_437), "senha"));
    put("v1.dir", test::sealed_version_1(in_437, "senha"));
    put("plain.dir", in_860);
    struct Case {
        const char* file;
        const char* password;
        int status;
        std::string out;
    } cases[] = {
        {"860.dir", "senha", 0, "\"não Ã ╔\"\r\n"},
        {"v2.dir", "senha", 0, "\"mädchen ╔\"\r\n"},
        {"v1.dir", "senha", 0, "\"mädchen ╔\"\r\n"},
        {"860.dir", "errada", 3, test::notice_line + get("860.dir")},
        {"plain.dir", "senha", 4, in_860},
    };
    // Versions 1 and 2 are built without a code page and must be read as 437. The wrong password
    // and the plain file check the reverse: bytes that were not deciphered pass through without
    // conversion, with status 3 or 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CipherResult opened = run("D", {"--utf-8", "-", c.file, "out.txt"}, c.password, cheap);
        EXPECT_EQ(opened.status, c.status) << opened.err;
        EXPECT_EQ(get("out.txt"), c.out);
    }
    // Without the option, the document's own bytes.
    ASSERT_EQ(run("D", {"-", "860.dir", "out.txt"}, "senha", cheap).status, 0);
    EXPECT_EQ(get("out.txt"), in_860);
    EXPECT_EQ(run("C", {"--utf-8", "-", "860.txt", "other.dir"}, "senha", cheap).status, 2);
    EXPECT_NE(run("D", {"--help"}, "", cheap).out.find("--utf-8"), std::string::npos);
}

TEST_F(Cipher, EverySealHasAFreshSaltAndNonceAndMode0600) {
    // With a zero mask nothing is taken away from the mode the command asks for, so the 0600
    // checked below is its own doing and not that of the user's mask. The old mask is put back as
    // soon as both seals are made.
    mode_t old_mask = umask(0);
    std::string first = seal("\"igual\"\r\n", "senha");
    std::string second = seal("\"igual\"\r\n", "senha");
    umask(old_mask);
    // The password and text are the same both times, so any difference must come from random
    // bytes: 16 of salt, 24 of stream header, and the ciphertext that depends on them.
    EXPECT_NE(first.substr(test::salt_at_3, 16), second.substr(test::salt_at_3, 16));
    EXPECT_NE(first.substr(test::stream_at_3, 24), second.substr(test::stream_at_3, 24));
    EXPECT_NE(first.substr(header_size_3), second.substr(header_size_3));
    struct stat info{};
    ASSERT_EQ(stat(path("sealed.dir").c_str(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits as well as the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(names(), (std::set<std::string>{"plain.txt", "sealed.dir"}));
}

TEST_F(Cipher, FailuresExitNonZeroWithOneLineAndLeaveNoFile) {
    put("plain.txt", "\"texto\"\r\n");
    // Nobody opens the other end, so a command that opened this FIFO in blocking mode would hang
    // the test instead of failing.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink("plain.txt", path("link"));
    fs::create_directory(path("folder"));
    fs::create_directory(path("locked"));
    // Readable and searchable but not writable: the output can't be created in it, and the test
    // can still list it afterwards.
    fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char* command;
        std::vector<std::string> args;
        std::optional<std::string> input;
        Env env;
        int status;
    } cases[] = {
        {"C", {"-", "missing.txt", "out.dir"}, "s", cheap, 1},
        {"D", {"-", "missing.txt", "out.dir"}, "s", cheap, 1},
        {"C", {"-", "plain.txt", "nowhere/out.dir"}, "s", cheap, 1},
        {"C", {"-", "plain.txt", "folder"}, "s", cheap, 1},  // the rename fails: the temporary goes
        {"C", {"-", "plain.txt", "locked/out.dir"}, "s", cheap, 1},
        {"C", {"-", "plain.txt", "out.dir"}, std::nullopt, cheap, 1},
        {"D", {"-", "plain.txt", "out.dir"}, std::string(5000, 'x'), cheap, 1},
        {"C", {"--password-stdin", "plain.txt", "out.dir"}, "\xe6\x97\xa5", cheap, 1},
        {"C", {"-", "plain.txt", "out.dir"}, "s", {{"KELU_KDF_OPSLIMIT", "x"}}, 1},
        {"C", {"-", "plain.txt", "out.dir"}, "s", {{"KELU_KDF_LANES", "-1"}}, 1},
        // Only a regular file is read: not through a link, and a FIFO without waiting.
        {"D", {"-", "fifo", "out.dir"}, "s", cheap, 1},
        {"C", {"-", "link", "out.dir"}, "s", cheap, 1},
        {"C", {"-", "folder", "out.dir"}, "s", cheap, 1},
        {"D", {"-", "/dev/zero", "out.dir"}, "s", cheap, 1},
        // Two names ask on the terminal, and there is none.
        {"C", {"plain.txt", "out.dir"}, "", cheap, 1},
        {"C", {"s"}, "", cheap, 2},
        {"D", {}, "", cheap, 2},
        {"D", {"-", "a", "b", "c"}, "", cheap, 2},
    };
    // Taken after the FIFO, the link and the folders are made, so each failure is compared with
    // the folder as the case found it.
    const std::set<std::string> before = names();
    // Root writes into a locked folder: the commands run as an ordinary user, in a folder it owns.
    if (geteuid() == 0) {
        // The folder changes owner while the test is still root. The switch of user is left to
        // in_child, so it happens in each command's process and the test keeps its rights.
        test::give_to_ordinary_user(folder.path());
        in_child = test::become_ordinary_user;
    }
    for (auto& c : cases) {
        // The inner parentheses make a std::string first; a char pointer and a literal can't be
        // added to each other.
        SCOPED_TRACE(c.command + (" " + (c.args.empty() ? "" : c.args.back())));
        CipherResult result = run(c.command, c.args, c.input, c.env);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with(c.command + std::string(": "))) << result.err;
        // Exactly one line end, so a message that ran over several lines, or one printed twice,
        // fails.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(names(), before);
        // The two folders are looked into as well, since one case names a folder as its output and
        // another an output inside the locked one.
        EXPECT_TRUE(fs::is_empty(path("folder")));
        EXPECT_TRUE(fs::is_empty(path("locked")));
    }
}

TEST_F(Cipher, HelpIsAShortUsageWithThePasswordForms) {
    for (const char* command : {"C", "D"}) {
        SCOPED_TRACE(command);
        CipherResult help = run(command, {"--help"});
        EXPECT_EQ(help.status, 0);
        std::string name(command);
        EXPECT_TRUE(help.out.starts_with("Uso: " + name + " ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                                         "     " + name + " - ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                                         "     " + name + " --password-stdin ARQUIVO_LIDO ARQUIVO_CRIADO\n"
                                         "     " + name + " --password-fd N\n"))
            << help.out;
        // Why the argument form is refused.
        for (const char* said : {"terminal", "nunca vai como argumento", "lista de processos", "histórico"})
            EXPECT_NE(help.out.find(said), std::string::npos) << said;
        EXPECT_EQ(help.err, "");
    }
    const std::string d = run("D", {"--help"}).out;
    // The searched pieces include punctuation and line breaks of the usage as printed, so wrapping
    // the help text differently breaks these checks.
    EXPECT_NE(d.find(", 3 quando"), std::string::npos);
    EXPECT_NE(d.find("\n4 quando"), std::string::npos);
    EXPECT_NE(d.find("senha errada ou arquivo danificado"), std::string::npos);
    EXPECT_NE(run("C", {"--help"}).out.find("A senha vazia é recusada"), std::string::npos);
}

// Each exit status the usage tells is written as its value, beside what it means.
TEST_F(Cipher, HelpTellsEachStatusByItsValue) {
    // The number is surrounded by the words before and after it, since the bare digit could be
    // found elsewhere. With status_wrong_arguments at 2, the third row looks for " e 2 com
    // argumentos errados."
    struct Case {
        const char* command;
        const char* before;
        CipherStatus status;
        const char* after;
    } cases[] = {
        {"C", "Sai com ", status_done, " quando grava,"},
        {"C", ", ", status_failed, " quando falha e "},
        {"C", " e ", status_wrong_arguments, " com argumentos errados."},
        {"C", "SENHA ...\nsai com ", status_wrong_arguments, ".\n"},
        {"D", "Sai com ", status_done, " quando grava o arquivo decifrado, "},
        {"D", ", ", status_not_deciphered, " quando grava o aviso por não poder\ndecifrar"},
        {"D", "\n", status_not_sealed, " quando o arquivo não estava cifrado"},
        {"D", ", ", status_failed, " quando falha e "},
        {"D", " e ", status_wrong_arguments, "\ncom argumentos errados."},
        {"D", "SENHA ...\nsai com ", status_wrong_arguments, ".\n"},
    };
    for (const Case& c : cases) {
        // The value comes from the enum the commands use, so a changed status fails here until the
        // usage text tells the new number.
        const std::string told = c.before + std::to_string(c.status) + c.after;
        SCOPED_TRACE(std::string(c.command) + ": " + told);
        EXPECT_NE(run(c.command, {"--help"}).out.find(told), std::string::npos);
    }
}

TEST_F(Cipher, FileSizeLimitGivesAFailureAndNoFile) {
    // Sealed before the limit is set, because the limit would make this seal fail as well. It
    // leaves plain.txt for C and sealed.dir for D.
    seal(long_document(), "senha");
    // Far below the 124061 bytes of the document, so the writing stops part way.
    file_size_limit = 4096;
    for (const char* command : {"C", "D"}) {
        SCOPED_TRACE(command);
        CipherResult result =
            run(command, {"-", command == std::string("C") ? "plain.txt" : "sealed.dir", "out.dir"}, "senha", cheap);
        // Going past a process's file size limit raises SIGXFSZ, which ends a process by default.
        // A status of 1 with a message means the command took the error from its write instead of
        // being killed.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, command + std::string(": não foi possível gravar out.dir (arquivo maior que o limite "
                                                    "permitido)\n"));
        EXPECT_EQ(names(), (std::set<std::string>{"plain.txt", "sealed.dir"}));
    }
}

// The kinds of fault points each command passes, in order, with the counter of the fault hook.
class CipherFaults : public Cipher {
protected:
    // The counter goes first, while the folder's path is still at hand. The error_code form keeps
    // a failed removal from throwing out of the teardown.
    void TearDown() override {
        std::error_code ignored;
        fs::remove(counter(), ignored);
        Cipher::TearDown();
    }
    // The suffix is added to the folder's own path, which puts the counter beside the folder and
    // not in it, so it never shows among the names the tests compare.
    std::string counter() const { return folder.path() + ".ops"; }
    // Points are numbered from 1, and 0 asks for no kill, only for the record of the points
    // passed.
    Env faults(long kill_at) const {
        Env env = cheap;
        env["KELU_FAULT_KILL_AT"] = std::to_string(kill_at);
        env["KELU_FAULT_COUNTER"] = counter();
        return env;
    }
    // A trial run that is not killed, returning one letter for each point in order: 'w' for a
    // write, 'y' for the sync of the output, 'r' for its naming, 'f' for the sync of its folder.
    // The run leaves its output behind, so a caller that repeats it must clear that first.
    std::string points(const char* command, const std::vector<std::string>& args, const std::string& password) {
        fs::remove(counter());
        // Up to 3, because a wrong password is one of the runs recorded here and still names an
        // output.
        EXPECT_LE(run(command, args, password, faults(0)).status, 3);
        std::ifstream in(counter(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// The output's bytes reach the disk before its name does, and the name right after.
TEST_F(CipherFaults, EveryNamingOfTheOutputFollowsASyncOfItAndIsFollowedByASyncOfItsFolder) {
    seal("\"texto\"\r\n", "senha");
    put("old.dir", "antigo");
    struct Case {
        const char* command;
        std::vector<std::string> args;
        std::string password;
    } cases[] = {
        {"C", {"-", "plain.txt", "new.dir"}, "senha"},
        {"C", {"-", "plain.txt", "old.dir"}, "senha"},  // renamed over the old file
        {"D", {"-", "sealed.dir", "open.txt"}, "senha"},
        {"D", {"-", "sealed.dir", "notice.txt"}, "errada"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command + (" " + c.args.back()));
        std::string ops = points(c.command, c.args, c.password);
        // Worked on "wwyrf": the last 'r' is at 3 and what remains from it is "rf"; the last 'y'
        // before it is at 2 and the last 'w' at 1, so the write came before the sync. In "wywrf"
        // the last 'w' is at 2, after the 'y' at 1, and the check fails.
        const std::size_t named = ops.rfind('r');
        ASSERT_NE(named, std::string::npos) << ops;
        EXPECT_EQ(ops.substr(named), "rf") << ops;
        const std::size_t synced = ops.rfind('y', named);
        ASSERT_NE(synced, std::string::npos) << ops;
        const std::size_t written = ops.rfind('w', named);
        EXPECT_TRUE(written == std::string::npos || written < synced) << ops;
    }
    // Once the naming is done, no hidden temporary may be left by any of the four runs.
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
        {"D", {"-", "sealed.dir", "opened.dir"}, std::nullopt},
        {"C", {"-", "plain.txt", "old.dir"}, "antigo"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The trial run finds where the writes fall, so the test doesn't depend on a fixed number
        // of points before them.
        std::string ops = points(c.command, c.args, "senha");
        std::size_t first_write = ops.find('w');
        ASSERT_NE(ops.find('w', first_write + 1), std::string::npos) << ops;
        // Undoes the trial run: it created opened.dir or replaced old.dir, and either would spoil
        // what is checked after the kill. The counter is removed too, so that the points count
        // from 1 again.
        fs::remove(path("opened.dir"));
        put("old.dir", "antigo");
        fs::remove(counter());
        // The second write: one block is in the file.
        CipherResult killed =
            run(c.command, c.args, "senha", faults(static_cast<long>(ops.find('w', first_write + 1)) + 1));
        // The status -1 stands for an end by signal, so the kill really took place and the command
        // did not finish first.
        EXPECT_EQ(killed.status, -1);
        // Until it is named the output is an unnamed file, which the kernel drops with the
        // process, so not even a hidden name stays.
        EXPECT_EQ(hidden_names(), std::set<std::string>{});
        if (c.left) EXPECT_EQ(get(c.args.back()), *c.left);
        else EXPECT_FALSE(fs::exists(path(c.args.back())));
    }
}

#ifdef KELU_CALLS_CAN_FAIL
TEST_F(CipherFaults, WithoutUnnamedFilesAHiddenTemporaryHoldsTheOutputMeanwhile) {
    // Set before the first seal, so each command of this test works without unnamed files, the
    // trial run included.
    in_child = [] { make_fail(no_unnamed_files); };
    const std::string plain(3 << 20, 'x');
    seal(plain, "senha");
    put("old.dir", "antigo");
    ASSERT_EQ(run("C", {"-", "plain.txt", "old.dir"}, "senha", cheap).status, 0);
    ASSERT_EQ(run("D", {"-", "old.dir", "opened.dir"}, "senha", cheap).status, 0);
    EXPECT_EQ(get("opened.dir"), plain);
    struct stat info{};
    ASSERT_EQ(stat(path("opened.dir").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(hidden_names(), std::set<std::string>{});

    // A kill outright leaves the hidden ".<name>.XXXXXX", which the program removes later,
    // and nothing under the name.
    fs::remove(path("opened.dir"));
    // Recorded again under the filter: the points passed on this path need not match those of
    // unnamed files.
    std::string ops = points("D", {"-", "sealed.dir", "opened.dir"}, "senha");
    // The trial run named its output; without this the check that nothing is under the name would
    // fail.
    fs::remove(path("opened.dir"));
    std::size_t second_write = ops.find('w', ops.find('w') + 1);
    ASSERT_NE(second_write, std::string::npos) << ops;
    fs::remove(counter());
    EXPECT_EQ(run("D", {"-", "sealed.dir", "opened.dir"}, "senha", faults(static_cast<long>(second_write) + 1)).status,
              -1);
    EXPECT_FALSE(fs::exists(path("opened.dir")));
    std::set<std::string> left = hidden_names();
    // Exactly one, and checked before the first element is read below.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(std::regex_match(*left.begin(), std::regex(R"(\.opened\.dir\.[A-Za-z0-9]{6})"))) << *left.begin();
}
#endif

#ifdef KELU_CALLS_CAN_FAIL
TEST_F(Cipher, FailedFolderSyncAfterTheNamingLeavesTheOutputAndIsReported) {
    // Sealed before the filter is set, as C would otherwise fail on its own folder sync.
    seal("\"texto\"\r\n", "senha");
    put("old.txt", "antigo");
    in_child = [] { make_fail(folder_sync_fails); };
    CipherResult result = run("D", {"-", "sealed.dir", "old.txt"}, "senha", cheap);
    // By then the name already holds the new text and nothing can be undone, so the command
    // reports failure while the new document stays, as the next checks show.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "D: gravou, mas não pôde sincronizar a pasta de old.txt (erro de leitura ou gravação no "
                          "disco)\n");
    EXPECT_EQ(get("old.txt"), "\"texto\"\r\n");
    EXPECT_EQ(hidden_names(), std::set<std::string>{});
}

// An output that may not have reached the disk is not named: the old file stays, and
// nothing else, the hidden ".<name>.XXXXXX" that holds it without unnamed files included.
TEST_F(Cipher, FailedSyncOfTheOutputLeavesTheOldFileAndNoOther) {
    seal("\"texto\"\r\n", "senha");
    put("old.txt", "antigo");
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        // With both filters in place each call passes through the two of them, and the kernel
        // takes the stricter answer, so an error from one wins over the other's permission. The
        // order is free: neither filter touches prctl.
        in_child = [unnamed] {
            make_fail(output_sync_fails);
            if (!unnamed) make_fail(no_unnamed_files);
        };
        for (const char* command : {"C", "D"}) {
            SCOPED_TRACE(command);
            CipherResult result = run(
                command, {"-", std::string(command) == "C" ? "plain.txt" : "sealed.dir", "old.txt"}, "senha", cheap);
            EXPECT_EQ(result.status, 1);
            // The sync comes before the naming, so its failure is still in time to leave the old
            // file alone.
            EXPECT_EQ(get("old.txt"), "antigo");
            EXPECT_EQ(hidden_names(), std::set<std::string>{});
        }
    }
}
#endif

// Typed by hand on a terminal, the password is asked there without echo, in UTF-8.
TEST_F(Cipher, ByHandOnATerminalThePasswordIsAskedWithoutEcho) {
    // Kept for the whole test, since the terminal programs below are started without the cheap
    // settings that run() is given.
    test::CheapKeys cheap_keys;
    const std::string plain = "\"texto\"\r\n";
    put("plain.txt", plain);
    const std::string libexec = KELU_BUILD_LIBEXEC_DIR;
    // False when the program did not end in time or was ended by a signal, not only when its
    // status differs.
    auto ends_with = [](test::PtyProgram& program, int status) {
        std::optional<int> end = program.wait_for_end();
        return end && WIFEXITED(*end) && WEXITSTATUS(*end) == status;
    };
    {
        SCOPED_TRACE("D opens what the program sealed under pao");
        ASSERT_EQ(run("C", {"-", "plain.txt", "pao.dir"}, "pao", cheap).status, 0);
        test::PtyProgram d(libexec + "/D", {path("pao.dir"), path("opened.txt")});
        ASSERT_TRUE(d.wait_for("Senha: "));
        // A carriage return is what the Enter key sends on a terminal.
        d.type("p\xc3\xa3o\r");
        EXPECT_TRUE(ends_with(d, 0));
        // Looked for after the program has ended, so the whole of its terminal output has had its
        // chance to show the password.
        EXPECT_FALSE(d.wait_for("p\xc3\xa3o"));
        // Echo was turned off for the question; the terminal must be handed back with the modes it
        // had before.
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
        // Opened with the raw byte 82 for é, which shows the code page 437 form was what C sealed
        // under, not the UTF-8 typed.
        ASSERT_EQ(run("D", {"-", "cafe.dir", "cafe.txt"}, "caf\x82", cheap).status, 0);
        EXPECT_EQ(get("cafe.txt"), plain);
    }
    {
        SCOPED_TRACE("C refuses two passwords that differ");
        test::PtyProgram c(libexec + "/C", {path("plain.txt"), path("differ.dir")});
        ASSERT_TRUE(c.wait_for("Senha: "));
        c.type("caf\xc3\xa9\r");
        ASSERT_TRUE(c.wait_for("Confirme a senha: "));
        // Code page 437 has é, so "café" keeps its accent in the conversion and differs from
        // "cafe".
        c.type("cafe\r");
        EXPECT_TRUE(ends_with(c, 1));
        EXPECT_TRUE(c.wait_for("C: as senhas diferem"));
        EXPECT_EQ(test::modes_difference(c.modes_before(), c.modes()), "");
        // The comparison comes before any output is named.
        EXPECT_FALSE(fs::exists(path("differ.dir")));
    }
}

TEST(CipherSecrets, WipedBuffersReadZero) {
    // Returns 0 the first time and 1 when libsodium is already set up, so only a negative value is
    // a failure.
    ASSERT_GE(sodium_init(), 0);
    cipher::LockedBytes locked(64);
    std::memset(locked.data(), 'k', locked.capacity());
    locked.resize(64);
    locked.wipe();
    EXPECT_EQ(locked.size(), 0u);
    // Goes by capacity because the size is 0 after the wipe, and a check over an empty range would
    // pass whatever the memory held.
    EXPECT_TRUE(std::all_of(locked.data(), locked.data() + locked.capacity(), [](unsigned char b) { return b == 0; }));

    std::vector<unsigned char> block(64, 'p');
    // Wipes the bytes in place and leaves the vector 64 long, so the check after it covers every
    // byte that was filled.
    cipher::wipe_bytes(block.data(), block.size());
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](unsigned char b) { return b == 0; }));
}

}  // namespace
}  // namespace kelu
