// Network interfaces and the access point of the board. On the board the
// interface address is asked of the kernel (SIOCGIFADDR). A host board root
// models them instead: an interface exists while /sys/class/net/<name>/ does,
// its IPv4 address is the text of /run/net/<name>.ipv4, which the ifconfig
// stand-in writes, and the running access point's name is /run/net/ap_ssid,
// which the control_ap stand-in writes and the iwgetid stand-in answers. The
// access point keeps its pass phrase in /run/net/ap_psk (mode 0600), as a
// real one keeps it in its own configuration; it is never journaled.
#pragma once

#include <string>
#include <vector>

// The IPv4 address of an interface in dotted form. False when the interface
// does not exist or has no address.
bool BoardIfAddr(const char* iface, std::string* dotted);

// The model's side of the ifconfig, control_ap and iwgetid stand-ins: updates
// the board root and writes the answer to standard output. Returns the exit
// code, or -1 when name is not one of them.
int BoardNetStub(const std::string& name, const std::vector<std::string>& args);
// Index in args of the stand-in's secret argument, or -1.
int BoardNetSecretArg(const std::string& name, const std::vector<std::string>& args);
