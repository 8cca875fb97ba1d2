// Running a command on a terminal of its own whose screen is the console's, so that what
// it writes lands on the screen from the cursor onward, in its colours.
#pragma once

#include "base/text/code_page.h"
#include "console/model/device.h"
#include "console/model/screen.h"
#include "console/run/command_search.h"

namespace kelu {

// Starts the command and waits for its end: its output goes to the screen as it
// comes. Keys typed meanwhile go to it, raw, Ctrl+C included. Once the run is to end it
// gets a little while to finish.
void run_on_terminal(Screen& screen, Device& device, const CommandLine& line, CodePage code_page);

}  // namespace kelu
