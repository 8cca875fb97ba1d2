/*
 * Keeps a list of what each descriptor is watched for beside the epoll set, so that callers state
 * the wanted events and the right epoll operation follows.
 */
#include "console/system/waiting/watch_set.h"

#include <sys/epoll.h>

#include <algorithm>

namespace kelu {

bool WatchSet::open() {
    set_.reset(::epoll_create1(EPOLL_CLOEXEC));
    return static_cast<bool>(set_);
}

void WatchSet::watch(int fd, std::uint32_t events) {
    auto known = std::find_if(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.fd == fd; });
    std::uint32_t before = known == watched_.end() ? 0 : known->events;
    // Also covers 0 for an unknown descriptor, so the erase below has a real entry.
    if (events == before) return;
    epoll_event event{};
    event.events = ((events & readable) ? EPOLLIN : 0u) | ((events & writable) ? EPOLLOUT : 0u);
    event.data.fd = fd;
    // Going from 0 to 1 adds, from 1 to 3 modifies, from 3 to 0 deletes.
    int op = before == 0 ? EPOLL_CTL_ADD : events == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    ::epoll_ctl(set_.get(), op, fd, &event);
    if (events == 0) watched_.erase(known);
    else if (known == watched_.end()) watched_.push_back({fd, events});
    else known->events = events;
}

}  // namespace kelu
