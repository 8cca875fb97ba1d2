/*
 * Turns error numbers into their texts and into the exception that carries them. fail throws a
 * KeluError built from a code, whose message comes from the table here; break_request gives the
 * same type with the break flag set, and leaves the throwing to its caller.
 */
#include "console/model/error.h"

#include <cstdio>

namespace kelu {

namespace {

struct ErrorEntry {
    int number;
    const char* text;
};

constexpr ErrorEntry error_table[] = {
    {5, "Illegal function call"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

}  // namespace

std::string Place::text() const {
    // Two 16-bit values take at most four hex digits each, so nine characters and the final zero
    // fit.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X:%04X", routine, step);
    return buffer;
}

// The texts are string literals, so the returned pointer stays valid for the whole run.
const char* error_text(int number) {
    for (const ErrorEntry& entry : error_table)
        if (entry.number == number) return entry.text;
    return "Unprintable error";
}

KeluError::KeluError(int number, bool is_break)
    : std::runtime_error(is_break ? "*Break*" : error_text(number)), number_(number), is_break_(is_break) {}

KeluError::KeluError(ErrorCode code) : KeluError(static_cast<int>(code), false) {}

void fail(ErrorCode code) { throw KeluError(code); }

// Number 0 is not in the table; is_break tells a break from an error.
KeluError KeluError::break_request() { return KeluError(0, true); }

}  // namespace kelu
