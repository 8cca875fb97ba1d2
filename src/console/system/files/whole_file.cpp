#include "console/system/files/whole_file.h"

#include <cerrno>
#include <optional>

#include "base/os/fault_hook.h"
#include "base/random_below.h"
#include "console/system/files/io.h"
#include "console/system/signals/temporary_on_signal.h"

namespace kelu {

namespace {

constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int most_names_tried = 100;

// The signals that remove a private name, held back while it comes or goes, where they
// do. Putting the mask back leaves errno as a failed call before it set it.
class SignalsHeldWhere {
public:
    explicit SignalsHeldWhere(bool held) {
        if (held) held_.emplace();
    }
    ~SignalsHeldWhere() {
        const int error = errno;
        held_.reset();
        errno = error;
    }
    SignalsHeldWhere(const SignalsHeldWhere&) = delete;
    SignalsHeldWhere& operator=(const SignalsHeldWhere&) = delete;

private:
    std::optional<SignalsHeld> held_;
};

}  // namespace

WholeFile::WholeFile(const Folder& folder, std::string name, std::string private_start, Leftovers leftovers)
    : folder_(folder), name_(std::move(name)), private_start_(std::move(private_start)), leftovers_(leftovers) {
    if (on_signals()) remove_temporary_on_signals();
    fd_ = folder_.unnamed_file();
    if (fd_ || !no_unnamed_files(errno)) return;
    take_private_name([&](const std::string& candidate) {
        fd_ = folder_.new_file(candidate);
        return static_cast<bool>(fd_);
    });
}

WholeFile::~WholeFile() { drop_private_name(); }

// Gives the file a fresh private name with give, until one is free; false (errno) when
// none could be had.
template <class Give>
bool WholeFile::take_private_name(Give give) {
    SignalsHeldWhere held(on_signals());
    for (int attempt = 0; attempt < most_names_tried; ++attempt) {
        std::string candidate = private_start_;
        for (std::size_t k = 0; k < private_letters; ++k) candidate += letters[random_below(sizeof letters - 1)];
        if (on_signals() && !set_temporary(folder_.fd(), candidate)) break;
        if (give(candidate)) {
            private_name_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) break;
    }
    if (on_signals()) forget_temporary();
    return false;
}

bool WholeFile::link_private_name() {
    return take_private_name([&](const std::string& candidate) { return folder_.link_unnamed(fd_.get(), candidate); });
}

void WholeFile::forget_private_name() {
    if (on_signals()) forget_temporary();
    private_name_.clear();
}

// Once the file is not to take the name: a swept name's removal is synced, so that it lasts.
void WholeFile::drop_private_name() {
    if (private_name_.empty()) return;
    SignalsHeldWhere held(on_signals());
    if (folder_.remove(private_name_) && !on_signals()) folder_.sync();
    forget_private_name();
}

WholeFile::Placed WholeFile::failed(Placed failure) {
    const int error = errno;
    drop_private_name();
    errno = error;
    return failure;
}

WholeFile::Placed WholeFile::folder_synced() {
    // The name lasts through a power cut only once the folder is synced.
    return folder_.sync() ? Placed::in_place : Placed::folder_unsynced;
}

WholeFile::Placed WholeFile::link_new() {
    if (!sync_file(fd_.get())) return failed(Placed::unwritten);
    const bool linked = private_name_.empty() ? folder_.link_unnamed(fd_.get(), name_) : folder_.link(private_name_, name_);
    if (!linked) return errno == EEXIST ? Placed::name_taken : failed(Placed::not_placed);
    if (!private_name_.empty()) {
        SignalsHeldWhere held(on_signals());
        if (folder_.remove(private_name_)) forget_private_name();
    }
    return folder_synced();
}

WholeFile::Placed WholeFile::replace() { return replace_checked(-1); }

WholeFile::Placed WholeFile::replace_if_held(int held) { return replace_checked(held); }

WholeFile::Placed WholeFile::replace_checked(int held) {
    if (!on_signals() && private_name_.empty() && !link_private_name()) return Placed::unwritten;
    if (!sync_file(fd_.get())) return failed(Placed::unwritten);
    const Placed named = rename_over(held);
    return named == Placed::in_place ? folder_synced() : named;
}

// The name given, with the signals held where they remove the private name.
WholeFile::Placed WholeFile::rename_over(int held) {
    SignalsHeldWhere signals(on_signals());
    if (private_name_.empty()) {
        // Where the name is free, an unnamed file takes it at once, and no private name
        // ever shows; the link is the rename's step.
        if (held < 0) {
            fault_point(FaultPoint::rename);
            if (folder_.link_unnamed(fd_.get(), name_)) return Placed::in_place;
            if (errno != EEXIST) return Placed::not_placed;
        }
        if (!link_private_name()) return Placed::unwritten;
    }
    if (held >= 0 && !folder_.holds(name_, held)) {
        drop_private_name();
        return Placed::not_held;
    }
    if (!folder_.rename(private_name_, name_)) return failed(Placed::not_placed);
    forget_private_name();
    return Placed::in_place;
}

}  // namespace kelu
