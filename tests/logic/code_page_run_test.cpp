// A run under code page 860 through the whole program with the real C and D: the keys
// typed, the screen's cells, the program's own texts, the code page each document
// records, documents of the other code page shown by their nearest forms and never
// changed, the help document converted from 437, printing in UTF-8 and the emulated
// screen of a command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/text/code_page.h"
#include "console/console.h"
#include "console/model/keys/input_field.h"
#include "console/model/keys/key_decoder.h"
#include "console/model/keys/keys.h"
#include "console/run/emulated_screen.h"
#include "console/run/printer_lines.h"
#include "support/ciphers/real_cipher.h"
#include "support/ciphers/sealed_forms.h"
#include "support/env_setting.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/keyring/journal_keys.h"
#include "support/processes/run_until_script_ends.h"
#include "support/screen/console_view.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

using test::read_bytes;
using test::write_bytes;

// The keys a terminal gives for UTF-8 text, decoded in the code page.
KeyTexts typed(const std::u32string& text, CodePage page) {
    std::vector<TerminalInput> input;
    for (char32_t c : text) input.push_back({false, static_cast<std::uint32_t>(c)});
    return decode_keys(input, page);
}

// The bytes of a row's cells from a column on, trailing blanks removed.
std::string cells(const Screen& screen, int row, int from = 1) {
    std::string out;
    for (int column = from; column <= Screen::columns; ++column) out += static_cast<char>(screen.cell(row, column).ch);
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

Settings run_settings(const char* code_page) {
    Settings settings = test::cheap_key_settings();
    settings.code_page = code_page;
    return settings;
}

class CodePageRun : public ::testing::Test {
protected:
    ~CodePageRun() override { test::forget_journal_keys(folder.path()); }

    // A whole run of the program under the code page, the keys typed as the terminal
    // would decode them; the screen as the script ran out.
    struct Ran {
        std::vector<std::string> rows;  // rows 1 to 25 as cell bytes
        std::string plain;
    };
    Ran run(const char* code_page, const std::u32string& keys) {
        ScriptedDevice device;
        Console console(device, run_settings(code_page));
        for (const Text& key : typed(keys, *code_page_named(code_page))) device.press(key);
        EXPECT_EQ(test::run_until_script_ends(console), std::nullopt);
        Ran ran;
        for (int row = 1; row <= Screen::rows; ++row) ran.rows.push_back(cells(screen_of(console), row));
        ran.plain = device.plain();
        return ran;
    }

    test::TempFolder folder;
    test::CheapKeys cheap_keys;
};

// A letter with ã and ç, typed under 860, lies sealed in 860 and records it; under 437 it
// shows without the marks 437 lacks, under 860 whole, and the file never changes. The
// password, typed with a ã, opens it under either.
TEST_F(CodePageRun, ADocumentWrittenUnder860OpensUnder437And860) {
    run("860", U"Ncarta\rQuerida mãe, não esqueça\r*PH*\rmãe\rmãe\r");
    const std::string sealed = read_bytes("carta.dir");
    ASSERT_EQ(sealed.substr(0, 9), std::string("KELUSEAL\x03", 9));
    EXPECT_EQ(test::little_endian(sealed, test::code_page_at, 2), 860u);
    const std::string in_860 = "Querida m\x84" "e, n\x84o esque\x87" "a";
    EXPECT_EQ(test::run_cipher("D", "mae", sealed).output, "\"" + in_860 + "\"\r\n");

    const Ran under_437 = run("437", U"acarta\rmãe\r");
    EXPECT_EQ(under_437.rows[4 - 1], "Querida mae, nao esque\x87" "a");
    const Ran under_860 = run("860", U"acarta\rmãe\r");
    EXPECT_EQ(under_860.rows[4 - 1], in_860);
    EXPECT_EQ(read_bytes("carta.dir"), sealed);
}

// A name is the disk's in 437 under either code page, as a password is: "mãe" typed under
// 860 is mae.dir, which "mãe" typed under 437 opens; the title shows it as typed.
TEST_F(CodePageRun, ANameTypedUnder860NamesTheSameFileUnder437) {
    const Ran written = run("860", U"Nmãe\rlinha\r*PH*\rpw\rpw\r");
    EXPECT_EQ(written.rows[2 - 1].substr(34), "m\x84" "e.dir");
    EXPECT_FALSE(read_bytes("mae.dir").empty());
    EXPECT_EQ(test::little_endian(read_bytes("mae.dir"), test::code_page_at, 2), 860u);
    EXPECT_EQ(run("437", U"amãe\rpw\r").rows[4 - 1], "linha");
    EXPECT_EQ(run("860", U"amãe\rpw\r").rows[4 - 1], "linha");
}

// While it is typed, a line shows in 860's cells, and the journal records 860.
TEST_F(CodePageRun, TypingUnder860ShowsItsLettersAndTheJournalRecordsIt) {
    std::u32string keys = U"Nrascunho\r";
    for (int line = 0; line < 20; ++line) keys += U"Ação, não há pão nem maçã!\r";
    const Ran typing = run("860", keys);
    const std::string in_860 = "A\x87\x84o, n\x84o h\xA0 p\x84o nem ma\x87\x84!";
    EXPECT_NE(std::find(typing.rows.begin(), typing.rows.end(), in_860), typing.rows.end());
    const std::string journal = read_bytes(".rascunho.dir.journal");
    ASSERT_GE(journal.size(), 11u);
    EXPECT_EQ(journal.substr(0, 8), "KELUJRNL");
    EXPECT_EQ(test::little_endian(journal, 10, 2), 860u);

    // Taken up under 437, the lines go on in 437, and the journal with them.
    const Ran taken_up = run("437", U"Nrascunho\r");
    const std::string in_437 = "A\x87" "ao, nao h\xA0 pao nem ma\x87" "a!";
    EXPECT_NE(std::find(taken_up.rows.begin(), taken_up.rows.end(), in_437), taken_up.rows.end());
    EXPECT_EQ(test::little_endian(read_bytes(".rascunho.dir.journal"), 10, 2), 437u);
}

// Documents of versions 1 and 2 are 437's: under 860, ä (which 860 lacks) shows as a,
// á keeps its byte, a box line stays.
TEST_F(CodePageRun, Versions1And2Under860ShowTheir437Letters) {
    const std::string plain = "\"M\x84" "dchen \xA0gua \xC9\xCD\"\r\n";
    write_bytes("um.dir", test::sealed_version_1(plain, "pw"));
    write_bytes("dois.dir", test::sealed_version_2(test::chunks_as_sealed(plain), "pw"));
    for (const char* name : {"um", "dois"}) {
        SCOPED_TRACE(name);
        const std::string before = read_bytes(std::string(name) + ".dir");
        const std::u32string keys = U"a" + std::u32string(name, name + std::char_traits<char>::length(name)) + U"\rpw\r";
        EXPECT_EQ(run("860", keys).rows[4 - 1], "Madchen \xA0gua \xC9\xCD");
        EXPECT_EQ(run("437", keys).rows[4 - 1], "M\x84" "dchen \xA0gua \xC9\xCD");
        EXPECT_EQ(read_bytes(std::string(name) + ".dir"), before);
    }
}

// A plain document found on disk is the run's: under 860 its ã is shown as it lies, the
// notice says "não" in 860, and the seal on the return records 860.
TEST_F(CodePageRun, APlainDocumentFoundUnder860IsTakenAs860) {
    write_bytes("velho.dir", "\"n\x84o\"\r\n");
    bool notice = false;
    for (const std::string& row : run("860", U"avelho\rpw\r").rows)
        notice = notice || row == "Documento n\x84o cifrado: ser\xA0 cifrado com esta senha.";
    EXPECT_TRUE(notice);
    EXPECT_EQ(run("860", U"avelho\rpw\rpw\rpw\r").rows[4 - 1], "n\x84o");
    run("860", U"avelho\rpw\rpw\rpw\rR");
    const std::string sealed = read_bytes("velho.dir");
    ASSERT_EQ(sealed.substr(0, 9), std::string("KELUSEAL\x03", 9));
    EXPECT_EQ(test::little_endian(sealed, test::code_page_at, 2), 860u);
    EXPECT_EQ(test::run_cipher("D", "pw", sealed).output, "\"n\x84o\"\r\n");
}

// The help document stays as shipped, in 437: under 860 its ä becomes a; á stays.
TEST_F(CodePageRun, TheHelpDocumentIsConvertedFrom437Under860) {
    write_bytes("help.dir", "\"M\x84" "dchen \xA0gua\"\r\n");
    EXPECT_EQ(run("860", U"?").rows[4 - 1], "Madchen \xA0gua");
    EXPECT_EQ(run("437", U"?").rows[4 - 1], "M\x84" "dchen \xA0gua");
}

// Printed to a file, a document under 860 is UTF-8 of 860's letters.
TEST_F(CodePageRun, PrintingInUtf8Under860) {
    run("860", U"Ncarta\rnão ÂÁ ╔\r*PH*\rpw\rpw\r");
    test::write_sealed("velha.dir", "\"m\x84" "dchen\"\r\n", "pw");  // 437's ä
    for (const char* name : {"carta", "velha"}) {
        ScriptedDevice device;
        Settings settings = run_settings("860");
        settings.printer = folder.path() + "/printer.out";
        Console console(device, settings);
        for (const Text& key : typed(U"a" + std::u32string(name, name + 5) + U"\rpw\rIA\r", CodePage::cp860))
            device.press(key);
        test::run_until_script_ends(console);
    }
    EXPECT_EQ(read_bytes("printer.out"), "não ÂÁ ╔\r\nmadchen\r\n");
    PrinterLines lines(PrintForm::utf8, CodePage::cp860);
    EXPECT_EQ(lines.take("n\x84o \x8F\x86\r"), "não ÂÁ\r\n");
    EXPECT_EQ(PrinterLines(PrintForm::cp437, CodePage::cp860).take("n\x84o\r"), "n\x84o\r\n");
}

TEST(CodePage860Keys, DecodeToItsBytesAndComposeInTheField) {
    struct Case {
        const char* what;
        std::u32string typed;
        KeyTexts keys;
    } cases[] = {
        {"Portuguese letters", U"ãõÃÕÁÍÓÚÂÊÔÀ", {"\x84", "\x94", "\x8E", "\x99", "\x86", "\x8B", "\x9F", "\x96", "\x8F",
                                                 "\x89", "\x8C", "\x91"}},
        {"letters 437 has and 860 lacks", U"äæ", {"a", "a", "e"}},
        {"the nearest-form table", U"—", {"-"}},
        {"a glyph of a control byte is no control key", U"♥", {unknown_key}},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(c.typed, CodePage::cp860), c.keys) << c.what;
    EXPECT_EQ(typed(U"ã", CodePage::cp437), KeyTexts{"a"});

    // A mark typed after its letter composes in 860: a and U+0303 give ã, A and U+0301 Á.
    Screen screen;
    InputField field(screen, false, CodePage::cp860);
    for (const Text& key : typed(U"na\u0303o A\u0301\r", CodePage::cp860)) field.take(key);
    EXPECT_EQ(field.text(), "n\x84o \x86");
}

// The command's output in UTF-8 lands in 860's bytes; the screen handed to it shows them.
TEST(CodePage860Command, TheEmulatedScreenUses860) {
    Screen screen;
    screen.write("\x84");
    {
        EmulatedScreen emulator(screen, CodePage::cp860);
        emulator.feed("\r\nnão Ã ä");
        emulator.finish();
    }
    EXPECT_EQ(cells(screen, 1), "\x84");
    EXPECT_EQ(cells(screen, 2), "n\x84o \x8E a");
}

}  // namespace
}  // namespace kelu
