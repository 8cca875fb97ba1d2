/*
 * Drives a FileTable directly against real files in a temporary folder and checks both the bytes
 * on disk and the error code of each refusal. Names go in as a user would type them, in either
 * case and with DOS separators or drives, and the results are looked up under their exact disk
 * names. A file number ties the calls together: an opening claims it, lines or items pass through
 * it, and closing writes out what is still buffered and frees it. Many tests therefore build up
 * state step by step, and their lines cannot be reordered freely.
 */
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
#include "console/disk/errno_errors.h"
#include "console/disk/files.h"
#include "console/model/error.h"
#include "support/expect_error.h"
#include "support/file_bytes.h"
#include "support/scripted_device.h"
#include "support/temp_folder.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder of its own, made its current directory.
class FilesTest : public ::testing::Test {
protected:
    // The companion folder is the second place where the table looks for files to read. It lies
    // inside the test's folder, so checks that list the folder must expect it.
    void SetUp() override {
        fs::create_directory(folder_ / "companion");
        files_ = &table_.emplace(store_, (folder_ / "companion").string());
    }
    // Destroys the table while the store and the folder it works with still exist; files_ dangles
    // from here on.
    void TearDown() override { table_.reset(); }


    test::TempFolder folder{"kf"};  // a folder name the name rules take
    // Initialised from folder, so it must stay declared after it.
    const fs::path folder_{folder.path()};
    // Declared before table_, which is built with it, so that it is also destroyed later.
    TextStore store_;
    std::optional<FileTable> table_;
    FileTable* files_ = nullptr;
};


TEST_F(FilesTest, LinesWrittenReadBackUnchanged) {
    files_->open_for_writing("doc.dir", 1);
    // Blanks around a comma, an empty line, a quote inside the text and bytes above ASCII: the
    // cases where quoting or character handling could lose something.
    for (const char* text : {"  a, b  ", "", "ab\"cd", "\x82\xff"}) files_->write_line(1, text);
    files_->close(1);
    EXPECT_EQ(test::read_bytes("doc.dir"), "\"  a, b  \"\r\n\"\"\r\n\"ab\"cd\"\r\n\"\x82\xff\"\r\n");
    struct stat info;
    ASSERT_EQ(stat("doc.dir", &info), 0);
    // The file is private to its owner from its creation; no chmod is called here.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    files_->open_for_reading("DOC.DIR", 2);
    std::vector<Text> items;
    while (!files_->at_end(2)) items.push_back(files_->read_item(2));
    files_->close(2);
    // Four lines give five items. The inner quote is written as it is, so on reading \"ab\" ends
    // at it, and the rest of that line comes back as an unquoted item that keeps its closing
    // quote.
    EXPECT_EQ(items, (std::vector<Text>{"  a, b  ", "", "ab", "cd\"", "\x82\xff"}));
}

TEST_F(FilesTest, NamesOnDisk) {
    // A name that matches nothing on disk is created in lower case.
    files_->open_for_writing("NEW.DIR", 1);
    files_->close(1);
    EXPECT_TRUE(fs::exists("new.dir"));
    files_->open_for_writing("\x82t\x82.dir", 1);  // code page 437 é
    files_->close(1);
    EXPECT_TRUE(fs::exists("\xc3\xa9t\xc3\xa9.dir"));

    // Two files that differ in case alone, so Doc.dir below matches both and neither exactly. D
    // (0x44) sorts before d (0x64), which makes DOC.DIR the first.
    test::write_bytes("DOC.DIR", "upper");
    test::write_bytes("doc.dir", "lower");
    fs::create_directory("Sub");
    test::write_bytes("Sub/Note.Txt", "x");
    EXPECT_EQ(files_->disk_path("doc.dir"), "doc.dir");       // the exact spelling
    EXPECT_EQ(files_->disk_path("Doc.dir"), "DOC.DIR");       // else the first in byte order
    // The backslash separates folders, and each part of the path is matched without regard to
    // case.
    EXPECT_EQ(files_->disk_path("sub\\NOTE.TXT"), "Sub/Note.Txt");
    EXPECT_EQ(files_->disk_path("Later.Tmp"), "later.tmp");   // where it would be created
    EXPECT_EQ(files_->disk_path("..\\x"), "../x");
    EXPECT_TRUE(files_->exists("SUB/note.txt"));
    // A folder does not count as an existing file.
    EXPECT_FALSE(files_->exists("sub"));
    // Asking for the disk path above created nothing.
    EXPECT_FALSE(files_->exists("later.tmp"));
}

// Uses lstat, so a link is reported as a link and not as its target. A missing path gives 0, which
// is no regular file.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode;
}

// A new document is a new private file under its name from the start: an old file of
// that name is replaced at once, whatever its mode.
TEST_F(FilesTest, OpeningForWritingReplacesTheFile) {
    // Longer than the 612 bytes written later, so any remainder of the old text would show at the
    // end.
    test::write_bytes("old.dir", std::string(2000, 'o'));
    chmod("old.dir", 0644);
    files_->open_for_writing("OLD.DIR", 1);
    // The old content is gone at the opening, before a line is written.
    EXPECT_EQ(test::read_bytes("old.dir"), "");
    EXPECT_EQ(mode_of("old.dir") & 07777, 0600u);
    std::string line(98, 'n');  // 102 bytes with its quotes, CR and LF
    for (int i = 0; i < 5; ++i) files_->write_line(1, line);
    EXPECT_EQ(test::read_bytes("old.dir"), "");  // 510 bytes wait in the buffer
    files_->write_line(1, line);
    std::string written;
    for (int i = 0; i < 6; ++i) written += "\"" + line + "\"\r\n";
    // The sixth line brings the total to 6 * 102 = 612 bytes: one full block of 512 goes out, and
    // the other 100 wait for the close.
    EXPECT_EQ(test::read_bytes("old.dir"), written.substr(0, 512));
    files_->close(1);
    EXPECT_EQ(test::read_bytes("old.dir"), written);
    EXPECT_EQ(mode_of("old.dir") & 07777, 0600u);
    // Replacing the file must leave no temporary file beside it.
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_TRUE(entry.path().filename() == "old.dir" || entry.path().filename() == "companion") << entry.path();
}

// A link under the name is replaced by the new file; its target keeps content and mode.
TEST_F(FilesTest, WritingNeverGoesThroughALink) {
    test::write_bytes("target.txt", "the user's own text");
    chmod("target.txt", 0644);
    fs::create_symlink("target.txt", "nd.dir");
    files_->open_for_writing("nd.dir", 1);
    files_->write_line(1, "secret");
    files_->close(1);
    EXPECT_EQ(test::read_bytes("target.txt"), "the user's own text");
    EXPECT_EQ(mode_of("target.txt") & 07777, 0644u);
    // Would fail if the link were still there, since mode_of does not follow it.
    EXPECT_TRUE(S_ISREG(mode_of("nd.dir")));
    EXPECT_EQ(mode_of("nd.dir") & 07777, 0600u);
    EXPECT_EQ(test::read_bytes("nd.dir"), "\"secret\"\r\n");
}

// Only regular files are written or read: a folder, a FIFO or a link is refused, and
// nothing blocks on a FIFO.
TEST_F(FilesTest, AnythingButARegularFileIsRefused) {
    fs::create_directory("folder.dir");
    ASSERT_EQ(mkfifo("fifo.dir", 0600), 0);
    test::write_bytes("real.txt", "\"line\"\r\n");
    fs::create_symlink("real.txt", "link.dir");
    // link.dir is absent here because writing replaces a link; reading, in the next loop, refuses
    // it.
    for (const char* name : {"folder.dir", "fifo.dir"}) {
        test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_writing(name, 1); }, name);
        // The refused opening must not have put a new file in its place.
        EXPECT_FALSE(S_ISREG(mode_of(name))) << name;
    }
    for (const char* name : {"folder.dir", "fifo.dir", "link.dir"})
        test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_reading(name, 2); }, name);
    // In the companion folder, the shipped files themselves.
    ASSERT_EQ(mkfifo("companion/help.dir", 0600), 0);
    // The current folder has no help.dir, so the bare name leads to the FIFO in the companion
    // folder. A plain blocking open for reading would wait there for a writer.
    test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_reading("help.dir", 2); });
}

TEST_F(FilesTest, FileNumberChecks) {
    // The cases below rely on this state: 1 is being written, 3 is being read and 2 is free.
    files_->open_for_writing("a.dir", 1);
    files_->open_for_reading("a.dir", 3);  // reading does not refuse the same file
    struct Case {
        const char* what;
        ErrorCode code;
        std::function<void()> action;
    };
    // Order matters: several cases fail to open number 2, and later ones still expect it to be not
    // open, so a refused opening must not claim its number. C: stands for the current folder here,
    // while D: is unavailable.
    const Case cases[] = {
        {"number 0", ErrorCode::bad_file_name_or_number, [&] { files_->open_for_writing("b.dir", 0); }},
        {"number 256", ErrorCode::bad_file_name_or_number, [&] { files_->open_for_reading("a.dir", 256); }},
        {"number in use", ErrorCode::file_already_open, [&] { files_->open_for_writing("b.dir", 1); }},
        {"number in use, reading", ErrorCode::file_already_open, [&] { files_->open_for_reading("a.dir", 1); }},
        {"same file, other case", ErrorCode::file_already_open, [&] { files_->open_for_writing("C:A.DIR", 2); }},
        {"same file by a path", ErrorCode::file_already_open,
         [&] { files_->open_for_writing((fs::current_path() / "A.dir").string(), 2); }},
        {"write to a number not open", ErrorCode::bad_file_name_or_number, [&] { files_->write_line(2, "x"); }},
        {"write to a file read", ErrorCode::bad_file_mode, [&] { files_->write_line(3, "x"); }},
        {"at end of a file written", ErrorCode::bad_file_mode, [&] { files_->at_end(1); }},
        {"read a file written", ErrorCode::bad_file_mode, [&] { files_->read_item(1); }},
        {"at end of a number not open", ErrorCode::bad_file_name_or_number, [&] { files_->at_end(2); }},
        {"read a number not open", ErrorCode::bad_file_name_or_number, [&] { files_->read_item(300); }},
        {"9 characters and .dir", ErrorCode::bad_file_name, [&] { files_->open_for_writing("123456789.dir", 2); }},
        {".dir alone", ErrorCode::bad_file_name, [&] { files_->open_for_writing(".dir", 2); }},
        {"a star", ErrorCode::bad_file_name, [&] { files_->open_for_reading("*.dir", 2); }},
        {"drive D:", ErrorCode::device_unavailable, [&] { files_->open_for_reading("D:a.dir", 2); }},
    };
    for (const Case& c : cases) test::expect_error(c.code, c.action, c.what);
    // Closing is lenient where reading and writing are not: a free or impossible number raises no
    // error.
    files_->close(2);  // not open: nothing happens
    files_->close(0);
    files_->close(999);
    // Eight characters before the extension is the longest name accepted; the nine above were
    // refused. It also shows that number 2 is still usable.
    files_->open_for_writing("12345678.dir", 2);
    files_->close(2);
    EXPECT_TRUE(fs::exists("12345678.dir"));
}

TEST_F(FilesTest, OpeningFailures) {
    fs::create_directory("folder.dir");
    test::expect_error(ErrorCode::file_not_found, [&] { files_->open_for_reading("none.dir", 2); }, "missing file");
    // A missing folder on the way has its own error, distinct from a missing file in a folder that
    // exists.
    test::expect_error(ErrorCode::path_not_found, [&] { files_->open_for_reading("nodir/a.dir", 2); }, "missing folder, reading");
    test::expect_error(ErrorCode::path_not_found, [&] { files_->open_for_writing("nodir/a.dir", 1); }, "missing folder, writing");
    test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_writing("folder.dir", 1); }, "folder, writing");
    test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_reading("folder.dir", 2); }, "folder, reading");
    if (geteuid() != 0) {  // root may write anything
        test::write_bytes("locked.dir", "x");
        // The folder itself stays writable, so the refusal comes from the mode of the old file.
        fs::permissions("locked.dir", fs::perms::owner_read);
        test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_writing("locked.dir", 1); }, "read-only");
    }
}

TEST_F(FilesTest, CompanionFolderServesBareNamesForReading) {
    test::write_bytes("companion/help.dir", "\"from beside the program\"\r\n");
    files_->open_for_reading("HELP.DIR", 2);
    EXPECT_EQ(files_->read_item(2), "from beside the program");
    files_->close(2);
    // Any folder part, even one that means the current folder, keeps the companion folder out of
    // the search.
    test::expect_error(ErrorCode::file_not_found, [&] { files_->open_for_reading(".\\help.dir", 2); }, "not bare");
    // A file in the current folder now hides the companion's file of the same name.
    test::write_bytes("help.dir", "\"from here\"\r\n");
    files_->open_for_reading("help.dir", 2);
    EXPECT_EQ(files_->read_item(2), "from here");
    files_->close(2);
}

TEST_F(FilesTest, RenameAndDelete) {
    test::write_bytes("a.dir", "a");
    test::write_bytes("b.tmp", "b");
    fs::create_directory("sub");
    // The old name is matched in either case; the new one is created in lower case, as A.DIR
    // becomes sub/a.dir below.
    files_->rename("A.DIR", "c.tmp");
    EXPECT_EQ(test::read_bytes("c.tmp"), "a");
    EXPECT_FALSE(fs::exists("a.dir"));
    files_->rename("c.tmp", "sub\\A.DIR");
    EXPECT_EQ(test::read_bytes("sub/a.dir"), "a");

    test::expect_error(ErrorCode::file_already_exists, [&] { files_->rename("sub/a.dir", "B.TMP"); }, "onto a file");
    // The target is checked for existence even when it is the source itself.
    test::expect_error(ErrorCode::file_already_exists, [&] { files_->rename("b.tmp", "b.tmp"); }, "onto itself");
    test::expect_error(ErrorCode::file_not_found, [&] { files_->rename("none.dir", "x.tmp"); }, "from nothing");
    test::expect_error(ErrorCode::path_not_found, [&] { files_->rename("b.tmp", "nodir/x.tmp"); }, "into no folder");
    test::expect_error(ErrorCode::bad_file_name, [&] { files_->rename("b.tmp", "x?.tmp"); }, "a question mark");
    // While b.tmp is open it can be neither source nor target. As a target it also exists already,
    // and the open file is the error reported.
    files_->open_for_reading("b.tmp", 2);
    test::expect_error(ErrorCode::file_already_open, [&] { files_->rename("B.tmp", "x.tmp"); }, "rename an open file");
    test::expect_error(ErrorCode::file_already_open, [&] { files_->rename("sub/a.dir", "b.tmp"); }, "onto an open file");
    test::expect_error(ErrorCode::file_already_open, [&] { files_->remove("b.tmp"); }, "delete an open file");
    files_->close(2);
    // None of the refused calls touched the content.
    EXPECT_EQ(test::read_bytes("b.tmp"), "b");

    // The star is not expanded, although b.tmp would match the pattern.
    test::expect_error(ErrorCode::file_not_found, [&] { files_->remove("*.tmp"); }, "no wildcards");
    EXPECT_TRUE(fs::exists("b.tmp"));
    files_->remove("B.TMP");
    EXPECT_FALSE(fs::exists("b.tmp"));
    test::expect_error(ErrorCode::file_not_found, [&] { files_->remove("b.tmp"); }, "delete nothing");
    test::expect_error(ErrorCode::path_not_found, [&] { files_->remove("nodir/b.tmp"); }, "delete in no folder");
    test::expect_error(ErrorCode::path_file_access_error, [&] { files_->remove("sub"); }, "delete a folder");
}

// A full disk is met on a small tmpfs (full_disk_test); a device is no file to write.
TEST_F(FilesTest, DevicesAreRefusedAndClosingEverything) {
    // This short line stays in the buffer, so the content found after close_all shows that closing
    // everything also writes out what was waiting.
    files_->open_for_writing("kept.dir", 1);
    files_->write_line(1, "kept");
    // The device is refused at the opening, before a write could fail on it, and number 1 stays
    // open and intact.
    test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_writing("/dev/full", 2); }, "a device");
    test::expect_error(ErrorCode::path_file_access_error, [&] { files_->open_for_reading("/dev/zero", 2); }, "a device");
    files_->close_all();
    EXPECT_EQ(test::read_bytes("kept.dir"), "\"kept\"\r\n");
    files_->open_for_writing("kept.dir", 2);  // every number is free again
    files_->close(2);
}

}  // namespace
}  // namespace kelu
