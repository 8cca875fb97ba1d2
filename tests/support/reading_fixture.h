// What the reading tests share: a fresh folder as the current directory, a file
// printer in it, a console on the scripted device, and helpers for files in it.
#pragma once

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "support/scripted_device.h"
#include "frame/program_state.h"

namespace kelu::test {

// A fresh folder as the current directory; it goes, with all it holds, at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// An environment setting for the life of the object.
class EnvSetting {
public:
    EnvSetting(const char* name, const std::string& value);
    ~EnvSetting();
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    const char* name_;
};

// Lines in the form the program writes them: a double quote, the text, a double
// quote, CR LF.
std::string quoted_lines(const std::vector<std::string>& lines);
// "line 1" to "line n" in that form.
std::string numbered_lines(long count);

// A fake cipher command in the current folder: it appends its name, its three
// arguments (the file names without their folder) and its standard input as one
// line to <name>.log, and copies the second argument to the third.
void write_recording_command(const std::string& name);
std::vector<std::string> logged_calls(const std::string& name);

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
