// The password of C and D run by hand: the forms they take and the one they refuse,
// letters composed before their nearest form, characters that show nothing, the empty
// password, and what D says of a document it does not open.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/ciphers/cipher_folder.h"
#include "support/ciphers/sealed_forms.h"
#include "support/env_setting.h"
#include "support/processes/pty_program.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

using test::CipherResult;
using test::notice_line;
using Cipher = test::CipherFolder;

// One stored line with its quotes and CR LF. The tests compare what D writes with it byte for
// byte, so a lost quote or line end fails.
const std::string plain = "\"texto\"\r\n";

// Counts line ends, so a last line without "\n" is not counted; a result of 1 also says that the
// message ends its line.
int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The word stands where "-" or "--password-stdin" would. Status 2 is for this wrong form of the
// command, apart from 1 for a password refused and 3 for a document D did not decipher.
TEST_F(Cipher, PasswordAsAnArgumentIsRefusedNamingTheSafeForms) {
    seal(plain, "senha");
    const std::set<std::string> before = names();
    for (auto [command, input] : {std::pair{"C", "plain.txt"}, {"D", "sealed.dir"}}) {
        SCOPED_TRACE(command);
        CipherResult result = run(command, {"xyzzy42", input, "out.dir"}, "", cheap);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with(command + std::string(": a senha não vai como argumento"))) << result.err;
        EXPECT_EQ(lines(result.err), 1) << result.err;
        // The spaces around the dash keep it from matching the hyphens of "--password-stdin".
        for (const char* form : {"terminal", " - ", "--password-stdin"})
            EXPECT_NE(result.err.find(form), std::string::npos) << form;
        // The message must not repeat the argument, or the password would go wherever the error
        // output goes.
        EXPECT_EQ(result.err.find("xyzzy42"), std::string::npos);
        EXPECT_EQ(names(), before);
    }
}

// Typed in UTF-8, a letter gives the same bytes as one character or as a letter and its
// mark: what kelu stores of the composed letter.
TEST_F(Cipher, ComposedAndDecomposedLettersGiveOnePassword) {
    put("plain.txt", plain);
    struct Case {
        const char* what;
        // typed is UTF-8, for --password-stdin; stored is the same password in code page 437
        // bytes, for "-". A lone \x82 is no valid UTF-8, so the two forms cannot be swapped.
        std::string typed, stored;
    } cases[] = {
        {"é as one character", "caf\u00e9", "caf\x82"},
        {"é as e and its mark", "cafe\u0301", "caf\x82"},
        {"Ç decomposed, then ã that code page 437 lacks, decomposed", "C\u0327a\u0303o", "\x80" "ao"},
        {"Ü and à decomposed", "U\u0308a\u0300", "\x9a\x85"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("typed.dir"));
        fs::remove(path("out.txt"));
        // Seals with the typed form and opens with the stored bytes; the second half of the loop
        // goes the other way. Together they show that both forms give the same password.
        ASSERT_EQ(run("C", {"--password-stdin", "plain.txt", "typed.dir"}, c.typed, cheap).status, 0);
        EXPECT_EQ(run("D", {"-", "typed.dir", "out.txt"}, c.stored, cheap).status, 0);
        EXPECT_EQ(get("out.txt"), plain);

        // stored.dir is not removed between cases, so from the second case on C must succeed over
        // an existing file and replace its content, since D then opens it with the new password.
        ASSERT_EQ(run("C", {"-", "plain.txt", "stored.dir"}, c.stored, cheap).status, 0);
        fs::remove(path("out.txt"));
        // The line end is not part of the password: here it is given, in the C run above it is
        // not, and both must match the stored bytes.
        CipherResult opened = run("D", {"--password-stdin", "stored.dir", "out.txt"}, c.typed + "\n", cheap);
        EXPECT_EQ(opened.status, 0) << opened.err;
        EXPECT_EQ(get("out.txt"), plain);
    }
}

// A password has one form: "café" typed with its mark after the e is "caf\x82", never
// the "cafe" of its letters alone, which D does not try.
TEST_F(Cipher, DTakesATypedPasswordInItsOneFormAlone) {
    put("plain.txt", plain);
    ASSERT_EQ(run("C", {"-", "plain.txt", "cafe.dir"}, "cafe", cheap).status, 0);
    ASSERT_EQ(run("C", {"-", "plain.txt", "accent.dir"}, "caf\x82", cheap).status, 0);
    struct Case {
        const char* what;
        std::string file, typed;
        // 0 is opened, 1 is a password refused for what it contains, 3 is a password taken that
        // does not open the document. The x case gives 1 because no letter joins x and the acute,
        // so the mark is left over.
        int status;
    } cases[] = {
        {"decomposed, against its letters alone", "cafe.dir", "cafe\u0301\n", 3},
        {"composed, against its letters alone", "cafe.dir", "caf\u00e9\n", 3},
        {"decomposed, against its one form", "accent.dir", "cafe\u0301\n", 0},
        {"a mark that composes with nothing is refused", "cafe.dir", "cafex\u0301\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("out.txt"));
        CipherResult opened = run("D", {"--password-stdin", c.file, "out.txt"}, c.typed, cheap);
        EXPECT_EQ(opened.status, c.status) << opened.err;
        // Only a success is compared: after status 3 the output may hold a notice instead of the
        // document, as the last test shows.
        if (c.status == 0) {
            EXPECT_EQ(get("out.txt"), plain);
        }
    }
}

// A character whose nearest form is empty would vanish from the password: it is refused,
// as kelu's password prompt beeps at it.
TEST_F(Cipher, CharactersThatShowNothingAreRefusedInATypedPassword) {
    seal(plain, "senha");
    const std::set<std::string> before = names();
    // Alone, inside and at the end of a word. U+0301 is refused both with no letter before it and
    // after an x it cannot join.
    for (const char* typed : {"\u200B", "\u00AD", "\u0301", "sen\u200Bha", "senha\u2060", "x\u0301"}) {
        for (auto [command, input] : {std::pair{"C", "plain.txt"}, {"D", "sealed.dir"}}) {
            SCOPED_TRACE(command + std::string(" ") + typed);
            CipherResult result = run(command, {"--password-stdin", input, "out.dir"}, typed, cheap);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, command + std::string(": a senha tem um caractere que não se vê (como U+200B, ou um "
                                                        "acento sem letra que o leve)\n"));
            // No output file is left by either command, unlike a wrong password, for which D
            // writes a notice.
            EXPECT_EQ(names(), before);
        }
    }
}

TEST_F(Cipher, CRefusesAnEmptyTypedPasswordAndTheDashFormTakesIt) {
    put("plain.txt", plain);
    // All three are empty once the line end is dropped, be it LF or CR LF.
    for (const char* typed : {"", "\n", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(typed)));
        CipherResult refused = run("C", {"--password-stdin", "plain.txt", "out.dir"}, typed, cheap);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "C: a senha está vazia; sem senha não se cifra (só - a aceita, a forma do KELU)\n");
        EXPECT_FALSE(fs::exists(path("out.dir")));
    }
    // kelu's prompts take the empty password, and give it with "-"; D takes it in every form.
    ASSERT_EQ(run("C", {"-", "plain.txt", "empty.dir"}, "", cheap).status, 0);
    EXPECT_EQ(run("D", {"--password-stdin", "empty.dir", "a.txt"}, "\n", cheap).status, 0);
    EXPECT_EQ(run("D", {"-", "empty.dir", "b.txt"}, "", cheap).status, 0);
    EXPECT_EQ(get("a.txt"), plain);
    EXPECT_EQ(get("b.txt"), plain);
}

// On a terminal, by hand.
class CipherOnATerminal : public Cipher {
protected:
    // The exit code has a meaning only if the program ended by itself, so WIFEXITED comes first.
    // No status at all, or an end by a signal, counts as false.
    static bool ends_with(test::PtyProgram& program, int status) {
        std::optional<int> end = program.wait_for_end();
        return end && WIFEXITED(*end) && WEXITSTATUS(*end) == status;
    }
    // Passes no password form, so the command asks on its terminal. The paths are full ones, and
    // D's messages repeat them so.
    test::PtyProgram start(const char* command, const std::string& input, const std::string& output) {
        return test::PtyProgram(std::string(KELU_BUILD_LIBEXEC_DIR) + "/" + command, {path(input), path(output)});
    }
    // A member, so it is there before the test body starts a program and until after it ends;
    // start() hands over no cost settings itself, while run() is given them.
    test::CheapKeys cheap_keys;
};

TEST_F(CipherOnATerminal, CRefusesAnEmptyPasswordAndTakesADecomposedOneAsComposed) {
    put("plain.txt", plain);
    {
        SCOPED_TRACE("empty");
        test::PtyProgram c = start("C", "plain.txt", "empty.dir");
        ASSERT_TRUE(c.wait_for("Senha: "));
        c.type("\r");
        // C asks for the confirmation even after an empty password and refuses only then.
        ASSERT_TRUE(c.wait_for("Confirme a senha: "));
        c.type("\r");
        EXPECT_TRUE(ends_with(c, 1));
        EXPECT_NE(c.output().find("C: a senha está vazia"), std::string::npos) << c.output();
        EXPECT_FALSE(fs::exists(path("empty.dir")));
    }
    {
        SCOPED_TRACE("decomposed, confirmed composed");
        test::PtyProgram c = start("C", "plain.txt", "cafe.dir");
        ASSERT_TRUE(c.wait_for("Senha: "));
        c.type("cafe\u0301\r");
        ASSERT_TRUE(c.wait_for("Confirme a senha: "));
        // The two entries differ in their bytes but must count as equal, so they are compared
        // after composing.
        c.type("caf\u00e9\r");
        EXPECT_TRUE(ends_with(c, 0)) << c.output();
        ASSERT_EQ(run("D", {"-", "cafe.dir", "cafe.txt"}, "caf\x82", cheap).status, 0);
        EXPECT_EQ(get("cafe.txt"), plain);
    }
}

// D by hand says why it exited 3, and that the file it read is unchanged.
TEST_F(CipherOnATerminal, DSaysWhyItDidNotDecipher) {
    const std::string sealed = seal(plain, "certa");
    // An encoded header has 64 bytes, so 40 cannot hold one.
    put("cut.dir", sealed.substr(0, 40));
    std::string dearer = sealed;
    // One pass above the highest accepted, 10; the rest of the header stays as C wrote it.
    test::set_little_endian(dearer, test::opslimit_at, 4, 11);
    put("dearer.dir", dearer);
    struct Case {
        const char* what;
        std::string input, said;
    } cases[] = {
        {"a wrong password", "sealed.dir", "senha errada ou arquivo danificado: não foi decifrado e fica sem mudança"},
        {"a header cut short", "cut.dir", "arquivo danificado: não foi decifrado e fica sem mudança"},
        {"a header dearer than C writes", "dearer.dir", "arquivo danificado: não foi decifrado e fica sem mudança"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = get(c.input);
        fs::remove(path("out.txt"));
        test::PtyProgram d = start("D", c.input, "out.txt");
        // D asks for the password in every case, even where the header alone already settles the
        // answer.
        ASSERT_TRUE(d.wait_for("Senha: "));
        d.type("errada\r");
        EXPECT_TRUE(ends_with(d, 3));
        // The terminal turns the "\n" that D writes into "\r\n".
        EXPECT_NE(d.output().find("D: " + path(c.input) + ": " + c.said + "\r\n"), std::string::npos) << d.output();
        EXPECT_EQ(get(c.input), before);
        EXPECT_TRUE(get("out.txt").starts_with(notice_line));
    }
}

}  // namespace
}  // namespace kelu
