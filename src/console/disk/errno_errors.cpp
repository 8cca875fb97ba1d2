/*
 * Turns failures of the system into the error codes a run reports. What an errno value becomes
 * depends on what was being done, so file_error takes the action along with the number, and
 * printer_error keeps a separate table for the printer. exception_error sorts out C++ exceptions
 * and hands those that carry an errno value to file_error as a failed transfer. No function here
 * keeps state or reads errno itself.
 */
#include "console/disk/errno_errors.h"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

namespace kelu {

// Errors that mean the same for every action are settled first, so the tables by action never see
// ENOTDIR, for one. folder_missing matters only for ENOENT when reading or renaming.
ErrorCode file_error(FileAction action, int error_number, bool folder_missing) {
    switch (error_number) {
    case EMFILE:
    case ENFILE:
        return ErrorCode::too_many_files;
    case EIO:
        return ErrorCode::device_io_error;
    case ENAMETOOLONG:
        return ErrorCode::bad_file_name;
    case ENOTDIR:
    case ELOOP:
        return ErrorCode::path_not_found;
    default:
        break;
    }
    switch (action) {
    case FileAction::open_for_writing:
        switch (error_number) {
        case ENOENT: return ErrorCode::path_not_found;
        case EACCES: case EPERM: case EISDIR: case EROFS: return ErrorCode::path_file_access_error;
        case ETXTBSY: case EBUSY: case EAGAIN: return ErrorCode::permission_denied;
        // The same ENOSPC during a transfer gives disk_full.
        case ENOSPC: case EDQUOT: return ErrorCode::too_many_files;  // no room for a new entry
        default: return ErrorCode::device_io_error;
        }
    case FileAction::open_for_reading:
        switch (error_number) {
        case ENOENT: return folder_missing ? ErrorCode::path_not_found : ErrorCode::file_not_found;
        case EACCES: case EPERM: case EISDIR: return ErrorCode::path_file_access_error;
        case ETXTBSY: case EBUSY: case EAGAIN: return ErrorCode::permission_denied;
        default: return ErrorCode::file_not_found;
        }
    case FileAction::transfer:
        switch (error_number) {
        case ENOSPC: case EDQUOT: case EFBIG: return ErrorCode::disk_full;
        case EISDIR: case EACCES: case EPERM: case EROFS: return ErrorCode::path_file_access_error;
        default: return ErrorCode::device_io_error;
        }
    case FileAction::rename:
        switch (error_number) {
        case ENOENT: return folder_missing ? ErrorCode::path_not_found : ErrorCode::file_not_found;
        case EEXIST: case ENOTEMPTY: return ErrorCode::file_already_exists;
        case EACCES: case EPERM: case EROFS: return ErrorCode::path_file_access_error;
        case EXDEV: return ErrorCode::rename_across_disks;
        default: return ErrorCode::illegal_function_call;
        }
    }
    // Each action above returns in every case, so only a value outside those four gets here.
    return ErrorCode::device_io_error;
}

// EIO is device_fault here, though file_error makes it device_io_error.
ErrorCode printer_error(int error_number) {
    switch (error_number) {
    case ENXIO: case ENODEV: case ENOENT: case EPIPE: return ErrorCode::device_unavailable;
    case ENOSPC: return ErrorCode::out_of_paper;
    case EAGAIN: case EBUSY: case ETIMEDOUT: return ErrorCode::device_timeout;
    case EIO: return ErrorCode::device_fault;
    default: return ErrorCode::device_io_error;
    }
}

ErrorCode exception_error(const std::exception& failure) {
    // The standard containers throw length_error when asked to grow past their largest size, so
    // that counts as lack of memory too.
    if (dynamic_cast<const std::bad_alloc*>(&failure) || dynamic_cast<const std::length_error*>(&failure))
        return ErrorCode::out_of_memory;
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure)) {
        // Only in these two categories is the value taken as an errno number; other system errors
        // end as device_io_error.
        if (system->code().category() == std::generic_category() || system->code().category() == std::system_category()) {
            int error_number = system->code().value();
            // Tested first because file_error has no case for ENOMEM and would answer
            // device_io_error.
            if (error_number == ENOMEM) return ErrorCode::out_of_memory;
            return file_error(FileAction::transfer, error_number, false);
        }
    }
    return ErrorCode::device_io_error;
}

}  // namespace kelu
