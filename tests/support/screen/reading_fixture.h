// What the reading tests share: a fresh folder as the current directory, a file
// printer in it, a console on the scripted device, and helpers for files in it.
#pragma once

#include "support/ciphers/fake_cipher.h"
#include "support/env_setting.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "frame/program_state.h"
#include "support/screen/scripted_device.h"

namespace kelu::test {

// Lines in the form the program writes them: a double quote, the text, a double
// quote, CR LF.
std::string quoted_lines(const std::vector<std::string>& lines);
// "line 1" to "line n" in that form.
std::string numbered_lines(long count);

// A test name for a run of keys: its letters and digits.
std::string key_name(const std::string& keys);

class ReadingTest : public ::testing::Test {
protected:
    // Writes <name>.dir, names it the viewed document and opens it as file 2 in
    // the colours both callers of the viewer leave.
    void open_as_file_2(const std::string& name, const std::string& bytes);
    // The rows from..to, trailing blanks removed.
    std::vector<std::string> rows(int from, int to);
    std::string printed() const;

    // The console prints to printer.out in the folder, at the lowest key cost.
    static Settings printing_to(const std::string& printer);

    TempFolder folder;  // first: the console is made in it, with its printer
    ScriptedDevice device;
    Console console{device, printing_to(folder.path() + "/printer.out")};
    ProgramState state{console.store()};
};

}  // namespace kelu::test
