/*
 * Runs the main screen's open command from the typed name and password to the way back, on files
 * sealed by the real cipher programs. Opening leaves the plain text in the .dir file while it is
 * shown and returning seals it again, so the tests compare the file's bytes, its content unsealed
 * by hand and the folder's listing. The keys are queued before the main screen starts; run() ends
 * where they run out, and that place is the screen the test examines.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "console/model/keys.h"
#include "main_screen/main_loop.h"
#include "support/expect_error.h"
#include "support/reading_fixture.h"
#include "support/screen_probe.h"
#include "support/sealed_check.h"

namespace kelu {
namespace {

using test::file_exists;
using test::quoted_lines;
using test::read_bytes;
using test::row_text;
using test::row_trimmed;
using test::write_bytes;

// The real cipher commands, called by hand with the password on standard input.
void run_cipher(const char* command, const std::string& password, const std::string& from, const std::string& to) {
    std::string line = "printf '%s' '" + password + "' | " + std::string(KELU_BUILD_LIBEXEC_DIR) + "/" + command +
                       " - " + from + " " + to + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// The .tmp holds the plain text and has to go: a name.tmp left beside name.dir makes the open
// command fail with file_already_exists.
void seal_by_hand(const std::string& name, const std::string& plain, const std::string& password) {
    write_bytes(name + ".tmp", plain);
    run_cipher("C", password, name + ".tmp", name + ".dir");
    std::filesystem::remove(name + ".tmp");
}

std::string unseal_by_hand(const std::string& name, const std::string& password) {
    return test::deciphered(name + ".dir", password, ".").value_or("D failed");
}

// The files of the current folder but the test's printer and the documents' lock file.
std::set<std::string> folder_listing() {
    // A set, since directory_iterator gives its entries in no fixed order. It does not go into
    // subfolders, whose files have to be checked by reading them.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != "printer.out" && entry.path().filename() != ".kelu.lock")
            names.insert(entry.path().filename().string());
    return names;
}

class OpenDocument : public test::ReadingTest {
protected:
    void run() { EXPECT_THROW(main_screen(console, state), ScriptEnded); }
    void type_open(const std::string& name, const std::string& password) {
        device.type("a");
        device.type(name + keys::enter);
        device.type(password + keys::enter);
    }
    std::string row(int r) { return row_trimmed(console.screen(), r); }

    test::CheapKeys cheap_keys;
    // The comma and the leading blanks survive only because the lines are quoted; the empty line
    // checks that nothing is skipped.
    const std::string plain = quoted_lines({"first, line", "", "   third"});
};

TEST_F(OpenDocument, RightPasswordShowsTheFirstPage) {
    seal_by_hand("doc", plain, "right one");
    type_open("doc", "right one");
    run();  // ends at the choice
    const Screen& screen = console.screen();
    EXPECT_EQ(row_text(screen, 2, 1, 12), "Página =  1 ");
    EXPECT_EQ(row_text(screen, 2, 35, 41), "doc.dir");
    EXPECT_EQ(row(4), "first, line");
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(6), "   third");
    EXPECT_EQ(state.read_count, 3);
    EXPECT_EQ(read_bytes("doc.dir"), plain);  // deciphered while it is shown
}

// Every way back seals the document again under the same password.
struct WayBack {
    // Typed at the choice that follows the last page; the three lines fit on the first page, so no
    // ENTER comes before these keys.
    const char* keys;
    bool prints;
};

class OpenDocumentWayBack : public OpenDocument, public ::testing::WithParamInterface<WayBack> {};

TEST_P(OpenDocumentWayBack, SealsTheDocumentAgain) {
    seal_by_hand("doc", plain, "right one");
    type_open("doc", "right one");
    device.type(GetParam().keys);
    run();  // ends on the next main screen
    const Screen& screen = console.screen();
    EXPECT_EQ(row_text(screen, 2, 35, 46), " Sem Título ");
    int background = GetParam().prints ? 2 : 0;  // the colours of the main screen's clear
    for (int r : {24, 25}) EXPECT_EQ(screen.cell(r, 1).bg, background) << r;
    // Both checks are needed: the first shows that the file no longer holds the plain text, the
    // second that the old password still opens it and nothing was lost.
    EXPECT_NE(read_bytes("doc.dir"), plain);
    EXPECT_EQ(unseal_by_hand("doc", "right one"), plain);
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"doc.dir"}));
    EXPECT_EQ(state.line_count, 0);
    if (GetParam().prints) {
        EXPECT_EQ(printed(), "first, line\r\n\r\n   third\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OpenDocumentWayBack,
                         ::testing::Values(WayBack{"R", false}, WayBack{"IB", false}, WayBack{"IA\r", true}),
                         [](const auto& info) { return test::key_name(info.param.keys); });

TEST_F(OpenDocument, DocumentWrittenInTheSameRun) {
    device.type("N");
    device.type("doc" + keys::enter);
    device.type("one, two" + keys::enter);
    // *PH* on a line of its own ends the text and is not stored: only one line is read back, and
    // the next thing typed is the password.
    device.type("*PH*" + keys::enter);
    device.type("pw" + keys::enter);
    device.type("pw" + keys::enter);  // the confirmation
    type_open("doc", "pw");  // its "a" ends the last pause and starts the open command
    device.type("R");
    run();
    EXPECT_EQ(state.read_count, 1);
    EXPECT_EQ(state.document_lines.get(1), "one, two");
    EXPECT_EQ(unseal_by_hand("doc", "pw"), quoted_lines({"one, two"}));
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"doc.dir"}));
}

TEST_F(OpenDocument, WrongPasswordShowsOnlyTheNoticeAndLeavesTheFile) {
    seal_by_hand("doc", plain, "right one");
    const std::string sealed = read_bytes("doc.dir");
    type_open("doc", "wrong");
    device.type("R");
    run();
    // The notice comes through the viewer as the document's only line, so read_count is 1 and R
    // leaves the choice as usual.
    EXPECT_EQ(state.read_count, 1);
    EXPECT_NE(state.document_lines.get(1).find(cp437("Senha errada")), std::string::npos);
    EXPECT_EQ(read_bytes("doc.dir"), sealed);
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"doc.dir"}));
}

// The missing file is noticed only once the password has been typed, which the prompt still on row
// 6 shows.
TEST_F(OpenDocument, NameWithoutADocumentFailsAfterThePassword) {
    write_bytes("other.dir", "untouched");
    type_open("nodoc", "pw");
    EXPECT_KELU_ERROR(main_screen(console, state), ErrorCode::file_not_found);
    EXPECT_EQ(row(6), "Digite a senha:");
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"other.dir"}));
    EXPECT_EQ(read_bytes("other.dir"), "untouched");
}

// Each name the open command cannot use ends the run at the rename, after the
// password, and leaves every file of the folder as it was.
TEST_F(OpenDocument, NamesThatCannotBeOpenedEndTheRunAndChangeNothing) {
    struct Case {
        const char* name;
        ErrorCode code;
    };
    // The nine letters of abcdefghi are too many, with or without a folder before them. The folder
    // nodir does not exist, while sub exists but holds no none.dir, hence two different codes for
    // what is not found. For left, the file left.tmp is already in the way of the rename.
    const Case cases[] = {
        {"", ErrorCode::bad_file_name},
        {"abcdefghi", ErrorCode::bad_file_name},
        {"sub/abcdefghi", ErrorCode::bad_file_name},
        {"a+b", ErrorCode::bad_file_name},
        {"nodir/doc", ErrorCode::path_not_found},
        {"left", ErrorCode::file_already_exists},
        {"sub/none", ErrorCode::file_not_found},
    };
    std::filesystem::create_directory("sub");
    write_bytes("sub/doc.dir", "in sub");
    write_bytes("left.dir", "document");
    write_bytes("left.tmp", "leftover");
    const std::set<std::string> before = folder_listing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type_open(c.name, "pw");
        EXPECT_KELU_ERROR(main_screen(console, state), c.code);
        EXPECT_EQ(row(6), "Digite a senha:");
        EXPECT_EQ(folder_listing(), before);
        EXPECT_EQ(read_bytes("left.dir"), "document");
        EXPECT_EQ(read_bytes("left.tmp"), "leftover");
        EXPECT_EQ(read_bytes("sub/doc.dir"), "in sub");
    }
}

TEST_F(OpenDocument, PasswordIsNotShown) {
    write_bytes("other.dir", "untouched");
    device.type("a");
    device.type("doc" + keys::enter);
    device.type("secret");
    run();  // ends while the password is typed
    EXPECT_EQ(row(6), "Digite a senha:");
    EXPECT_EQ(console.screen().row(), 6);
    // The prompt's 15 characters and a blank put the cursor at column 17; had the six letters of
    // the password moved it, it would stand at 23.
    EXPECT_EQ(console.screen().column(), 17);
}

TEST_F(OpenDocument, SixFormsOfDirLeadToTheListingMenu) {
    write_bytes("doc.dir", plain);
    // Three letters have eight mixes of case: six are taken as the listing command, and the other
    // two, DIr and dIR, are tested below as names. The seventh answer here shows that blanks
    // around the word do not matter.
    for (const char* answer : {"DIR", "dir", "Dir", "dIr", "diR", "DiR", " dir "}) {
        SCOPED_TRACE(answer);
        device.type("a");
        device.type(answer + keys::enter);
        run();  // ends in the menu's poll
        EXPECT_EQ(row_text(console.screen(), 2, 20, 50), " Escolha como você quer listar:");
        EXPECT_EQ(folder_listing(), (std::set<std::string>{"doc.dir"}));
        EXPECT_EQ(read_bytes("doc.dir"), plain);
    }
}

TEST_F(OpenDocument, OtherMixedFormsAreNames) {
    for (const char* answer : {"DIr", "dIR"}) {
        SCOPED_TRACE(answer);
        device.type("a");
        device.type(answer + keys::enter);
        run();  // ends at the password prompt
        EXPECT_EQ(row(6), "Digite a senha:");
        EXPECT_EQ(state.open_name, answer);
    }
}

}  // namespace
}  // namespace kelu
