// C and D in the filter form kelu runs them in (the password on descriptor 3, the input
// on standard input, the output on standard output, nothing on standard error), and the
// way D tells a sealed file from a plain or a damaged one, in either form.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sodium.h>

#include "support/ciphers/cipher_folder.h"
#include "support/ciphers/sealed_check.h"
#include "support/ciphers/sealed_forms.h"
#include "support/env_setting.h"

namespace kelu {
namespace {

using test::chunk_overhead;
using test::chunk_size;
using test::CipherResult;
using test::header_size_3;
using test::lanes_at;
using test::notice_line;
using test::opslimit_at;

using CipherFilter = test::CipherFolder;

// Seals through C, opens through D with the same password and compares with the text that went in.
// The odd bytes carry an explicit length of 6 because a NUL among them would otherwise end the
// string early.
TEST_F(CipherFilter, SealsAndOpensThroughPipesSilently) {
    struct Case {
        const char* what;
        std::string plain, password;
    } cases[] = {
        {"empty text, empty password", "", ""},
        {"a line", "\"linha\"\r\n", "senha"},
        {"control bytes in the text and the password", std::string("\x01\x1a\r\n\0\xff", 6),
         std::string("\x01\x1a\r\n\0\xff", 6)},
        {"several chunks through a full pipe", std::string(3 * chunk_size + 5, 'x'), "senha"},
        {"the longest password", "\"a\"\r\n", std::string(4096, 'p')},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CipherResult sealed = filter("C", c.plain, c.password);
        EXPECT_EQ(sealed.status, 0);
        EXPECT_EQ(sealed.err, "");
        // Eight bytes of magic, then the version byte at index 8, which is 3 for what C writes.
        EXPECT_EQ(sealed.out.substr(0, 9), std::string("KELUSEAL\x03", 9));
        // The division counts full chunks and the 1 adds the final one, shorter than a full chunk:
        // empty text still makes one chunk, and 3 * chunk_size + 5 bytes make 3 + 1 = 4, each with
        // its own overhead.
        EXPECT_EQ(sealed.out.size(), header_size_3 + c.plain.size() + chunk_overhead * (c.plain.size() / chunk_size + 1));
        CipherResult opened = filter("D", sealed.out, c.password);
        EXPECT_EQ(opened.status, 0);
        EXPECT_EQ(opened.err, "");
        EXPECT_EQ(opened.out, c.plain);
    }
    // The text passed through pipes alone, so neither program may have left a file in the folder.
    EXPECT_TRUE(names().empty());
}

// Status 1 is a run that could not be done (password too long or unreadable, cost too high);
// status 2 is an argument refused as such. 4097 is one byte past the longest password, which the
// test above accepts.
TEST_F(CipherFilter, RefusalsAreSilentAndGiveNoOutput) {
    const std::string sealed = filter("C", "\"x\"\r\n", "senha").out;
    struct Case {
        const char* what;
        test::CipherRun run;
        int status;
    } cases[] = {
        {"a password longer than 4096 bytes", {"D", {"--password-fd", "3"}, sealed, std::string(4097, 'p'), cheap}, 1},
        {"descriptor 3 not open", {"D", {"--password-fd", "3"}, sealed, std::nullopt, cheap}, 1},
        {"C with descriptor 3 not open", {"C", {"--password-fd", "3"}, "x", std::nullopt, cheap}, 1},
        {"C asked above its highest cost", {"C", {"--password-fd", "3"}, "x", "s", Env{{"KELU_KDF_OPSLIMIT", "11"}}}, 1},
        {"not a descriptor number", {"D", {"--password-fd", "x"}, sealed, "senha", cheap}, 2},
        {"standard input as the password", {"C", {"--password-fd", "0"}, "x", "senha", cheap}, 2},
        {"standard output as the password", {"C", {"--password-fd", "1"}, "x", "senha", cheap}, 2},
        {"standard error as the password", {"D", {"--password-fd", "2"}, sealed, "senha", cheap}, 2},
        {"a number too large", {"D", {"--password-fd", "99999999999"}, sealed, "senha", cheap}, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table leaves the folder out, so it is filled in here; this is why the loop takes its
        // cases by non-const reference.
        c.run.folder = folder.path();
        CipherResult result = test::run_cipher(c.run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(CipherFilter, CWritesAsItReadsAndFailsWhenItsReaderGoes) {
    // 32 MiB sealed in no more memory than a line: the output is streamed, not held.
    const std::string plain(32 << 20, 'z');
    CipherResult sealed = filter("C", plain, "senha");
    ASSERT_EQ(sealed.status, 0);
    EXPECT_EQ(filter("D", sealed.out, "senha").out, plain);
    // Subtracting the peak of a one-line seal takes out what C needs whatever the input, key
    // derivation included. What is left must stay under 8 MiB (8 << 10 KiB), far below the 32 MiB
    // that holding the text would add.
    EXPECT_LT(sealed.peak_memory_kib - filter("C", "\"x\"\r\n", "senha").peak_memory_kib, 8 << 10);
    // Standard output closed before the first chunk is written: the seal is no success.
    test::CipherRun closed{"C", {"--password-fd", "3"}, plain, "senha", cheap};
    closed.before_start = [] { close(1); };
    CipherResult cut = test::run_cipher(closed);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "");
}

// What D makes of a file, in the filter form and by hand.
struct Opening {
    const char* what;
    std::string file;
    std::string password;
    // 0 for a sealed file that opened, 3 for one not deciphered, 4 for one taken as plain text.
    int status;
    // The text for status 0 and the file's own bytes for status 4. For status 3 it is the notice
    // line and the file's bytes, or just the file's bytes when they already begin with the notice.
    std::string out;
    // Not deciphered: the plain form, of which the filter form may have given the first
    // chunks, those that checked out, before the notice form.
    std::string plain = {};
};

// The filter form's output: the chunks D gave before its verdict, if any, then what the
// case says.
void expect_filter_output(const Opening& c, const std::string& out) {
    // With status 0 or 4 the output must match to the byte; chunks ahead of the verdict are
    // allowed for status 3 alone.
    if (c.status != 3) {
        EXPECT_EQ(out, c.out);
        return;
    }
    // Guards the subtraction below: the sizes are unsigned, so an output shorter than expected
    // would wrap round to a huge length. A failure leaves this helper, not the test that called
    // it.
    ASSERT_GE(out.size(), c.out.size());
    const std::string before = out.substr(0, out.size() - c.out.size());
    EXPECT_EQ(out.substr(before.size()), c.out);
    // What came early must be whole chunks and the beginning of the true text. A case that leaves
    // plain empty allows nothing early, since the prefix it is compared with is then empty too.
    EXPECT_EQ(before.size() % chunk_size, 0u);
    EXPECT_EQ(before, c.plain.substr(0, before.size()));
}

class DOpens : public test::CipherFolder {
protected:
    // Puts each case through D three ways: from a pipe, from a regular file on standard input, and
    // with file names as arguments. Unlike a pipe, a regular file can be read again from its
    // start, so D's verdict must not depend on which one it gets.
    void expect_opens(const std::vector<Opening>& cases) {
        for (const Opening& c : cases) {
            SCOPED_TRACE(c.what);
            CipherResult piped = filter("D", c.file, c.password);
            EXPECT_EQ(piped.status, c.status);
            expect_filter_output(c, piped.out);
            EXPECT_EQ(piped.err, "");
            // The same from a regular file as standard input.
            put("in.dir", c.file);
            test::CipherRun from_file{"D", {"--password-fd", "3"}, "", c.password, cheap, folder.path()};
            // Replaces the empty input of the run with in.dir on descriptor 0 before D starts.
            from_file.before_start = [] { dup2(open("in.dir", O_RDONLY), 0); };
            CipherResult read = test::run_cipher(from_file);
            EXPECT_EQ(read.status, c.status);
            expect_filter_output(c, read.out);
            // By hand: the output file holds the same, without a byte of text before the
            // notice, and the input is left as it was.
            CipherResult by_hand = run("D", {"-", "in.dir", "out.txt"}, c.password, cheap);
            // Here standard error is not required to be empty, only shown when the status is
            // wrong.
            EXPECT_EQ(by_hand.status, c.status) << by_hand.err;
            // Compared whole, without the allowance for early chunks that the filter form has.
            EXPECT_EQ(get("out.txt"), c.out);
            EXPECT_EQ(get("in.dir"), c.file);
            EXPECT_EQ(hidden_names(), std::set<std::string>{});
        }
    }
};

// Works on its own copy, so the caller's bytes stay usable for the next case. The bits are XORed
// in: 0x01 at index 8 turns version 3 into 2, and at index 2 turns KELUSEAL into KEMUSEAL. The
// index must lie inside the string.
std::string flipped(std::string bytes, std::size_t at, unsigned char bits) {
    bytes[at] = static_cast<char>(bytes[at] ^ bits);
    return bytes;
}

// Tab, CR LF and bytes above 127 count as plain text, and after a Ctrl-Z so do control bytes.
// Other control bytes before it do not, nor does a file that begins with KELU, even when readable
// text follows: it may be a sealed form that was damaged.
TEST_F(DOpens, PlainOnlyByThePlainRuleAndDamagedOtherwise) {
    const std::string sealed = filter("C", "\"segredo\"\r\n", "senha").out;
    const std::string text = "\"uma linha\"\r\n\"\tcom tab\"\r\n";
    const std::vector<std::string> binaries = {
        std::string("\"a\"\r\n\0", 6), "\x01\x02\x03", "\"linha\"\r\n\x1b[2J", "\x7f\x80\xff\x0b",
        "KELU", "KELUSEAL", "KELUSEA", "KELU texto\r\n",
    };
    std::vector<Opening> cases = {
        {"sealed, the right password", sealed, "senha", 0, "\"segredo\"\r\n"},
        {"sealed, a wrong password", sealed, "errada", 3, notice_line + sealed},
        {"an empty file", "", "senha", 4, ""},
        {"plain text, CR LF and Tab", text, "senha", 4, text},
        {"text without line ends, bytes above 127", "caf\x82 \xff", "senha", 4, "caf\x82 \xff"},
        {"control bytes after a Ctrl-Z", text + "\x1a\x01\x02", "senha", 4, text + "\x1a\x01\x02"},
        {"a damaged magic", flipped(sealed, 2, 0x01), "senha", 3, notice_line + flipped(sealed, 2, 0x01)},
        {"a damaged version", flipped(sealed, 8, 0x01), "senha", 3, notice_line + flipped(sealed, 8, 0x01)},
    };
    // These get the right password, so the refusal comes from the bytes themselves.
    for (const std::string& binary : binaries)
        cases.push_back({"a crafted binary", binary, "senha", 3, notice_line + binary});
    expect_opens(cases);
}

// A file D once gave back with its notice must open later with the right password, so the notice
// is skipped before the magic is looked for. When it fails again the expected output is the input
// unchanged: no second notice is put on top.
TEST_F(DOpens, NoticeFormsOpenAsTheSealedBytesTheyHold) {
    const std::string sealed = filter("C", "\"segredo\"\r\n", "certa").out;
    const std::string notice_form = notice_line + sealed;
    // One byte less takes the end of the last chunk's tag.
    const std::string cut = notice_form.substr(0, notice_form.size() - 1);
    const std::string not_sealed = notice_line + "texto";
    const std::string magic_and_text = notice_line + "KELUSEAL\"texto secreto\"\r\n";
    expect_opens({
        {"a whole sealed form, the right password", notice_form, "certa", 0, "\"segredo\"\r\n"},
        {"a whole sealed form, a wrong password", notice_form, "errada", 3, notice_form},
        {"a sealed form cut short", cut, "certa", 3, cut},
        {"the magic and plain text", magic_and_text, "certa", 3, magic_and_text},
        {"plain text behind the notice", not_sealed, "certa", 4, not_sealed},
    });
}

TEST_F(DOpens, Version1OpensAndIsHeldBackUntilItsTagIsChecked) {
    // Sizes around the 64 KiB pieces D reads them in, with the 16-byte tag behind.
    for (std::size_t size : {std::size_t{0}, std::size_t{5}, chunk_size - 16, chunk_size + 16, 2 * chunk_size + 100}) {
        SCOPED_TRACE(size);
        std::string plain;
        // Codes 32 to 121, printable throughout. The pattern repeats every 90 bytes, which does
        // not divide 64 KiB, so pieces lost or swapped would show.
        for (std::size_t i = 0; i < size; ++i) plain += static_cast<char>(' ' + i % 90);
        const std::string sealed = test::sealed_version_1(plain, "senha");
        // A damaged tag shows only once all the text is deciphered: none of it comes out.
        const std::string bad_tag = flipped(sealed, sealed.size() - 1, 0x01);
        // Past the 61-byte header at every size: with no text the form has 61 + 16 = 77 bytes, and
        // 77 / 2 + 31 changes byte 69.
        const std::string bad_text = flipped(sealed, sealed.size() / 2 + 31, 0x20);
        // No case gives a plain form, so expect_filter_output accepts no text before the notice.
        // The last case keeps 15 bytes after the header, one too few for a tag whatever the size.
        expect_opens({
            {"the right password", sealed, "senha", 0, plain},
            {"a wrong password", sealed, "errada", 3, notice_line + sealed},
            {"a damaged tag", bad_tag, "senha", 3, notice_line + bad_tag},
            {"damaged text", bad_text, "senha", 3, notice_line + bad_text},
            {"cut short of its tag", sealed.substr(0, 61 + 15), "senha", 3, notice_line + sealed.substr(0, 61 + 15)},
        });
    }
}

TEST_F(DOpens, DamagedVersion3GivesTheNoticeWithItsBytesKept) {
    // A full chunk and a final one of 2000 bytes.
    const std::string plain = std::string(chunk_size, 'a') + std::string(2000, 'q');
    const std::string sealed = filter("C", plain, "senha").out;
    // The offsets used for the damage below rest on this layout, so a different size stops the
    // test here.
    ASSERT_EQ(sealed.size(), header_size_3 + chunk_size + 2000 + 2 * chunk_overhead);
    const std::size_t final_at = header_size_3 + chunk_size + chunk_overhead;
    // 860 is a page D knows, so a check of the value alone would let it through; refusing it takes
    // a check that ties the header's bytes to the chunks.
    auto with_code_page = [&](unsigned code_page) {
        std::string bytes = sealed;
        test::set_little_endian(bytes, test::code_page_at, 2, code_page);
        return bytes;
    };
    auto with_lanes = [&](unsigned lanes) {
        std::string bytes = sealed;
        bytes[lanes_at] = static_cast<char>(lanes);
        return bytes;
    };
    using test::StreamChunk;
    // The secretstream tag is authenticated with its chunk; the final one marks the end, which is
    // how a missing or an added chunk can be noticed.
    constexpr unsigned char message = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE,
                            final = crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    const std::string full(chunk_size, 'f'), part(2000, 'p');
    // Each with the plain form its chunks hold.
    struct Damaged {
        const char* what;
        std::string bytes, plain;
    };
    const std::string chunks_plain = full + part;
    // Header damage comes first, then damaged, cut or extended chunks, then streams built by
    // sealed_version_2 from intact chunks whose tags or order are wrong. A secretstream chunk is
    // 17 bytes longer than its text, so 16 bytes are too few even for an empty one.
    const std::vector<Damaged> damaged = {
        {"passes", flipped(sealed, opslimit_at, 0x02), plain},
        {"memory", flipped(sealed, test::memlimit_at + 1, 0x01), plain},
        {"lanes", flipped(sealed, lanes_at, 0x06), plain},
        {"lanes 0", with_lanes(0), plain},
        {"lanes 65", with_lanes(65), plain},
        {"salt", flipped(sealed, test::salt_at_3 + 5, 0x10), plain},
        {"secretstream header", flipped(sealed, test::stream_at_3 + 23, 0x80), plain},
        {"code page 860 for 437", with_code_page(860), plain},
        {"code page 850, which D does not know", with_code_page(850), plain},
        {"code page 0", with_code_page(0), plain},
        {"version 2 for 3", flipped(sealed, 8, 0x01), plain},
        {"first chunk", flipped(sealed, header_size_3 + 1000, 0x04), plain},
        {"final chunk", flipped(sealed, final_at + 7, 0x01), plain},
        {"tag of the final chunk", flipped(sealed, sealed.size() - 1, 0x01), plain},
        {"final chunk missing", sealed.substr(0, final_at), plain},
        {"final chunk cut to 16 bytes", sealed.substr(0, final_at + 16), plain},
        {"a byte after the final chunk", sealed + "x", plain},
        {"header only", sealed.substr(0, header_size_3), plain},
        {"header cut inside the code page", sealed.substr(0, header_size_3 - 1), plain},
        {"a full chunk tagged final, then another",
         test::sealed_version_2({StreamChunk{full, final}, StreamChunk{part, final}}, "senha"), chunks_plain},
        {"no chunk tagged final",
         test::sealed_version_2({StreamChunk{full, message}, StreamChunk{part, message}}, "senha"), chunks_plain},
        {"only full chunks", test::sealed_version_2({StreamChunk{full, message}}, "senha"), chunks_plain},
        {"a final chunk after the final chunk",
         test::sealed_version_2({StreamChunk{part, final}, StreamChunk{part, final}}, "senha"), chunks_plain},
    };
    std::vector<Opening> cases;
    // The password is right throughout, so status 3 can come from the damage alone. The plain form
    // goes along because the first chunk may be out before D meets a fault in the second.
    for (const Damaged& d : damaged) cases.push_back({d.what, d.bytes, "senha", 3, notice_line + d.bytes, d.plain});
    expect_opens(cases);
}

// The plain file holds the very text expected of the sealed one: were it returned, a test using
// this helper could take an unsealed document for a sealed one. A wrong password and a missing
// file give the same empty answer.
TEST(SealedCheck, DecipheredGivesThePlainFormOnlyOfASealedFile) {
    test::TempFolder folder(test::TempFolder::aside, "kelu-check-");
    test::CheapKeys cheap;
    const std::string sealed = test::filter("C", "\"texto\"\r\n", "abre te").out;
    folder.write("doc.dir", sealed);
    folder.write("plain.dir", "\"texto\"\r\n");
    EXPECT_EQ(test::deciphered(folder.path("doc.dir"), "abre te"), "\"texto\"\r\n");
    EXPECT_EQ(test::deciphered(folder.path("doc.dir"), "errada"), std::nullopt);
    EXPECT_EQ(test::deciphered(folder.path("plain.dir"), "abre te"), std::nullopt);
    EXPECT_EQ(test::deciphered(folder.path("missing.dir"), "abre te"), std::nullopt);
}

}  // namespace
}  // namespace kelu
