/*
 * Checks the bytes that reach a printer through Printer, and in two tests through Console, for the
 * kinds of target a Setup can name. A plain path is appended to as lines are printed. A text
 * starting with | is run as a shell command that receives one job, from its first line up to
 * end_job. With neither, a default device or lp on the search path is used. Failures come back as
 * KeluError, from print_line or end_job depending on when they can be noticed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/model/error.h"
#include "console/run/printer.h"
#include "support/expect_error.h"
#include "support/file_bytes.h"
#include "support/scripted_device.h"
#include "support/temp_folder.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
protected:
    std::string out() const { return (folder_ / "out").string(); }


    // No /dev/lp0 and no lp on PATH, unless a test puts them there.
    Printer::Setup bare_machine() const {
        Printer::Setup setup;
        setup.default_device = (folder_ / "lp0").string();
        setup.search_path = (folder_ / "bin").string();
        return setup;
    }

    test::TempFolder folder{test::TempFolder::aside, "kelu-printer-"};
    // Declared after folder because members are initialised in declaration order and this one
    // reads folder.path().
    const fs::path folder_{folder.path()};
};


TEST_F(PrinterTest, LinesBreakAtEightyColumnsAndEndWithCrLf) {
    struct Case {
        const char* what;
        Text text;
        std::string bytes;
    };
    const std::string x80(80, 'x');
    // print_line adds the line end itself, so exactly 80 characters give two: the break after the
    // last column and the end of the text. In the tab case 79 x and the y fill 80 columns, the tab
    // counts for nothing, and z goes to the next line.
    const Case cases[] = {
        {"100 characters", std::string(100, 'y'), std::string(80, 'y') + "\r\n" + std::string(20, 'y') + "\r\n"},
        {"exactly 80", x80, x80 + "\r\n\r\n"},
        {"empty text", "", "\r\n"},
        {"a CR gets its LF", "a\rb", "a\r\nb\r\n"},
        {"an LF after a CR is not sent twice", "a\r\nb", "a\r\nb\r\n"},
        {"a CR at the end", "ab\r", "ab\r\n\r\n"},
        {"an LF alone", "a\nb", "a\nb\r\n"},
        {"a CR starts the column again", std::string(70, 'x') + "\r" + std::string(70, 'z'),
         std::string(70, 'x') + "\r\n" + std::string(70, 'z') + "\r\n"},
        {"control bytes take no column", std::string(79, 'x') + "\t" + "yz",
         std::string(79, 'x') + "\ty\r\nz\r\n"},
        {"bytes above 127 take a column", std::string(81, '\xdb'),
         std::string(80, '\xdb') + "\r\n\xdb\r\n"},
    };
    for (const Case& c : cases) {
        // The file printer appends, so the output of the case before has to go first.
        fs::remove(out());
        Printer printer(Printer::Setup{out()});
        printer.print_line(c.text);
        printer.close();
        EXPECT_EQ(test::read_bytes(out()), c.bytes) << c.what;
    }
}

TEST_F(PrinterTest, FilePrinterAppendsEachByteAtOnce) {
    std::ofstream(out()) << "before\n";
    Printer printer(Printer::Setup{out()});
    printer.print_line("one");
    EXPECT_EQ(test::read_bytes(out()), "before\none\r\n");  // nothing held back
    printer.end_job();
    printer.print_line("two");
    EXPECT_EQ(test::read_bytes(out()), "before\none\r\ntwo\r\n");
}

TEST_F(PrinterTest, CommandPrinterGetsOneJobPerDocument) {
    // cat ends only when its input is closed, so the word job marks the end of each job. The bytes
    // are compared right after end_job, which therefore has to wait until the command is done.
    Printer printer(Printer::Setup{"|cat >> '" + out() + "'; echo job >> '" + out() + "'"});
    printer.print_line("first");
    printer.print_line(std::string(100, 'z'));
    printer.end_job();
    EXPECT_EQ(test::read_bytes(out()), "first\r\n" + std::string(80, 'z') + "\r\n" + std::string(20, 'z') + "\r\njob\n");
    printer.print_line("second");
    printer.end_job();
    printer.end_job();  // no job open: nothing happens
    EXPECT_EQ(test::read_bytes(out()), "first\r\n" + std::string(80, 'z') + "\r\n" + std::string(20, 'z') + "\r\njob\nsecond\r\njob\n");
}

TEST_F(PrinterTest, AJobEndsWhenTheProgramWaitsForTheUser) {
    Settings settings;
    settings.printer = "|cat >> '" + out() + "'; echo job >> '" + out() + "'";
    ScriptedDevice device;
    Console console(device, settings);
    console.print_line("page");
    // With no key in the script the pause throws, but the job has been closed and waited for by
    // then.
    EXPECT_THROW(console.pause(0), ScriptEnded);
    EXPECT_EQ(test::read_bytes(out()), "page\r\njob\n");
}

TEST_F(PrinterTest, FailingPrinterCommands) {
    Printer failing(Printer::Setup{"|cat > /dev/null; exit 3"});
    failing.print_line("x");
    // The command's exit status is known only when it ends, so the error comes from end_job and
    // not from print_line.
    test::expect_error(ErrorCode::device_unavailable, [&] { failing.end_job(); });

    // A command that stops reading: the bytes are refused, the program lives on.
    Printer closed(Printer::Setup{"|exec 0<&-; sleep 0"});
    test::expect_error(ErrorCode::device_unavailable, [&] {
        for (int i = 0; i < 10000; ++i) closed.print_line(std::string(79, 'x'));
    });
}

// Each step adds one candidate: with neither there is an error, then lp on the search path takes
// the job, and once lp0 exists it is chosen although lp is still there. That last check needs the
// steps in this order.
TEST_F(PrinterTest, DefaultPrinterLookup) {
    Printer nothing(bare_machine());
    test::expect_error(ErrorCode::device_unavailable, [&] { nothing.print_line("x"); });

    fs::create_directory(folder_ / "bin");
    fs::path spooler = folder_ / "bin" / "lp";
    std::ofstream(spooler) << "#!/bin/sh\ncat >> '" << out() << "'\n";
    fs::permissions(spooler, fs::perms::owner_all);
    Printer spooled(bare_machine());
    spooled.print_line("spooled");
    spooled.end_job();
    EXPECT_EQ(test::read_bytes(out()), "spooled\r\n");

    std::ofstream(folder_ / "lp0") << "";
    Printer device(bare_machine());
    device.print_line("device");
    device.close();
    EXPECT_EQ(test::read_bytes(folder_ / "lp0"), "device\r\n");
}

TEST_F(PrinterTest, DeviceErrors) {
    // /dev/full refuses each write as if no space were left, which Printer reports as
    // out_of_paper.
    Printer full(Printer::Setup{"/dev/full"});
    test::expect_error(ErrorCode::out_of_paper, [&] { full.print_line("x"); });
    Printer missing(Printer::Setup{(folder_ / "no" / "device").string()});
    test::expect_error(ErrorCode::device_unavailable, [&] { missing.print_line("x"); });
    // A FIFO that nobody reads is a printer that is off: not waited for.
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    Printer unread(Printer::Setup{(folder_ / "fifo").string()});
    test::expect_error(ErrorCode::device_unavailable, [&] { unread.print_line("x"); });
}

TEST_F(PrinterTest, ABreakEndsTheWaitForAPrinterThatTakesNothing) {
    Settings settings;
    // sleep never reads its input, so the pipe fills up and print_line has to wait; the break
    // asked for beforehand must end that wait.
    settings.printer = "|exec sleep 1";
    ScriptedDevice device;
    Console console(device, settings);
    device.request_break();
    console.pause(0);
    try {
        // Far more than the pipe holds.
        for (int i = 0; i < 2000; ++i) console.print_line(std::string(79, 'x'));
        ADD_FAILURE() << "the printer took everything";
    } catch (const KeluError& error) {
        EXPECT_TRUE(error.is_break()) << error.what();
    }
}

TEST_F(PrinterTest, ABreakWhileTheJobIsWaitedForEndsAsABreakNotAsAJobPrinted) {
    Printer printer(Printer::Setup{"|exec sleep 2"});
    printer.print_line("x");
    // Set after print_line and true from the first call, so what gives up is the wait in end_job
    // for the two-second command.
    printer.stop_waiting_when([] { return true; });
    try {
        printer.end_job();
        ADD_FAILURE() << "the job was taken as printed";
    } catch (const KeluError& error) {
        EXPECT_TRUE(error.is_break()) << error.what();
    }
}

}  // namespace
}  // namespace kelu
