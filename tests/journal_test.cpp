// The sealed journal of a document being typed: what a run that ends before its seal
// leaves (sealed blocks, never a plain line), what the next new document of that name
// takes up, and the journals it leaves alone: not this folder's, not this name's, not
// this user's, damaged or open to others. A journal cut short keeps its whole lines; a
// key gone loses the lines but never shows them; where the kernel has no keyrings, or the
// folder no unnamed files, writing still works.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "main_screen/main_loop.h"
#include "support/disk_traces.h"
#include "support/failing_calls.h"
#include "support/fake_cipher.h"
#include "support/file_bytes.h"
#include "support/journal_keys.h"
#include "support/run_until_script_ends.h"
#include "support/screen_probe.h"
#include "support/scripted_device.h"
#include "support/temp_folder.h"
#include "support/test_settings.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;
using test::row_trimmed;

const std::string journal = ".doc.dir.journal";

std::string quoted(const std::string& line) { return "\"" + line + "\"\r\n"; }

std::string quoted_all(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += quoted(line);
    return out;
}

class Journal : public ::testing::Test {
protected:
    Journal() { test::write_recording_command("C"); }  // gives back the plain form it gets

    // A run that types the lines into a new document "doc" and is then broken off.
    static int break_off_after(const std::vector<std::string>& lines, const std::string& name = "doc") {
        ScriptedDevice device;
        device.set_interactive(false);
        device.type("N");
        device.type(name + "\r");
        for (const std::string& line : lines) device.type(line + "\r");
        device.request_break();
        Console console(device, test::test_settings());
        return test::run_until_script_ends(console).value_or(-1);
    }

    // A run that writes "doc" again: it looks at the writing frame when it first waits for
    // a line, then types the lines and seals. Gives the error that ended it, or 0.
    static int write_again(const std::function<void(const Screen&)>& look, const std::vector<std::string>& lines,
                           const std::string& name = "DOC") {
        ScriptedDevice device;
        Console console(device, test::test_settings());
        device.type("N");
        device.type(name + "\r");
        device.look([&] { look(console.screen()); });
        for (const std::string& line : lines) device.type(line + "\r");
        device.type("*PH*\r");
        device.type("pw\r");
        device.type("pw\r");
        ProgramState state(console.store());
        try {
            main_screen(console, state);
        } catch (const ScriptEnded&) {
        } catch (const KeluError& error) {
            return error.number();
        }
        return 0;
    }

    test::TempFolder folder;
};

TEST_F(Journal, ARunBrokenOffLeavesOnlySealedBlocksAndTheNextNewDocumentTakesThemUp) {
    const std::string marker = test::unique_marker();
    const auto started = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    const std::vector<std::string> typed = {"um", marker, "tres"};
    EXPECT_EQ(break_off_after(typed), 1);
    EXPECT_FALSE(folder.exists("doc.dir"));
    ASSERT_TRUE(folder.exists(journal));
    struct stat info {};
    ASSERT_EQ(lstat(journal.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(test::files_holding(marker, {}, started), std::vector<std::string>{});

    // DOC is doc (and written as doc.dir): the lines come back drawn as if typed, and entry goes on after them.
    int error = write_again(
        [&](const Screen& screen) {
            EXPECT_EQ(row_trimmed(screen, 4), "um");
            EXPECT_EQ(row_trimmed(screen, 5), marker);
            EXPECT_EQ(row_trimmed(screen, 6), "tres");
            EXPECT_EQ(row_trimmed(screen, 7), "");
            EXPECT_EQ(screen.row(), 7);
            EXPECT_EQ(screen.column(), 1);
        },
        {"quatro"});
    EXPECT_EQ(error, 0);
    EXPECT_EQ(folder.read("doc.dir"), quoted_all({"um", marker, "tres", "quatro"}));
    EXPECT_FALSE(folder.exists(journal));
}

// The limit counts the lines that came back: 470 of them leave room for nine more.
TEST_F(Journal, TheLineLimitCountsTheJournaledLines) {
    std::vector<std::string> first, more;
    for (int i = 1; i <= 470; ++i) first.push_back("linha " + std::to_string(i));
    for (int i = 471; i <= 490; ++i) more.push_back("linha " + std::to_string(i));
    EXPECT_EQ(break_off_after(first), 1);
    std::vector<std::string> kept = first;
    kept.insert(kept.end(), more.begin(), more.begin() + 9);
    EXPECT_EQ(write_again([](const Screen&) {}, more), 0);
    // The lines past the limit went to the password prompts: the seal is of the 479.
    EXPECT_EQ(folder.read("doc.dir"), quoted_all(kept));
}

TEST_F(Journal, AJournalWhoseKeyIsGoneIsRemovedAndItsLinesAreLost) {
    EXPECT_EQ(break_off_after({"perdida"}), 1);
    ASSERT_TRUE(folder.exists(journal));
    test::forget_journal_keys(folder.path());
    int error = write_again(
        [&](const Screen& screen) {
            EXPECT_EQ(row_trimmed(screen, 4), "");
            EXPECT_EQ(screen.row(), 4);
            // The claim of this run took its place: a header and no block.
            EXPECT_EQ(folder.read(journal).size(), 200u);
        },
        {"nova"});
    EXPECT_EQ(error, 0);
    EXPECT_EQ(folder.read("doc.dir"), quoted("nova"));
}

// A journal that is not this document's, in this folder, by this user, whole and
// private, is never opened nor removed: the new document ends with "File already exists".
TEST_F(Journal, JournalsThatAreNotThisDocumentsAreLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> change;
        std::string folder_name = "";  // another folder the journal is copied into
        std::string name = "doc";      // the name written again
    };
    test::TempFolder elsewhere(test::TempFolder::aside);
    const Case cases[] = {
        {"copied from another folder", [](const std::string&) {}, elsewhere.path()},
        {"renamed for another document",
         [](const std::string& path) { fs::rename(path, fs::path(path).parent_path() / ".outro.dir.journal"); }, "",
         "outro"},
        {"damaged", [](const std::string& path) {
             std::string bytes = test::read_bytes(path);
             bytes[bytes.size() - 5] ^= 1;
             test::write_bytes(path, bytes);
             chmod(path.c_str(), 0600);
         }},
        {"open to others", [](const std::string& path) { chmod(path.c_str(), 0644); }},
        {"another user's", [](const std::string& path) { ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's" && geteuid() != 0) continue;  // chown needs root
        fs::remove(".outro.dir.journal");
        EXPECT_EQ(break_off_after({"linha"}), 1);
        std::string place = journal;
        if (!c.folder_name.empty()) {
            place = c.folder_name + "/" + journal;
            fs::copy_file(journal, place, fs::copy_options::overwrite_existing);
            fs::remove(journal);
        }
        c.change(fs::absolute(place).string());
        const std::string left = c.name == "outro" ? ".outro.dir.journal" : place;
        const std::string before = test::read_bytes(left);
        if (!c.folder_name.empty()) fs::current_path(c.folder_name);
        test::write_recording_command("C");
        EXPECT_EQ(write_again([](const Screen&) {}, {"outra"}, c.name), 58);
        EXPECT_EQ(test::read_bytes(left), before);
        EXPECT_FALSE(fs::exists(c.name + ".dir"));
        fs::current_path(folder.path());
        fs::remove(left);
    }
}

// A kill while a block went out leaves it cut short: the blocks before it come back, as
// far as their last whole line.
TEST_F(Journal, AJournalCutShortGivesBackItsWholeLines) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i) lines.push_back("linha numero " + std::to_string(i) + std::string(30, '.'));
    EXPECT_EQ(break_off_after(lines), 1);
    const std::string bytes = folder.read(journal);
    folder.write(journal, bytes.substr(0, bytes.size() - 7), 0600);
    // The first block of 512 bytes holds the first ten lines whole and part of the eleventh.
    std::vector<std::string> whole(lines.begin(), lines.begin() + 10);
    EXPECT_EQ(write_again([&](const Screen& screen) { EXPECT_EQ(screen.row(), 14); }, {"depois"}), 0);
    whole.push_back("depois");
    EXPECT_EQ(folder.read("doc.dir"), quoted_all(whole));
}

// In a child process, since the failing calls cannot be taken back: where the kernel
// refuses keyrings the lines stay in memory only, and where the folder cannot have
// unnamed files the seal goes through a private name; both still seal.
TEST_F(Journal, WithoutKeyringsOrUnnamedFilesWritingStillSeals) {
    struct Case {
        const char* what;
        std::vector<test::FailingCall> calls;
    };
    const Case cases[] = {{"no keyrings", test::no_keyrings()}, {"no unnamed files", {test::no_unnamed_files()}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto in_child = [&] {
            if (!test::make_calls_fail(c.calls)) _exit(3);
            break_off_after({"interrompida"});
            bool journal_as_asked = folder.exists(journal) == (std::string(c.what) == "no unnamed files");
            fs::remove(journal);
            int error = write_again([](const Screen&) {}, {"selada"});
            bool sealed = error == 0 && folder.read("doc.dir") == quoted("selada");
            bool nothing_else = folder.names() == std::vector<std::string>{"C", "C.log", "doc.dir"};
            _exit(journal_as_asked && sealed && nothing_else ? 0 : 1);
        };
        EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
        fs::remove("doc.dir");
        fs::remove("C.log");
    }
}

// The folder renamed while the document is typed: the document is sealed in it, under
// its new name, and its journal goes.
TEST_F(Journal, TheFolderRenamedWhileTypingStillTakesTheSeal) {
    fs::create_directory("antes");
    fs::current_path("antes");
    test::write_recording_command("C");
    ScriptedDevice device;
    Console console(device, test::test_settings());
    device.type("N");
    device.type("doc\r");
    device.type("linha\r");
    device.look([&] { fs::rename(folder.path("antes"), folder.path("depois")); });
    device.type("*PH*\r");
    device.type("pw\r");
    device.type("pw\r");
    test::run_until_script_ends(console);
    fs::current_path(folder.path());
    EXPECT_EQ(device.plain(), "");
    EXPECT_EQ(test::read_bytes("depois/doc.dir"), quoted("linha"));
    EXPECT_FALSE(fs::exists("depois/" + journal));
    EXPECT_FALSE(fs::exists("antes"));
}

}  // namespace
}  // namespace kelu
