/*
 * Gives each operation that reaches fault_point a number, from the process's own count or from the
 * length of a shared file, and sends SIGKILL when that number is in the list. The setting is read
 * from the environment at first use and kept in one static, which read_fault_setting overwrites.
 */
#include "base/os/fault_hook.h"

#ifdef KELU_FAULT_HOOKS

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kelu {

namespace {

struct Setting {
    bool on = false;
    std::vector<long> kill_at;
    std::string counter;
    long count = 0;
};

Setting read_environment() {
    Setting setting;
    const char* kill_at = std::getenv("KELU_FAULT_KILL_AT");
    if (kill_at == nullptr || *kill_at == '\0') return setting;
    setting.on = true;
    // strtol moves rest past the digits and only a comma carries the loop on: "3,7" gives 3 and 7,
    // "3;7" stops after 3.
    for (char* rest = const_cast<char*>(kill_at); *rest != '\0';) {
        setting.kill_at.push_back(std::strtol(rest, &rest, 10));
        if (*rest != ',') break;
        ++rest;
    }
    if (const char* counter = std::getenv("KELU_FAULT_COUNTER")) setting.counter = counter;
    return setting;
}

Setting& setting() {
    static Setting read_once = read_environment();
    return read_once;
}

// The shared count: the length of the counter file once this operation is added.
long count_in_file(const std::string& path, FaultPoint point) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    char kind = static_cast<char>(point);
    struct stat info {};
    long count = 0;
    if (::write(fd, &kind, 1) == 1 && fstat(fd, &info) == 0) count = static_cast<long>(info.st_size);
    ::close(fd);
    return count;
}

}  // namespace

void fault_point(FaultPoint point) {
    Setting& s = setting();
    if (!s.on) return;
    // The own count is raised before the comparison, so the first operation is number 1.
    long count = s.counter.empty() ? ++s.count : count_in_file(s.counter, point);
    for (long at : s.kill_at)
        if (count == at) kill(getpid(), SIGKILL);
}

void read_fault_setting() { setting() = read_environment(); }

}  // namespace kelu

#endif  // KELU_FAULT_HOOKS
