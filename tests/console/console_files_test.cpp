// A document being written lies in memory and its sealed journal, never on disk in the
// clear: its file is made only by its seal.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/system/keyring/keyring.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

std::vector<std::string> lines_of(const LockedLines& lines) { return {lines.begin(), lines.end()}; }

TEST(ConsoleFiles, TheEndOfTheProgramGivesWhatTheBufferHoldsToTheJournal) {
    test::TempFolder folder;
    ScriptedDevice device;
    {
        Console console(device, test::test_settings());
        console.open_for_writing("doc.dir", 1);
        console.write_file_line(1, "typed, secret");
        // The claim on the name: a journal of its header alone, for the buffer holds the line.
        ASSERT_EQ(folder.names(), std::vector<std::string>{".doc.dir.journal"});
        EXPECT_EQ(folder.read(".doc.dir.journal").size(), 200u);
        EXPECT_THROW(console.end_program(), ProgramEnd);
    }
    Console next(device, test::test_settings());
    next.open_for_writing("DOC.DIR", 1);
    if (!Keyring::open()) {
        std::cout << "This machine refuses keyrings: the lines stay in memory only.\n";
        EXPECT_TRUE(next.journaled_lines().empty());
        return;
    }
    ASSERT_EQ(folder.names(), std::vector<std::string>{".doc.dir.journal"});
    EXPECT_EQ(folder.read(".doc.dir.journal").find("secret"), std::string::npos);
    EXPECT_EQ(lines_of(next.journaled_lines()), std::vector<std::string>{"typed, secret"});
}

}  // namespace
}  // namespace kelu
