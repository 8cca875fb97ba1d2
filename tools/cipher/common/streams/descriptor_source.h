// The input of C and D, read from a descriptor to its end: a regular file at positions
// of its own, from the offset the descriptor had, so that an offset it shares with kelu
// never moves; anything else (a pipe) as it comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/passwords/secure_bytes.h"
#include "common/streams/byte_stream.h"
#include "console/system/files/file_at.h"

namespace kelu::cipher {

// What D keeps of a pipe, to give it back: past this, only the notice.
inline constexpr std::size_t pipe_kept_size = 1 << 20;

class DescriptorSource : public RereadableSource {
public:
    // gives_back: the input may be given back (D); a pipe's first pipe_kept_size bytes
    // are then kept in locked memory as they are read.
    explicit DescriptorSource(int fd, bool gives_back) : gives_back_(gives_back) { set_descriptor(fd); }
    std::size_t read(unsigned char* into, std::size_t size) override;
    std::optional<std::uint64_t> known_size() const override;
    // A regular file is read again with pread, and fails as changed when its device,
    // inode, size or time of change differs from what they were at the first reading,
    // before or after it is read again.
    GaveBack give_back(std::uint64_t from, ByteSink& out) override;

protected:
    void set_descriptor(int fd);

private:
    std::size_t read_pipe(unsigned char* into, std::size_t size);

    int fd_ = -1;
    bool gives_back_;
    std::optional<FileMarks> marks_;  // a regular file's, when it was first opened
    std::uint64_t start_ = 0, position_ = 0;
    std::unique_ptr<LockedBytes> kept_;  // a pipe's first bytes
    bool kept_whole_ = true;
};

}  // namespace kelu::cipher
