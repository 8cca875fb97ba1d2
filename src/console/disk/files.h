// The open file table for numbers 1 to 255, with the name rules and the 512-byte
// buffered reading and writing of document files.
#pragma once

#include <memory>
#include <string>

#include "base/cp437.h"
#include "console/disk/install_layout.h"
#include "console/model/text_store.h"

namespace kelu {

class FileTable {
public:
    // companion_dir: where a bare name opened for reading is looked for when the
    // current directory lacks it (help.dir beside the program).
    explicit FileTable(TextStore& store, std::string companion_dir = share_dir());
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

    // The path of a name as it lies on disk after resolution (for a command's arguments);
    // for a name that does not exist yet, the path it would be created under. A name
    // from the current directory gives a path relative to it.
    std::string disk_path(const Text& name);
    // Ends the run with "Path/File access error" when something other than a regular
    // file (a link, a FIFO, a folder) lies under the name.
    void require_regular(const Text& name);
    // A file (not a folder) lies under this name.
    bool exists(const Text& name);
    // The full name in capitals: equal full names are the same file.
    std::string full_name(const Text& name);
    // Puts the file at from_path in place of whatever lies at to_path (the put-back of
    // a document under its own name), with the folders synced after.
    void replace_path(const std::string& from_path, const std::string& to_path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelu
