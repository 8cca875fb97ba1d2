// The program on a small disk that fills up (a tmpfs of its own as the current folder):
// writing ends with "Disk full" when the journal or the sealed form has no room, and the
// old document of that name stays as it was; opening, viewing, printing and returning
// need no room at all. No document sealed before is lost or left deciphered by any of it.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "main_screen/main_loop.h"
#include "support/ciphers/real_cipher.h"
#include "support/ciphers/sealed_check.h"
#include "support/keyring/journal_keys.h"
#include "support/keyring/own_keyring.h"
#include "support/processes/run_until_script_ends.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/screen_log_device.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;
using test::Holding;

const std::string password = "senha";
const std::string choice_line = " I - > Imprimir o documento        R - Retornar ao KELU.";

// A tmpfs of a few pages mounted on a fresh folder, the current folder while it lives.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        auto mount_it = [&] {
            return mount("kelu-test", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        };
        mounted_ = mount_it() || (errno == EPERM && test::enter_own_mounts() && mount_it());
        if (mounted_) folder_.enter();
    }
    ~SmallDisk() {
        folder_.leave();
        if (mounted_) umount2(path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return folder_.path(); }

    // Takes all the room left but about the given number of bytes, with a file "filler".
    void fill(std::size_t leave = 0) const {
        int fd = open("filler", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        off_t size = lseek(fd, 0, SEEK_END);
        off_t kept = size > static_cast<off_t>(leave) ? size - static_cast<off_t>(leave) : 0;
        int cut = ftruncate(fd, kept);
        close(fd);
        ASSERT_EQ(cut, 0);
    }

private:
    test::TempFolder folder_{test::TempFolder::aside, "kelu-disk-"};
    bool mounted_ = false;
};

// A scripted device that runs an action once, the first time it shows a screen that
// passes a test.
class ActingDevice : public ScriptedDevice {
public:
    std::function<bool(const Screen&)> when;
    std::function<void()> action;

    void present(Screen& screen) override {
        if (when && when(screen)) {
            when = nullptr;
            action();
        }
        ScriptedDevice::present(screen);
    }
};

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(disk.mounted()) << "a tmpfs cannot be mounted here";
    }

    void TearDown() override { test::forget_journal_keys(disk.path()); }

    // A sealed document made by the real C, as the program would leave it.
    void seal(const std::string& name, const std::string& plain) {
        test::write_sealed(name + ".dir", plain, password);
        sealed_before[name] = test::read_bytes(name + ".dir");
        plain_of[name] = plain;
    }

    // Runs the program until it ends or the script runs out; gives what it wrote plain
    // (the fatal report goes there too).
    std::string run(ScriptedDevice& device) {
        Console console(device, settings());
        test::run_until_script_ends(console);
        return device.plain();
    }

    // Every document sealed before the run lies there as it was, and nothing under a
    // temporary name.
    void expect_sealed_documents_kept(const std::string& except = "") {
        for (const auto& [name, bytes] : sealed_before) {
            if (name == except) continue;
            SCOPED_TRACE(name);
            EXPECT_TRUE(test::read_bytes(name + ".dir") == bytes);
            EXPECT_FALSE(test::file_exists(name + ".tmp"));
        }
    }

    // Nothing but the documents, journals and the filler: no temporary file, no plain copy.
    static void expect_only_documents() {
        for (const fs::directory_entry& entry : fs::directory_iterator("."))
            EXPECT_TRUE(entry.path().filename() == "filler" || entry.path().extension() == ".journal" ||
                        entry.path().extension() == ".dir")
                << entry.path();
    }

    // The real commands at their lowest cost (they read it from their environment, set
    // below), the printer nowhere.
    static Settings settings() {
        Settings given = test::cheap_key_settings();
        given.printer = "/dev/null";
        return given;
    }

    Holding holding(const std::string& name) const {
        return test::holding_of(name + ".dir", plain_of.at(name), password, work);
    }

    SmallDisk disk{256 * 1024};
    test::CheapKeys cheap_keys;
    // Somewhere off the small disk for the checks by D.
    test::TempFolder work_folder{test::TempFolder::aside, "kelu-disk-work-"};
    const std::string work = work_folder.path();
    ScriptedDevice device;
    std::map<std::string, std::string> sealed_before;
    std::map<std::string, std::string> plain_of;
};

std::string long_lines(int count) {
    std::vector<std::string> lines;
    for (int k = 0; k < count; ++k) lines.push_back(std::string(200, static_cast<char>('a' + k % 26)));
    return test::quoted_lines(lines);
}

void type_document(ScriptedDevice& device, const std::string& name, int lines) {
    device.type("N");
    device.type(name + "\r");
    for (int k = 0; k < lines; ++k) device.type(std::string(200, static_cast<char>('a' + k % 26)) + "\r");
    device.type("*PH*\r");
    device.type(password + "\r");
    device.type(password + "\r");  // the confirmation
}

void type_open(ScriptedDevice& device, const std::string& name) {
    device.type("A");
    device.type(name + "\r");
    device.type(password + "\r");
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(FullDisk, WritingThatFillsTheDiskEndsWithDiskFullAndKeepsTheOldDocument) {
    seal("keep", long_lines(3));
    seal("old", long_lines(2));
    disk.fill(8192);
    // Written under the name of a sealed document: that one stays until the seal.
    type_document(device, "old", 100);
    EXPECT_TRUE(contains(run(device), "Disk full"));
    expect_sealed_documents_kept();
    expect_only_documents();
}

TEST_F(FullDisk, ASealedFormWithoutRoomEndsWithDiskFullAndKeepsTheJournal) {
    seal("keep", long_lines(3));
    seal("new", long_lines(1));
    // The disk fills once the text is typed, when the password is asked.
    ActingDevice asked;
    asked.when = [](const Screen& screen) {
        for (int row = 1; row <= Screen::rows; ++row)
            if (test::row_trimmed(screen, row) == "Digite a senha:") return true;
        return false;
    };
    asked.action = [this] { disk.fill(); };
    type_document(asked, "new", 20);
    std::string said = run(asked);
    EXPECT_TRUE(contains(said, "Disk full")) << said;
    expect_sealed_documents_kept();
    expect_only_documents();
    EXPECT_TRUE(test::file_exists(".new.dir.journal"));
}

// No room for the journal when the name is taken: the run ends there, before any line
// is typed, and leaves no key.
TEST_F(FullDisk, NoRoomForTheJournalEndsWritingAtTheName) {
    seal("old", long_lines(2));
    disk.fill();
    auto in_child = [&] {
        if (!test::enter_own_keyring()) _exit(3);
        test::ScreenLogDevice shown;
        type_document(shown, "old", 3);
        const std::string said = run(shown);
        const bool at_the_name = contains(said, "Disk full") && shown.first([](const Screen& screen) {
            return test::row_trimmed(screen, 13).find("Para terminar") != std::string::npos;
        }) == nullptr;
        _exit((at_the_name ? 0 : 1) | (test::live_journal_keys() == 0 ? 0 : 2));
    };
    EXPECT_EXIT(in_child(), ::testing::ExitedWithCode(0), "");
    expect_sealed_documents_kept();
    expect_only_documents();
    EXPECT_FALSE(test::file_exists(".old.dir.journal"));
}

// The disk fills after the journal holds blocks: the run ends with "Disk full", and the
// journal keeps every block that reached it, with its key, for the next run.
TEST_F(FullDisk, AFullDiskAfterTheFirstBlockKeepsTheJournalAndItsKey) {
    disk.fill(4096);
    type_document(device, "novo", 40);
    const std::string said = run(device);
    EXPECT_TRUE(contains(said, "Disk full")) << said;
    ASSERT_TRUE(test::file_exists(".novo.dir.journal"));
    const std::string key = test::journal_key(".novo.dir.journal");
    EXPECT_FALSE(test::proc_keys_line(key).empty());
    fs::remove("filler");
    ScriptedDevice again;
    Console console(again, settings());
    console.open_for_writing("novo.dir", 1);
    const LockedLines back = console.journaled_lines();
    EXPECT_GE(back.size(), 5u);
    for (std::size_t k = 0; k < back.size(); ++k)
        EXPECT_EQ(std::string_view(back[k]), std::string(200, static_cast<char>('a' + k % 26)));
}

TEST_F(FullDisk, OpeningViewingPrintingAndReturningNeedNoRoom) {
    seal("keep", long_lines(3));
    seal("doc", long_lines(15));  // one page
    disk.fill();
    for (const char* way : {"R", "IA"}) {
        SCOPED_TRACE(way);
        ActingDevice shown;
        bool page_shown = false;
        shown.when = [](const Screen& screen) {
            return test::row_text(screen, 20, 12, 67) == choice_line && test::row_text(screen, 4, 1, 5) == "iiiii";
        };
        shown.action = [&] { page_shown = true; };
        type_open(shown, "doc");
        shown.type(way);
        std::string said = run(shown);
        EXPECT_TRUE(page_shown);  // the last page, its text at the top
        EXPECT_FALSE(contains(said, "error")) << said;
        EXPECT_EQ(holding("doc"), Holding::sealed) << test::holding_name(holding("doc"));
        expect_sealed_documents_kept();
        expect_only_documents();
    }
}

}  // namespace
}  // namespace kelu
