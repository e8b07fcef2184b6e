// Serial ports of the board. On the board a port is its tty device. On a
// host the program that opens a port makes it: a pseudo-terminal in raw mode
// whose far end is linked at the port's board path ("/dev/ttyS4" -> the pty's
// /dev/pts/N) with "<port>.owner" beside it holding the owner's pid, so a
// feeder (`boardctl gps`) writes what the receiver would send and reads what
// the program writes to the port. The owner keeps the far end open itself,
// so a feeder may come and go.
#pragma once

#include <string>

// The port opened read-write without becoming the controlling terminal: a
// descriptor, or -1 with errno.
int BoardSerialOpen(const char* port);
// Closes it; on a host also the far end, the link and the owner file.
int BoardSerialClose(int fd);
// Host side of a feeder: the far end of a port made by a running program,
// opened read-write; -1 (with *why saying why) when no live program has
// made it.
int BoardSerialAttach(const char* port, std::string* why);
