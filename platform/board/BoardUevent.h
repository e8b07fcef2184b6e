// The kernel's hot-plug events (uevents). On the board a netlink socket for
// kernel object events; on a host a datagram socket bound at /run/uevent.sock
// below the board root, to which boardctl and tests send event texts in the
// kernel's form ("add@/devices/.../block/mmcblk0", then NUL-separated
// KEY=value lines). Never the host's own netlink.
#pragma once

#include <cstdint>
#include <string>

// The socket, not yet bound: -1 with errno.
int BoardUeventSocket();
// Binds it to the multicast groups of the board's events; a host replaces a
// socket file that an earlier run left behind. 0, or -1 with errno.
int BoardUeventBind(int fd, uint32_t groups);

// Host side, for boardctl and tests: sends one event to the board root's
// socket. False with a reason when nothing listens there.
bool BoardUeventSend(const std::string& root, const std::string& event, std::string* error);
