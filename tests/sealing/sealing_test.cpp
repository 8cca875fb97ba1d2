// Sealing and unsealing documents: what C and D receive (the filter form, the password on
// its own descriptor), that an opened document is deciphered into memory only and its
// file never touched, that a written one takes its name only once sealed whole, and how
// the leftovers of earlier versions are taken up.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/os/fault_hook.h"
#include "base/sealed/sealed_form.h"
#include "console/console.h"
#include "support/ciphers/fake_cipher.h"
#include "support/ciphers/real_cipher.h"
#include "support/ciphers/sealed_forms.h"
#include "support/env_setting.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/keyring/journal_keys.h"
#include "support/keyring/own_keyring.h"
#include "support/processes/failing_calls.h"
#include "support/screen/expect_error.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

using test::error_of;
namespace fs = std::filesystem;

const char* const plain_form = "\"first line\"\r\n\"second, with a comma\"\r\n";

// A fake command that keeps its arguments, environment, password and input in
// <name>.args, .env, .password and .stdin, copies its input to its output, and ends
// with the status.
void recording(const std::string& name, int status = 0) {
    test::write_fake_cipher(name, "printf '%s\\n' \"$@\" > " + name + ".args\nenv > " + name + ".env\ncat <&3 > " +
                                      name + ".password\ntee " + name + ".stdin\nexit " + std::to_string(status));
}

struct FileState {
    std::string bytes;
    ino_t inode = 0;
    long long modified = 0;
    bool operator==(const FileState&) const = default;
};
FileState file_state(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return {test::read_bytes(path), info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

// Everything file 2 gives for the document, as lines.
std::vector<std::string> read_document(Console& console, const std::string& file_name) {
    console.open_for_reading(file_name, 2);
    std::vector<std::string> items;
    while (!console.at_end_of_file(2)) items.emplace_back(std::string_view(console.read_file_item(2)));
    console.close_file(2);
    return items;
}

class Sealing : public ::testing::Test {
protected:
    const Secret& password(const char* text) {
        secret_.assign(text);
        return secret_;
    }

    // The file operations of what run does, counted by the fault hook in a process of its
    // own, which ends with run's status.
    std::string operations_of(const std::function<int(Console&)>& run) {
        const std::string counter = current_.path("ops");
        pid_t child = fork();
        if (child == 0) {
            setenv("KELU_FAULT_KILL_AT", "0", 1);
            setenv("KELU_FAULT_COUNTER", counter.c_str(), 1);
            read_fault_setting();
            // A failure here must not go back into the test runner as a second process.
            try {
                Console console(device_, test::cheap_key_settings());
                _exit(run(console));
            } catch (...) {
                _exit(2);
            }
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return test::read_bytes(counter);
    }

    Secret secret_;
    test::CheapKeys cheap_keys_;  // the real commands stay quick
    test::TempFolder current_;
    ScriptedDevice device_;
};

TEST_F(Sealing, CommandsGetTheFilterFormAndThePasswordOnlyOnItsDescriptor) {
    recording("D");
    recording("C");
    test::write_bytes("Doc.DIR", plain_form);
    const FileState before = file_state("Doc.DIR");
    {
        Console console(device_, test::cheap_key_settings());
        // The name is the one on disk, whatever its case as typed.
        EXPECT_EQ(console.unseal_document("doc", password("senha secreta")), DocumentFound::sealed);
        EXPECT_EQ(read_document(console, "DOC.DIR"), (std::vector<std::string>{"first line", "second, with a comma"}));
    }
    EXPECT_EQ(test::read_bytes("D.args"), "--password-fd\n3\n");
    EXPECT_EQ(test::read_bytes("D.password"), "senha secreta");
    EXPECT_EQ(test::read_bytes("D.stdin"), plain_form);
    EXPECT_EQ(test::read_bytes("D.env").find("senha"), std::string::npos);
    EXPECT_EQ(file_state("Doc.DIR"), before);

    Console console(device_, test::cheap_key_settings());
    console.open_for_writing("novo.dir", 1);
    console.write_file_line(1, "uma linha");
    console.close_file(1);
    EXPECT_FALSE(fs::exists("novo.dir"));  // nothing under the name until the seal
    console.seal_document("novo", password("outra"));
    EXPECT_EQ(test::read_bytes("C.args"), "--code-page\n437\n--password-fd\n3\n");
    EXPECT_EQ(test::read_bytes("C.password"), "outra");
    EXPECT_EQ(test::read_bytes("C.env").find("outra"), std::string::npos);
    EXPECT_EQ(test::read_bytes("novo.dir"), "\"uma linha\"\r\n");  // what C gave back
    struct stat info {};
    ASSERT_EQ(stat("novo.dir", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(Sealing, UnsealingWithoutDocumentEndsWithFileNotFoundBeforeAnyCommand) {
    recording("D");
    Console console(device_, test::cheap_key_settings());
    EXPECT_EQ(error_of([&] { console.unseal_document("010198", password("x")); }), 53);
    EXPECT_FALSE(fs::exists("D.args"));
}

// D that fails, or is killed, ends the run with the document as it was. A D killed by
// the signal whose number is one of its statuses (SIGQUIT 3, SIGILL 4) is no such status.
TEST_F(Sealing, FailingDecipheringEndsTheRunAndTouchesNothing) {
    struct Case {
        const char* what;
        std::string ending;
    };
    const Case cases[] = {{"D fails", "exit 1"},
                          {"D refuses its arguments", "exit 2"},
                          {"D ends with a status of a kill", "exit 137"},
                          {"D is killed by SIGILL", "ulimit -c 0; kill -ILL $$"},
                          {"D is killed by SIGQUIT", "ulimit -c 0; kill -QUIT $$"},
                          {"D is killed by SIGKILL", "kill -KILL $$"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_fake_cipher("D", "cat <&3 >/dev/null\ncat\n" + c.ending);
        test::write_sealed("doc.dir", plain_form, "senha");
        const FileState before = file_state("doc.dir");
        Console console(device_, test::cheap_key_settings());
        EXPECT_EQ(error_of([&] { console.unseal_document("doc", password("senha")); }), 57);
        EXPECT_EQ(file_state("doc.dir"), before);
    }
}

// C that fails, or ends without taking all the text, seals nothing: the run ends with
// "Device I/O error", the old document of that name stays as it was, and nothing else
// is left in the folder: without unnamed files (as seccomp makes it, in a child), not
// the private name that held the sealed copy either.
TEST_F(Sealing, AFailedSealLeavesTheOldDocument) {
    struct Case {
        const char* what;
        std::string body;
    };
    const Case cases[] = {
        {"C fails after its output", "cat <&3 >/dev/null; cat; exit 1"},
        {"C ends with status 3", "cat <&3 >/dev/null; cat; exit 3"},
        {"C is killed", "cat <&3 >/dev/null; head -c 5; kill -9 $$"},
        {"C stops reading and ends with 0", "cat <&3 >/dev/null; head -c 5; exit 0"},
    };
    auto each_case = [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            test::write_fake_cipher("C", c.body);
            test::write_bytes("doc.dir", "old sealed bytes");
            const FileState before = file_state("doc.dir");
            Console console(device_, test::cheap_key_settings());
            console.open_for_writing("doc.dir", 1);
            for (int i = 0; i < 2000; ++i)
                console.write_file_line(1, "uma linha bem longa de um documento que C nao toma inteiro");
            console.close_file(1);
            EXPECT_EQ(error_of([&] { console.seal_document("doc", password("pw")); }), 57);
            EXPECT_EQ(file_state("doc.dir"), before);
            EXPECT_EQ(current_.names(), (std::vector<std::string>{".doc.dir.journal", "C", "doc.dir"}));
            test::forget_journal_keys(current_.path());
            fs::remove(".doc.dir.journal");
        }
    };
    each_case();
    auto without_unnamed_files = [&] {
        if (!test::make_calls_fail({test::no_unnamed_files()})) _exit(3);
        each_case();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(without_unnamed_files(), ::testing::ExitedWithCode(0), "");
}

// What a kill between the link and the rename of a seal (or of a journal's rewrite)
// leaves holds sealed bytes only: the next writing of that document removes it, and
// leaves names that only look alike.
TEST_F(Sealing, PrivateNamesLeftByAKilledSealGoWhenTheDocumentIsWrittenAgain) {
    const std::vector<std::string> left = {".doc.dir.kelu-AbC123", "..doc.dir.journal.kelu-xY9z00", ".DOC.DIR.kelu-q1w2e3"};
    const std::vector<std::string> kept = {".doc.dir.kelu-AbC12", ".outro.dir.kelu-AbC123", "doc.dir.kelu-AbC123"};
    for (const std::string& name : left) test::write_bytes(name, "sealed bytes");
    for (const std::string& name : kept) test::write_bytes(name, "sealed bytes");
    Console console(device_, test::cheap_key_settings());
    console.open_for_writing("doc.dir", 1);
    for (const std::string& name : left) EXPECT_FALSE(fs::exists(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
}

// On a file system without unnamed files (as seccomp makes it, in a child): a sealed
// document opens into memory as ever, and one found plain is sealed on its return
// through a private name that is gone once the seal has taken the name.
TEST_F(Sealing, WithoutUnnamedFilesReadingStillWorks) {
    test::write_bytes("doc.dir", test::sealed_by_c(plain_form, "certa"));
    test::write_bytes("plano.dir", plain_form);
    auto in_child = [&] {
        if (!test::make_calls_fail({test::no_unnamed_files()})) _exit(3);
        const FileState before = file_state("doc.dir");
        Console console(device_, test::cheap_key_settings());
        bool ok = console.unseal_document("doc", password("certa")) == DocumentFound::sealed &&
                  read_document(console, "doc.dir").size() == 2 && file_state("doc.dir") == before;
        ok = console.unseal_document("plano", password("nova")) == DocumentFound::plain && ok;
        ok = read_document(console, "plano.dir").size() == 2 && ok;
        console.seal_document("plano", password("nova"));
        ok = test::run_cipher("D", "nova", test::read_bytes("plano.dir")).output == plain_form && ok;
        ok = current_.names() == std::vector<std::string>{"doc.dir", "plano.dir"} && ok;
        _exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
}

// C that does not end with "sealed" (0) has sealed nothing, whatever it gave: the run
// ends with "Device I/O Error", the old document as it was and nothing new beside it.
TEST_F(Sealing, FailingSealingEndsTheRunAndKeepsTheOldDocument) {
    struct Case {
        const char* what;
        int status;
    };
    const Case cases[] = {{"C fails", 1}, {"C refuses its arguments", 2}, {"C says not deciphered", 3},
                          {"C says not sealed", 4}, {"C is killed", 137}};
    // The names but the fake's and the journal the run leaves for the next.
    auto other_names = [] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(".")) {
            std::string name = entry.path().filename();
            if (!name.starts_with("C") && !name.ends_with(".journal")) names.insert(name);
        }
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recording("C", c.status);
        test::write_bytes("doc.dir", "sealed before");
        const FileState before = file_state("doc.dir");
        Console console(device_, test::cheap_key_settings());
        console.open_for_writing("doc.dir", 1);
        console.write_file_line(1, "new line");
        console.close_file(1);
        EXPECT_EQ(error_of([&] { console.seal_document("doc", password("senha")); }), 57);
        EXPECT_EQ(file_state("doc.dir"), before);
        EXPECT_EQ(other_names(), std::set<std::string>{"doc.dir"});
    }
}

// Every step of writing, counted by the fault hook: the journal reaches the disk with its
// header before its name, each block is synced on the writer's thread after it is
// written and the last before C starts, and the sealed copy reaches the disk before its
// name does, the name right after.
TEST_F(Sealing, EachBlockIsSyncedInTheJournalAndTheSealedCopyBeforeItsName) {
    recording("C");
    const std::string ops = operations_of([&](Console& console) {
        console.open_for_writing("doc.dir", 1);
        for (int line = 0; line < 40; ++line) console.write_file_line(1, std::string(40, 'a' + line % 26));
        console.close_file(1);
        console.seal_document("doc", password("senha"));
        return 0;
    });
    const std::size_t command = ops.find('s');
    ASSERT_NE(command, std::string::npos) << ops;
    const std::string writing = ops.substr(0, command);
    ASSERT_GE(std::count(writing.begin(), writing.end(), 'w'), 3) << ops;
    // The journal is synced whole before its name, with no block yet; each block is
    // written on the typing path and synced on the writer's thread after it, and the
    // seal waits until the last is synced.
    const std::size_t header = writing.find('w');
    const std::size_t claimed = writing.find('y');
    ASSERT_NE(claimed, std::string::npos) << ops;
    EXPECT_LT(header, claimed) << ops;
    EXPECT_LT(claimed, writing.find('w', header + 1)) << ops;
    const std::size_t last_block = writing.rfind('w');
    ASSERT_NE(last_block, std::string::npos) << ops;
    EXPECT_NE(writing.find('y', last_block), std::string::npos) << ops;
    const std::size_t named = ops.rfind('r');
    ASSERT_NE(named, std::string::npos) << ops;
    EXPECT_EQ(ops[named + 1], 'f') << ops;
    const std::size_t synced = ops.rfind('y', named);
    ASSERT_NE(synced, std::string::npos) << ops;
    EXPECT_GT(synced, command) << ops;
    const std::size_t last_write = ops.rfind('w', named);
    EXPECT_LT(last_write, synced) << ops;
}

// A sync of the journal that fails (the disk's error, seen on the writer's thread) ends
// the run with the old document as it was.
TEST_F(Sealing, AFailedSyncOfTheJournalEndsTheRunAndSealsNothing) {
    recording("C");
    test::write_bytes("doc.dir", "sealed before");
    const FileState before = file_state("doc.dir");
    auto in_child = [&] {
        if (!test::make_calls_fail({{__NR_fdatasync, 0, 0, 0, EIO}})) _exit(3);
        Console console(device_, test::cheap_key_settings());
        const int error = error_of([&] {
            console.open_for_writing("doc.dir", 1);
            for (int line = 0; line < 40; ++line) console.write_file_line(1, std::string(40, 'a' + line % 26));
            console.close_file(1);
            console.seal_document("doc", password("senha"));
        });
        _exit(error == 57 && file_state("doc.dir") == before ? 0 : 1);
    };
    EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
    test::forget_journal_keys(current_.path());
}

// C and D start with no signal blocked or ignored, whatever the program's own mask: a
// hang-up or a termination sent to them ends them. The fake is a Perl program (Perl is
// in every Debian system), since a shell clears its mask as it starts; it takes the
// input and gives nothing back.
TEST_F(Sealing, CommandsStartWithNoSignalBlockedOrIgnored) {
    test::write_bytes("D", "#!/usr/bin/perl\nopen(my $in, '<', '/proc/self/status');\nopen(my $out, '>', 'D.signals');\n"
                           "while (<$in>) { print $out $_ if /^Sig(Blk|Ign)/ }\nclose($out);\nwhile (<STDIN>) {}\n");
    ASSERT_EQ(chmod("D", 0700), 0);
    test::write_bytes("doc.dir", plain_form);
    auto in_child = [&] {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&held, sig);
        if (sigprocmask(SIG_BLOCK, &held, nullptr) != 0 || signal(SIGQUIT, SIG_IGN) == SIG_ERR) _exit(3);
        Console console(device_, test::cheap_key_settings());
        _exit(console.unseal_document("doc", password("senha")) == DocumentFound::sealed ? 0 : 1);
    };
    EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
    // The masks as the kernel shows them, in hexadecimal; Perl ignores SIGFPE itself as it
    // starts, so only the signals held or ignored here are looked at.
    const std::string shown = test::read_bytes("D.signals");
    auto mask = [&](const std::string& field) {
        const std::size_t at = shown.find(field + ":\t");
        return at == std::string::npos ? ~0ull : std::stoull(shown.substr(at + field.size() + 2, 16), nullptr, 16);
    };
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        EXPECT_EQ(mask("SigBlk") & (1ull << (sig - 1)), 0u) << shown;
        EXPECT_EQ(mask("SigIgn") & (1ull << (sig - 1)), 0u) << shown;
    }
}

// A document of 300 lines of 250 characters: more than a pipe holds.
void write_long_document(Console& console, const std::string& name) {
    console.open_for_writing(name, 1);
    for (int line = 0; line < 300; ++line) console.write_file_line(1, std::string(250, 'a' + line % 26));
    console.close_file(1);
}

// What C gives is kept to its last byte, however much more than a pipe holds; a C that
// stops reading before the end has sealed nothing, whatever its status.
TEST_F(Sealing, TheSealedCopyIsAllCGaveOfAllItTook) {
    test::write_fake_cipher("C", test::copies);
    Console console(device_, test::cheap_key_settings());
    write_long_document(console, "doc.dir");
    console.seal_document("doc", password("senha"));
    const std::string sealed = test::read_bytes("doc.dir");
    EXPECT_EQ(sealed.size(), 300u * 254u);
    EXPECT_EQ(sealed.substr(sealed.size() - 254), "\"" + std::string(250, 'a' + 299 % 26) + "\"\r\n");

    test::write_fake_cipher("C", "head -c 10 > /dev/null; printf sealed");
    test::write_bytes("old.dir", "sealed before");
    write_long_document(console, "old.dir");
    EXPECT_EQ(error_of([&] { console.seal_document("old", password("senha")); }), 57);
    EXPECT_EQ(test::read_bytes("old.dir"), "sealed before");
}

// The document's folder is held from the start: renamed while the document is written,
// the seal still lands in it.
TEST_F(Sealing, TheSealLandsInTheDocumentsFolderWhereverItWent) {
    recording("C");
    fs::create_directory("antes");
    Console console(device_, test::cheap_key_settings());
    console.open_for_writing("antes/doc.dir", 1);
    console.write_file_line(1, "linha");
    console.close_file(1);
    fs::rename("antes", "depois");
    console.seal_document("antes/doc", password("senha"));
    EXPECT_EQ(test::read_bytes("depois/doc.dir"), "\"linha\"\r\n");
    EXPECT_FALSE(fs::exists("doc.dir"));
}

// The real commands: a document written and sealed opens to its lines, was never plain
// on disk, and stays byte for byte as it is through every open.
TEST_F(Sealing, RealCommandsSealWholeAndOpenIntoMemory) {
    Settings settings = test::cheap_key_settings();
    {
        Console console(device_, settings);
        console.open_for_writing("doc.dir", 1);
        console.write_file_line(1, "first line");
        console.write_file_line(1, "second, with a comma");
        console.close_file(1);
        console.seal_document("doc", password("certa"));
    }
    EXPECT_EQ(test::run_cipher("D", "certa", test::read_bytes("doc.dir")).output, plain_form);
    const FileState before = file_state("doc.dir");
    for (const char* typed : {"certa", "errada"}) {
        SCOPED_TRACE(typed);
        Console console(device_, settings);
        EXPECT_EQ(console.unseal_document("doc", password(typed)), DocumentFound::sealed);
        std::vector<std::string> shown = read_document(console, "doc.dir");
        if (std::string(typed) == "certa") {
            EXPECT_EQ(shown, (std::vector<std::string>{"first line", "second, with a comma"}));
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{"Senha errada ou documento danificado: o documento continua cifrado."});
        }
        EXPECT_THROW(console.end_program(), ProgramEnd);
        EXPECT_EQ(file_state("doc.dir"), before);
        EXPECT_EQ(current_.names(), (std::vector<std::string>{"doc.dir"}));
    }
}

// Version 1 is read as it lies: an open does not bring it up to date.
TEST_F(Sealing, ADocumentOfVersion1OpensAndStaysAsItWas) {
    test::write_bytes("doc.dir", test::sealed_version_1(plain_form, "certa"));
    const FileState before = file_state("doc.dir");
    Console console(device_, test::cheap_key_settings());
    EXPECT_EQ(console.unseal_document("doc", password("certa")), DocumentFound::sealed);
    EXPECT_EQ(read_document(console, "doc.dir").size(), 2u);
    EXPECT_THROW(console.end_program(), ProgramEnd);
    EXPECT_EQ(file_state("doc.dir"), before);
}

// The hidden files of earlier versions go only when they hold nothing the document does
// not: the plain form or its beginning, or a sealed form that opens to exactly it.
TEST_F(Sealing, LeftoversOfEarlierVersionsGoOnlyWhenRedundant) {
    const std::string sealed = test::sealed_by_c(plain_form, "certa");
    const std::vector<std::string> redundant = {".doc.dir.a1B2c3", ".DOC.TMP.xYz123", ".Doc.Dir.sealed",
                                                "..doc.dir.dcheck.AbC123"};
    const std::vector<std::string> kept = {".doc.dir.bak", ".doc.dir.a1B2c3d", ".other.dir.a1B2c3", "doc.dir.a1B2c3"};
    test::write_bytes("doc.dir", sealed);
    const FileState before = file_state("doc.dir");
    for (std::size_t k = 0; k < redundant.size(); ++k)
        test::write_bytes(redundant[k], k % 2 ? sealed : std::string(plain_form).substr(0, 10));
    for (const std::string& name : kept) test::write_bytes(name, plain_form);
    test::write_bytes(".doc.dir.Q1w2E3", "\"something else\"\r\n");  // not redundant: stays
    Console console(device_, test::cheap_key_settings());
    console.unseal_document("doc", password("certa"));
    for (const std::string& name : redundant) EXPECT_FALSE(fs::exists(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_TRUE(fs::exists(".doc.dir.Q1w2E3"));
    EXPECT_EQ(file_state("doc.dir"), before);
}

// Once leftovers are gone, the folder is synced at once, so that they do not come back
// after a power cut: counted by the fault hook in a process of its own.
TEST_F(Sealing, TheFolderIsSyncedAfterTheLeftoversGo) {
    test::write_fake_cipher("D", "cat <&3 >/dev/null\ncat");
    test::write_bytes("doc.dir", plain_form);
    test::write_bytes(".doc.dir.a1B2c3", std::string(plain_form).substr(0, 10));
    const std::string ops = operations_of([&](Console& console) {
        console.unseal_document("doc", password("senha"));
        return fs::exists(".doc.dir.a1B2c3") ? 1 : 0;
    });
    // The leftover's removal is the first; the folder's sync comes right after it.
    const std::size_t removed = ops.find('d');
    ASSERT_NE(removed, std::string::npos) << ops;
    EXPECT_EQ(ops.substr(removed, 2), "df") << ops;
}

// Another user's files that look like leftovers are neither read nor removed: as root
// they are given to "nobody"; an ordinary user, root in a user and mount namespace of
// its own, binds the real root's file over them (which no removal could take away: what
// shows is whether they were read).
TEST_F(Sealing, AnotherUsersLeftoversAreNeitherReadNorRemoved) {
    test::write_fake_cipher("D", "cat <&3 >/dev/null\ncat");
    test::write_bytes("doc.dir", plain_form);
    test::write_bytes(".doc.dir.a1B2c3", std::string(plain_form).substr(0, 10));  // redundant, were it ours
    test::write_bytes("doc.tmp", "\"not accounted for\"\r\n");                 // would end the open
    auto in_child = [&] {
        if (geteuid() == 0) {
            for (const char* name : {".doc.dir.a1B2c3", "doc.tmp"})
                if (chown(name, 65534, 65534) != 0) _exit(3);
        } else {
            struct stat root_file {};
            if (!test::enter_own_mounts(true) || stat("/etc/passwd", &root_file) != 0 || root_file.st_uid == geteuid())
                _exit(3);
            for (const char* name : {".doc.dir.a1B2c3", "doc.tmp"})
                if (mount("/etc/passwd", name, nullptr, MS_BIND, nullptr) != 0) _exit(3);
        }
        Console console(device_, test::cheap_key_settings());
        const bool opened = error_of([&] { console.unseal_document("doc", password("senha")); }) == 0 &&
                            read_document(console, "doc.dir").size() == 2;
        _exit(opened && fs::exists(".doc.dir.a1B2c3") && fs::exists("doc.tmp") ? 0 : 1);
    };
    EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
}

// What a kill in an earlier version left: the document under both names, one sealed and
// one plain. The pair is taken up only when the sealed one opens to the plain one; a
// plain document then gets its sealed form back under its name. A name.tmp the document
// does not account for ends the open with "File already exists".
TEST_F(Sealing, LeftoverPairIsTakenUpOnlyWhenTheSealedOneOpensToThePlainOne) {
    const std::string other_plain = "\"outra coisa\"\r\n";
    const std::string sealed = test::sealed_by_c(plain_form, "certa");
    struct Case {
        const char* what;
        std::string document, temporary;
        const char* typed;
        bool taken_up;
    };
    const Case cases[] = {
        {"sealed .dir, its plain .tmp", sealed, plain_form, "certa", true},
        {"plain .dir, its sealed .tmp", plain_form, sealed, "certa", true},
        {"sealed .dir, another plain .tmp", sealed, other_plain, "certa", false},
        {"plain .dir, sealed .tmp of another text", other_plain, sealed, "certa", false},
        {"both sealed", sealed, sealed, "certa", true},
        {"the wrong password: the notice shows, and nothing is known", sealed, plain_form, "errada", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_bytes("010198.dir", c.document);
        test::write_bytes("010198.tmp", c.temporary);
        ScriptedDevice device;
        Console console(device, test::cheap_key_settings());
        int error = error_of([&] { console.unseal_document("010198", password(c.typed)); });
        if (!c.taken_up) {
            EXPECT_EQ(error, std::string(c.typed) == "errada" ? 0 : 58);
            EXPECT_EQ(test::read_bytes("010198.dir"), c.document);
            EXPECT_EQ(test::read_bytes("010198.tmp"), c.temporary);
            fs::remove("010198.tmp");
            continue;
        }
        EXPECT_EQ(error, 0);
        EXPECT_FALSE(fs::exists("010198.tmp"));
        EXPECT_EQ(test::read_bytes("010198.dir"), sealed);
        EXPECT_EQ(read_document(console, "010198.dir"), (std::vector<std::string>{"first line", "second, with a comma"}));
        EXPECT_THROW(console.end_program(), ProgramEnd);
        EXPECT_EQ(test::read_bytes("010198.dir"), sealed);
    }
}

// A notice form an earlier version left on disk goes back to the sealed bytes it holds,
// which then open as ever.
TEST_F(Sealing, ANoticeFormOnDiskGivesBackItsSealedBytes) {
    const std::string sealed = test::sealed_by_c(plain_form, "certa");
    test::write_bytes("doc.dir",
                      "\"Senha errada ou documento danificado: o documento continua cifrado.\"\r\n\x1a" + sealed);
    Console console(device_, test::cheap_key_settings());
    EXPECT_EQ(console.unseal_document("doc", password("certa")), DocumentFound::sealed);
    EXPECT_EQ(read_document(console, "doc.dir").size(), 2u);
    EXPECT_EQ(test::read_bytes("doc.dir"), sealed);
}

// Given back a block at a time: every byte of a notice form of several chunks.
TEST_F(Sealing, ANoticeFormOfSeveralChunksGivesBackEveryByte) {
    const std::string sealed = test::sealed_by_c(test::numbered_lines(30000), "certa");
    ASSERT_GT(sealed.size(), 3 * 65536u);
    test::write_bytes("doc.dir", std::string(notice_opening) + sealed);
    Console console(device_, test::cheap_key_settings());
    EXPECT_EQ(console.unseal_document("doc", password("certa")), DocumentFound::sealed);
    EXPECT_EQ(test::read_bytes("doc.dir"), sealed);
}

}  // namespace
}  // namespace kelu
