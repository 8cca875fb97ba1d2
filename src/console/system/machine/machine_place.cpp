#include "console/system/machine/machine_place.h"

#include <fcntl.h>
#include <unistd.h>

#include "console/system/files/io.h"
#include "console/system/files/unique_fd.h"

namespace kelu {

namespace {

// The first line of a small file of the system.
std::string first_line(const char* path) {
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return {};
    char buffer[128];
    const ssize_t got = read_some(fd.get(), buffer, sizeof buffer);
    if (got <= 0) return {};
    std::string line(buffer, static_cast<std::size_t>(got));
    return line.substr(0, line.find('\n'));
}

std::string link_text(const char* path) {
    char buffer[128];
    const ssize_t got = ::readlink(path, buffer, sizeof buffer);
    if (got <= 0 || static_cast<std::size_t>(got) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(got));
}

}  // namespace

MachinePlace this_machine_place() {
    return {first_line("/etc/machine-id"), first_line("/proc/sys/kernel/random/boot_id"),
            link_text("/proc/self/ns/user")};
}

}  // namespace kelu
