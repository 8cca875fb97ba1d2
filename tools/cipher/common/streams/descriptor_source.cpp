/*
 * Reads a descriptor in one of two ways, chosen in set_descriptor: with marks_ set, at explicit
 * positions counted from start_; without, as a stream. In stream mode read_pipe can also keep a
 * copy for give_back, which drains the rest of the input before writing anything. In file mode
 * give_back reads the file again and compares its marks before and after.
 */
#include "common/streams/descriptor_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/system/files/io.h"

namespace kelu::cipher {

namespace {

[[noreturn]] void read_failed() { throw StreamFailed{StreamFailed::Side::reading, errno}; }

}  // namespace

void DescriptorSource::set_descriptor(int fd) {
    fd_ = fd;
    position_ = 0;
    marks_ = fd < 0 ? std::nullopt : regular_file_marks(fd);
    const std::optional<std::uint64_t> offset = marks_ ? current_offset(fd) : std::nullopt;
    // Without a starting offset the positions used in read would have no base, so such a file is
    // read as a stream.
    if (!offset) marks_.reset();
    start_ = offset.value_or(0);
}

std::size_t DescriptorSource::read(unsigned char* into, std::size_t size) {
    if (!marks_) return read_pipe(into, size);
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t got = read_at(fd_, into + filled, size - filled, start_ + position_);
        if (got < 0) read_failed();
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        position_ += static_cast<std::size_t>(got);
    }
    return filled;
}

std::size_t DescriptorSource::read_pipe(unsigned char* into, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t got = read_some(fd_, into + filled, size - filled);
        if (got < 0) read_failed();
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    position_ += filled;
    if (!gives_back_ || !kept_whole_ || filled == 0) return filled;
    if (!kept_) kept_ = std::make_unique<LockedBytes>(pipe_kept_size);
    // The copy is all or nothing: with 1,048,000 of 1,048,576 bytes held, 600 more exceed the 576
    // left, so it is dropped and keeping never resumes.
    if (filled > kept_->capacity() - kept_->size()) {
        kept_whole_ = false;
        kept_.reset();
        return filled;
    }
    std::memcpy(kept_->data() + kept_->size(), into, filled);
    kept_->resize(kept_->size() + filled);
    return filled;
}

std::optional<std::uint64_t> DescriptorSource::known_size() const {
    if (!marks_) return std::nullopt;
    // A 100-byte file opened at offset 30 gives 70; an offset past the end gives 0, where the
    // unsigned subtraction would wrap.
    return marks_->size > start_ ? marks_->size - start_ : 0;
}

RereadableSource::GaveBack DescriptorSource::give_back(std::uint64_t from, ByteSink& out) {
    LockedBytes block(65536);
    if (!marks_) {
        // The rest of the pipe, to know whether it is within what can be kept.
        while (kept_whole_ && read_pipe(block.data(), block.capacity()) > 0) {
        }
        if (!kept_whole_) return GaveBack::too_long;
        // kept_ is null when the pipe held no bytes.
        if (kept_ && from < kept_->size()) out.write(kept_->view().subspan(from));
        return GaveBack::given;
    }
    if (regular_file_marks(fd_) != marks_) return GaveBack::changed;
    for (std::uint64_t at = start_ + from;;) {
        ssize_t got = read_at(fd_, block.data(), block.capacity(), at);
        if (got < 0) read_failed();
        if (got == 0) break;
        out.write({block.data(), static_cast<std::size_t>(got)});
        at += static_cast<std::uint64_t>(got);
    }
    return regular_file_marks(fd_) == marks_ ? GaveBack::given : GaveBack::changed;
}

}  // namespace kelu::cipher
