// The command line of the real program: --help and --version answer and end, anything
// else is refused, and without arguments the program starts as ever.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/text/cp437.h"
#include "console/change_password.h"
#include "console/run/print_form.h"
#include "finding/find_text.h"
#include "support/env_setting.h"
#include "support/files/temp_folder.h"
#include "support/processes/program_run.h"
#include "support/processes/pty_program.h"

namespace kelu {
namespace {

// Runs the built kelu program as a child process and judges it by its exit status and by the text
// it writes. Two ways of running it complement each other: a pseudo-terminal, where standard
// output and standard error arrive as one text, and run_program, which keeps them apart. Carriage
// returns are taken out of the terminal's text so that both can be compared with the same strings.
// Settings travel through the environment, so each must be made before the child starts.
const std::string kelu_path = KELU_BUILD_BIN_DIR "/kelu";

// The output on a pty, its line ends as the program wrote them.
std::string without_crs(std::string text) {
    // A terminal usually turns each "\n" into "\r\n" on output. Every '\r' goes, wherever it
    // stands: "a\r\nb" becomes "a\nb".
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// Counts code points, not bytes: "não" is 4 bytes and gives 3. next_utf8 moves pos itself, so the
// loop's own step raises only the count.
std::size_t characters(const std::string& utf8) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++count) next_utf8(utf8, pos);
    return count;
}

// What a finished run left behind. A status of -1 means it did not end by itself with an exit
// status.
struct Answered {
    int status;
    std::string output;
};

Answered on_a_pty(const std::vector<std::string>& arguments) {
    test::PtyProgram kelu(kelu_path, arguments);
    std::optional<int> status = kelu.wait_for_end();
    // No end in time, or an end by a signal, gives -1. Exit statuses lie between 0 and 255, so no
    // expected one can match it, and the output so far is kept, with its carriage returns, for the
    // failure message.
    if (!status || !WIFEXITED(*status)) return {-1, kelu.output()};
    return {WEXITSTATUS(*status), without_crs(kelu.output())};
}

TEST(CommandLine, HelpTellsTheKeysEverySettingAndTheManual) {
    Answered help = on_a_pty({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 can match only at the very start, so this asks whether the help begins
    // with the usage line.
    EXPECT_EQ(help.output.rfind("Uso: kelu [--help | --version]\n", 0), 0u) << help.output;
    for (const char* told : {"N        Novo", "A        Abrir", "? ou /   Ajuda", "R        Sair", "Ctrl+C",
                             "KELU_CODE_PAGE     437 (padrão) ou 860", "KELU_PRINTER ", "~/impressos.txt", "/dev/usb/lp0", "'|lp'", "lp, lpr (no PATH)",
                             "Device unavailable", "KELU_PRINTER_FORM  utf-8 ou 437", "KELU_STRING_SPACE",
                             "KELU_KDF_OPSLIMIT", "KELU_KDF_MEMLIMIT", "KELU_KDF_LANES", "KELU_CIPHER_DIR",
                             "COMSPEC", "LC_ALL, LC_CTYPE, LANG", "pedem\n                     um locale UTF-8",
                             "letras sem acento", "não é cifrado", "man kelu", "kelu --change-password NOME",
                             "3 senha errada ou documento danificado", "ainda abre toda", "pode já ter servido"})
        EXPECT_NE(help.output.find(told), std::string::npos) << told;
    std::istringstream lines(help.output);
    // The width is measured in characters because the accented letters take two bytes each; a byte
    // count would refuse lines that fit the 80 columns.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(characters(line), 80u) << line;
}

// Each exit status of the options is told by its value, beside what it means.
TEST(CommandLine, HelpTellsEachExitStatusByItsValue) {
    const std::string help = on_a_pty({"--help"}).output;
    // The statuses are the program's own constants, so changing one without its help text fails
    // here. Some fragments include a line break and its indent: wrapping the help anew means
    // changing them too.
    const struct {
        const char* before;
        int status;
        const char* after;
    } cases[] = {
        {"Saída: ", change_done, " trocada, "},
        {", ", change_not_deciphered, " senha errada ou documento danificado,"},
        {"\n             ", change_no_document, " nome inválido ou sem documento, "},
        {", ", change_name_held, " outra execução escreve o\n"},
        {"interrompido), ", change_not_writable, " pasta sem escrita,"},
        {"\n             ", change_failed, " outra falha; em nenhuma delas"},
        {"Sai com ", find_found, " se achou, "},
        {", ", find_nothing, " se não achou e "},
        {" e ", find_trouble, " em qualquer outro caso"},
    };
    for (const auto& each : cases) {
        // The number is searched together with the words around it, since a lone digit would match
        // elsewhere. With change_not_deciphered at 3 the text is ", 3 senha errada ou documento
        // danificado,".
        const std::string told = each.before + std::to_string(each.status) + each.after;
        EXPECT_NE(help.find(told), std::string::npos) << told;
    }
}

TEST(CommandLine, VersionIsTheBuildsVersion) {
    Answered version = on_a_pty({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "kelu " KELU_VERSION "\n");
}

TEST(CommandLine, AnswersGoToStandardOutput) {
    for (const char* option : {"--help", "--version"}) {
        // Only this run can tell the two streams apart; a terminal would show an answer sent to
        // standard error just the same.
        test::ProgramRun run = test::run_program(kelu_path, {option});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.output, without_crs(on_a_pty({option}).output)) << option;
        EXPECT_EQ(run.error, "") << option;
    }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatus1) {
    test::TempFolder folder;
    for (const char* option : {"--help", "--version"}) {
        // Every write to /dev/full fails with "no space left", which buffered output may notice
        // only when flushed. The error goes to a relative name, which the temporary folder then
        // reads back.
        int status = std::system((kelu_path + " " + option + " >/dev/full 2>error").c_str());
        // std::system returns a wait status, not the exit status, so it must be checked before
        // WEXITSTATUS can be taken from it.
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 1) << option;
        EXPECT_EQ(folder.read("error"), "kelu: não foi possível escrever a resposta.\n") << option;
    }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedInOneLineWithStatus2) {
    struct Case {
        std::vector<std::string> arguments;
        const char* named;  // the argument the line names
    };
    // The line must name the argument that is refused, not simply the first: after "--help" it is
    // "--version". An empty argument still shows, as two quotes.
    const Case cases[] = {
        {{"-h"}, "'-h'"},
        {{"010198"}, "'010198'"},
        {{"--help", "--version"}, "'--version'"},
        {{"--version", "x"}, "'x'"},
        {{""}, "''"},
        {{"--help=all"}, "'--help=all'"},
        // The change takes one name, and nothing after it (no password).
        {{"--change-password"}, "'--change-password'"},
        {{"--change-password", "doc", "senha"}, "'senha'"},
        // Control characters would break the line or reach the terminal.
        {{"a\nb\x1b[2J"}, "'a?b?[2J'"},
    };
    for (const Case& c : cases) {
        test::ProgramRun run = test::run_program(kelu_path, c.arguments);
        EXPECT_EQ(run.status, 2) << c.named;
        EXPECT_EQ(run.output, "") << c.named;
        EXPECT_EQ(run.error.rfind("kelu: ", 0), 0u) << run.error;
        EXPECT_NE(run.error.find(c.named), std::string::npos) << run.error;
        EXPECT_NE(run.error.find("kelu --help"), std::string::npos) << run.error;
        // The first line end must be the last byte. An empty text would pass as well, npos being
        // equal to 0 - 1, but the "kelu: " check above rules that out.
        EXPECT_EQ(run.error.find('\n'), run.error.size() - 1) << run.error;  // one line
        EXPECT_EQ(run.error.find('\x1b'), std::string::npos) << run.error;
        EXPECT_EQ(on_a_pty(c.arguments).status, 2) << c.named;
    }
}

// The text to find would lie in the shell's history and in /proc: it is refused, and never
// shown back.
TEST(CommandLine, TheTextToFindIsRefusedAsAnArgument) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--find", "mae"}, std::vector<std::string>{"--find", "mae", "pai"}}) {
        test::ProgramRun run = test::run_program(kelu_path, arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.error.rfind("kelu: ", 0), 0u) << run.error;
        EXPECT_NE(run.error.find("kelu --find"), std::string::npos) << run.error;
        // The refusal may name the option but must not repeat the word given after it.
        EXPECT_EQ(run.error.find("mae"), std::string::npos) << run.error;
        EXPECT_EQ(run.error.find('\n'), run.error.size() - 1) << run.error;
        EXPECT_EQ(on_a_pty(arguments).status, 2);
    }
    const std::string help = on_a_pty({"--help"}).output;
    for (const char* told : {"kelu --find", "pasta atual (só nela)", "não um padrão", "histórico do shell"})
        EXPECT_NE(help.find(told), std::string::npos) << told;
}

// The title's accent needs a UTF-8 locale; in the POSIX one the letter comes without it.
TEST(CommandLine, WithoutArgumentsTheMainScreenComesInTheLocalesCharacters) {
    const std::pair<const char*, const char*> cases[] = {{"C.UTF-8", "Sem Título"}, {"POSIX", "Sem Titulo"}};
    for (const auto& [locale, title] : cases) {
        SCOPED_TRACE(locale);
        // LC_ALL outranks LC_CTYPE and LANG, so the machine's own locale cannot sway the result.
        test::EnvSetting setting("LC_ALL", locale);
        test::PtyProgram kelu(kelu_path);
        // The program stays at its main screen, so the test waits for a text instead of an end.
        EXPECT_TRUE(kelu.wait_for(title));
    }
}

TEST(CommandLine, APrintFormOtherThanUtf8Or437IsRefusedAtTheStart) {
    // An empty form is accepted like the two named ones; only a value that is neither is refused.
    for (const char* form : {"utf-8", "437", ""}) EXPECT_FALSE(print_form_refusal(form)) << form;
    test::EnvSetting setting("KELU_PRINTER_FORM", "latin1");
    test::ProgramRun run = test::run_program(kelu_path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "kelu: KELU_PRINTER_FORM deve ser utf-8 ou 437.\n");
}

TEST(CommandLine, ACodePageOtherThan437Or860EndsTheRunBeforeTheScreenWithStatus2) {
    // The value must match exactly: another page's number, a prefix and a leading blank are all
    // refused.
    for (const char* value : {"850", "cp860", " 860"}) {
        SCOPED_TRACE(value);
        test::EnvSetting setting("KELU_CODE_PAGE", value);
        test::ProgramRun run = test::run_program(kelu_path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.error, "kelu: KELU_CODE_PAGE deve ser 437 ou 860.\n");
        // On a terminal too, and the screen never opens.
        Answered answered = on_a_pty({});
        EXPECT_EQ(answered.status, 2);
        // The whole output is compared, so even one screen control sequence before the message
        // would fail.
        EXPECT_EQ(answered.output, "kelu: KELU_CODE_PAGE deve ser 437 ou 860.\n");
    }
    // The counterpart of the refusals: an accepted value does reach the main screen, accent
    // included.
    test::EnvSetting setting("KELU_CODE_PAGE", "860");
    test::PtyProgram kelu(kelu_path);
    EXPECT_TRUE(kelu.wait_for("Sem Título"));
}

}  // namespace
}  // namespace kelu
