// The console: every operation the program logic uses, by its own name. Screen and
// keys go through the model and the device; files, printer, commands and sealing
// through their own parts. A failure throws KeluError; nothing here returns an error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/os/locked_memory.h"
#include "base/secrets/secret.h"
#include "base/secrets/wiping_allocator.h"
#include "base/text/code_page.h"
#include "console/disk/errno_errors.h"
#include "console/model/device.h"
#include "console/model/error.h"
#include "console/model/keys/key_queue.h"
#include "console/model/screen.h"
#include "console/model/text_store.h"
#include "console/settings.h"

namespace kelu {

class DocumentSeals;
struct RunWaits;
struct FolderTargets;
class FileTable;
class Printer;
struct CommandSettings;

// The form unseal_document found a document in: sealed (whatever D made of it, its notice
// for a wrong password included), or plain, to be sealed under the password on its return.
enum class DocumentFound { sealed, plain };

// The documents of the current folder that a search takes, and those it passes over.
enum class PassedOver { other_owner, not_regular, too_large, damaged, unreadable };
struct FolderDocuments {
    std::vector<Text> names;  // in byte order, as the name rules show them (x.dir)
    std::vector<std::pair<Text, PassedOver>> passed_over;
};
// What a search made of each document, and the lines it found.
enum class FindOutcome { searched, plain, not_opened, not_searched };
struct FoundItem {
    std::size_t document = 0;  // its index in FolderDocuments::names
    long line = 0;             // the item's number in the document
    LockedString text;         // in the run's code page
};
struct FindResult {
    std::vector<FindOutcome> outcomes;  // one for each document searched
    std::vector<FoundItem> found;       // in the documents' order
};


class Console {
public:
    // The settings are the run's: empty ones are those of an empty environment.
    explicit Console(Device& device, const Settings& settings = {});
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Records the step the logic is at (the place the fatal report names), then acts
    // as step_check.
    void step(Place place);

    // A text of the program, written in UTF-8 in the source, in the run's code page
    // (KELU_CODE_PAGE).
    Text text(std::string_view utf8) const { return text_in(code_page_, utf8); }

    // Screen.
    void clear_screen();
    void set_colors(int foreground, int background);
    void move_cursor(std::optional<int> row, std::optional<int> column);
    void write_text(std::string_view text);
    void write_line(std::string_view text);
    void write_number(long number);
    // Writes the text from the start of row 25 while the text window ends above it (a
    // notice that does not scroll), leaving the cursor where it was.
    void write_below_window(std::string_view text);
    void set_text_window(int top, int bottom);
    void reset_text_window();

    // Keyboard and time.
    Text poll_key();
    // Blocks until a key is queued, so that a loop over poll_key never spins.
    void wait_for_key();
    // Shows the screen as it stands and drops every key typed before it, and the rest of
    // a paste under way as it comes: the next answer takes only what is typed after this.
    void drop_typed_ahead();
    void beep();
    void pause(long seconds);
    // A short wait that does not read the keyboard: keys pressed meanwhile stay queued.
    void delay(Millis duration);
    // The time on the run's clock, for a wait that tells how long it has taken.
    Millis now() const;
    [[noreturn]] void end_program();

    // Text operations.
    Text join(const Text& first, const Text& second) const;
    Text first_chars(const Text& text, long count) const;
    Text blanks(long count) const;

    // Answer input.
    Text read_item(const Text& prompt, bool question_mark);
    Text read_line(const Text& prompt, bool hidden);

    // Files, printer and commands.
    void open_for_writing(const Text& name, int number);
    void open_for_reading(const Text& name, int number);
    void write_file_line(int number, std::string_view text);
    LockedString read_file_item(int number);
    bool at_end_of_file(int number);
    void close_file(int number);
    // Runs a command text through the interpreter.
    void run_command(const Text& command_text);
    void print_line(std::string_view text);

    // Document files. A deciphered document never lies on disk: an unsealed one is read
    // from memory as file 2, and one written as file 1 lies in memory and in its sealed
    // journal until its seal. A run holds a document it writes from its open for writing
    // (or, found plain, from its unseal) until its seal: another run that would write it
    // meanwhile is refused.
    void seal_document(const Text& name, const Secret& password);
    DocumentFound unseal_document(const Text& name, const Secret& password);
    // The lines of file 1 (the only file with a journal) that its journal kept from a
    // run that ended before the seal, right after it is opened for writing.
    LockedLines journaled_lines() const;
    // False when the lines of file 1 stay in memory only: no key could be had for its
    // journal, so a run that ends before the seal loses them.
    bool journal_keeps_lines() const;

    // Searching the current folder's documents, read-only: the documents are taken (and
    // opened) once; each search then looks for the text in those of the indices, under
    // the password, and tells how many are done as it goes.
    FolderDocuments take_folder_documents();
    FindResult find_text(const std::vector<std::size_t>& documents, const Text& text, const Secret& password,
                         const std::function<void(std::size_t done, std::size_t of)>& progress);

    // The fatal report (or the break ending), naming the step the logic is at; gives
    // the exit status.
    int fatal_report(const KeluError& error);
    // The same for any other failure, with the nearest error text.
    int fatal_report(const std::exception& failure);

    // The one accessor: the program's state keeps its texts in the run's store, where
    // "Out of string space" is reckoned.
    TextStore& store() { return store_; }

private:
    // The screen model, for tests alone (tests/support/screen/console_view.h).
    friend class ConsoleView;

    // A typed file name as the disk knows it: in code page 437 under either code page, so
    // that the same typing names the same file under either ("mãe" is mae.dir).
    Text disk_form(const Text& name) const { return converted(name, code_page_, CodePage::cp437); }
    // Ctrl+Break was pressed or the terminal hung up: the run is to end.
    bool run_ending() const;
    // Ends the run with the break when it is to end.
    void step_check();
    // How a seal or a search waits for C and D: the screen shown and keys taken as they
    // come, until the run is to end.
    RunWaits run_waits();
    // Where commands and programs are looked for, as the settings say.
    CommandSettings command_settings() const;
    // Takes the next key, waiting for it; used by the input field.
    Text next_key();
    // Brings the terminal up to date before the program waits for the user; a print
    // job ends there, so that the paper comes out when the user is asked.
    void before_wait();
    // Closes files and the printer and lets go of the documents in hand (every way out).
    void close_everything();

    Device& device_;
    const Settings settings_;
    const CodePage code_page_;
    Place place_;
    Screen screen_;
    TextStore store_;
    KeyQueue keys_;
    std::unique_ptr<FileTable> files_;
    std::unique_ptr<Printer> printer_;

    std::unique_ptr<DocumentSeals> seals_;
    std::unique_ptr<FolderTargets> targets_;
    // The number of the file that reads an unsealed document, while it is open.
    int held_number_ = 0;
};

}  // namespace kelu
