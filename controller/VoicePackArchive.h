// The check a voice pack archive passes before anything of it is unpacked:
// the archive's own headers are read (plain ustar, no shell, no tar), and
// every member must be a regular file or a folder with a relative name, no
// ".." part, inside the pack's folders "wav" and "upgrade" or the file
// "version.txt" (a leading "./" and the folder "./" itself, as an archive made
// from inside the pack has them, are the same layout), and within the size
// limits. Anything else (links, devices,
// long-name or extended headers, a broken checksum, a cut archive) refuses it.
#pragma once

#include <cstdint>
#include <string>

constexpr uint64_t kVoicePackMemberMax = 8u << 20;  // one wave file
constexpr uint64_t kVoicePackTotalMax = 64u << 20;  // the whole pack

// True when the archive at the board path may be unpacked; otherwise why
// holds the reason.
bool VoicePackArchiveCheck(const char* boardPath, std::string* why);
