// What C and D share: the forms they are run in, the password, reading the input and
// writing the output, and the messages, one short line each in Portuguese.
//
// The filter form, which kelu uses: "--password-fd N" alone (C: after "--code-page P"). The password is every byte
// of descriptor N, the input is standard input, the output standard output; nothing is
// written to standard error or the terminal, and the exit status alone tells the outcome.
// By hand: the file to read and the file to create, the output written atomically, with
// the password from the terminal or from standard input ("-" or "--password-stdin"); a
// password given as an argument is refused (status 2). Failures and notices go to standard
// error.
//
// Exit statuses: base/sealed/cipher_status.h. By hand, status 1 means nothing is written,
// unless only the last sync of the output's folder failed: the output then stays.
#pragma once

#include <optional>
#include <string>

#include "base/sealed/cipher_status.h"
#include "base/text/code_page.h"
#include "common/passwords/secure_bytes.h"
#include "common/streams/byte_stream.h"

namespace kelu::cipher {

// What the options before the other arguments ask for.
struct Options {
    CodePage code_page = CodePage::cp437;  // C: the plain form's
    bool utf8 = false;                     // D: the plain form deciphered is given in UTF-8
};

struct Outcome {
    CipherStatus status = status_done;
    std::string failure = {};      // nothing is written; the command ends with status 1
    const char* notice = nullptr;  // by hand: what is said of the input once the output is written
};

// Each command names its fields (designated initializers). The first four have no
// default, so the build refuses a command that leaves one out; the rest are off unless
// the command turns them on.
struct Command {
    const char* name;
    const char* purpose;   // the lines of the usage that say what the command does
    std::string statuses;  // the lines of the usage that say its exit statuses (status_words)
    // Writes the output from the input as it reads it, the plain form being in the code
    // page; by hand the output is named only when the outcome has no failure.
    Outcome (*work)(RereadableSource& input, ByteSink& output, ByteView password, const Options& options);
    bool confirm = false;  // a password typed on the terminal is asked twice
    // An empty password typed on the terminal or given with --password-stdin is refused;
    // "-", the form of kelu, whose prompts take it, still takes it.
    bool refuses_typed_empty = false;
    const char* typed_password_note = "";  // lines of the usage on the typed password
    // The input may be given back (D's notice form): a pipe's first MiB is kept for it.
    bool gives_input_back = false;
    // C: "--code-page 437" or "--code-page 860" may come first, in either form (437 without it).
    bool takes_code_page = false;
    // D: "--utf-8" may come first, in either form.
    bool takes_utf8 = false;
};

inline constexpr char code_page_option[] = "--code-page";
inline constexpr char utf8_option[] = "--utf-8";

// An exit status as the usage tells it: its number, then the words after it; a usage
// writes no status as a bare number, so what it says is what the command ends with.
std::string status_words(CipherStatus status, const char* words);

int run_command(const Command& command, int argc, char** argv);

}  // namespace kelu::cipher
