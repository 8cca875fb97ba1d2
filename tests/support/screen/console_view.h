// The console's screen model, which the façade keeps to itself: tests look at its cells.
#pragma once

#include "console/console.h"

namespace kelu {

class ConsoleView {
public:
    static Screen& screen(Console& console) { return console.screen_; }
};

// The screen of the console, as the device is about to be shown it.
inline Screen& screen_of(Console& console) { return ConsoleView::screen(console); }

}  // namespace kelu
