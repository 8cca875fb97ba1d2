// Two runs that reach one document: while one holds it (writing it, or with it opened),
// the other is refused at once with "Permission denied" and changes nothing on disk,
// whatever the case of the name; the lock goes with its run, kill -9 included.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "support/expect_error.h"
#include "support/reading_fixture.h"
#include "support/scripted_device.h"
#include "support/temp_folder.h"
#include "support/test_settings.h"

namespace kelu {
namespace {

using test::error_of;

// One line in quotes ended by CR and LF, the form a written line has on disk.
const char* const plain_form = "\"uma linha\"\r\n";

// A second process that takes hold of a document and keeps it until it is killed.
class Holder {
public:
    // Forks a child that runs take_hold on a Console of its own, then waits for one byte telling
    // how it went: 1 when it returned, 0 when it threw. If pipe or fork fails, held() stays false
    // and there is no child to kill.
    explicit Holder(const std::function<void(Console&)>& take_hold) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // If the parent dies without killing it, SIGALRM ends the child after a minute, so no
            // holder lingers.
            alarm(60);
            ScriptedDevice device;
            Console console(device, test::test_settings());
            char done = 1;
            try {
                take_hold(console);
            } catch (...) {
                done = 0;
            }
            // The byte goes out after a failure too, since the parent blocks on it. _exit leaves
            // without running the copied fixture's destructors in the child.
            if (write(ready[1], &done, 1) != 1) _exit(2);
            // Staying inside this block keeps console alive, and the hold with it.
            for (;;) pause();
        }
        // With the parent's own write end closed, a child that dies early gives read an end of
        // file instead of an endless wait.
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
        // kill takes 0 and -1 as whole groups of processes, so an unset pid_ must not reach it.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        // Once the child has been reaped the kernel has closed its files, so a caller may try the
        // document right after this returns.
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
        test::write_recording_command("D");
        folder.write("doc.dir", plain_form, 0600);
    }

    // Leaves number 1 open, so the document is still being written when this returns.
    static void write_document(Console& console, const Text& name) {
        console.open_for_writing(name, 1);
        console.write_file_line(1, "escrito pelo outro");
    }
    static void open_document(Console& console, const Text& name) {
        Secret password;
        password.assign("senha");
        console.unseal_document(name, password);
    }

    test::TempFolder folder;
};

TEST_F(DocumentLock, AnotherRunIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        // Runs in the holder's process and must succeed; second then runs in this process and must
        // be refused.
        std::function<void(Console&)> first;
        std::function<void(Console&)> second;
    };
    const Case cases[] = {
        {"open while open", [](Console& c) { open_document(c, "doc"); }, [](Console& c) { open_document(c, "doc"); }},
        {"open while open, DOC and doc", [](Console& c) { open_document(c, "doc"); },
         [](Console& c) { open_document(c, "DOC"); }},
        {"write while write", [](Console& c) { write_document(c, "new.dir"); },
         [](Console& c) { write_document(c, "new.dir"); }},
        {"write while write, NEW and new", [](Console& c) { write_document(c, "new.dir"); },
         [](Console& c) { write_document(c, "NEW.DIR"); }},
        {"write while open", [](Console& c) { open_document(c, "doc"); },
         [](Console& c) { write_document(c, "Doc.dir"); }},
        {"write through a link to the folder while write", [](Console& c) { write_document(c, "new.dir"); },
         [](Console& c) { write_document(c, "here/new.dir"); }},
        {"open through a link to the folder while open", [](Console& c) { open_document(c, "doc"); },
         [](Console& c) { open_document(c, "HERE/doc"); }},
        {"open while write", [](Console& c) { write_document(c, "doc.dir"); },
         [](Console& c) { open_document(c, "doc"); }},
        {"read while write (help.dir, say)", [](Console& c) { write_document(c, "new.dir"); },
         [](Console& c) { c.open_for_reading("NEW.DIR", 2); }},
        {"read while open", [](Console& c) { open_document(c, "doc"); },
         [](Console& c) { c.open_for_reading("doc.dir", 2); }},
        {"seal while open", [](Console& c) { open_document(c, "doc"); },
         [](Console& c) {
             Secret password;
             c.seal_document("doc", password);
         }},
    };
    // The link leads back to this same folder, so here/new.dir and new.dir are one file under two
    // paths.
    ASSERT_EQ(symlink(".", "here"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("doc.dir", plain_form, 0600);
        std::remove("new.dir");
        std::remove("D.log");
        std::remove("C.log");
        // Made anew in each round: its destructor kills the child before the next case resets the
        // files.
        Holder holder(c.first);
        ASSERT_TRUE(holder.held());
        // Taken once the holder has its document, so whatever it put in the folder belongs to the
        // state that must not change.
        const std::vector<std::string> names_before = folder.names();
        const std::string document_before = folder.read("doc.dir");
        const std::string new_before = folder.exists("new.dir") ? folder.read("new.dir") : "";
        // The holder may have run D itself, so the log is compared with its state before the
        // second attempt.
        const std::vector<std::string> d_calls = test::logged_calls("D");

        ScriptedDevice device;
        Console console(device, test::test_settings());
        EXPECT_EQ(error_of([&] { c.second(console); }), 70);
        EXPECT_EQ(folder.names(), names_before);
        EXPECT_EQ(folder.read("doc.dir"), document_before);
        if (!new_before.empty()) {
            EXPECT_EQ(folder.read("new.dir"), new_before);
        }
        EXPECT_EQ(test::logged_calls("D"), d_calls);
        EXPECT_TRUE(test::logged_calls("C").empty());
    }
}

TEST_F(DocumentLock, OtherDocumentsOfTheFolderStayFree) {
    folder.write("other.dir", plain_form, 0600);
    Holder holder([](Console& c) { open_document(c, "doc"); });
    ASSERT_TRUE(holder.held());
    ScriptedDevice device;
    Console console(device, test::test_settings());
    EXPECT_EQ(error_of([&] { open_document(console, "other"); }), 0);
    EXPECT_EQ(error_of([&] { write_document(console, "third.dir"); }), 0);
}

TEST_F(DocumentLock, KillNineReleasesTheLock) {
    for (bool writing : {true, false}) {
        SCOPED_TRACE(writing ? "writing" : "opened");
        // Written again in each round, so that both start from the same document whatever the
        // earlier holder did.
        folder.write("doc.dir", plain_form, 0600);
        Holder holder([writing](Console& c) {
            if (writing) write_document(c, "doc.dir");
            else open_document(c, "doc");
        });
        ASSERT_TRUE(holder.held());
        // Returns after the child is reaped, so the opening below cannot race with its end.
        holder.kill_now();
        ScriptedDevice device;
        Console console(device, test::test_settings());
        EXPECT_EQ(error_of([&] { open_document(console, "DOC"); }), 0);
    }
}

TEST_F(DocumentLock, TheRunThatHoldsTheDocumentGoesOnAndLetsItGoAtTheSeal) {
    ScriptedDevice device;
    Console console(device, test::test_settings());
    open_document(console, "doc");
    // The lock shuts out other runs, not this one: the console may read the document it has open.
    console.open_for_reading("doc.dir", 2);
    console.close_file(2);
    Secret password;
    password.assign("senha");
    console.seal_document("doc", password);
    // Sealed: another run may open it now, while this one lives on.
    Holder other([](Console& c) { open_document(c, "doc"); });
    // A separate process opened doc while console still exists here, so it was the seal that let
    // go.
    EXPECT_TRUE(other.held());
}

}  // namespace
}  // namespace kelu
