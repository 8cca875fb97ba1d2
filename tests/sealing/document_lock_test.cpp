// Two runs that reach one document: while one writes it (a new document, or one found
// plain that waits for its seal), another that would write it is refused at once with
// "Permission denied" and changes nothing on disk, whatever the case of the name or the
// path to its folder; a run that only reads takes no lock and is never refused. The lock
// goes with its run, kill -9 included.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "console/console.h"
#include "support/files/temp_folder.h"
#include "support/screen/expect_error.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

using test::error_of;

const char* const plain_form = "\"uma linha\"\r\n";

// A second process that takes hold of a document and keeps it until it is killed.
class Holder {
public:
    explicit Holder(const std::function<void(Console&)>& take_hold) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            alarm(60);
            ScriptedDevice device;
            Console console(device, test::test_settings());
            char done = 1;
            try {
                take_hold(console);
            } catch (...) {
                done = 0;
            }
            if (write(ready[1], &done, 1) != 1) _exit(2);
            for (;;) pause();
        }
        close(ready[1]);
        char done = 0;
        held_ = read(ready[0], &done, 1) == 1 && done == 1;
        close(ready[0]);
    }
    ~Holder() { kill_now(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool held() const { return held_; }
    void kill_now() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

class DocumentLock : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_recording_command("C");
        // The password "plana" finds the document plain; any other deciphers it.
        test::write_fake_cipher("D", "pw=$(cat <&3)\necho \"D $*\" >> D.log\ncat\n[ \"$pw\" = plana ] && exit 4\nexit 0");
        folder.write("doc.dir", plain_form, 0600);
    }

    static void write_document(Console& console, const Text& name) {
        console.open_for_writing(name, 1);
        console.write_file_line(1, "escrito pelo outro");
    }
    static void open_document(Console& console, const Text& name, const char* password_text = "senha") {
        Secret password;
        password.assign(password_text);
        console.unseal_document(name, password);
    }
    static void open_plain(Console& console, const Text& name) { open_document(console, name, "plana"); }

    test::TempFolder folder;
};

TEST_F(DocumentLock, AnotherRunIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(Console&)> first;
        std::function<void(Console&)> second;
        int error;  // of the second: 70 refused, 0 let through
    };
    const Case cases[] = {
        {"write while write", [](Console& c) { write_document(c, "new.dir"); },
         [](Console& c) { write_document(c, "new.dir"); }, 70},
        {"write while write, NEW and new", [](Console& c) { write_document(c, "new.dir"); },
         [](Console& c) { write_document(c, "NEW.DIR"); }, 70},
        {"write through a link to the folder while write", [](Console& c) { write_document(c, "new.dir"); },
         [](Console& c) { write_document(c, "here/new.dir"); }, 70},
        {"write while found plain", [](Console& c) { open_plain(c, "doc"); },
         [](Console& c) { write_document(c, "Doc.dir"); }, 70},
        {"found plain while write", [](Console& c) { write_document(c, "doc.dir"); },
         [](Console& c) { open_plain(c, "DOC"); }, 70},
        {"found plain while found plain", [](Console& c) { open_plain(c, "doc"); },
         [](Console& c) { open_plain(c, "HERE/doc"); }, 70},
        {"open while open", [](Console& c) { open_document(c, "doc"); },
         [](Console& c) { open_document(c, "doc"); }, 0},
        {"open while write", [](Console& c) { write_document(c, "doc.dir"); },
         [](Console& c) { open_document(c, "doc"); }, 0},
        {"open while found plain", [](Console& c) { open_plain(c, "doc"); },
         [](Console& c) { open_document(c, "doc"); }, 0},
        {"write while open", [](Console& c) { open_document(c, "doc"); },
         [](Console& c) { write_document(c, "Doc.dir"); }, 0},
        {"read while write (help.dir, say)", [](Console& c) { write_document(c, "doc.dir"); },
         [](Console& c) { c.open_for_reading("DOC.DIR", 2); }, 0},
    };
    ASSERT_EQ(symlink(".", "here"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("doc.dir", plain_form, 0600);
        std::remove("new.dir");
        Holder holder(c.first);
        ASSERT_TRUE(holder.held());
        std::remove("D.log");
        const std::vector<std::string> names_before = folder.names();
        const std::string document_before = folder.read("doc.dir");

        ScriptedDevice device;
        Console console(device, test::test_settings());
        EXPECT_EQ(error_of([&] { c.second(console); }), c.error);
        // Nothing written yet reaches the disk, refused or not.
        std::vector<std::string> names_after = folder.names();
        std::erase(names_after, std::string("D.log"));
        EXPECT_EQ(names_after, names_before);
        EXPECT_EQ(folder.read("doc.dir"), document_before);
        EXPECT_FALSE(folder.exists("new.dir"));
        EXPECT_TRUE(test::logged_calls("C").empty());
    }
}

TEST_F(DocumentLock, OtherDocumentsOfTheFolderStayFree) {
    folder.write("other.dir", plain_form, 0600);
    Holder holder([](Console& c) { open_plain(c, "doc"); });
    ASSERT_TRUE(holder.held());
    ScriptedDevice device;
    Console console(device, test::test_settings());
    EXPECT_EQ(error_of([&] { open_plain(console, "other"); }), 0);
    EXPECT_EQ(error_of([&] { write_document(console, "third.dir"); }), 0);
}

// The lock is the folder's, whatever its path: a document of the same name in another
// folder stays free.
TEST_F(DocumentLock, TheSameNameInAnotherFolderStaysFree) {
    std::filesystem::create_directory("other");
    Holder holder([](Console& c) { write_document(c, "doc.dir"); });
    ASSERT_TRUE(holder.held());
    ScriptedDevice device;
    Console console(device, test::test_settings());
    EXPECT_EQ(error_of([&] { write_document(console, "other/doc.dir"); }), 0);
}

TEST_F(DocumentLock, KillNineReleasesTheLock) {
    for (bool writing : {true, false}) {
        SCOPED_TRACE(writing ? "writing" : "opened");
        folder.write("doc.dir", plain_form, 0600);
        Holder holder([writing](Console& c) {
            if (writing) write_document(c, "doc.dir");
            else open_plain(c, "doc");
        });
        ASSERT_TRUE(holder.held());
        holder.kill_now();
        ScriptedDevice device;
        Console console(device, test::test_settings());
        EXPECT_EQ(error_of([&] { write_document(console, "DOC.DIR"); }), 0);
    }
}

TEST_F(DocumentLock, TheRunThatHoldsTheDocumentGoesOnAndLetsItGoAtTheSeal) {
    ScriptedDevice device;
    Console console(device, test::test_settings());
    open_plain(console, "doc");
    console.open_for_reading("doc.dir", 2);
    console.close_file(2);
    Secret password;
    password.assign("plana");
    console.seal_document("doc", password);
    // Sealed: another run may write it now, while this one lives on.
    Holder other([](Console& c) { write_document(c, "doc.dir"); });
    EXPECT_TRUE(other.held());
}

}  // namespace
}  // namespace kelu
