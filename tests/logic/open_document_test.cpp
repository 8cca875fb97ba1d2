#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "console/model/keys/keys.h"
#include "main_screen/main_loop.h"
#include "support/ciphers/fake_cipher.h"
#include "support/ciphers/real_cipher.h"
#include "support/ciphers/sealed_check.h"
#include "support/screen/console_view.h"
#include "support/screen/expect_error.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/screen_probe.h"

namespace kelu {
namespace {

using test::file_exists;
using test::quoted_lines;
using test::read_bytes;
using test::row_text;
using test::row_trimmed;
using test::write_bytes;

std::string opened_by_d(const std::string& name, const std::string& password) {
    test::FilterRun run = test::run_cipher("D", password, read_bytes(name + ".dir"));
    return run.status == 0 ? run.output : "D failed";
}

// What stays the same of a file that nobody may touch: its bytes, its inode, its time.
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    std::int64_t modified = 0;
    bool operator==(const FileState&) const = default;
};
FileState file_state(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return {read_bytes(path), info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The files of the current folder but the test's printer and the documents' lock file.
std::set<std::string> folder_listing() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != "printer.out")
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
    std::string row(int r) { return row_trimmed(screen_of(console), r); }

    test::CheapKeys cheap_keys;
    const std::string plain = quoted_lines({"first, line", "", "   third"});
};

TEST_F(OpenDocument, RightPasswordShowsTheFirstPage) {
    test::write_sealed("doc.dir", plain, "right one");
    const FileState before = file_state("doc.dir");
    type_open("doc", "right one");
    run();  // ends at the choice
    const Screen& screen = screen_of(console);
    EXPECT_EQ(row_text(screen, 2, 1, 12), "Página =  1 ");
    EXPECT_EQ(row_text(screen, 2, 35, 41), "doc.dir");
    EXPECT_EQ(row(4), "first, line");
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(6), "   third");
    EXPECT_EQ(state.read_count, 3);
    // Deciphered into memory only: the file is as it was, and nothing else lies there.
    EXPECT_EQ(file_state("doc.dir"), before);
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"doc.dir"}));
}

// No way back changes the file: it lies sealed as it was, and nothing is sealed again.
struct WayBack {
    const char* keys;
    bool prints;
};

class OpenDocumentWayBack : public OpenDocument, public ::testing::WithParamInterface<WayBack> {};

TEST_P(OpenDocumentWayBack, LeavesTheFileAsItWas) {
    test::write_sealed("doc.dir", plain, "right one");
    test::write_recording_command("C");
    const FileState before = file_state("doc.dir");
    type_open("doc", "right one");
    device.type(GetParam().keys);
    run();  // ends on the next main screen
    const Screen& screen = screen_of(console);
    EXPECT_EQ(row_text(screen, 2, 35, 46), " Sem Título ");
    int background = GetParam().prints ? 2 : 0;  // the colours of the main screen's clear
    for (int r : {24, 25}) EXPECT_EQ(screen.cell(r, 1).bg, background) << r;
    EXPECT_EQ(file_state("doc.dir"), before);
    EXPECT_TRUE(test::logged_calls("C").empty());
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"C", "doc.dir"}));
    EXPECT_EQ(state.line_count, 0);
    EXPECT_EQ(state.document_lines.get(1), "");  // the lines shown are wiped on the way back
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
    device.type("*PH*" + keys::enter);
    device.type("pw" + keys::enter);
    device.type("pw" + keys::enter);  // the confirmation
    type_open("doc", "pw");  // its "a" ends the last pause and starts the open command
    device.type("R");
    run();
    EXPECT_EQ(state.read_count, 1);
    EXPECT_EQ(state.document_lines.get(1), "");  // wiped on the way back
    EXPECT_EQ(opened_by_d("doc", "pw"), quoted_lines({"one, two"}));
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"doc.dir"}));
}

TEST_F(OpenDocument, WrongPasswordShowsOnlyTheNoticeAndLeavesTheFile) {
    test::write_sealed("doc.dir", plain, "right one");
    const FileState before = file_state("doc.dir");
    type_open("doc", "wrong");
    device.look([&] {
        EXPECT_EQ(state.read_count, 1);
        EXPECT_EQ(row(4), cp437("Senha errada ou documento danificado: o documento continua cifrado."));
    });
    device.type("R");
    run();  // back at the main screen
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(file_state("doc.dir"), before);
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"doc.dir"}));
}

// A sealed file whose last chunk is damaged: whatever D deciphered of the chunks before
// it, only the notice is shown, and the file stays as it was.
TEST_F(OpenDocument, DamagedLastChunkShowsOnlyTheNotice) {
    const std::string long_plain = test::numbered_lines(8000);  // more than one chunk
    ASSERT_GT(long_plain.size(), 65536u);
    struct Case {
        const char* what;
        const char* fake_d;  // none: the real D
    };
    const Case cases[] = {
        {"the real D", nullptr},
        {"a D that gives the chunks before the damage", "printf '\"line 1\"\\r\\n\"line 2\"\\r\\n'; exit 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_sealed("doc.dir", long_plain, "right one");
        std::string damaged = read_bytes("doc.dir");
        damaged.back() = static_cast<char>(damaged.back() ^ 1);
        write_bytes("doc.dir", damaged);
        if (c.fake_d) test::write_fake_cipher("D", c.fake_d);
        const FileState before = file_state("doc.dir");
        type_open("doc", "right one");
        device.look([&] {
            EXPECT_EQ(state.read_count, 1);
            EXPECT_EQ(row(4), cp437("Senha errada ou documento danificado: o documento continua cifrado."));
            EXPECT_EQ(row(5), "");
        });
        device.type("R");
        run();
        EXPECT_EQ(file_state("doc.dir"), before);
        const std::set<std::string> files = c.fake_d ? std::set<std::string>{"D", "doc.dir"} : std::set<std::string>{"doc.dir"};
        EXPECT_EQ(folder_listing(), files);
    }
}

TEST_F(OpenDocument, NameWithoutADocumentFailsAfterThePassword) {
    write_bytes("other.dir", "untouched");
    type_open("nodoc", "pw");
    EXPECT_KELU_ERROR(main_screen(console, state), ErrorCode::file_not_found);
    EXPECT_EQ(row(6), "Digite a senha:");
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"other.dir"}));
    EXPECT_EQ(read_bytes("other.dir"), "untouched");
}

// Each name the open command cannot use ends the run after the password, and leaves
// every file of the folder as it was; so does a name.tmp that an earlier version left
// beside a document, which the document does not account for.
TEST_F(OpenDocument, NamesThatCannotBeOpenedEndTheRunAndChangeNothing) {
    struct Case {
        const char* name;
        ErrorCode code;
    };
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

// A document found plain (D's status 4) is shown after the password is asked once more,
// and sealed under it on the way back: a new file takes its name only then.
TEST_F(OpenDocument, DocumentFoundPlainIsConfirmedThenSealedOnTheReturn) {
    test::write_recording_command("D", 4);
    test::write_recording_command("C");
    write_bytes("doc.dir", plain);
    const FileState before = file_state("doc.dir");
    device.type("a");
    device.type("doc" + keys::enter);
    device.type("um" + keys::enter);
    device.type("dois" + keys::enter);  // differs: asked again
    device.type("tres" + keys::enter);
    device.type("tres" + keys::enter);
    device.look([&] {  // at the choice, after the only page
        EXPECT_EQ(state.read_count, 3);
        EXPECT_TRUE(state.found_plain);
        EXPECT_EQ(file_state("doc.dir"), before);  // nothing sealed yet
        EXPECT_EQ(test::logged_calls("D"), std::vector<std::string>{"D --password-fd 3 um"});
        EXPECT_EQ(device.bells().size(), 1u);
    });
    device.type("R");
    run();
    EXPECT_EQ(test::logged_calls("C"), std::vector<std::string>{"C --code-page 437 --password-fd 3 tres"});
    EXPECT_EQ(read_bytes("doc.dir"), plain);  // the fake C gives back what it got
    struct stat info {};
    ASSERT_EQ(stat("doc.dir", &info), 0);
    EXPECT_NE(info.st_ino, before.inode);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"C", "C.log", "D", "D.log", "doc.dir"}));
}

TEST_F(OpenDocument, PlainDocumentsConfirmationScreenByScreen) {
    test::write_recording_command("D", 4);
    write_bytes("doc.dir", plain);
    device.type("a");
    device.type("doc" + keys::enter);
    device.type("um" + keys::enter);
    device.look([&] {  // at the confirmation
        const Screen& asked = screen_of(console);
        EXPECT_EQ(row(6), "Digite a senha:");
        EXPECT_EQ(row(7), "Documento nao cifrado: será cifrado com esta senha.");
        EXPECT_EQ(row(8), "Confirme a senha:");
        EXPECT_EQ(test::colours_at(asked, 7, 1), "15 on 1");
        EXPECT_EQ(asked.row(), 8);
        EXPECT_EQ(asked.column(), 19);
    });
    device.type("dois" + keys::enter);
    device.look([&] {  // asked again
        const Screen& again = screen_of(console);
        EXPECT_EQ(device.bells().size(), 1u);
        EXPECT_EQ(row(6), "Digite a senha:");
        EXPECT_EQ(row(7), "Documento nao cifrado: será cifrado com esta senha.");
        EXPECT_EQ(row(8), "");
        EXPECT_EQ(row(9), "As senhas diferem; digite de novo.");
        EXPECT_EQ(again.row(), 6);
        EXPECT_EQ(again.column(), 17);
    });
    device.type("um" + keys::enter);
    device.look([&] {
        EXPECT_EQ(row(8), "Confirme a senha:");
        EXPECT_EQ(screen_of(console).row(), 8);
    });
    device.type("um" + keys::enter);
    run();  // at the choice after the first page
    EXPECT_EQ(row_text(screen_of(console), 2, 1, 12), "Página =  1 ");
    EXPECT_EQ(row(4), "first, line");
}

// The password is only what is typed once its prompt shows: a password typed ahead with
// the name is dropped, as the new document's prompts drop it.
TEST_F(OpenDocument, KeysTypedAheadOfThePasswordPromptAreDropped) {
    test::write_recording_command("D");
    write_bytes("doc.dir", plain);
    device.type("a");
    device.type("doc" + keys::enter);
    device.type_ahead("lixo" + keys::enter);
    device.type("certa" + keys::enter);
    run();
    EXPECT_EQ(test::logged_calls("D"), std::vector<std::string>{"D --password-fd 3 certa"});
}

// D that fails ends the run; the file stays as it was.
TEST_F(OpenDocument, FailingDecipheringEndsTheRunAndChangesNothing) {
    write_bytes("doc.dir", plain);
    const FileState before = file_state("doc.dir");
    test::write_fake_cipher("D", "cat; exit 1");
    type_open("doc", "pw");
    EXPECT_KELU_ERROR(main_screen(console, state), ErrorCode::device_io_error);
    EXPECT_EQ(file_state("doc.dir"), before);
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"D", "doc.dir"}));
}

TEST_F(OpenDocument, PasswordIsNotShown) {
    write_bytes("other.dir", "untouched");
    device.type("a");
    device.type("doc" + keys::enter);
    device.type("secret");
    run();  // ends while the password is typed
    EXPECT_EQ(row(6), "Digite a senha:");
    EXPECT_EQ(screen_of(console).row(), 6);
    EXPECT_EQ(screen_of(console).column(), 17);
}

TEST_F(OpenDocument, SixFormsOfDirLeadToTheListingMenu) {
    write_bytes("doc.dir", plain);
    for (const char* answer : {"DIR", "dir", "Dir", "dIr", "diR", "DiR", " dir "}) {
        SCOPED_TRACE(answer);
        device.type("a");
        device.type(answer + keys::enter);
        run();  // ends in the menu's poll
        EXPECT_EQ(row_text(screen_of(console), 2, 20, 50), " Escolha como você quer listar:");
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
