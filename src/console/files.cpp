// Placeholder until the file table is built.
#include "console/files.h"

#include "console/error.h"

namespace kelu {

struct FileTable::Impl {};

// Leaves impl_ null, which no method here touches.
FileTable::FileTable(TextStore&) {}
// Defined where Impl is complete, as unique_ptr needs in order to delete it.
FileTable::~FileTable() = default;
void FileTable::open_for_writing(const Text&, int) { fail(ErrorCode::device_unavailable); }
void FileTable::open_for_reading(const Text&, int) { fail(ErrorCode::device_unavailable); }
void FileTable::write_line(int, const Text&) { fail(ErrorCode::device_unavailable); }
Text FileTable::read_item(int) { fail(ErrorCode::device_unavailable); }
bool FileTable::at_end(int) { fail(ErrorCode::device_unavailable); }
// Nothing can be open, since both openings fail, so closing has nothing to do and does not fail
// either.
void FileTable::close(int) {}
void FileTable::close_all() noexcept {}
void FileTable::rename(const Text&, const Text&) { fail(ErrorCode::device_unavailable); }
void FileTable::remove(const Text&) { fail(ErrorCode::device_unavailable); }
std::string FileTable::disk_path(const Text&) { fail(ErrorCode::device_unavailable); }
// Answers no for any name, without looking at the disk.
bool FileTable::exists(const Text&) { return false; }

}  // namespace kelu
