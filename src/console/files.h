// The open file table for numbers 1 to 255, with the name rules and the 512-byte
// buffered reading and writing of document files.
#pragma once

#include <memory>
#include <string>

#include "console/cp437.h"
#include "console/text_store.h"

namespace kelu {

class FileTable {
public:
    explicit FileTable(TextStore& store);
    ~FileTable();

    void open_for_writing(const Text& name, int number);
    void open_for_reading(const Text& name, int number);
    void write_line(int number, const Text& text);
    Text read_item(int number);
    bool at_end(int number);
    void close(int number);
    // Closes every open file as close does, on the way out; failures are dropped.
    void close_all() noexcept;
    void rename(const Text& old_name, const Text& new_name);
    void remove(const Text& name);

    // The path of a name as it lies on disk after resolution (for a command's arguments).
    std::string disk_path(const Text& name);
    bool exists(const Text& name);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelu
