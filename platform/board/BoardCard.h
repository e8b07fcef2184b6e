// The card slot of a host board root. The card is an image file: the whole
// card /dev/mmcblk0 (a sparse file holding the partition table and, once
// formatted, the file system of its first partition), and the empty file
// /dev/mmcblk0p1 that says the card has a first partition. Its files are the
// host files below its mount folder /mnt/mmc; its figures and mount are the
// volume model's (BoardVolume.h); /sys/devices/platform/soc/sdc0/sunxi_insert
// says whether a card sits in the slot. Taking the card out moves its device
// files to /run/cards/ and sends the kernel's remove events on the hot-plug
// socket (BoardUevent.h); putting it back does the opposite with add events.
// The mount stays listed after a removal, as the kernel keeps it until it is
// unmounted.
#pragma once

#include <string>
#include <vector>

// boardctl init: the default card, a 16 GB card with one FAT32 partition,
// unless a card (in the slot or taken out) is there already.
bool BoardCardMake(const std::string& root, std::string* error);

// Takes the card out of the slot or puts it back. False with a reason when
// the slot is not in that state; warning tells when no one heard the events.
bool BoardCardRemove(const std::string& root, std::string* error, std::string* warning);
bool BoardCardInsert(const std::string& root, std::string* error, std::string* warning);

// The card's side of the mount, mount.exfat and mkfs.fat stand-ins. mkfs.fat
// runs the host's real mkfs.fat, only on a card image file below the board
// root and only while the card is not mounted (the first partition's file
// system is written at its place in the whole card's image), then writes the
// new figures into the card's volume file and empties its mount folder.
// Returns the exit code, or -1 when name is not one of them.
int BoardCardStub(const std::string& name, const std::vector<std::string>& args);
