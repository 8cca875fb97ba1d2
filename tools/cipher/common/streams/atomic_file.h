// Writing a command's output so that its name never shows anything but the whole output.
#pragma once

#include <optional>

#include "common/streams/byte_stream.h"
#include "console/system/files/whole_file.h"
#include "console/system/folders/folder.h"

namespace kelu::cipher {

enum class Written {
    whole,            // under its name, and the name is synced
    not_written,      // nothing is left under the name or any other; errno tells why
    folder_unsynced,  // under its name, but the folder's sync failed (errno): a power cut may lose it
};

// The output goes into an unnamed file of mode 0600 in the target's folder; commit syncs
// it, gives it the target's name (replacing an existing file at once) and syncs the
// folder. Where the file system has no unnamed files, a hidden ".<name>.XXXXXX" beside
// the target holds the bytes meanwhile; it is removed on failure, when the output is
// dropped uncommitted, and on SIGINT, SIGTERM, SIGHUP or SIGQUIT; only a kill outright
// leaves it. One output at a time in a process.
class AtomicOutput : public ByteSink {
public:
    AtomicOutput() = default;
    ~AtomicOutput() override;
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // False with errno set when the file cannot be made.
    bool open(const char* path);
    void write(ByteView bytes) override;
    void restart() override;
    Written commit();

private:
    Folder folder_;
    std::optional<WholeFile> file_;
    std::optional<DescriptorSink> sink_;  // on the file; made afresh when it starts again
};

}  // namespace kelu::cipher
