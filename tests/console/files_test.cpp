#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/disk/disk_names.h"
#include "console/disk/errno_errors.h"
#include "console/disk/files.h"
#include "console/model/error.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/screen/expect_error.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder of its own, made its current directory.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder_ / "companion");
        files_ = &table_.emplace(store_, (folder_ / "companion").string());
    }
    void TearDown() override { table_.reset(); }


    test::TempFolder folder{"kf"};  // a folder name the name rules take
    const fs::path folder_{folder.path()};
    TextStore store_;
    std::optional<FileTable> table_;
    FileTable* files_ = nullptr;
};


// The blocks of a file written, as they go out: the table itself writes nothing to disk.
struct RecordingSink : BlockSink {
    std::vector<std::string> blocks;
    void transfer(std::string_view block) override { blocks.emplace_back(block); }
    std::string all() const {
        std::string bytes;
        for (const std::string& block : blocks) bytes += block;
        return bytes;
    }
};

std::vector<std::string> items_of(FileTable& files, int number) {
    std::vector<std::string> items;
    while (!files.at_end(number)) items.emplace_back(files.read_item(number));
    return items;
}

// The lines written go out in their quoted form and read back unchanged, from memory or
// from the disk, whatever the case of the name read.
TEST_F(FilesTest, LinesWrittenReadBackUnchanged) {
    RecordingSink sink;
    files_->open_for_writing(1, files_->check_opening("doc.dir", 1, true), sink);
    for (const char* text : {"  a, b  ", "", "ab\"cd", "\x82\xff"}) files_->write_line(1, text);
    files_->close(1);
    const std::string written = "\"  a, b  \"\r\n\"\"\r\n\"ab\"cd\"\r\n\"\x82\xff\"\r\n";
    EXPECT_EQ(sink.all(), written);
    EXPECT_FALSE(fs::exists("doc.dir"));
    const std::vector<std::string> items{"  a, b  ", "", "ab", "cd\"", "\x82\xff"};

    files_->open_held(2, files_->check_opening("DOC.DIR", 2, false), written);
    EXPECT_EQ(items_of(*files_, 2), items);
    files_->close(2);
    test::write_bytes("doc.dir", written);
    files_->open_for_reading("DOC.DIR", 2);
    EXPECT_EQ(items_of(*files_, 2), items);
    files_->close(2);
}

// The buffer goes out only when it is full and another byte comes, and the rest at the
// close: a run that dies between them loses at most one buffer.
TEST_F(FilesTest, BlocksGoOutAtTheBuffersRhythm) {
    RecordingSink sink;
    files_->open_for_writing(1, files_->check_opening("old.dir", 1, true), sink);
    std::string line(98, 'n');  // 102 bytes with its quotes, CR and LF
    for (int i = 0; i < 5; ++i) files_->write_line(1, line);
    EXPECT_TRUE(sink.blocks.empty());  // 510 bytes wait in the buffer
    files_->write_line(1, line);
    std::string written;
    for (int i = 0; i < 6; ++i) written += "\"" + line + "\"\r\n";
    ASSERT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0], written.substr(0, 512));
    files_->close(1);
    ASSERT_EQ(sink.blocks.size(), 2u);
    EXPECT_EQ(sink.all(), written);
    // Closing everything gives the rest of a file written too.
    files_->open_for_writing(1, files_->check_opening("kept.dir", 1, true), sink);
    files_->write_line(1, "kept");
    files_->close_all();
    EXPECT_EQ(sink.blocks.back(), "\"kept\"\r\n");
}

// Only regular files are read: a folder, a FIFO or a link is refused, and nothing blocks
// on a FIFO.
TEST_F(FilesTest, AnythingButARegularFileIsRefused) {
    fs::create_directory("folder.dir");
    ASSERT_EQ(mkfifo("fifo.dir", 0600), 0);
    test::write_bytes("real.txt", "\"line\"\r\n");
    fs::create_symlink("real.txt", "link.dir");
    for (const char* name : {"folder.dir", "fifo.dir", "link.dir", "/dev/zero"})
        test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_reading(name, 2); }, name);
    // In the companion folder, the shipped files themselves.
    ASSERT_EQ(mkfifo("companion/help.dir", 0600), 0);
    test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_reading("help.dir", 2); });
}

TEST_F(FilesTest, FileNumberChecks) {
    RecordingSink sink;
    auto write = [&](const Text& name, int number) {
        files_->open_for_writing(number, files_->check_opening(name, number, true), sink);
    };
    write("a.dir", 1);
    test::write_bytes("a.dir", "");
    files_->open_for_reading("a.dir", 3);  // reading does not refuse the same file
    struct Case {
        const char* what;
        ErrorCode code;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"number 0", ErrorCode::bad_file_name_or_number, [&] { write("b.dir", 0); }},
        {"number 256", ErrorCode::bad_file_name_or_number, [&] { files_->open_for_reading("a.dir", 256); }},
        {"number in use", ErrorCode::file_already_open, [&] { write("b.dir", 1); }},
        {"number in use, reading", ErrorCode::file_already_open, [&] { files_->open_for_reading("a.dir", 1); }},
        {"same file, other case", ErrorCode::file_already_open, [&] { write("C:A.DIR", 2); }},
        {"same file by a path", ErrorCode::file_already_open,
         [&] { write((fs::current_path() / "A.dir").string(), 2); }},
        {"write to a number not open", ErrorCode::bad_file_name_or_number, [&] { files_->write_line(2, "x"); }},
        {"write to a file read", ErrorCode::bad_file_mode, [&] { files_->write_line(3, "x"); }},
        {"at end of a file written", ErrorCode::bad_file_mode, [&] { files_->at_end(1); }},
        {"read a file written", ErrorCode::bad_file_mode, [&] { files_->read_item(1); }},
        {"at end of a number not open", ErrorCode::bad_file_name_or_number, [&] { files_->at_end(2); }},
        {"read a number not open", ErrorCode::bad_file_name_or_number, [&] { files_->read_item(300); }},
        {"9 characters and .dir", ErrorCode::bad_file_name, [&] { write("123456789.dir", 2); }},
        {".dir alone", ErrorCode::bad_file_name, [&] { write(".dir", 2); }},
        {"a star", ErrorCode::bad_file_name, [&] { files_->open_for_reading("*.dir", 2); }},
        {"drive D:", ErrorCode::device_unavailable, [&] { files_->open_for_reading("D:a.dir", 2); }},
    };
    for (const Case& c : cases) test::expect_error(c.code, c.action, c.what);
    files_->close(2);  // not open: nothing happens
    files_->close(0);
    files_->close(999);
    write("12345678.dir", 2);
    files_->close(2);
}

// A name matches an existing file whatever its case; a new one is spelt in small letters,
// and code page 437 lies on disk as UTF-8.
TEST_F(FilesTest, NamesOnDisk) {
    auto on_disk = [](const Text& name) { return disk_path(resolve_typed_name(name, Wildcards::refused)); };
    test::write_bytes("DOC.DIR", "upper");
    test::write_bytes("doc.dir", "lower");
    fs::create_directory("Sub");
    test::write_bytes("Sub/Note.Txt", "x");
    EXPECT_EQ(on_disk("doc.dir"), "doc.dir");  // the exact spelling
    EXPECT_EQ(on_disk("Doc.dir"), "DOC.DIR");  // else the first in byte order
    EXPECT_EQ(on_disk("sub\\NOTE.TXT"), "Sub/Note.Txt");
    EXPECT_EQ(on_disk("Later.Tmp"), "later.tmp");  // where it would be created
    EXPECT_EQ(on_disk("..\\x"), "../x");
    EXPECT_EQ(on_disk("\x82t\x82.dir"), "\xc3\xa9t\xc3\xa9.dir");  // code page 437 é
}

TEST_F(FilesTest, OpeningFailures) {
    test::expect_error(ErrorCode::file_not_found, [&] { files_->open_for_reading("none.dir", 2); }, "missing file");
    test::expect_error(ErrorCode::path_not_found, [&] { files_->open_for_reading("nodir/a.dir", 2); }, "missing folder");
}

TEST_F(FilesTest, CompanionFolderServesBareNamesForReading) {
    test::write_bytes("companion/help.dir", "\"from beside the program\"\r\n");
    files_->open_for_reading("HELP.DIR", 2);
    EXPECT_EQ(files_->read_item(2), "from beside the program");
    files_->close(2);
    test::expect_error(ErrorCode::file_not_found, [&] { files_->open_for_reading(".\\help.dir", 2); }, "not bare");
    test::write_bytes("help.dir", "\"from here\"\r\n");
    files_->open_for_reading("help.dir", 2);
    EXPECT_EQ(files_->read_item(2), "from here");
    files_->close(2);
}

}  // namespace
}  // namespace kelu
