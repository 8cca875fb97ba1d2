// kelu --change-password on a pseudo-terminal, with the real C and D: the document is
// sealed under the new password in place of the old one, every byte of its text kept and
// its code page with it; a wrong current password, a name that another run holds, and
// the usual refusals leave the file as it was, each with its status; the new password is
// asked again until both agree; a document found plain is sealed without a current
// password; a kill at every file operation and command start leaves the old document or
// the new one, whole, and no plain text anywhere, and the next change removes what the
// kill left. The journal's claim for a change: unit tests at the end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/sealed/sealed_form.h"
#include "console/change_password.h"
#include "console/sealing/journal/journal.h"
#include "console/system/folders/folder.h"
#include "console/system/machine/machine_place.h"
#include "support/ciphers/fake_cipher.h"
#include "support/ciphers/real_cipher.h"
#include "support/env_setting.h"
#include "support/files/disk_traces.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/keyring/journal_keys.h"
#include "support/processes/ordinary_user.h"
#include "support/processes/pty_program.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

// A prompt the program shows, and the keys typed once it has come.
using Step = std::pair<std::string, std::string>;

struct Ended {
    int status = -1;
    std::string output;
};

// kelu --change-password with the name, through the steps; a step whose prompt never
// comes ends the script.
Ended change(const std::vector<Step>& steps, const std::string& name = "doc") {
    test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu", {"--change-password", name});
    for (const auto& [prompt, keys] : steps) {
        if (!kelu.wait_for(prompt)) break;
        kelu.type(keys);
    }
    std::optional<int> end = kelu.wait_for_end();
    if (!end) {
        kill(kelu.pid(), SIGKILL);
        kelu.wait_for_end();
        return {-1, kelu.output()};
    }
    return {WIFEXITED(*end) ? WEXITSTATUS(*end) : 128 + WTERMSIG(*end), kelu.output()};
}

std::vector<Step> old_to_new(const std::string& old_password, const std::string& new_password) {
    return {{"Digite a senha atual: ", old_password + "\r"},
            {"Digite a nova senha: ", new_password + "\r"},
            {"Confirme a nova senha: ", new_password + "\r"}};
}

class ChangePassword : public ::testing::Test {
protected:
    ~ChangePassword() override { test::forget_journal_keys(folder.path()); }

    test::CheapKeys cheap_keys;
    test::EnvSetting locale{"LC_ALL", "C.UTF-8"};
    test::TempFolder folder;
    const std::string marker = test::unique_marker();
    const std::string plain = "\"" + marker + "\"\r\n\"a segunda linha\"\r\n";
    // Only files changed since the test began are read for the marker.
    const fs::file_time_type began = fs::file_time_type::clock::now() - std::chrono::seconds(1);
};

// 479 lines of code page 860 (ã õ Ã Õ among them) under a run of code page 437: the new
// file opens with the new password to the same bytes, records 860, and the old password
// no longer opens it. Nothing but the document is left beside it.
TEST_F(ChangePassword, TheNewPasswordOpensEveryLineAndLetterAndTheOldOneNoLonger) {
    test::EnvSetting code_page{"KELU_CODE_PAGE", "437"};
    std::string text;
    for (int k = 1; k <= 479; ++k)
        text += "\"" + std::to_string(k) + " " + marker + " p\x84o, n\x84o, le\x94" + "es, \x8e\x99 \x86\xa0\"\r\n";
    test::write_sealed("doc.dir", text, "velha", "860");

    const Ended ended = change(old_to_new("velha", "nova"));
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_NE(ended.output.find("Senha trocada"), std::string::npos);
    const std::string now = folder.read("doc.dir");
    const test::FilterRun with_new = test::run_cipher("D", "nova", now);
    EXPECT_EQ(with_new.status, 0);
    EXPECT_EQ(with_new.output, text);
    EXPECT_EQ(recorded_code_page(now.substr(0, code_page_bytes_needed)), CodePage::cp860);
    EXPECT_EQ(test::run_cipher("D", "velha", now).status, 3);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"doc.dir"});
    EXPECT_EQ(test::files_holding(marker, {}, began), std::vector<std::string>{});
}

// D's status 3: one message for both causes, status 3, the file as it was.
TEST_F(ChangePassword, AWrongCurrentPasswordLeavesTheFileAsItWas) {
    test::write_sealed("doc.dir", plain, "velha");
    const test::FileState before = test::file_state("doc.dir");
    const Ended ended = change(old_to_new("outra", "nova"));
    EXPECT_EQ(ended.status, change_not_deciphered);
    EXPECT_NE(ended.output.find("senha errada ou documento danificado"), std::string::npos);
    EXPECT_EQ(test::file_state("doc.dir"), before);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"doc.dir"});
}

// Two new passwords that differ: the bell, the message, and both asked again.
TEST_F(ChangePassword, NewPasswordsThatDifferAreAskedAgain) {
    test::write_sealed("doc.dir", plain, "velha");
    const Ended ended = change({{"Digite a senha atual: ", "velha\r"},
                                {"Digite a nova senha: ", "nova\r"},
                                {"Confirme a nova senha: ", "nvoa\r"},
                                {"As senhas diferem; digite de novo.", ""},
                                {"Digite a nova senha: ", "certa\r"},
                                {"Confirme a nova senha: ", "certa\r"}});
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_NE(ended.output.find("\a"), std::string::npos);
    EXPECT_EQ(test::run_cipher("D", "certa", folder.read("doc.dir")).output, plain);
}

// The keys of the password go through the screen's field and key rules: an edit with
// Backspace and an arrow key, and a letter typed as UTF-8, give the code page 437 bytes
// the screen gives; an empty password is taken.
TEST_F(ChangePassword, PasswordsAreTypedAsTheScreenTakesThem) {
    test::write_sealed("doc.dir", plain, "s\x82nha");
    const Ended ended = change({{"Digite a senha atual: ", "s\xc3\xa9nhx\x7f" "a\r"},
                                {"Digite a nova senha: ", "\r"},
                                {"Confirme a nova senha: ", "\r"}});
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_EQ(test::run_cipher("D", "", folder.read("doc.dir")).output, plain);
}

// Ctrl+C at a prompt: status 1, the terminal's modes as they were before the run, the
// file as it was and no claim left beside it.
TEST_F(ChangePassword, CtrlCAtAPromptPutsTheTerminalBack) {
    test::write_sealed("doc.dir", plain, "velha");
    const test::FileState before = test::file_state("doc.dir");
    for (std::size_t at : {0u, 2u}) {
        const std::vector<Step> steps = old_to_new("velha", "nova");
        SCOPED_TRACE(steps[at].first);
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu", {"--change-password", "doc"});
        for (std::size_t k = 0; k < at; ++k) {
            ASSERT_TRUE(kelu.wait_for(steps[k].first));
            kelu.type(steps[k].second);
        }
        ASSERT_TRUE(kelu.wait_for(steps[at].first));
        kelu.type("ab\x03");
        const std::optional<int> end = kelu.wait_for_end();
        ASSERT_TRUE(end);
        EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 1);
        EXPECT_NE(kelu.output().find("interrompido"), std::string::npos);
        EXPECT_EQ(test::modes_difference(kelu.modes_before(), kelu.modes()), "");
        EXPECT_EQ(test::file_state("doc.dir"), before);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"doc.dir"});
    }
}

// SIGTERM, SIGHUP and a SIGINT from outside at the current and the new password's
// prompt end the read through the run's own handlers: status 1 and the message, the
// terminal's modes as they were, the file as it was and the claim that the prompt found
// beside it gone.
TEST_F(ChangePassword, AnEndingSignalAtAPromptEndsTheRunAsCtrlCDoes) {
    test::write_sealed("doc.dir", plain, "velha");
    const test::FileState before = test::file_state("doc.dir");
    const struct {
        int signal_number;
        std::size_t at;
    } cases[] = {{SIGTERM, 0}, {SIGHUP, 0}, {SIGINT, 0}, {SIGTERM, 1}, {SIGHUP, 1}, {SIGINT, 1}};
    for (const auto& c : cases) {
        const std::vector<Step> steps = old_to_new("velha", "nova");
        SCOPED_TRACE(std::string(strsignal(c.signal_number)) + " at " + steps[c.at].first);
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu", {"--change-password", "doc"});
        for (std::size_t k = 0; k < c.at; ++k) {
            ASSERT_TRUE(kelu.wait_for(steps[k].first));
            kelu.type(steps[k].second);
        }
        ASSERT_TRUE(kelu.wait_for(steps[c.at].first));
        ASSERT_TRUE(folder.exists(".doc.dir.journal"));
        kelu.type("ab");
        ASSERT_EQ(kill(kelu.pid(), c.signal_number), 0);
        const std::optional<int> end = kelu.wait_for_end();
        ASSERT_TRUE(end);
        EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == change_failed) << "wait status " << *end;
        EXPECT_NE(kelu.output().find("kelu: interrompido; o documento não mudou."), std::string::npos);
        EXPECT_EQ(test::modes_difference(kelu.modes_before(), kelu.modes()), "");
        EXPECT_EQ(test::file_state("doc.dir"), before);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"doc.dir"});
        fs::remove(".doc.dir.journal");
    }
}

// A document found plain: no current password is asked, the user is told, and it is
// sealed under the new one.
TEST_F(ChangePassword, ADocumentFoundPlainIsSealedUnderTheNewPassword) {
    test::write_bytes("doc.dir", plain);
    const Ended ended = change({{"não está cifrado", ""},
                                {"Digite a nova senha: ", "nova\r"},
                                {"Confirme a nova senha: ", "nova\r"}});
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_EQ(ended.output.find("senha atual"), std::string::npos);
    const std::string now = folder.read("doc.dir");
    EXPECT_TRUE(has_magic(now));
    EXPECT_EQ(test::run_cipher("D", "nova", now).output, plain);
    EXPECT_EQ(test::files_holding(marker, {}, began), std::vector<std::string>{});
}

// A C that takes nothing and fails, under a plain document larger than every buffer
// between D and C: D is still read to its end, and the run ends with status 1, the file
// as it was.
TEST_F(ChangePassword, ACFailingEndsTheRunAndLeavesTheFile) {
    std::string large;
    while (large.size() < (2u << 20)) large += "\"" + std::string(200, 'z') + "\"\r\n";
    test::write_bytes("doc.dir", large);
    const test::FileState before = test::file_state("doc.dir");
    test::write_fake_cipher("C", "exit 1");
    const Ended ended = change({{"Digite a nova senha: ", "nova\r"}, {"Confirme a nova senha: ", "nova\r"}});
    EXPECT_EQ(ended.status, 1);
    EXPECT_NE(ended.output.find("Device I/O error; o documento não mudou."), std::string::npos) << ended.output;
    EXPECT_EQ(test::file_state("doc.dir"), before);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"C", "doc.dir"}));
}

// The name's claim held by a run that writes it, and the lines a new document left: both
// refused before any password is asked, the file and the journal as they were.
TEST_F(ChangePassword, ANameThatIsHeldIsRefused) {
    test::write_sealed("doc.dir", plain, "velha");
    const test::FileState before = test::file_state("doc.dir");
    Folder here;
    ASSERT_TRUE(here.open("."));
    const JournalIdentity identity{here.identity(), getuid(), "DOC.DIR", 437, this_machine_place()};
    {
        Journal writer(here, "doc.dir", identity);
        LockedString lines;
        writer.claim_for_writing(lines);
        const Ended ended = change(old_to_new("velha", "nova"));
        EXPECT_EQ(ended.status, change_name_held);
        EXPECT_NE(ended.output.find("outra execução do KELU escreve o documento doc"), std::string::npos);
        EXPECT_EQ(ended.output.find("senha atual"), std::string::npos);
        writer.append(std::string(512, 'x'));
    }
    // The writer is gone and its block stays for the next N.
    ASSERT_TRUE(folder.exists(".doc.dir.journal"));
    const std::string journal = folder.read(".doc.dir.journal");
    const Ended ended = change(old_to_new("velha", "nova"));
    EXPECT_EQ(ended.status, change_name_held);
    EXPECT_NE(ended.output.find("o próximo N com este nome as retoma"), std::string::npos);
    EXPECT_EQ(folder.read(".doc.dir.journal"), journal);
    EXPECT_EQ(test::file_state("doc.dir"), before);
}

// A bad name and no document: status 4; a folder this user may not write: status 6.
TEST_F(ChangePassword, TheUsualRefusals) {
    test::write_sealed("doc.dir", plain, "velha");
    const test::FileState before = test::file_state("doc.dir");
    struct Case {
        const char* name;
        int status;
        const char* message;
    } cases[] = {
        {"do.c", change_no_document, "nome de documento inválido"},
        {"longonome", change_no_document, "nome de documento inválido"},
        {"outro", change_no_document, "não há documento outro nesta pasta"},
        {"falta/doc", change_no_document, "não há documento falta/doc nesta pasta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended ended = change(old_to_new("velha", "nova"), c.name);
        EXPECT_EQ(ended.status, c.status);
        EXPECT_NE(ended.output.find(c.message), std::string::npos) << ended.output;
    }
    EXPECT_EQ(test::file_state("doc.dir"), before);

    // As root the folder goes to the ordinary user, who then tries; an ordinary user is one.
    const bool root = geteuid() == 0;
    if (root) test::give_to_ordinary_user(folder.path());
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (root) test::become_ordinary_user();
        const Ended ended = change(old_to_new("velha", "nova"));
        _exit(ended.status == change_not_writable && ended.output.find("não pode ser escrita") != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(test::file_state("doc.dir"), before);
}

// A SIGKILL at every file operation and command start of a change (the fault hook counts
// them, then kills at each in turn): the old document byte for byte or the new one whole,
// no plain line in any file, and the next change, by whichever password opens what is
// there, leaves the document alone in the folder.
TEST_F(ChangePassword, AKillAtEveryStepLeavesTheOldDocumentOrTheNew) {
    test::TempFolder counter_folder{test::TempFolder::aside};
    const std::string counter_path = counter_folder.path("operations");
    std::string text;
    for (int k = 1; k <= 300; ++k) text += "\"" + marker + " linha " + std::to_string(k) + "\"\r\n";
    const std::string old_sealed = test::sealed_by_c(text, "velha");
    auto killed_at = [&](int kill_at) {
        fs::remove(counter_path);
        test::EnvSetting kill_setting{"KELU_FAULT_KILL_AT", std::to_string(kill_at)};
        test::EnvSetting counter{"KELU_FAULT_COUNTER", counter_path};
        change(old_to_new("velha", "nova"));
    };
    test::write_bytes("doc.dir", old_sealed);
    killed_at(0);
    const int operations = static_cast<int>(test::read_bytes(counter_path).size());
    ASSERT_GT(operations, 5);
    for (int kill_at = 1; kill_at <= operations; ++kill_at) {
        SCOPED_TRACE("killed at operation " + std::to_string(kill_at));
        for (const std::string& name : folder.names()) fs::remove(name);
        test::write_bytes("doc.dir", old_sealed);
        killed_at(kill_at);
        const std::string bytes = folder.read("doc.dir");
        const bool old_one = bytes == old_sealed;
        const bool new_one = test::run_cipher("D", "nova", bytes).output == text;
        EXPECT_TRUE(old_one || new_one) << "neither the old document nor the new one";
        EXPECT_EQ(test::files_holding(marker, {}, began), std::vector<std::string>{});
        const Ended next = change(old_one ? old_to_new("velha", "outra") : old_to_new("nova", "outra"));
        EXPECT_EQ(next.status, 0) << next.output;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"doc.dir"});
    }
}

// The journal's claim for a change, in this process.
class ClaimToChange : public ::testing::Test {
protected:
    ClaimToChange() { EXPECT_TRUE(here.open(".")); }
    ~ClaimToChange() override { test::forget_journal_keys(folder.path()); }
    Journal journal() const {
        return Journal(here, "doc.dir", JournalIdentity{here.identity(), getuid(), "DOC.DIR", 437, this_machine_place()});
    }
    test::TempFolder folder;
    Folder here;
};

// A fresh claim is keyless and goes with the Journal; a bare claim a killed change left
// gives way to it.
TEST_F(ClaimToChange, AFreshOrBareClaimIsHeldAndGoes) {
    {
        Journal claim = journal();
        ASSERT_EQ(claim.claim_to_change(), Journal::Hold::held);
        EXPECT_FALSE(claim.keyed());
        ASSERT_TRUE(folder.exists(".doc.dir.journal"));
        EXPECT_EQ(test::journal_key(folder.path(".doc.dir.journal")), "");
        // What a killed change leaves: the same bare claim, unlocked.
        fs::copy_file(folder.path(".doc.dir.journal"), folder.path("bare"));
    }
    EXPECT_FALSE(folder.exists(".doc.dir.journal"));
    fs::rename(folder.path("bare"), folder.path(".doc.dir.journal"));
    ASSERT_EQ(chmod(folder.path(".doc.dir.journal").c_str(), 0600), 0);
    {
        Journal claim = journal();
        EXPECT_EQ(claim.claim_to_change(), Journal::Hold::held);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

// A claim that a run holds, and a journal that holds a new document's lines.
TEST_F(ClaimToChange, AHeldNameOrWaitingLinesAreRefused) {
    {
        Journal writer = journal();
        LockedString lines;
        writer.claim_for_writing(lines);
        ASSERT_TRUE(writer.keyed());
        const pid_t child = fork();
        if (child == 0) {
            Journal claim = journal();
            _exit(claim.claim_to_change() == Journal::Hold::held_elsewhere ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        writer.append(std::string(512, 'x'));
    }
    const std::string left = folder.read(".doc.dir.journal");
    {
        Journal claim = journal();
        EXPECT_EQ(claim.claim_to_change(), Journal::Hold::lines_waiting);
    }
    EXPECT_EQ(folder.read(".doc.dir.journal"), left);
}

}  // namespace
}  // namespace kelu
