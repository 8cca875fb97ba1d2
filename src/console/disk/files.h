// The open file table for numbers 1 to 255, with the name rules and the 512-byte
// buffered reading and writing. A file written is never written to the disk by the
// table: its blocks go to a sink (the document being written) each time the buffer is
// full and another byte comes, and the rest at the close, so that a run that dies
// loses at most one buffer of its lines. A file read comes from the disk, or from
// bytes held in memory (a deciphered document).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/os/locked_memory.h"
#include "base/text/cp437.h"
#include "console/disk/block_sink.h"
#include "console/disk/install_layout.h"
#include "console/model/names.h"
#include "console/model/text_store.h"

namespace kelu {

class FileTable {
public:
    // companion_dir: where a bare name opened for reading is looked for when the
    // current directory lacks it, or holds it but not privately (help.dir beside the
    // program).
    explicit FileTable(TextStore& store, std::string companion_dir = share_dir());
    ~FileTable();

    // The checks of an opening: the number free and within 1 to 255, the name by the
    // rules, and (for writing) the file not open under another number.
    ResolvedName check_opening(const Text& name, int number, bool writing);
    void open_for_writing(int number, const ResolvedName& name, BlockSink& sink);
    void open_for_reading(const Text& name, int number);
    // Reads bytes held elsewhere, which must outlive the opening; too_long: they stop
    // short of an item that the store cannot hold.
    void open_held(int number, const ResolvedName& name, std::string_view bytes, bool too_long = false);
    void write_line(int number, std::string_view text);
    LockedString read_item(int number);
    bool at_end(int number);
    void close(int number);
    // Closes every open file as close does, on the way out; failures are dropped.
    void close_all() noexcept;
    // True when a file of that full name is open.
    bool is_open(const std::string& full_name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelu
