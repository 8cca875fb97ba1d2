#include "console/model/lines/view_keeper.h"

#include "console/model/error.h"

namespace kelu {

namespace {

constexpr int ctrl_z = 26;

bool out_of_space(const KeluError& error) { return error.number() == static_cast<int>(ErrorCode::out_of_string_space); }

}  // namespace

ViewKeeper::ViewKeeper(std::size_t store_capacity) : store_(store_capacity), most_(2 * store_capacity) {}

void ViewKeeper::add(std::string_view bytes) {
    // Once the viewer has all it reads, the rest goes as it comes.
    std::size_t at = 0;
    for (; at < bytes.size() && !full_; ++at) add_byte(static_cast<unsigned char>(bytes[at]));
    if (at < bytes.size()) kept_.exact = false;
}

void ViewKeeper::stop(bool too_long) {
    full_ = true;
    kept_.too_long = too_long;
}

void ViewKeeper::add_byte(int byte) {
    if (full_ || byte == 0) {
        kept_.exact = false;
        return;
    }
    // The reader stops at a Ctrl-Z; after the last item it reads, it looks at one byte more.
    if (byte == ctrl_z || (items_ == viewer_reach && scanner_.between_items())) {
        keep(byte);
        full_ = true;
        return;
    }
    while (scan(byte)) {
    }
}

bool ViewKeeper::scan(int byte) {
    ItemScanner::Step step;
    try {
        step = scanner_.feed(byte, store_);
        if (step.item_done) {
            ++items_;
            store_.hold(scanner_.take_item().size());
        }
    } catch (const KeluError& error) {
        if (!out_of_space(error)) throw;
        keep(byte);
        stop(true);
        return false;
    }
    if (step.taken) {
        if (step.passed_over && passed_over_) {
            kept_.exact = false;
        } else {
            keep(byte);
            if (kept_.bytes.size() > most_) stop(true);
        }
        passed_over_ = step.passed_over;
        return false;
    }
    // The byte was not the item's: it begins what follows.
    if (items_ == viewer_reach) {
        keep(byte);
        full_ = true;
        return false;
    }
    return true;
}

}  // namespace kelu
