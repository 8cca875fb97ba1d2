// The sealed journal of a document being typed: what a run that ends before its seal
// leaves (sealed blocks, never a plain line), what the next new document of that name
// takes up, and the journals it leaves alone: not this folder's, not this name's, not
// this user's, damaged or open to others. A journal cut short keeps its whole lines; a
// key gone loses the lines but never shows them; where the kernel has no keyrings, or the
// folder no unnamed files, writing still works.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/sealing/journal/journal.h"
#include "console/sealing/journal/journal_form.h"
#include "console/system/keyring/keyring.h"
#include "console/system/machine/machine_place.h"
#include "main_screen/main_loop.h"
#include "support/ciphers/fake_cipher.h"
#include "support/files/disk_traces.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/keyring/journal_keys.h"
#include "support/keyring/own_keyring.h"
#include "support/processes/failing_calls.h"
#include "support/processes/ordinary_user.h"
#include "support/processes/run_until_script_ends.h"
#include "support/screen/console_view.h"
#include "support/screen/expect_error.h"
#include "support/screen/screen_log_device.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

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
        device.look([&] { look(screen_of(console)); });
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
        fs::remove(".outro.dir.journal");
        if (std::string(c.what) == "another user's" && geteuid() != 0) {
            // An ordinary user cannot give its journal away: root in a user and mount
            // namespace of its own, it binds the real root's file over the journal's name,
            // which is then another user's journal, though no whole one, and one this user
            // may not open: "Permission denied".
            EXPECT_EQ(break_off_after({"linha"}), 1);
            auto in_child = [&] {
                struct stat root_file {};
                if (!test::enter_own_mounts(true) || stat("/etc/passwd", &root_file) != 0 ||
                    root_file.st_uid == geteuid() || mount("/etc/passwd", journal.c_str(), nullptr, MS_BIND, nullptr) != 0)
                    _exit(3);
                const std::string before = test::read_bytes(journal);
                test::write_recording_command("C");
                const bool left = write_again([](const Screen&) {}, {"outra"}) == 70 &&
                                  test::read_bytes(journal) == before && !fs::exists("doc.dir");
                _exit(left ? 0 : 1);
            };
            EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
            test::forget_journal_keys(folder.path());
            fs::remove(journal);
            continue;
        }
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
        test::forget_journal_keys(folder.path());
        test::forget_journal_keys(elsewhere.path());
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
            test::forget_journal_keys(folder.path());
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


bool key_exists(const std::string& description) {
    std::optional<Keyring> keyring = Keyring::open();
    unsigned char key[32];
    return keyring && keyring->find(description, key, sizeof key) == KeyLookup::found;
}

// A journal of one line, left as a run at that place leaves it when it ends: with its
// block and its key.
void leave_journal_at(const MachinePlace& place, const std::string& line) {
    Folder here;
    ASSERT_TRUE(here.open("."));
    ::kelu::Journal made(here, "doc.dir", JournalIdentity{here.identity(), geteuid(), "DOC.DIR", 437, place});
    LockedString none;
    made.claim_for_writing(none);
    made.append(quoted(line));
}

// From the name on, the journal is the claim: a private file of its header alone,
// locked, with a key of its own that expires by itself and that only this user may
// read; the seal takes both away.
TEST_F(Journal, TheJournalIsMadeAndLockedAtTheNameBeforeAnyLine) {
    std::string key;
    int error = write_again(
        [&](const Screen& screen) {
            EXPECT_EQ(screen.row(), 4);
            ASSERT_TRUE(folder.exists(journal));
            struct stat info {};
            ASSERT_EQ(lstat(journal.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0600u);
            const std::string bytes = folder.read(journal);
            EXPECT_EQ(bytes.size(), 200u);
            const auto header = read_header(bytes);
            ASSERT_TRUE(header);
            EXPECT_TRUE(header->first.keyed);
            EXPECT_EQ(header->first.place, this_machine_place());
            key = test::journal_key(journal);
            const std::string line = test::proc_keys_line(key);
            ASSERT_FALSE(line.empty()) << key;
            std::istringstream fields(line);
            std::string serial, flags, usage, timeout, permissions;
            fields >> serial >> flags >> usage >> timeout >> permissions;
            EXPECT_NE(timeout, "perm") << line;
            EXPECT_EQ(permissions, "2b0b0000") << line;
            // Another run, whatever it is, is refused at the name.
            ScriptedDevice other_device;
            Console other(other_device, test::test_settings());
            EXPECT_EQ(test::error_of([&] { other.open_for_writing("DOC.DIR", 1); }), 70);
            EXPECT_EQ(folder.read(journal), bytes);
        },
        {"uma"});
    EXPECT_EQ(error, 0);
    EXPECT_EQ(folder.read("doc.dir"), quoted("uma"));
    EXPECT_FALSE(folder.exists(journal));
    EXPECT_FALSE(key.empty());
    EXPECT_FALSE(key_exists(key));
}

// Each record of the journal is one block of the file's 512-byte buffer, sealed (17
// bytes more); only the last, which the end of the run gave out, is shorter.
TEST_F(Journal, EachRecordIsOneBlockOfTheFilesBuffer) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 40; ++k) lines.push_back("linha " + std::to_string(k) + std::string(30, '.'));
    EXPECT_EQ(break_off_after(lines), 1);
    const std::string bytes = folder.read(journal);
    const auto header = read_header(bytes);
    ASSERT_TRUE(header);
    const Records records = read_records(std::string_view(bytes).substr(header->second), 17);
    ASSERT_FALSE(records.damaged);
    ASSERT_GE(records.chunks.size(), 3u);
    for (std::size_t k = 0; k + 1 < records.chunks.size(); ++k) EXPECT_EQ(records.chunks[k].size(), 512u + 17u) << k;
    EXPECT_LT(records.chunks.back().size(), 512u + 17u);
}

// Where the journal was left decides what a key not found means: only a journal of this
// machine and another boot, or of this machine, boot and namespace whose key the kernel
// says is gone, is removed; any other is left as it lies.
TEST_F(Journal, AKeyNotFoundRemovesOnlyAJournalWhoseKeyIsSurelyGone) {
    const MachinePlace here = this_machine_place();
    enum Forget { kept, revoked, unlinked, expired };
    struct Case {
        const char* what;
        MachinePlace place;
        Forget forget_key;
        std::function<void()> change;
        bool removed;
    };
    MachinePlace other_machine = here, other_boot = here, other_namespace = here;
    other_machine.machine = "0123456789abcdef0123456789abcdef";
    other_boot.boot = "00000000-0000-0000-0000-000000000000";
    other_namespace.user_namespace = "user:[1]";
    auto flip = [](std::size_t at) {
        return [at] {
            std::string bytes = test::read_bytes(journal);
            bytes[at] ^= 1;
            test::write_bytes(journal, bytes);
            chmod(journal.c_str(), 0600);
        };
    };
    const Case cases[] = {
        {"this place, the key revoked", here, revoked, {}, true},
        {"this place, the key not there", here, unlinked, {}, true},
        {"this place, the key expired", here, expired, {}, true},
        {"another boot", other_boot, kept, {}, true},
        {"another machine", other_machine, revoked, {}, false},
        {"another user namespace, no key seen", other_namespace, unlinked, {}, false},
        {"a byte of the key id changed", here, kept, flip(15), false},
        {"a byte of the boot id changed", here, kept, flip(90), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(journal);
        leave_journal_at(c.place, "guardada");
        const std::string key = test::journal_key(journal);
        if (c.forget_key == revoked) test::forget_journal_keys(folder.path());
        if (c.forget_key == unlinked) test::unlink_journal_keys(folder.path());
        if (c.forget_key == expired) {
            ASSERT_TRUE(test::expire_journal_keys(folder.path()));
        }
        if (c.change) c.change();
        const std::string before = folder.read(journal);
        const int error = write_again([](const Screen&) {}, {"nova"});
        if (c.removed) {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(folder.read("doc.dir"), quoted("nova"));
            EXPECT_FALSE(folder.exists(journal));
        } else {
            EXPECT_EQ(error, 58);
            EXPECT_EQ(folder.read(journal), before);
        }
        if (!key.empty()) Keyring::open()->remove(key);
        fs::remove("doc.dir");
    }
}

// A journal taken up goes on under a fresh key, and the old one is gone: a copy of the
// old journal put back opens no more.
TEST_F(Journal, AJournalTakenUpGoesOnUnderAFreshKey) {
    EXPECT_EQ(break_off_after({"primeira"}), 1);
    const std::string old_bytes = folder.read(journal);
    const std::string old_key = test::journal_key(journal);
    ASSERT_TRUE(key_exists(old_key));
    ScriptedDevice device;
    {
        Console console(device, test::test_settings());
        console.open_for_writing("doc.dir", 1);
        const LockedLines back = console.journaled_lines();
        EXPECT_EQ(std::vector<std::string>(back.begin(), back.end()), std::vector<std::string>{"primeira"});
        const std::string new_key = test::journal_key(journal);
        EXPECT_NE(new_key, old_key);
        EXPECT_TRUE(key_exists(new_key));
        EXPECT_FALSE(key_exists(old_key));
        EXPECT_THROW(console.end_program(), ProgramEnd);
    }
    test::forget_journal_keys(folder.path());
    folder.write(journal, old_bytes, 0600);
    EXPECT_EQ(write_again([](const Screen&) {}, {"nova"}), 0);
    EXPECT_EQ(folder.read("doc.dir"), quoted("nova"));
}

// What a crash can leave at the end of a journal is its cut-short tail: the whole
// records before it come back. A record whose length no block has, with bytes after
// it, is damage.
TEST_F(Journal, ATornTailGivesBackTheWholeRecordsBeforeIt) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i) lines.push_back("linha numero " + std::to_string(i) + std::string(30, '.'));
    const std::vector<std::string> first_block(lines.begin(), lines.begin() + 10);
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> tail;
        bool damaged;
    };
    const Case cases[] = {
        {"a length field cut short", [](const std::string& b) { return b + std::string("\x10\x02", 2); }, false},
        {"a record shorter than its overhead", [](const std::string& b) { return b + std::string("\x05\0\0\0abc", 7); },
         false},
        {"zeros where a record should be", [](const std::string& b) { return b + std::string(537, '\0'); }, false},
        {"a length past the end", [](const std::string& b) { return b + std::string("\x15\x02\0\0", 4) + "xyz"; },
         false},
        {"a whole record shorter than its overhead",
         [](const std::string& b) { return b + std::string("\x05\0\0\0abcde", 9); }, true},
        {"a length above the largest, bytes after it",
         [](const std::string& b) { return b + std::string("\0\x10\0\0", 4) + std::string(4096, 'x'); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(journal);
        fs::remove("doc.dir");
        EXPECT_EQ(break_off_after(lines), 1);
        // Only the first block (its ten whole lines) and then the tail.
        const std::string bytes = folder.read(journal);
        const std::size_t first_record = 200 + 4 + 512 + 17;
        folder.write(journal, c.tail(bytes.substr(0, first_record)), 0600);
        const std::string before = folder.read(journal);
        const int error = write_again([](const Screen&) {}, {"depois"});
        if (c.damaged) {
            EXPECT_EQ(error, 58);
            EXPECT_EQ(folder.read(journal), before);
            test::forget_journal_keys(folder.path());
        } else {
            EXPECT_EQ(error, 0);
            std::vector<std::string> kept = first_block;
            kept.push_back("depois");
            EXPECT_EQ(folder.read("doc.dir"), quoted_all(kept));
        }
    }
}

// Where no key can be had (the user's key quota full, or keyrings refused), the journal
// still claims the name and holds no block, and the user is told before the first line
// that the lines stay in memory.
TEST_F(Journal, WithoutAKeyTheClaimHoldsAndTheUserIsTold) {
    struct Case {
        const char* what;
        std::vector<test::FailingCall> calls;
    };
    const Case cases[] = {{"the key quota full", {{__NR_add_key, 0, 0, 0, EDQUOT}}},
                          {"no keyrings", test::no_keyrings()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto in_child = [&] {
            if (!test::make_calls_fail(c.calls)) _exit(3);
            test::ScreenLogDevice device;
            Console console(device, test::test_settings());
            bool keyless = false, refused = false;
            device.type("N");
            device.type("doc\r");
            device.look([&] {
                const auto header = read_header(folder.read(journal));
                keyless = header && !header->first.keyed;
                ScriptedDevice other_device;
                Console other(other_device, test::test_settings());
                refused = test::error_of([&] { other.open_for_writing("doc.dir", 1); }) == 70;
            });
            for (int line = 0; line < 20; ++line) device.type(std::string(40, 'a' + line) + "\r");
            device.type("*PH*\r");
            device.type("pw\r");
            device.type("pw\r");
            test::run_until_script_ends(console);
            const bool told = device.first([](const Screen& screen) {
                return row_trimmed(screen, 15) == "         Aviso: as linhas ficam só na memória até a senha;" &&
                       row_trimmed(screen, 16) == "         se o KELU parar antes dela, elas se perdem.";
            }) != nullptr;
            const bool sealed = folder.exists("doc.dir") && !folder.exists(journal);
            _exit((keyless ? 0 : 1) | (refused ? 0 : 2) | (told ? 0 : 4) | (sealed ? 0 : 8));
        };
        EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
        fs::remove("doc.dir");
    }
    // With a key, no such notice.
    test::ScreenLogDevice device;
    Console console(device, test::test_settings());
    device.type("N");
    device.type("doc\r");
    device.type("*PH*\r");
    test::run_until_script_ends(console);
    EXPECT_EQ(device.first([](const Screen& screen) { return row_trimmed(screen, 15).find("memória") != std::string::npos; }),
              nullptr);
}

// A journal taken up by a run that can have no key of its own (the key quota full): its
// lines come back and stay in memory only, the user is told, and the journal in its place
// is a header alone, with no block sealed under a stream that no key set up.
TEST_F(Journal, AJournalTakenUpWithoutAKeyKeepsItsLinesInMemoryOnly) {
    const std::string marker = test::unique_marker();
    EXPECT_EQ(break_off_after({"um", marker}), 1);
    ASSERT_TRUE(folder.exists(journal));
    auto in_child = [&] {
        if (!test::make_calls_fail({{__NR_add_key, 0, 0, 0, EDQUOT}})) _exit(3);
        test::ScreenLogDevice device;
        Console console(device, test::test_settings());
        bool back = false, bare = false;
        device.type("N");
        device.type("doc\r");
        device.look([&] {
            const Screen& screen = screen_of(console);
            back = row_trimmed(screen, 4) == "um" && row_trimmed(screen, 5) == marker;
            const std::string bytes = folder.read(journal);
            const auto header = read_header(bytes);
            bare = header && !header->first.keyed && header->second == bytes.size();
        });
        device.type("*PH*\r");
        device.type("pw\r");
        device.type("pw\r");
        test::run_until_script_ends(console);
        const bool told = device.first([](const Screen& screen) {
            return row_trimmed(screen, 15) == "         Aviso: as linhas ficam só na memória até a senha;";
        }) != nullptr;
        const bool sealed = folder.read("doc.dir") == quoted_all({"um", marker}) && !folder.exists(journal);
        _exit((back ? 0 : 1) | (bare ? 0 : 2) | (told ? 0 : 4) | (sealed ? 0 : 8));
    };
    EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
}

// Where the file system keeps no modes (vfat, or a FUSE folder that ignores chmod), a
// journal shows the mode every file there has: it is judged by its owner and kind alone,
// and taken up as anywhere else.
TEST_F(Journal, WhereModesAreNotKeptAJournalIsTakenUpAllTheSame) {
    EXPECT_EQ(break_off_after({"antes"}), 1);
    ASSERT_EQ(chmod(journal.c_str(), 0644), 0);
    auto in_child = [&] {
        // A chmod that does nothing and says it did, as on such a file system.
        if (!test::make_calls_fail({{__NR_fchmod, 0, 0, 0, 0}, {__NR_fchmodat, 0, 0, 0, 0}})) _exit(3);
        const int error = write_again([](const Screen&) {}, {"depois"});
        _exit(error == 0 && folder.read("doc.dir") == quoted_all({"antes", "depois"}) ? 0 : 1);
    };
    EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
}

// A document that this run could not replace at its seal is refused at the name: in a
// folder with the sticky bit, another user's document where the folder is not this
// user's either.
TEST_F(Journal, AnotherUsersDocumentInAStickyFolderIsRefusedAtTheName) {
    // As root the test makes the other owner (root) and becomes the ordinary user; as an
    // ordinary user it is the other owner of a folder and document it cannot chown, so
    // it checks that its own document in its own sticky folder is let through.
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    fs::create_directory("shared");
    ASSERT_EQ(chmod("shared", 01777), 0);
    test::write_bytes("shared/vic.dir", "\"de outro\"\r\n");
    ASSERT_EQ(chmod("shared/vic.dir", 0666), 0);
    // As root, the ordinary user's own document in root's sticky folder, which it may replace.
    test::write_bytes("shared/seu.dir", "\"seu\"\r\n");
    if (root) {
        ASSERT_EQ(chown("shared/seu.dir", 65534, 65534), 0);
    }
    auto in_child = [&] {
        if (root) test::become_ordinary_user();
        if (chdir("shared") != 0) _exit(3);
        ScriptedDevice device;
        Console console(device, test::test_settings());
        const int refused = test::error_of([&] { console.open_for_writing("vic.dir", 1); });
        const bool journal_as_asked = fs::exists(".vic.dir.journal") == !root;
        const int own = test::error_of([&] { console.open_for_writing("meu.dir", 2); });
        const int own_old = test::error_of([&] { console.open_for_writing("seu.dir", 3); });
        _exit(refused == (root ? 75 : 0) && journal_as_asked && own == 0 && own_old == 0 ? 0 : 1);
    };
    EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::read_bytes("shared/vic.dir"), "\"de outro\"\r\n");
}

// A seal refused at its rename (in a shared folder, where someone else took the name
// after it was claimed) keeps the journal and its key: the next new document of that
// name, once the way is clear, brings the lines back.
TEST_F(Journal, ASealRefusedAtItsRenameKeepsTheJournalAndItsKey) {
    auto in_child = [&] {
        if (!test::make_calls_fail({{__NR_rename, 0, 0, 0, EPERM},
                                    {__NR_renameat, 0, 0, 0, EPERM},
                                    {__NR_renameat2, 0, 0, 0, EPERM}}))
            _exit(3);
        const int error = write_again([](const Screen&) {}, {"guardada"});
        const std::string key = test::journal_key(journal);
        _exit(error == 75 && !folder.exists("doc.dir") && !key.empty() && key_exists(key) ? 0 : 1);
    };
    EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(write_again([](const Screen&) {}, {"depois"}), 0);
    EXPECT_EQ(folder.read("doc.dir"), quoted_all({"guardada", "depois"}));
}

// The key taken away while the document is typed (by hand, say): a block finds it gone,
// the user is told below the text, and the useless journal goes with the run.
TEST_F(Journal, AKeyTakenAwayWhileTypingIsToldAndTheLinesStayInMemory) {
    ScriptedDevice device;
    device.set_interactive(false);
    Console console(device, test::test_settings());
    device.type("N");
    device.type("doc\r");
    for (int k = 0; k < 15; ++k) device.type(std::string(40, 'a' + k) + "\r");
    device.look([&] {
        EXPECT_EQ(row_trimmed(screen_of(console), 25), "");
        test::forget_journal_keys(folder.path());
    });
    // The key is renewed after each block's sync, off the typing path: once the writer
    // has found it gone, the next line learns it.
    for (int k = 0; k < 12; ++k) device.type(std::string(40, 'A' + k) + "\r");
    device.look([&] {
        for (int wait = 0; wait < 1000 && console.journal_keeps_lines(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    device.type("mais uma\r");
    device.look([&] {
        EXPECT_EQ(row_trimmed(screen_of(console), 25), "Aviso: a chave do diário sumiu; as linhas ficam só na memória.");
        EXPECT_EQ(screen_of(console).window_bottom(), 24);
    });
    device.request_break();
    EXPECT_EQ(test::run_until_script_ends(console).value_or(-1), 1);
    EXPECT_FALSE(folder.exists(journal));
}

// The folder removed while the document is typed: the seal finds no folder to make its
// file in, and says so.
TEST_F(Journal, TheFolderRemovedWhileTypingGivesPathNotFound) {
    fs::create_directory("gone");
    fs::current_path("gone");
    ScriptedDevice device;
    Settings settings = test::test_settings();
    settings.cipher_dir = folder.path();
    Console console(device, settings);
    device.type("N");
    device.type("doc\r");
    device.type("linha\r");
    device.look([&] { fs::remove_all(folder.path("gone")); });
    device.type("*PH*\r");
    device.type("pw\r");
    device.type("pw\r");
    ProgramState state(console.store());
    int error = 0;
    try {
        main_screen(console, state);
    } catch (const KeluError& failure) {
        error = failure.number();
    } catch (const ScriptEnded&) {
    }
    fs::current_path(folder.path());
    EXPECT_EQ(error, 76);
    // The journal went with its folder, and so does its key: the run's own check of its
    // keyring at the end finds none left.
}

}  // namespace
}  // namespace kelu
