// The one failure type of the console: an error number. The step that failed is the
// console's, which the fatal report names.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kelu {

// The error numbers the program can meet; the number only selects the text.
enum class ErrorCode : int {
    illegal_function_call = 5,
    out_of_memory = 7,
    subscript_out_of_range = 9,
    out_of_string_space = 14,
    device_timeout = 24,
    device_fault = 25,
    out_of_paper = 27,
    bad_file_name_or_number = 52,
    file_not_found = 53,
    bad_file_mode = 54,
    file_already_open = 55,
    device_io_error = 57,
    file_already_exists = 58,
    disk_full = 61,
    input_past_end_of_file = 62,
    bad_file_name = 64,
    too_many_files = 67,
    device_unavailable = 68,
    permission_denied = 70,
    disk_not_ready = 71,
    disk_media_error = 72,
    rename_across_disks = 74,
    path_file_access_error = 75,
    path_not_found = 76,
};

// Where the logic stood: a routine number and a step number, shown as two groups of
// four hex digits ("0031:0007").
struct Place {
    std::uint16_t routine = 0;
    std::uint16_t step = 0;
    std::string text() const;
};

// The error text for a number; "Unprintable error" for a number the table lacks.
const char* error_text(int number);

// Thrown by any failing console operation; main runs the fatal report with it.
// A break (Ctrl+Break, or Ctrl+C while an answer is typed) is the same type with
// is_break set, so that the report takes its own short form.
class KeluError : public std::runtime_error {
public:
    explicit KeluError(ErrorCode code);
    static KeluError break_request();

    int number() const { return number_; }
    bool is_break() const { return is_break_; }

private:
    KeluError(int number, bool is_break);
    int number_;
    bool is_break_;
};

// Ends the run through the fatal report with this error.
[[noreturn]] void fail(ErrorCode code);

// Thrown by end_program to unwind to main, which returns the exit status 0.
struct ProgramEnd {};

}  // namespace kelu
