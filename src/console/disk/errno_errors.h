// POSIX errors as the error texts the program shows.
#pragma once

#include <exception>

#include "console/model/error.h"

namespace kelu {

enum class FileAction {
    open_for_writing,
    open_for_reading,
    transfer,  // reading or writing a buffer, closing
    rename,
};

// folder_missing: the folder the file lies in does not exist (ENOENT and ENOTDIR then
// mean "Path not found" rather than "File not found").
ErrorCode file_error(FileAction action, int error_number, bool folder_missing);

ErrorCode printer_error(int error_number);

// The nearest error text for a failure that came as a standard exception: lack of
// memory gives "Out of memory", a system error its errno's text.
ErrorCode exception_error(const std::exception& failure);

}  // namespace kelu
