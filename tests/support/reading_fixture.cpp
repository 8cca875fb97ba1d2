/*
 * Gives a reading test its own folder, its settings and its files, and reads back what the console
 * showed and printed. The folder becomes the current directory, so the relative names used here,
 * such as those of documents and command logs, land in it. Documents are built as quoted lines,
 * written to disk and then opened through the console.
 */
#include "support/reading_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/screen_probe.h"
#include "support/test_settings.h"

namespace kelu::test {

TempFolder::TempFolder() {
    // mkdtemp writes the final name over the X's in place, so it needs a string that can be
    // changed.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelu-reading-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Steps out of the folder before removing it. The error_code forms keep filesystem errors from
    // throwing out of the destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

EnvSetting::EnvSetting(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }

EnvSetting::~EnvSetting() { unsetenv(name_); }

Settings ReadingTest::printing_to(const std::string& printer) {
    Settings settings = cheap_key_settings();
    settings.printer = printer;
    return settings;
}

std::string quoted_lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += "\"" + line + "\"\r\n";
    return bytes;
}

std::string numbered_lines(long count) {
    std::vector<std::string> lines;
    for (long k = 1; k <= count; ++k) lines.push_back("line " + std::to_string(k));
    return quoted_lines(lines);
}

void write_recording_command(const std::string& name) {
    // Called as "./D pw /tmp/a.in /tmp/b.out" with "hi" on its input, a script named D appends "D
    // pw a.in b.out hi" to D.log. The copy comes last, so its exit status becomes the command's.
    write_bytes(name,
                "#!/bin/sh\n"
                "printf '%s %s %s %s %s\\n' \"$(basename \"$0\")\" \"$1\" \"$(basename \"$2\")\" \"$(basename \"$3\")\" \"$(cat)\" >> " +
                    name + ".log\n"
                           "cp \"$2\" \"$3\"\n");
    // The script is started as a program, so its owner needs the execute bit.
    chmod(name.c_str(), 0700);
}

std::vector<std::string> logged_calls(const std::string& name) {
    std::vector<std::string> calls;
    std::istringstream log(read_bytes(name + ".log"));
    // One log line counts as one call, so a line break inside the standard input would split a
    // call in two.
    for (std::string line; std::getline(log, line);) calls.push_back(line);
    return calls;
}

std::string key_name(const std::string& keys) {
    std::string name;
    for (char c : keys)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

void ReadingTest::open_as_file_2(const std::string& name, const std::string& bytes) {
    // The file must exist before the console opens it below.
    write_bytes(name + ".dir", bytes);
    state.open_name = name;
    console.open_for_reading(name + ".dir", 2);
    console.set_colors(15, 1);
}

std::vector<std::string> ReadingTest::rows(int from, int to) {
    std::vector<std::string> texts;
    for (int row = from; row <= to; ++row) texts.push_back(row_trimmed(console.screen(), row));
    return texts;
}

std::string ReadingTest::printed() const { return read_bytes(folder.path() + "/printer.out"); }

}  // namespace kelu::test
