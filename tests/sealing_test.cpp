// Sealing and unsealing documents: what C and D receive, what lies on disk after every
// failure, and the reseal of a deciphered document on every way out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/env_setting.h"
#include "support/expect_error.h"
#include "support/fake_cipher.h"
#include "support/file_bytes.h"
#include "support/scripted_device.h"
#include "support/sealed_forms.h"
#include "support/temp_folder.h"
#include "support/test_settings.h"

namespace kelu {
namespace {

using test::error_of;

namespace fs = std::filesystem;

// Lines are split at the line feed alone, so a carriage return stays at the end of its line. A
// missing file gives an empty list, not an error, so a log that was not written reads as no
// entries.
std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using test::copies;
// Status 3 is D's "could not decipher"; any other failure is a failure.
const char* const copies_then_fails = "cp \"$2\" \"$3\"; exit 4";
// The command's second argument is the .tmp it reads and the third the .dir it writes, so this
// leaves three bytes under the document's own name before it fails.
const char* const leaves_part_and_fails = "head -c 3 \"$2\" > \"$3\"; exit 1";
// Success by status with no file at the third argument: the exit status alone cannot tell the
// caller that a document was made.
const char* const makes_nothing = "exit 0";

// The comma lies inside the quotes, so it belongs to the second item; read_file_item gives the
// first back without its quotes, as "first line".
const char* const plain_form = "\"first line\"\r\n\"second, with a comma\"\r\n";

// Each test runs in a fresh folder of its own as the current directory, where fake
// commands are found first.
class Sealing : public ::testing::Test {
protected:
    // A fake cipher command that records its call (in runs.log, <name>.args,
    // <name>.env and <name>.stdin), then does what it is told.
    void fake_command(const std::string& name, const std::string& behaviour) {
        // The behaviour comes last because it may end the script with its own exit status; by then
        // the call is on record and standard input is read to its end. runs.log is appended to and
        // so grows over several calls, while .args, .env and .stdin are begun anew and show only
        // the latest call of that name. The first line of .args is the argument count, followed by
        // one argument a line.
        test::write_fake_cipher(name,
                   "echo " + name + " >> runs.log\n"
                   "printf '%s\\n' \"$#\" > " + name + ".args\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\" >> " + name + ".args; done\n"
                   "env > " + name + ".env\n"
                   "cat > " + name + ".stdin\n" +
                   behaviour);
    }

    // The names of the fake commands in the order they started, with repeats; empty when none has
    // run since runs.log was last removed.
    std::vector<std::string> runs() const { return read_lines(folder_ / "runs.log"); }


    // The file an argument of a command names.
    fs::path named(const std::string& argument) const { return fs::weakly_canonical(folder_ / argument); }

    test::CheapKeys cheap_keys_;  // the real commands stay quick
    test::TempFolder current_;
    // Canonical, so that a symbolic link in the temporary folder's path cannot make equal files
    // compare as different against named(). It is initialised from current_ and must stay declared
    // after it.
    fs::path folder_{fs::canonical(current_.path())};
    // For tests that leave the device in its first state. Those that ask for a break or a hang-up,
    // or turn interaction off, make a device of their own, so that this state does not reach the
    // next case.
    ScriptedDevice device_;
};

struct PasswordCase {
    const char* what;
    std::string password;
};

// Each password goes through C and then D. The fakes copy their input, so the document should come
// out of both with the bytes it had, and what is left to check is how the command was called.
TEST_F(Sealing, CommandsGetDashAndDiskPathsAndThePasswordOnlyOnStandardInput) {
    const PasswordCase cases[] = {
        {"a plain word", "segredo"},
        {"an empty password", ""},
        {"blanks inside and around", " duas palavras  e mais "},
        {"bytes above 127", cp437("olá, café")},
    };
    fake_command("C", copies);
    fake_command("D", copies);
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.what);
        Console console(device_, test::cheap_key_settings());
        Secret password;
        password.assign(c.password);
        for (const char* command : {"C", "D"}) {
            SCOPED_TRACE(command);
            // Written afresh for each command, so that D's result does not rest on what C left
            // behind.
            test::write_bytes("010198.dir", plain_form);
            if (command[0] == 'C')
                console.seal_document("010198", password);
            else
                console.unseal_document("010198", password);

            // Four lines are the count and three arguments: "3", then "-", then the .tmp to read,
            // then the .dir to write.
            std::vector<std::string> args = read_lines(folder_ / (std::string(command) + ".args"));
            ASSERT_EQ(args.size(), 4u);
            EXPECT_EQ(args[0], "3");
            EXPECT_EQ(args[1], "-");
            EXPECT_EQ(named(args[2]), folder_ / "010198.tmp");
            EXPECT_EQ(named(args[3]), folder_ / "010198.dir");
            // The whole of standard input is compared, so a line end or other terminator added
            // after the password would fail here, and so would a conversion of the bytes above
            // 127.
            EXPECT_EQ(test::read_bytes(std::string(command) + ".stdin"), c.password);
            // An empty string is found at position 0 of any text, so the search would fail for the
            // empty password without a leak.
            if (!c.password.empty()) {
                EXPECT_EQ(test::read_bytes(std::string(command) + ".env").find(c.password), std::string::npos);
            }
            // The fake wrote this from the .tmp, so equal bytes show that the .tmp held the whole
            // document when the command started.
            EXPECT_EQ(test::read_bytes("010198.dir"), plain_form);
            EXPECT_FALSE(fs::exists("010198.tmp"));
        }
    }
}

// The name as given to the console may differ from the one on disk in letter case or in encoding.
// The command must be handed the disk's spelling, and no second file may appear under another.
TEST_F(Sealing, NamesReachTheCommandAsTheyLieOnDisk) {
    struct Case {
        const char* what;
        Text name;
        std::string on_disk;
        std::vector<std::string> absent;
    };
    // The absent names are those a wrong spelling would create, together with the temporaries that
    // must be gone after the seal. For "abc" against ABC.DIR that means abc.dir, and the .tmp in
    // both cases.
    const Case cases[] = {
        {"a document spelled in capitals keeps its spelling", "abc", "ABC.DIR", {"abc.dir", "abc.tmp", "ABC.TMP"}},
        {"a name with a byte above 127 is UTF-8 on disk", cp437("café"), "café.dir", {"café.tmp"}},
    };
    // Turning small letters into capitals shows that the final bytes came out of C; a plain copy
    // could not be told from a document that was not touched.
    fake_command("C", "tr a-z A-Z < \"$2\" > \"$3\"");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_bytes(c.on_disk, plain_form);
        Console console(device_, test::cheap_key_settings());
        Secret password;
        console.seal_document(c.name, password);

        std::vector<std::string> args = read_lines(folder_ / "C.args");
        ASSERT_EQ(args.size(), 4u);
        EXPECT_EQ(named(args[3]), folder_ / c.on_disk);
        EXPECT_EQ(test::read_bytes(c.on_disk), "\"FIRST LINE\"\r\n\"SECOND, WITH A COMMA\"\r\n");
        for (const std::string& other : c.absent) EXPECT_FALSE(fs::exists(other)) << other;
    }
}

// The fake logs its name before anything else, so a missing runs.log proves that D was not
// started. Error 53 must come before a temporary is made, too.
TEST_F(Sealing, UnsealingWithoutDocumentEndsWithFileNotFoundBeforeAnyCommand) {
    fake_command("D", copies);
    Console console(device_, test::cheap_key_settings());
    Secret password;
    EXPECT_EQ(error_of([&] { console.unseal_document("010198", password); }), 53);
    EXPECT_FALSE(fs::exists("runs.log"));
    EXPECT_FALSE(fs::exists("010198.tmp"));
}

// Neither file here is a sealed form, so they cannot be the two halves of an interrupted seal. The
// console must then refuse with error 58 and keep both, since either might be the only copy of
// something.
TEST_F(Sealing, LeftoverTemporaryEndsWithFileAlreadyExistsAndTouchesNothing) {
    fake_command("C", copies);
    fake_command("D", copies);
    for (bool sealing : {true, false}) {
        SCOPED_TRACE(sealing ? "seal" : "unseal");
        test::write_bytes("010198.dir", "document");
        test::write_bytes("010198.tmp", "left from before");
        Console console(device_, test::cheap_key_settings());
        Secret password;
        EXPECT_EQ(error_of([&] {
                      if (sealing)
                          console.seal_document("010198", password);
                      else
                          console.unseal_document("010198", password);
                  }),
                  58);
        EXPECT_EQ(test::read_bytes("010198.dir"), "document");
        EXPECT_EQ(test::read_bytes("010198.tmp"), "left from before");
        EXPECT_FALSE(fs::exists("runs.log"));
    }
}

TEST_F(Sealing, FailedCommandPutsTheDocumentBackAndEndsWithDeviceIoError) {
    struct Case {
        const char* what;
        const char* behaviour;
    };
    const Case cases[] = {
        {"exits non-zero after a full copy", copies_then_fails},
        {"exits non-zero leaving part of a file", leaves_part_and_fails},
        {"exits 0 and makes no file", makes_nothing},
    };
    // After the end-of-file mark 0x1a come a zero byte, 0xff and a line end, so a restore that
    // stops at the mark or treats the document as text would lose bytes. The length 4 is given
    // because the literal would otherwise end at its zero byte.
    const std::string original = std::string(plain_form) + '\x1a' + std::string("\x00\xff\r\n", 4);
    for (const Case& c : cases) {
        for (bool sealing : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (sealing ? ", seal" : ", unseal"));
            // The log is appended to, so runs of the case before would otherwise be counted in
            // this one.
            fs::remove("runs.log");
            fake_command("C", c.behaviour);
            fake_command("D", c.behaviour);
            test::write_bytes("010198.dir", original);
            ScriptedDevice device;
            // fatal_report is called below, and without an interactive device it does not wait for
            // a key.
            device.set_interactive(false);
            Console console(device, test::cheap_key_settings());
            Secret password;
            password.assign("segredo");
            // Caught by hand and not through error_of, because the error object itself has to go
            // on to fatal_report, as it would when a real run ends.
            try {
                if (sealing)
                    console.seal_document("010198", password);
                else
                    console.unseal_document("010198", password);
                ADD_FAILURE() << "the run went on";
            } catch (const KeluError& error) {
                EXPECT_EQ(error.number(), 57);
                // A document that was never deciphered is not sealed again on the way out.
                console.fatal_report(error);
            }
            EXPECT_EQ(test::read_bytes("010198.dir"), original);
            EXPECT_FALSE(fs::exists("010198.tmp"));
            // One entry only: the failed command is not tried again, and fatal_report starts no C
            // after a failed D.
            EXPECT_EQ(runs(), std::vector<std::string>{sealing ? "C" : "D"});
        }
    }
}

TEST_F(Sealing, CommandLineTooLongEndsWithIllegalFunctionCallAndTheDocumentBack) {
    // Six folders of eight characters: the two paths and "C -" pass 124 characters.
    std::string folders;
    // Nine characters with the slash, 54 in all. With "doc.tmp" or "doc.dir" each path has 61, so
    // "C - ", the first path, a blank and the second make 4 + 61 + 1 + 61 = 127, just past the
    // limit.
    for (int i = 0; i < 6; ++i) folders += "abcdefgh/";
    fs::create_directories(folders);
    fake_command("C", copies);
    test::write_bytes(folders + "doc.dir", plain_form);
    Console console(device_, test::cheap_key_settings());
    Secret password;
    // The refusal must leave the document under its own name with no .tmp beside it, and the
    // missing runs.log shows that C was not started with a shortened line.
    EXPECT_EQ(error_of([&] { console.seal_document(folders + "doc", password); }), 5);
    EXPECT_EQ(test::read_bytes(folders + "doc.dir"), plain_form);
    EXPECT_FALSE(fs::exists(folders + "doc.tmp"));
    EXPECT_FALSE(fs::exists("runs.log"));
}

// No fake is written here, so the real C and D run, and the plain form must survive the full
// round.
TEST_F(Sealing, RealCommandsGiveThePlainFormBack) {
    Console console(device_, test::cheap_key_settings());
    Secret password;
    password.assign("duas palavras");
    test::write_bytes("010198.dir", plain_form);

    console.seal_document("010198", password);
    std::string sealed = test::read_bytes("010198.dir");
    EXPECT_NE(sealed, plain_form);
    EXPECT_EQ(sealed.find("first line"), std::string::npos);
    // The sealed file may be open to its owner alone: each permission bit of the group and of
    // others must be off.
    EXPECT_EQ(fs::status("010198.dir").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);

    console.unseal_document("010198", password);
    EXPECT_EQ(test::read_bytes("010198.dir"), plain_form);
    EXPECT_FALSE(fs::exists("010198.tmp"));
}

// A version 1 header carries no lanes, so the return has to choose them: it writes version 2 with
// 4. Unlike its neighbours, this test makes the console with its default settings.
TEST_F(Sealing, ADocumentOfVersion1ReturnsAsVersion2InNoFewerLanes) {
    Console console(device_);
    Secret password;
    password.assign("duas palavras");
    test::write_bytes("010198.dir", test::sealed_version_1(plain_form, "duas palavras"));

    console.unseal_document("010198", password);
    EXPECT_EQ(test::read_bytes("010198.dir"), plain_form);
    console.seal_document("010198", password);
    const std::string sealed = test::read_bytes("010198.dir");
    // An assertion, so that a short or empty file ends the test here and the header fields below
    // are not read past its end.
    ASSERT_GT(sealed.size(), test::header_size);
    // Eight letters and the version byte, nine in all.
    EXPECT_EQ(sealed.substr(0, 9), std::string("KELUSEAL\x02", 9));
    EXPECT_EQ(test::little_endian(sealed, test::lanes_at, 1), 4u);
    console.unseal_document("010198", password);
    EXPECT_EQ(test::read_bytes("010198.dir"), plain_form);
}

// The fakes only copy, so a second seal would leave no trace in the document; the log alone shows
// whether end_program sealed again what seal_document had already dealt with.
TEST_F(Sealing, SealOfTheSameNameEndsTheRecordOfTheUnsealedDocument) {
    fake_command("C", copies);
    fake_command("D", copies);
    test::write_bytes("010198.dir", plain_form);
    Console console(device_, test::cheap_key_settings());
    Secret password;
    console.unseal_document("010198", password);
    console.seal_document("010198", password);
    // end_program leaves by throwing ProgramEnd, so the exception is its normal result and not a
    // failure.
    EXPECT_THROW(console.end_program(), ProgramEnd);
    EXPECT_EQ(runs(), (std::vector<std::string>{"D", "C"}));
}

// Every way the run can end while a document lies deciphered: it is sealed again with
// its password, file 2 closed first, and no temporary file is left.
TEST_F(Sealing, EveryWayOutSealsAnUnsealedDocumentAgain) {
    struct Way {
        const char* what;
        std::function<void(Console&, ScriptedDevice&)> end;
    };
    // Runs an operation that must fail and hands its error to fatal_report, the step that has to
    // seal the document again. The return keeps a proper failure from reaching ADD_FAILURE, which
    // is for an operation that came back without an error.
    const auto report = [](Console& console, const std::function<void()>& failing) {
        try {
            failing();
        } catch (const KeluError& error) {
            console.fatal_report(error);
            return;
        }
        ADD_FAILURE() << "the run went on";
    };
    const Way ways[] = {
        {"a failing operation",
         [&](Console& console, ScriptedDevice& device) {
             // A key typed now would go to C; the report does not wait for one.
             device.set_interactive(false);
             report(console, [&] { console.delete_file("missing.dir"); });
         }},
        {"a break",
         [&](Console& console, ScriptedDevice& device) {
             device.request_break();
             device.type("x");
             report(console, [&] { console.wait_for_key(); });
         }},
        {"a hang-up",
         [&](Console& console, ScriptedDevice& device) {
             device.request_hangup();
             report(console, [&] { console.wait_for_key(); });
         }},
        {"the end of the program",
         [](Console& console, ScriptedDevice&) { EXPECT_THROW(console.end_program(), ProgramEnd); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        test::write_bytes("010198.dir", plain_form);
        Secret password;
        password.assign("abre-te sésamo");
        {
            // The block ends this console and its device before the result is read, so the checks
            // below see only what the run left on disk.
            ScriptedDevice device;
            Console console(device, test::cheap_key_settings());
            // Sealing first gives the real D something to decipher; the unseal then leaves the
            // document plain and its password with the console.
            console.seal_document("010198", password);
            console.unseal_document("010198", password);
            // Left open on purpose: the way out has to close file 2 itself before it can seal the
            // document.
            console.open_for_reading("010198.dir", 2);
            EXPECT_EQ(console.read_file_item(2), "first line");
            way.end(console, device);
        }
        EXPECT_NE(test::read_bytes("010198.dir"), plain_form);
        EXPECT_FALSE(fs::exists("010198.tmp"));

        ScriptedDevice device;
        Console console(device, test::cheap_key_settings());
        // A new console knows nothing of the earlier run, so getting the plain form back proves
        // that the reseal used the same password and not an empty or damaged one.
        console.unseal_document("010198", password);
        EXPECT_EQ(test::read_bytes("010198.dir"), plain_form);
    }
}

// D exits 3 when it could not decipher, with its notice in place of the plain form.
const char* const writes_notice = "printf '\"aviso\"\\r\\n\\032' > \"$3\"; cat \"$2\" >> \"$3\"; exit 3";

// Status 3 is not an error to the caller: the unseal returns and the notice can be read as a
// document. The way back must then restore the first sealed bytes, since sealing the notice would
// put it in place of the document's contents.
TEST_F(Sealing, UndecipheredDocumentGetsItsOwnSealedFormBackOnEveryWayAndCNeverRuns) {
    // Nine bytes of header and sixty of filler. It need not be a valid sealed form, because the
    // fake D does not look at it.
    const std::string sealed = std::string("KELUSEAL\x01") + std::string(60, '\x07');
    fake_command("C", copies);
    fake_command("D", writes_notice);
    struct Way {
        const char* what;
        std::function<void(Console&, ScriptedDevice&)> back;
    };
    const Way ways[] = {
        {"the return", [](Console& console, ScriptedDevice&) {
             Secret password;
             console.seal_document("010198", password);
         }},
        {"the end of the program",
         [](Console& console, ScriptedDevice&) { EXPECT_THROW(console.end_program(), ProgramEnd); }},
        {"a hang-up",
         [](Console& console, ScriptedDevice& device) {
             device.request_hangup();
             try {
                 console.wait_for_key();
             } catch (const KeluError& error) {
                 console.fatal_report(error);
             }
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        fs::remove("runs.log");
        test::write_bytes("010198.dir", sealed);
        {
            ScriptedDevice device;
            Console console(device, test::cheap_key_settings());
            Secret password;
            console.unseal_document("010198", password);
            console.open_for_reading("010198.dir", 2);
            // The file now holds the notice, the end-of-file mark and then the sealed bytes; the
            // first item read is the notice.
            EXPECT_EQ(console.read_file_item(2), "aviso");
            way.back(console, device);
        }
        EXPECT_EQ(test::read_bytes("010198.dir"), sealed);
        EXPECT_FALSE(fs::exists("010198.tmp"));
        // D alone. A C in the log would mean that the notice, or the already sealed form, had been
        // sealed.
        EXPECT_EQ(runs(), std::vector<std::string>{"D"});
    }
}

// The cost fields of a sealed header: passes at offset 9, memory at 13, little endian,
// and in version 2 the lanes at 21; without lanes, a version 1 header.
std::string sealed_at_cost(std::uint32_t passes, std::uint64_t memory, int lanes = 0) {
    std::string bytes = lanes == 0 ? "KELUSEAL\x01" : "KELUSEAL\x02";
    // The shift binds before the mask, so byte k is taken from the low end: 5 passes become 05 00
    // 00 00, and a memory of 300 << 20, which is 0x12C00000, becomes 00 00 C0 12 and four zero
    // bytes.
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>(passes >> (8 * k) & 0xff);
    for (int k = 0; k < 8; ++k) bytes += static_cast<char>(memory >> (8 * k) & 0xff);
    if (lanes != 0) bytes += static_cast<char>(lanes);
    return bytes + std::string(56, 'x');
}

// Each cost is the larger of the document's and the setting's, chosen field by field, so that
// opening and returning a document does not weaken it.
TEST_F(Sealing, AReturnSealsAtNoLessThanTheCostTheDocumentHad) {
    struct Case {
        const char* what;
        std::string document;
        std::vector<std::string> expected;
    };
    // The memory setting shows as 8192: a document with 4 passes and 1024 bytes returns with 4 and
    // 8192, one value from each side. 300 << 20 is the 314572800 expected in the first case.
    // Version 1 has no lanes and gets 4, while the 9 of version 2 are kept.
    const Case cases[] = {
        {"the document's cost above the setting", sealed_at_cost(5, 300u << 20),
         {"KELU_KDF_LANES=4", "KELU_KDF_MEMLIMIT=314572800", "KELU_KDF_OPSLIMIT=5"}},
        {"the setting above the document's cost", sealed_at_cost(1, 4096),
         {"KELU_KDF_LANES=4", "KELU_KDF_MEMLIMIT=8192", "KELU_KDF_OPSLIMIT=1"}},
        {"each the larger of the two", sealed_at_cost(4, 1024),
         {"KELU_KDF_LANES=4", "KELU_KDF_MEMLIMIT=8192", "KELU_KDF_OPSLIMIT=4"}},
        {"version 2: its lanes too", sealed_at_cost(1, 8192, 9),
         {"KELU_KDF_LANES=9", "KELU_KDF_MEMLIMIT=8192", "KELU_KDF_OPSLIMIT=1"}},
    };
    fake_command("C", copies);
    fake_command("D", copies);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_bytes("010198.dir", c.document);
        Console console(device_, test::cheap_key_settings());
        Secret password;
        console.unseal_document("010198", password);
        console.seal_document("010198", password);
        std::vector<std::string> costs;
        for (const std::string& entry : read_lines(folder_ / "C.env"))
            if (entry.starts_with("KELU_KDF_")) costs.push_back(entry);
        // The environment has no fixed order. Sorted, the entries run LANES, MEMLIMIT, OPSLIMIT,
        // as the expected lists do, and an extra KELU_KDF_ entry would fail the comparison.
        std::sort(costs.begin(), costs.end());
        EXPECT_EQ(costs, c.expected);
    }
}

TEST_F(Sealing, LeftoversOfTheDocumentGoWhenItIsOpenedOrWritten) {
    // Names to be removed: a dot, the document or its .tmp in any letter case, then a
    // six-character ending or "sealed"; also the "dcheck" form with two dots in front.
    const std::vector<std::string> leftovers = {".doc.dir.a1B2c3", ".DOC.TMP.xYz123", ".Doc.Dir.sealed",
                                                "..doc.dir.dcheck.AbC123"};
    // Near misses that may be someone's own files: an ending of three characters, one of seven,
    // another document's name, and a name without the leading dot.
    const std::vector<std::string> kept = {".doc.dir.bak", ".doc.dir.a1B2c3d", ".other.dir.a1B2c3", "doc.dir.a1B2c3"};
    fake_command("C", copies);
    fake_command("D", copies);
    for (bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "written" : "opened");
        test::write_bytes("doc.dir", plain_form);
        for (const std::string& name : leftovers) test::write_bytes(name, plain_form);
        for (const std::string& name : kept) test::write_bytes(name, plain_form);
        Console console(device_, test::cheap_key_settings());
        Secret password;
        // Given in capitals while the file is doc.dir, so the clearing must not depend on the
        // spelling used by the caller.
        if (writing) console.open_for_writing("DOC.DIR", 1);
        else console.unseal_document("doc", password);
        for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(name)) << name;
        for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
        // File 1 must be closed before the seal, which works on the document as it lies on disk.
        if (writing) console.close_file(1);
        console.seal_document("doc", password);
    }
}

// What a kill between the steps of an open or a seal leaves: the document under both
// names, one sealed and one plain.
TEST_F(Sealing, LeftoverPairIsTakenUpOnlyWhenTheSealedOneOpensToThePlainOne) {
    Secret password;
    password.assign("certa");
    const std::string other_plain = "\"outra coisa\"\r\n";
    // One real sealed form, made once and used in the cases below, where it stands for plain_form
    // under the password "certa".
    std::string sealed;
    {
        test::write_bytes("010198.dir", plain_form);
        Console console(device_, test::cheap_key_settings());
        console.seal_document("010198", password);
        sealed = test::read_bytes("010198.dir");
    }
    // document is laid down as the .dir and temporary as the .tmp; typed is the password given at
    // the open, and taken_up tells whether the pair should count as one interrupted document.
    struct Case {
        const char* what;
        std::string document, temporary;
        const char* typed;
        bool taken_up;
    };
    // Only the first two pairs hold the same text on both sides under the password typed,
    // whichever name has the sealed half. A wrong password, a different text or two sealed files
    // proves nothing, so the pair is refused.
    const Case cases[] = {
        {"sealed .dir, its plain .tmp", sealed, plain_form, "certa", true},
        {"plain .dir, its sealed .tmp", plain_form, sealed, "certa", true},
        {"sealed .dir, another plain .tmp", sealed, other_plain, "certa", false},
        {"plain .dir, sealed .tmp of another text", other_plain, sealed, "certa", false},
        {"the wrong password", sealed, plain_form, "errada", false},
        {"both sealed", sealed, sealed, "certa", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_bytes("010198.dir", c.document);
        test::write_bytes("010198.tmp", c.temporary);
        ScriptedDevice device;
        Console console(device, test::cheap_key_settings());
        Secret typed;
        typed.assign(c.typed);
        // error_of gives 0 when the call ends without an error, which is the expected result for a
        // pair that is taken up.
        int error = error_of([&] { console.unseal_document("010198", typed); });
        // Comparing the two halves may need files of its own; none with a hidden name of this
        // document may remain, whether the pair was accepted or refused.
        for (const fs::directory_entry& entry : fs::directory_iterator("."))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".010198")) << entry.path();
        if (!c.taken_up) {
            // Even the wrong password gives 58, the error of any leftover .tmp, and both files
            // keep their bytes, so the user can try again with the right one.
            EXPECT_EQ(error, 58);
            EXPECT_EQ(test::read_bytes("010198.dir"), c.document);
            EXPECT_EQ(test::read_bytes("010198.tmp"), c.temporary);
            fs::remove("010198.tmp");
            continue;
        }
        EXPECT_EQ(error, 0);
        EXPECT_EQ(test::read_bytes("010198.dir"), plain_form);
        EXPECT_FALSE(fs::exists("010198.tmp"));
        // Sealed again on the way back, and it opens as before.
        EXPECT_THROW(console.end_program(), ProgramEnd);
        // Read while the console still exists, so the seal must have happened within end_program
        // and not when the console is destroyed.
        EXPECT_NE(test::read_bytes("010198.dir"), plain_form);
        ScriptedDevice again;
        Console reopened(again, test::cheap_key_settings());
        // password is "certa", the same as the one typed in the cases that get this far.
        reopened.unseal_document("010198", password);
        EXPECT_EQ(test::read_bytes("010198.dir"), plain_form);
        EXPECT_THROW(reopened.end_program(), ProgramEnd);
    }
}

}  // namespace
}  // namespace kelu
