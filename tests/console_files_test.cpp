/*
 * Checks that a line still buffered for a file opened for writing reaches the disk, quoted and
 * ended by CR LF, when end_program throws ProgramEnd with no explicit close before it.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "support/file_bytes.h"
#include "support/scripted_device.h"
#include "support/temp_folder.h"

namespace kelu {
namespace {

TEST(ConsoleFiles, TheEndOfTheProgramWritesWhatTheBufferHolds) {
    test::TempFolder folder;
    ScriptedDevice device;
    Console console(device);
    console.open_for_writing("doc.dir", 1);
    console.write_file_line(1, "typed");
    EXPECT_EQ(test::read_bytes("doc.dir"), "");
    EXPECT_THROW(console.end_program(), ProgramEnd);
    EXPECT_EQ(test::read_bytes("doc.dir"), "\"typed\"\r\n");
}

}  // namespace
}  // namespace kelu
