// Where a run is: the machine, its boot and the user namespace. A key of the kernel's
// keyrings lives in one boot of one machine, and a user namespace sees its own keyrings
// alone, so a key that this run cannot see is gone only for a journal made here.
#pragma once

#include <string>

namespace kelu {

struct MachinePlace {
    std::string machine;         // /etc/machine-id, empty if unreadable
    std::string boot;            // the kernel's boot id, empty if unreadable
    std::string user_namespace;  // the link of /proc/self/ns/user as read, empty if unreadable
    bool operator==(const MachinePlace&) const = default;
};

MachinePlace this_machine_place();

}  // namespace kelu
