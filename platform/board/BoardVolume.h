// The board's volumes: what is mounted where, and the figures statfs gives.
// On the board these are the kernel's own (/proc/mounts and statfs). On a
// host the board root models them:
//   - /proc/mounts of the board root is the one list of what is mounted
//     where ("device folder type options 0 0" lines, longest folder wins);
//   - /run/volumes/<device>.vol holds a mounted card's figures, one
//     "key=value" a line:
//       fstype  the card's file system ("vfat", "exfat", ...)
//       ro      1 when the card is read-only
//       bsize   bytes of one block (the cluster)
//       blocks  blocks of the whole card
//       bfree   free blocks, or "auto": blocks minus what is really written
//               below the mount folder, every file and folder rounded up to
//               whole blocks, so a small modelled card really fills up.
// A path on no modelled volume gets the host's own figures. The files under
// a mount folder are plain files of the host; nothing stops a write past the
// modelled size, only statfs tells of it.
#pragma once

#include <sys/statfs.h>

#include <string>

// Where a board path is mounted.
struct BoardMount {
    std::string device;  // "/dev/mmcblk0p1"
    std::string folder;  // "/mnt/mmc"
    std::string type;    // "vfat"
    bool readOnly = false;
};

// The mount holding a board path (the longest mount folder that is the path
// or one of its parents); false when the mount list cannot be read.
bool BoardMountOf(const char* path, BoardMount* out);
// statfs of a board path. -1 with errno when the path does not exist.
int BoardStatfs(const char* path, struct statfs* st);

// Host side, for boardctl and tests: one figure of a card's volume file
// below a board root (written beside and renamed). Keys and values are
// checked; false with a reason when refused.
bool BoardVolumeSet(const std::string& root, const std::string& device, const std::string& key,
                    const std::string& value, std::string* error);
// The volume file's text ("" when there is none).
std::string BoardVolumeText(const std::string& root, const std::string& device);
