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
//               whole blocks, so a small modelled card really fills up;
//       mount_fail, umount_fail
//               how many of the next mounts or unmounts of the card fail
//               (counted down by each one that fails).
// A mount adds the card's line to /proc/mounts and an unmount takes it out,
// as the kernel would: only for a device below the board root whose volume
// file holds a file system of the asked type (vfat; fuseblk for the FUSE
// exFAT mount of an exfat card), read-only when ro is 1.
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
// mount(2) and umount(2) of a card on the board; the model above on a host.
// 0, or -1 with errno (ENOENT no such device or folder, EBUSY the folder is
// mounted already or busy, EINVAL not that file system or nothing mounted,
// EIO a mount made to fail).
int BoardMountFs(const char* device, const char* folder, const char* type, unsigned long flags, const char* data);
int BoardUmountFs(const char* folder);
// Host: the mount list as mount(8) prints it, with host paths, as a shell
// pipeline on a host sees every path ("<device> on <folder> type <type>
// (<options>)" a line).
std::string BoardMountListing();

// Host side, for boardctl and tests: one figure of a card's volume file
// below a board root (written beside and renamed). Keys and values are
// checked; false with a reason when refused.
bool BoardVolumeSet(const std::string& root, const std::string& device, const std::string& key,
                    const std::string& value, std::string* error);
// The volume file's text ("" when there is none).
std::string BoardVolumeText(const std::string& root, const std::string& device);
