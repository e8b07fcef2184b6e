// The focus link: a TCP client to the bench computer's focus server, which
// moves the sensor's crop window step by step while the lens is focused.
#pragma once

#include <cstddef>

constexpr const char* kFocusCropDir = "/sys/devices/platform/vipp_crop";
// Longest command the server sends; a longer piece is refused.
constexpr size_t kFocusCommandMax = 32;

// Starts the link's thread (its own copy of the address). 0, or -1 when the
// thread cannot be made.
int focusnet_start(const char* address, int port);
// Ends the thread at once: it is woken from any wait and joined.
void focusnet_stop();

// A connected socket, or -1 (at most a second's wait).
int focusnet_connect_start(const char* address, int port);
// Bytes received, 0 when the wait ran out, -1 on error or close.
int focusnet_receive_data(int sock, char* buffer, size_t size, int waitSeconds);
// Bytes sent or -1.
int focusnet_send_data(int sock, const char* data, size_t length);
// The integer a sysfs file holds, or -1.
int focusnet_read_int(const char* path);
// The value written, or -1.
int focusnet_write_int(const char* path, int value);
