/*
 * Checks the tables that turn system error numbers into the program's own error codes. For files
 * the result depends on the action as well as the number, and for a missing file also on whether
 * its folder exists; the printer has a separate mapping that takes the number alone.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "console/disk/errno_errors.h"
#include "console/model/error.h"

namespace kelu {
namespace {

// The same number can mean different things: ENOSPC gives too_many_files when a file is opened for
// writing but disk_full during a transfer, and ENOENT gives path_not_found when the folder itself
// is missing.
TEST(ErrnoErrors, MapOntoTheErrorTexts) {
    struct Case {
        FileAction action;
        int error_number;
        bool folder_missing;
        ErrorCode code;
    };
    const Case cases[] = {
        {FileAction::open_for_reading, ENOENT, false, ErrorCode::file_not_found},
        {FileAction::open_for_reading, ENOENT, true, ErrorCode::path_not_found},
        {FileAction::open_for_reading, EACCES, false, ErrorCode::path_file_access_error},
        {FileAction::open_for_reading, EINVAL, false, ErrorCode::file_not_found},
        {FileAction::open_for_writing, EROFS, false, ErrorCode::path_file_access_error},
        {FileAction::open_for_writing, EMFILE, false, ErrorCode::too_many_files},
        {FileAction::open_for_writing, ENOSPC, false, ErrorCode::too_many_files},
        {FileAction::open_for_writing, ETXTBSY, false, ErrorCode::permission_denied},
        {FileAction::transfer, ENOSPC, false, ErrorCode::disk_full},
        {FileAction::transfer, EIO, false, ErrorCode::device_io_error},
        {FileAction::rename, EEXIST, false, ErrorCode::file_already_exists},
        {FileAction::rename, EXDEV, false, ErrorCode::rename_across_disks},
        {FileAction::rename, EBUSY, false, ErrorCode::illegal_function_call},
    };
    // The action is printed as a number beside the error number, so that a failure names its row
    // of the table.
    for (const Case& c : cases)
        EXPECT_EQ(file_error(c.action, c.error_number, c.folder_missing), c.code) << static_cast<int>(c.action) << " " << c.error_number;
    // Printer results differ from those for files: ENOSPC means out of paper, EBUSY counts as a
    // timeout, and EIO is a device fault, while EINVAL gives the general device error.
    EXPECT_EQ(printer_error(ENXIO), ErrorCode::device_unavailable);
    EXPECT_EQ(printer_error(ENODEV), ErrorCode::device_unavailable);
    EXPECT_EQ(printer_error(EPIPE), ErrorCode::device_unavailable);
    EXPECT_EQ(printer_error(ENOSPC), ErrorCode::out_of_paper);
    EXPECT_EQ(printer_error(ETIMEDOUT), ErrorCode::device_timeout);
    EXPECT_EQ(printer_error(EBUSY), ErrorCode::device_timeout);
    EXPECT_EQ(printer_error(EIO), ErrorCode::device_fault);
    EXPECT_EQ(printer_error(EINVAL), ErrorCode::device_io_error);
}

}  // namespace
}  // namespace kelu
