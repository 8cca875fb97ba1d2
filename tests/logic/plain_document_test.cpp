// A document found plain is shown as far as the viewer reaches and sealed on its return
// from its own file, every byte of it, but only while that file is as it was shown.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "console/model/keys/keys.h"
#include "main_screen/main_loop.h"
#include "support/ciphers/fake_cipher.h"
#include "support/ciphers/sealed_check.h"
#include "support/screen/console_view.h"
#include "support/screen/expect_error.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/screen_probe.h"

namespace kelu {
namespace {

using test::read_bytes;
using test::write_bytes;

std::set<std::string> folder_listing() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != "printer.out") names.insert(entry.path().filename().string());
    return names;
}

struct timespec modified_of(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtim;
}

void set_modified(const std::string& path, struct timespec when) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class PlainDocument : public test::ReadingTest {
protected:
    // Opens <name>.dir with the password, confirmed.
    void type_open_confirmed(const std::string& name = "doc") {
        device.type("a");
        device.type(name + keys::enter);
        device.type("pw" + keys::enter);
        device.type("pw" + keys::enter);
    }
    void turn_pages(int count) {
        for (int k = 0; k < count; ++k) device.type(keys::enter);
    }

    test::CheapKeys cheap_keys;
};

// Whatever changed, by its size, its time or its inode, before the seal or while C
// sealed it: nothing takes the name, and the file stays as it was changed.
TEST_F(PlainDocument, AFileChangedSinceItWasShownIsNotSealedAndStaysAsItIs) {
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> change;
        bool while_sealing;
    };
    const std::string plain = test::quoted_lines({"one", "two"});
    const Case cases[] = {
        {"grown", [](const std::string& name) { write_bytes(name, read_bytes(name) + "x"); }, false},
        {"its time changed",
         [](const std::string& name) {
             struct timespec later = modified_of(name);
             later.tv_sec += 1;
             set_modified(name, later);
         },
         false},
        {"another file under its name, of the same bytes and time",
         [](const std::string& name) {
             const struct timespec same = modified_of(name);
             write_bytes(name + ".new", read_bytes(name));
             set_modified(name + ".new", same);
             std::filesystem::rename(name + ".new", name);
         },
         false},
        {"changed while C seals it", [](const std::string&) {}, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A document of its own each: the run holds the one it failed to seal.
        const std::string name = "doc" + std::to_string(++number);
        const std::string file = name + ".dir";
        std::filesystem::remove("C.log");
        write_bytes(file, plain);
        test::write_recording_command("D", 4);
        if (c.while_sealing) test::write_fake_cipher("C", test::copies + "\nprintf x >> " + file);
        else test::write_recording_command("C");
        std::string changed;
        type_open_confirmed(name);
        device.look([&] {  // at the choice, after the only page
            c.change(file);
            changed = read_bytes(file);
        });
        device.type("R");
        EXPECT_KELU_ERROR(main_screen(console, state), ErrorCode::path_file_access_error);
        if (c.while_sealing) changed += "x";
        else EXPECT_TRUE(test::logged_calls("C").empty());
        EXPECT_EQ(read_bytes(file), changed);
        // Beside the documents, only the claim on the one this run still holds: its
        // journal, which holds no line.
        std::set<std::string> expected = {"C", "D", "D.log", "." + file + ".journal"};
        for (int k = 1; k <= number; ++k) expected.insert("doc" + std::to_string(k) + ".dir");
        EXPECT_EQ(folder_listing(), expected);
        std::filesystem::remove("D.log");
    }
}

#ifdef KELU_FAULT_HOOKS
// The viewer shows 476 lines of a longer file; the seal on the return holds all of it,
// as the real D gives it back. (Sealed at the low key cost: the test build alone.)
TEST_F(PlainDocument, ALongerFileIsShownToTheViewersLimitAndSealedWhole) {
    std::string plain = test::numbered_lines(20000);
    write_bytes("doc.dir", plain);
    type_open_confirmed();
    turn_pages(28);
    device.look([&] {
        EXPECT_EQ(state.read_count, 476);
        EXPECT_EQ(state.document_lines.get(476), "line 476");
        EXPECT_EQ(test::row_text(screen_of(console), 2, 1, 12), "Página =  29");
        EXPECT_EQ(test::row_trimmed(screen_of(console), 3), "line 476");
        EXPECT_EQ(test::row_trimmed(screen_of(console), 4), "Linha de limite do programa");
    });
    device.type("R");
    EXPECT_THROW(main_screen(console, state), ScriptEnded);
    std::optional<std::string> given_back = test::deciphered("doc.dir", "pw");
    ASSERT_TRUE(given_back);
    EXPECT_EQ(given_back->size(), plain.size());
    EXPECT_TRUE(*given_back == plain);
    EXPECT_EQ(folder_listing(), (std::set<std::string>{"doc.dir"}));
}
#endif

}  // namespace
}  // namespace kelu
