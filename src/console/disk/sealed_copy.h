// The sealed form a document was opened from, kept in an unnamed file of its folder
// (written and synced before D runs) while the document lies deciphered or shows D's
// notice. A seal that fails for lack of room, or an open D could not decipher, puts it
// back under the document's name (its blocks are already on the disk); a run that is
// killed leaves nothing of it behind. Where the file system has no unnamed files it
// takes a hidden name of the document (".doc.dir.a1B2c3"), and only a sealed form is
// kept so.
#pragma once

#include <optional>
#include <string>

#include "console/disk/key_cost.h"

namespace kelu {

class SealedCopy {
public:
    SealedCopy() = default;
    ~SealedCopy();
    SealedCopy(const SealedCopy&) = delete;
    SealedCopy& operator=(const SealedCopy&) = delete;

    // Copies the file beside the document and syncs the copy; a copy that cannot be
    // made ends the run with the error of the write ("Disk full" when there is no room).
    void take(const std::string& sealed_path, const std::string& document_path);
    bool held() const { return fd_ >= 0; }
    // The key cost in the copy's header, when it is a sealed form.
    std::optional<KeyCost> cost() const;
    // Puts the copy under the document's name in place of what lies there; false when
    // it cannot. The copy is given up either way.
    bool put_back();

private:
    void give_up();

    int fd_ = -1;
    std::string named_;  // the hidden name of a copy that has one
    std::string document_path_;
};

}  // namespace kelu
