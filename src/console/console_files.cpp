// The console's file and printer operations.
#include "base/folders.h"
#include "console/console.h"
#include "console/disk/files.h"
#include "console/model/error.h"
#include "console/run/printer.h"

namespace kelu {

// A document being written is held by this run from here until its seal.
void Console::open_for_writing(const Text& name, int number) {
    hold_document(name, FileAction::open_for_writing);
    files_->open_for_writing(name, number);
}
// A file that another run holds (a document it writes or shows) is not read meanwhile.
void Console::open_for_reading(const Text& name, int number) {
    if (locks_.held_elsewhere(parent_folder(files_->disk_path(name)), files_->full_name(name)))
        fail(ErrorCode::permission_denied);
    files_->open_for_reading(name, number);
}
void Console::write_file_line(int number, const Text& text) { files_->write_line(number, text); }
Text Console::read_file_item(int number) { return files_->read_item(number); }
bool Console::at_end_of_file(int number) { return files_->at_end(number); }
void Console::close_file(int number) { files_->close(number); }
void Console::rename_file(const Text& old_name, const Text& new_name) { files_->rename(old_name, new_name); }
void Console::delete_file(const Text& name) { files_->remove(name); }
void Console::print_line(const Text& text) { printer_->print_line(text); }

}  // namespace kelu
