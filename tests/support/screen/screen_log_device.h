// A scripted device that keeps a copy of every screen it is asked to show, so that a
// flow test can look at the screen of a phase that has passed (a pause, a prompt).
#pragma once

#include <functional>
#include <vector>

#include "support/screen/scripted_device.h"

namespace kelu::test {

class ScreenLogDevice : public ScriptedDevice {
public:
    // Screens are kept only while this is on; those shown with a bell always are.
    bool keep_screens = true;

    void present(Screen& screen) override {
        std::size_t bells_before = bells().size();
        ScriptedDevice::present(screen);
        if (keep_screens) shown.push_back(screen);
        if (bells().size() > bells_before) shown_with_bell.push_back(screen);
    }

    // The first kept screen that satisfies the test, or null.
    const Screen* first(const std::function<bool(const Screen&)>& test) const {
        for (const Screen& screen : shown)
            if (test(screen)) return &screen;
        return nullptr;
    }

    std::vector<Screen> shown;
    std::vector<Screen> shown_with_bell;
};

}  // namespace kelu::test
