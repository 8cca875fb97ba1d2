#include "console/disk/files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/file_buffer.h"
#include "base/os/fault_hook.h"
#include "console/disk/disk_names.h"
#include "console/disk/errno_errors.h"
#include "console/disk/private_file.h"
#include "console/model/error.h"
#include "console/model/lines/item_reader.h"
#include "console/model/names.h"
#include "console/system/files/io.h"
#include "console/system/files/regular_file.h"
#include "console/system/folders/paths.h"

namespace kelu {

namespace {

constexpr int lowest_number = 1;
constexpr int highest_number = 255;
constexpr std::size_t buffer_size = file_buffer_size;

// Reads an open file 512 bytes at a time.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    std::size_t fill(char* buffer, std::size_t size) override {
        ssize_t count = read_some(fd_, buffer, size);
        if (count < 0) fail(file_error(FileAction::transfer, errno, false));
        return static_cast<std::size_t>(count);
    }

private:
    // Not owned: the UniqueFd of the same OpenFile closes it.
    int fd_;
};

// In locked memory, since its buffers hold a document's bytes.
struct OpenFile {
    // Declared before source and reader, so it is destroyed after them and they never hold a
    // closed descriptor. It stays empty for a file being written and for bytes held in memory.
    UniqueFd fd;  // reading from the disk
    bool writing = false;
    std::string full_name;
    // Writing: the buffer, and where it goes.
    LockedString buffer;
    // Not owned. It must live until the file is closed, since close may still hand it the last
    // block.
    BlockSink* sink = nullptr;
    // Reading.
    std::unique_ptr<ByteSource> source;
    // Refers to *source, so it is declared after it and destroyed first.
    std::unique_ptr<ItemReader> reader;
};

// The error of a failed file call; a missing folder is told apart from a missing file.
[[noreturn]] void fail_on(FileAction action, int error_number, const std::string& path) {
    // The parent is looked up only for the two errors whose text depends on it. The errno arrives
    // as a copy, so this lookup cannot disturb the number reported.
    bool folder_missing = (error_number == ENOENT || error_number == ENOTDIR) && !parent_is_directory(path);
    fail(file_error(action, error_number, folder_missing));
}

}  // namespace

struct FileTable::Impl {
    TextStore& store;
    std::string companion_dir;
    // The slot index is the file number itself, so slot 0 stays unused. A null slot means the
    // number is free.
    std::array<LockedPtr<OpenFile>, highest_number + 1> files{};

    Impl(TextStore& s, std::string companion) : store(s), companion_dir(std::move(companion)) {}

    bool in_range(int number) const { return number >= lowest_number && number <= highest_number; }

    OpenFile& open_file(int number) {
        // The range test comes first, since a number outside it must not index the array.
        if (!in_range(number) || !files[static_cast<std::size_t>(number)]) fail(ErrorCode::bad_file_name_or_number);
        return *files[static_cast<std::size_t>(number)];
    }

    void check_number_free(int number) const {
        if (!in_range(number)) fail(ErrorCode::bad_file_name_or_number);
        if (files[static_cast<std::size_t>(number)]) fail(ErrorCode::file_already_open);
    }

    // Compares resolved full names over the whole table, whether a file is open for reading or
    // writing.
    void check_not_open(const std::string& full_name) const {
        for (const auto& file : files)
            if (file && file->full_name == full_name) fail(ErrorCode::file_already_open);
    }

    void transfer(OpenFile& file) {
        fault_point(FaultPoint::write);
        // What went out is not sent again by a later close.
        LockedString block = std::move(file.buffer);
        // A moved-from string has no promised content, so a fresh one makes the buffer surely
        // empty before the sink runs and may throw.
        file.buffer = LockedString();
        file.sink->transfer(block);
    }

    void close(int number) {
        // Closing a free or out-of-range number does nothing, so a second close is harmless.
        if (!in_range(number) || !files[static_cast<std::size_t>(number)]) return;
        OpenFile& file = *files[static_cast<std::size_t>(number)];
        // The partly filled last block goes out here. If the sink throws, the slot stays taken but
        // its buffer is already empty, so another close just releases it.
        if (file.writing && !file.buffer.empty()) transfer(file);
        fault_point(FaultPoint::close);
        files[static_cast<std::size_t>(number)].reset();
    }

    // Replaces whatever the slot holds without a check, and dropping an open file this way would
    // lose its buffered bytes; the number must have passed check_number_free.
    void install(int number, LockedPtr<OpenFile> file) { files[static_cast<std::size_t>(number)] = std::move(file); }
};

FileTable::FileTable(TextStore& store, std::string companion_dir)
    : impl_(std::make_unique<Impl>(store, std::move(companion_dir))) {}

// Files still open at the end are let go, their buffers wiped: every way out of a run
// closes them first, through close_all.
FileTable::~FileTable() = default;

// The order decides which error wins: a bad or taken number is reported before a bad name. A file
// opened for reading skips the last check, so it may be open under several numbers at once.
ResolvedName FileTable::check_opening(const Text& name, int number, bool writing) {
    impl_->check_number_free(number);
    ResolvedName resolved = resolve_typed_name(name, Wildcards::refused);
    if (writing) impl_->check_not_open(resolved.full);
    return resolved;
}

// Creates nothing on the disk and checks nothing; it only ties the number to the sink.
void FileTable::open_for_writing(int number, const ResolvedName& name, BlockSink& sink) {
    auto file = make_locked<OpenFile>();
    file->writing = true;
    file->full_name = name.full;
    file->sink = &sink;
    file->buffer.reserve(buffer_size);
    impl_->install(number, std::move(file));
}

void FileTable::open_for_reading(const Text& name, int number) {
    ResolvedName resolved = check_opening(name, number, false);
    std::string path = kelu::disk_path(resolved);
    fault_point(FaultPoint::open);
    // Only a regular file is read: a FIFO or device could block, a link among the
    // documents could lead anywhere. The installed companions may be links. One found
    // here that someone else could have put or changed is passed over for the installed one.
    const bool has_companion = resolved.bare && !impl_->companion_dir.empty();
    OpenedFile opened = open_regular(path, false);
    const bool passed_over = has_companion && opened && !private_to_user(path);
    if (has_companion && (passed_over || (!opened && opened.error == ENOENT))) {
        ResolvedName companion = resolved;
        companion.start = impl_->companion_dir + "/";
        OpenedFile shipped = open_regular(kelu::disk_path(companion), true);
        if (shipped || shipped.not_regular || passed_over) opened = std::move(shipped);
    }
    if (opened.not_regular) fail(ErrorCode::path_file_access_error);
    if (!opened) fail_on(FileAction::open_for_reading, opened.error, path);
    auto file = make_locked<OpenFile>();
    file->fd = std::move(opened.fd);
    file->full_name = std::move(resolved.full);
    file->source = std::make_unique<FileSource>(file->fd.get());
    file->reader = std::make_unique<ItemReader>(*file->source);
    impl_->install(number, std::move(file));
}

void FileTable::open_held(int number, const ResolvedName& name, std::string_view bytes, bool too_long) {
    auto file = make_locked<OpenFile>();
    file->full_name = name.full;
    file->source = std::make_unique<HeldSource>(bytes, too_long);
    file->reader = std::make_unique<ItemReader>(*file->source);
    impl_->install(number, std::move(file));
}

void FileTable::write_line(int number, std::string_view text) {
    OpenFile& file = impl_->open_file(number);
    if (!file.writing) fail(ErrorCode::bad_file_mode);
    LockedString line;
    // The 4 extra bytes are two quotes, a carriage return and a line feed: abc becomes 7 bytes.
    line.reserve(text.size() + 4);
    line += '"';
    line += text;
    line += "\"\r\n";
    // The buffer goes out only when it is full and another byte comes.
    std::string_view rest = line;
    while (!rest.empty()) {
        // A text of 508 characters makes a line of 512 bytes, which fills an empty buffer and
        // stays there. One of 600 makes 604: 512 are buffered, sent when the loop comes round, and
        // 92 remain.
        if (file.buffer.size() == buffer_size) impl_->transfer(file);
        std::size_t count = std::min(rest.size(), buffer_size - file.buffer.size());
        file.buffer.append(rest.substr(0, count));
        rest.remove_prefix(count);
    }
}

LockedString FileTable::read_item(int number) {
    OpenFile& file = impl_->open_file(number);
    if (file.writing) fail(ErrorCode::bad_file_mode);
    return file.reader->read_item(impl_->store);
}

bool FileTable::at_end(int number) {
    OpenFile& file = impl_->open_file(number);
    if (file.writing) fail(ErrorCode::bad_file_mode);
    return file.reader->at_end();
}

void FileTable::close(int number) { impl_->close(number); }

void FileTable::close_all() noexcept {
    for (int number = lowest_number; number <= highest_number; ++number) {
        try {
            impl_->close(number);
        } catch (...) {
            // A close that failed while sending leaves its slot taken. Dropping the file here
            // releases it, and the loop goes on to the next number.
            impl_->files[static_cast<std::size_t>(number)].reset();
        }
    }
}

bool FileTable::is_open(const std::string& full_name) const {
    for (const auto& file : impl_->files)
        if (file && file->full_name == full_name) return true;
    return false;
}

}  // namespace kelu
