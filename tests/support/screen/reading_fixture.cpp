/*
 * Prepares documents for the reading tests and reads back what the console showed and printed. A
 * document is built as quoted lines, written into the current folder, named in the program state
 * and opened as file 2. The screen is then read from the console's own model, through screen_of.
 */
#include "support/screen/reading_fixture.h"

#include <cctype>

#include "support/screen/console_view.h"
#include "support/screen/screen_probe.h"
#include "support/screen/test_settings.h"

namespace kelu::test {

Settings ReadingTest::printing_to(const std::string& printer) {
    Settings settings = cheap_key_settings();
    settings.printer = printer;
    return settings;
}

std::string quoted_lines(const std::vector<std::string>& lines) {
    std::string bytes;
    // The text goes in unescaped: a"b becomes "a"b" with CR LF after it. No lines give no bytes.
    for (const std::string& line : lines) bytes += "\"" + line + "\"\r\n";
    return bytes;
}

std::string numbered_lines(long count) {
    std::vector<std::string> lines;
    for (long k = 1; k <= count; ++k) lines.push_back("line " + std::to_string(k));
    return quoted_lines(lines);
}

std::string key_name(const std::string& keys) {
    std::string name;
    for (char c : keys)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

void ReadingTest::open_as_file_2(const std::string& name, const std::string& bytes) {
    write_bytes(name + ".dir", bytes);
    state.open_name = name;
    console.open_for_reading(name + ".dir", 2);
    console.set_colors(15, 1);
}

std::vector<std::string> ReadingTest::rows(int from, int to) {
    std::vector<std::string> texts;
    for (int row = from; row <= to; ++row) texts.push_back(row_trimmed(screen_of(console), row));
    return texts;
}

// Uses the folder's full path, the same one the console was given as its printer.
std::string ReadingTest::printed() const { return read_bytes(folder.path() + "/printer.out"); }

}  // namespace kelu::test
