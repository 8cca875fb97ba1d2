// The console's file and printer operations.

#include "console/console.h"
#include "console/disk/files.h"
#include "console/model/error.h"
#include "console/run/printer.h"
#include "console/sealing/document_seals.h"

namespace kelu {

// Nothing is made on disk: a document being written is held by this run, in memory and
// its journal, until its seal.
void Console::open_for_writing(const Text& typed, int number) {
    const Text name = disk_form(typed);
    ResolvedName resolved = files_->check_opening(name, number, true);
    BlockSink& sink = seals_->begin_writing(resolved);
    files_->open_for_writing(number, resolved, sink);
}
// The document unsealed last is read from memory; any other file from the disk.
void Console::open_for_reading(const Text& typed, int number) {
    const Text name = disk_form(typed);
    ResolvedName resolved = files_->check_opening(name, number, false);
    if (const KeptText* held = seals_->opened_text(resolved)) {
        files_->open_held(number, resolved, held->bytes, held->too_long);
        held_number_ = number;
        return;
    }
    files_->open_for_reading(name, number);
}
void Console::write_file_line(int number, std::string_view text) { files_->write_line(number, text); }
// A file read from the disk is the help document, shipped in code page 437: under the
// other code page its letters come in their nearest form. A document comes from memory
// in the run's code page already.
LockedString Console::read_file_item(int number) {
    LockedString item = files_->read_item(number);
    if (number == held_number_ || code_page_ == CodePage::cp437) return item;
    Text shown = converted(item, CodePage::cp437, code_page_);
    LockedString in_page(shown);
    wipe_text(shown);
    return in_page;
}
bool Console::at_end_of_file(int number) { return files_->at_end(number); }
void Console::close_file(int number) {
    files_->close(number);
    if (number != held_number_) return;
    held_number_ = 0;
    seals_->close_opened();
}
void Console::print_line(std::string_view text) {
    Text line(text);
    printer_->print_line(line);
    wipe_text(line);
}

}  // namespace kelu
