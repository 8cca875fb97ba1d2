#include "console/system/printer/printer_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelu {

OpenedPrinter open_printer(const std::string& path) {
    OpenedPrinter opened;
    struct stat info;
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
    if (::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) flags |= O_NONBLOCK;
    opened.fd.reset(::open(path.c_str(), flags, 0600));
    if (!opened.fd) {
        opened.error = errno;
        return opened;
    }
    if (::fstat(opened.fd.get(), &info) == 0) opened.character_device = S_ISCHR(info.st_mode);
    return opened;
}

}  // namespace kelu
