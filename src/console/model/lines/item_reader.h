// Reading a file item by item: bytes come through a 512-byte buffer, the data ends at
// the end of the file or at the first Ctrl-Z, and each item is a quoted text or the
// bytes up to a comma or a line end.
#pragma once

#include <cstddef>
#include <string>

#include "base/file_buffer.h"
#include "base/os/locked_memory.h"
#include "base/text/cp437.h"
#include "console/model/lines/item_scanner.h"
#include "console/model/text_store.h"

namespace kelu {

// Where the bytes come from: fill puts up to size bytes into the buffer and gives how
// many; 0 is the end of the file. A failure throws KeluError.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t fill(char* buffer, std::size_t size) = 0;
};

// Bytes held elsewhere (a deciphered document in locked memory), handed out 512 at a time.
// Held bytes that stop short of an item too long for the store end in "Out of string
// space" rather than at the end of the file.
class HeldSource : public ByteSource {
public:
    explicit HeldSource(std::string_view bytes, bool too_long = false) : bytes_(bytes), too_long_(too_long) {}
    std::size_t fill(char* buffer, std::size_t size) override;

private:
    std::string_view bytes_;
    bool too_long_;
};

// Bytes held in memory, handed out at most chunk bytes a fill.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string bytes, std::size_t chunk = file_buffer_size) : bytes_(std::move(bytes)), chunk_(chunk) {}
    std::size_t fill(char* buffer, std::size_t size) override;

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t taken_ = 0;
};

class ItemReader {
public:
    static constexpr std::size_t buffer_size = file_buffer_size;

    explicit ItemReader(ByteSource& source) : source_(source) {}
    // The buffer held a document's bytes: it is wiped.
    ~ItemReader();
    ItemReader(const ItemReader&) = delete;
    ItemReader& operator=(const ItemReader&) = delete;

    // True when no data is left: the end of the file, or a Ctrl-Z, is next.
    bool at_end();
    // The next item; "Input past end of file" when only blanks are left. The item is
    // checked against the store as it grows ("Out of string space"), and grows in locked
    // memory, since it may be a line of a deciphered document.
    LockedString read_item(const TextStore& store);

private:
    static constexpr int end = ItemScanner::end;

    // The next byte of the data without taking it, or end.
    int peek_raw();
    // The same with NUL bytes dropped.
    int peek();
    void take() { ++position_; }

    ByteSource& source_;
    ItemScanner scanner_;
    char buffer_[buffer_size];
    std::size_t position_ = 0;
    std::size_t count_ = 0;
    bool end_seen_ = false;
};

}  // namespace kelu
