/*
 * Checks Printer from the text given to print_line to the bytes that arrive at a file, a shell
 * command, a character device or the machine's default printer. The kind of target decides the
 * form unless the setup names one: code page 437 for a device, UTF-8 for a file or a command. A
 * command gets one job, from the first line printed to end_job, which waits for the command to
 * finish, so the tests read its output right after. The rest covers how failures become errors and
 * how a break ends a wait; some tests go through Console to check that its settings and pauses
 * reach the printer.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/model/error.h"
#include "console/run/printer.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/screen/expect_error.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
protected:
    std::string out() const { return (folder_ / "out").string(); }


    // No spooler and no printer device, unless a test puts them in the folder.
    Printer::Setup bare_machine() const {
        // Both places lie in the test's own folder and are absent until a test creates them, so
        // the default printer can't be one of the real machine.
        Printer::Setup setup;
        setup.default_devices = {(folder_ / "usb-lp0").string(), (folder_ / "lp0").string()};
        setup.search_path = (folder_ / "bin").string();
        return setup;
    }

    test::TempFolder folder{test::TempFolder::aside, "kelu-printer-"};
    // Initialised from folder, so it must stay declared after it: members are built in the order
    // of their declaration.
    const fs::path folder_{folder.path()};
};

// A character device that shows what is written to it: the far side of a
// pseudo-terminal in raw mode, so that its bytes pass unchanged.
class FakePort {
public:
    FakePort() {
        // On failure the descriptors keep -1 and path() is empty, which a test can check before it
        // prints.
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        termios modes{};
        tcgetattr(slave_, &modes);
        // Without raw mode the terminal would itself turn each LF into CR LF, and the bytes
        // received would not be those the printer sent.
        cfmakeraw(&modes);
        tcsetattr(slave_, TCSANOW, &modes);
    }
    ~FakePort() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    // A copy would close the same two descriptors a second time.
    FakePort(const FakePort&) = delete;
    FakePort& operator=(const FakePort&) = delete;

    std::string path() const { return slave_ >= 0 ? ttyname(slave_) : ""; }
    // What has come so far.
    std::string received() const {
        std::string bytes;
        pollfd ready{master_, POLLIN, 0};
        char block[4096];
        // Reads until nothing has come for 200 ms; the wait starts anew after each block, so a
        // long text is not cut short. A closed far side makes read give 0 or less and ends the
        // loop too.
        while (poll(&ready, 1, 200) > 0) {
            ssize_t got = read(master_, block, sizeof block);
            if (got <= 0) break;
            bytes.append(block, static_cast<std::size_t>(got));
        }
        return bytes;
    }

private:
    int master_ = -1;
    // Kept open for the object's whole life, so the reading side sees no hang-up when the printer
    // closes its own descriptor.
    int slave_ = -1;
};

// A line as the document holds it, in code page 437, and the UTF-8 that shows it.
const Text accented_line = "esque\x87" "a a consulta \x85s 15h";
// The UTF-8 constants already hold the CR LF that print_line adds; the Text ones don't, so the
// code page 437 checks append it themselves.
const std::string accented_utf8 = "esqueça a consulta às 15h\r\n";
const Text glyph_line = "\x01 \x7f \xc9\xcd\xbb \x1b";
const std::string glyph_utf8 = "☺ ⌂ ╔═╗ ←\r\n";

TEST_F(PrinterTest, LinesBreakAtEightyColumnsAndEndWithCrLf) {
    struct Case {
        const char* what;
        Text text;
        std::string bytes;
    };
    const std::string x80(80, 'x');
    // print_line adds its own line end after whatever the text ends with, so "ab" and a CR give
    // two. A CR also takes the column back to 0: 70 x, a CR and 70 z pass without a break. A Tab
    // takes no column in this form, so after 79 x and a Tab the y is the 80th character and z goes
    // to the next line.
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
    // Chosen: code page 437, byte for byte as the document holds it.
    for (const Case& c : cases) {
        // A file printer appends, so the bytes of the case before must go first.
        fs::remove(out());
        Printer printer(Printer::Setup{out(), PrintForm::cp437});
        printer.print_line(c.text);
        printer.close();
        EXPECT_EQ(test::read_bytes(out()), c.bytes) << c.what;
    }
}

TEST_F(PrinterTest, FilePrinterAppendsEachByteAtOnce) {
    // The unnamed stream is closed at the end of this statement, so its line is in the file before
    // the printer writes.
    std::ofstream(out()) << "before\n";
    Printer printer(Printer::Setup{out()});
    printer.print_line("one");
    EXPECT_EQ(test::read_bytes(out()), "before\none\r\n");  // nothing held back
    // Ending a job adds nothing to a file, and the printer can be used on.
    printer.end_job();
    printer.print_line("two");
    EXPECT_EQ(test::read_bytes(out()), "before\none\r\ntwo\r\n");
}

TEST_F(PrinterTest, CommandPrinterGetsOneJobPerDocument) {
    // cat reads until its input ends, which is when the job ends, and then the shell writes "job".
    // The word thus counts the jobs and shows that end_job waited for the last command in the
    // line.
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
    // The device has no keys scripted, so the pause throws ScriptEnded; by then the open job must
    // have been ended, as the file shows.
    EXPECT_THROW(console.pause(0), ScriptEnded);
    EXPECT_EQ(test::read_bytes(out()), "page\r\njob\n");
}

TEST_F(PrinterTest, FailingPrinterCommands) {
    // This command reads all it is given, so print_line succeeds and the status 3 shows up when
    // the job ends.
    Printer failing(Printer::Setup{"|cat > /dev/null; exit 3"});
    failing.print_line("x");
    test::expect_error(ErrorCode::device_unavailable, [&] { failing.end_job(); });

    // A command that stops reading: the bytes are refused, the program lives on.
    Printer closed(Printer::Setup{"|exec 0<&-; sleep 0"});
    test::expect_error(ErrorCode::device_unavailable, [&] {
        // The first lines may still fit in the pipe before the shell has closed its input, so one
        // line might not fail. 10000 lines of 81 bytes are far more than a pipe holds by default.
        for (int i = 0; i < 10000; ++i) closed.print_line(std::string(79, 'x'));
    });
}

TEST_F(PrinterTest, AFileOrACommandGetsUtf8) {
    Printer file(Printer::Setup{out()});
    file.print_line(accented_line);
    file.print_line(glyph_line);
    file.close();
    EXPECT_EQ(test::read_bytes(out()), accented_utf8 + glyph_utf8);

    // The command appends to the same file, which still holds the file printer's output.
    fs::remove(out());
    Printer command(Printer::Setup{"|cat >> '" + out() + "'"});
    command.print_line(accented_line);
    command.print_line(glyph_line);
    command.end_job();
    EXPECT_EQ(test::read_bytes(out()), accented_utf8 + glyph_utf8);
}

TEST_F(PrinterTest, ADeviceGetsCodePage437) {
    FakePort port;
    ASSERT_FALSE(port.path().empty());
    // No form is given: the printer has to see for itself that the path is a character device.
    Printer device(Printer::Setup{port.path()});
    device.print_line(accented_line);
    device.print_line(glyph_line);
    EXPECT_EQ(port.received(), accented_line + "\r\n" + glyph_line + "\r\n");
}

TEST_F(PrinterTest, TheSettingChoosesTheForm) {
    FakePort port;
    // The reverse of what each target gets by itself: UTF-8 for a device here, code page 437 for a
    // plain file below.
    Printer device(Printer::Setup{port.path(), PrintForm::utf8});
    device.print_line(accented_line);
    EXPECT_EQ(port.received(), accented_utf8);

    // As KELU_PRINTER_FORM gives it to the console.
    Settings settings;
    settings.printer = out();
    settings.printer_form = "437";
    ScriptedDevice screen;
    Console console(screen, settings);
    console.print_line(glyph_line);
    EXPECT_EQ(test::read_bytes(out()), glyph_line + "\r\n");
}

TEST_F(PrinterTest, DefaultPrinterIsTheFirstOfLpLprAndTheDevicesThatIsThere) {
    // The machine's devices, which the cases below stand in for.
    EXPECT_EQ(Printer::Setup{}.default_devices, (std::vector<std::string>{"/dev/usb/lp0", "/dev/lp0"}));
    struct Case {
        std::set<std::string> there;  // of lp, lpr, usb-lp0, lp0
        const char* printed_by;       // nothing: "Device unavailable"
    };
    const Case cases[] = {
        {{"lp", "lpr", "usb-lp0", "lp0"}, "lp"},
        {{"lpr", "usb-lp0", "lp0"}, "lpr"},
        {{"usb-lp0", "lp0"}, "usb-lp0"},
        {{"lp0"}, "lp0"},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        // Takes away the spoolers of the case before; the loop below does the same for the devices
        // and the output files, so a case finds just what it lists.
        fs::remove_all(folder_ / "bin");
        fs::create_directory(folder_ / "bin");
        for (const char* name : {"lp", "lpr", "usb-lp0", "lp0", "lp.out", "lpr.out"}) fs::remove(folder_ / name);
        for (const std::string& name : c.there) {
            if (name == "lp" || name == "lpr") {
                // A spooler that keeps its job in a file of its own name.
                fs::path spooler = folder_ / "bin" / name;
                std::ofstream(spooler) << "#!/bin/sh\ncat >> '" << (folder_ / (name + ".out")).string() << "'\n";
                // A spooler is run as a program, so the script needs the right to execute.
                fs::permissions(spooler, fs::perms::owner_all);
            } else {
                // An empty regular file in the device's place: it can be opened and written, but
                // as it is no character device it gets UTF-8.
                std::ofstream(folder_ / name) << "";
            }
        }
        std::string what = c.printed_by ? c.printed_by : "none";
        Printer printer(bare_machine());
        if (!c.printed_by) {
            // With nothing found the error comes at the first line printed, not when the Printer
            // is made.
            test::expect_error(ErrorCode::device_unavailable, [&] { printer.print_line("x"); }, what);
            continue;
        }
        printer.print_line(accented_line);
        printer.end_job();
        printer.close();
        const std::string name = c.printed_by;
        // A spooler's text lands in its .out file, a device's in the device itself. With lpr,
        // usb-lp0 and lp0 there, lpr.out must hold the line and the other three must read as
        // empty.
        const std::string receiver = name == "lp" || name == "lpr" ? name + ".out" : name;
        // Spoolers and these files (not devices) get UTF-8; no other gets anything.
        for (const char* file : {"lp.out", "lpr.out", "usb-lp0", "lp0"})
            EXPECT_EQ(test::read_bytes(folder_ / file), file == receiver ? accented_utf8 : "") << what << ": " << file;
    }

    // A device among the defaults gets code page 437.
    FakePort port;
    Printer::Setup setup = bare_machine();
    // The last case left the bin folder empty, so the search passes lp and lpr and comes to this
    // port.
    setup.default_devices = {port.path()};
    Printer device(setup);
    device.print_line(accented_line);
    EXPECT_EQ(port.received(), accented_line + "\r\n");
}

TEST_F(PrinterTest, DeviceErrors) {
    // On Linux each write to /dev/full fails for lack of space, which the printer reports as out
    // of paper.
    Printer full(Printer::Setup{"/dev/full"});
    test::expect_error(ErrorCode::out_of_paper, [&] { full.print_line("x"); });
    Printer missing(Printer::Setup{(folder_ / "no" / "device").string()});
    test::expect_error(ErrorCode::device_unavailable, [&] { missing.print_line("x"); });
    // A FIFO that nobody reads is a printer that is off: not waited for.
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    // A plain open of a FIFO for writing would block until a reader came, and the test would hang
    // here.
    Printer unread(Printer::Setup{(folder_ / "fifo").string()});
    test::expect_error(ErrorCode::device_unavailable, [&] { unread.print_line("x"); });
}

TEST_F(PrinterTest, ABreakEndsTheWaitForAPrinterThatTakesNothing) {
    Settings settings;
    settings.printer = "|exec sleep 1";
    ScriptedDevice device;
    Console console(device, settings);
    // The pause stands outside the try, so the break must not come out of it as an error; it has
    // to end the printing below.
    device.request_break();
    console.pause(0);
    // The command never reads. 2000 lines of 81 bytes are 162,000, and a Linux pipe holds 65,536
    // by default, so the printing can't get through without waiting.
    try {
        // Far more than the pipe holds.
        for (int i = 0; i < 2000; ++i) console.print_line(std::string(79, 'x'));
        ADD_FAILURE() << "the printer took everything";
    } catch (const KeluError& error) {
        // A printer failure is a KeluError too, so catching one is not enough: it has to be the
        // break.
        EXPECT_TRUE(error.is_break()) << error.what();
    }
}

TEST_F(PrinterTest, ABreakWhileTheJobIsWaitedForEndsAsABreakNotAsAJobPrinted) {
    Printer printer(Printer::Setup{"|exec sleep 2"});
    // One line fits in the pipe though the command never reads it, so this returns at once and the
    // wait falls to end_job.
    printer.print_line("x");
    // Set after the line is printed, so the condition meets the wait for the command's end.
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
