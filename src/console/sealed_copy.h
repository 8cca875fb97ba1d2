// The sealed form a document was opened from, held in an unnamed file of its folder
// while the document lies deciphered. A seal that fails for lack of room can still put
// it back under the document's name (its blocks are already on the disk), and a run
// that is killed leaves nothing of it behind.
#pragma once

#include <string>

namespace kelu {

class SealedCopy {
public:
    SealedCopy() = default;
    ~SealedCopy();
    SealedCopy(const SealedCopy&) = delete;
    SealedCopy& operator=(const SealedCopy&) = delete;

    // Copies the sealed file beside the document; holds nothing when that cannot be done
    // (no room, or a file system without unnamed files).
    void take(const std::string& sealed_path, const std::string& document_path);
    bool held() const { return fd_ >= 0; }
    // Puts the copy under the document's name in place of what lies there; false when
    // it cannot. The copy is given up either way.
    bool put_back();

private:
    int fd_ = -1;
    std::string document_path_;
};

}  // namespace kelu
