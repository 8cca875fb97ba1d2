#include "console/system/machine/machine_room.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "console/system/files/file_contents.h"

namespace kelu {

namespace {

std::optional<std::uint64_t> number_at_start(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The folder of this process's cgroup (version 2, the "0::" line); none without one.
std::optional<std::string> cgroup_folder() {
    std::optional<std::string> lines = read_start("/proc/self/cgroup", 4096);
    if (!lines) return std::nullopt;
    std::string_view all = *lines;
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(at, end - at);
        if (line.starts_with("0::")) return "/sys/fs/cgroup" + std::string(line.substr(3));
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> cgroup_value(const std::optional<std::string>& folder, const char* name) {
    if (!folder) return std::nullopt;
    std::optional<std::string> value = read_start(*folder + "/" + name, 256);
    if (!value) return std::nullopt;
    return trimmed(*value);
}

double usable_cores(const std::optional<std::string>& cgroup) {
    double cores = 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = std::max(1, CPU_COUNT(&set));
    // "max 100000", or the quota and the period in microseconds.
    if (std::optional<std::string> quota = cgroup_value(cgroup, "cpu.max"); quota && !quota->starts_with("max")) {
        std::optional<std::uint64_t> allowed = number_at_start(*quota);
        std::size_t space = quota->find(' ');
        std::optional<std::uint64_t> period =
            space == std::string::npos ? std::nullopt : number_at_start(std::string_view(*quota).substr(space + 1));
        if (allowed && period && *period > 0)
            cores = std::min(cores, std::max(1.0, static_cast<double>(*allowed) / static_cast<double>(*period)));
    }
    return cores;
}

std::optional<std::uint64_t> available_memory(const std::optional<std::string>& cgroup) {
    std::optional<std::uint64_t> memory;
    if (std::optional<std::string> info = read_start("/proc/meminfo", 16384)) {
        std::size_t at = info->find("MemAvailable:");
        if (at != std::string::npos) {
            std::string_view rest = std::string_view(*info).substr(at + 13);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            if (std::optional<std::uint64_t> kib = number_at_start(rest)) memory = *kib * 1024;
        }
    }
    std::optional<std::string> most = cgroup_value(cgroup, "memory.max");
    std::optional<std::string> used = cgroup_value(cgroup, "memory.current");
    if (most && used && *most != "max") {
        std::optional<std::uint64_t> limit = number_at_start(*most), current = number_at_start(*used);
        if (limit && current) {
            std::uint64_t left = *limit > *current ? *limit - *current : 0;
            memory = memory ? std::min(*memory, left) : left;
        }
    }
    return memory;
}

}  // namespace

MachineRoom machine_room() {
    const std::optional<std::string> cgroup = cgroup_folder();
    return {usable_cores(cgroup), available_memory(cgroup)};
}

}  // namespace kelu
