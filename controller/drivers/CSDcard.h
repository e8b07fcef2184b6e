// SD card driver (id 7): finds the recording card's block device, mounts it,
// judges whether it can be recorded on, keeps its size figures, formats it
// on request and watches the kernel's hot-plug events for its insertion and
// removal. Its thread starts with the constructor, makes the first check and
// posts APP_MSG_ID_UI_SD_STATUS; afterwards a card that comes back posts
// APP_MSG_ID_UI_SD_RE_INSERT and one that goes APP_MSG_ID_UI_SD_REMOVE.
// The driver has one slot, 0; every operation refuses a higher index.
// Status codes: -1 before the first check, 0 no card, 1 ready, 2 card without
// block device, 4 not supported (9215 MB or less), 5 needs formatting, 7
// exFAT, 8 write-protected.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "CDriverCommon.h"

class CSDcard : public CDriverCommon {
public:
    // label: the volume label used when formatting (the model name).
    CSDcard(int id, const char* name, const char* label);
    ~CSDcard() override;

    int Create() override;

    // Any thread. 1 when the slot's status is 1 (ready), else 0.
    int SDReady(int slot);
    // Stores the code without a report. 1, or 0 for a bad slot.
    int SetSDStatus(int slot, int code);
    // The code; -1 for a bad slot.
    int GetSDStatus(int slot);
    // The device and mount paths ("/dev/mmcblk0p1", "/mnt/mmc"), "" while no
    // device is known; null for a bad slot. Valid until the next search.
    const char* GetSDDevName(int slot);
    const char* GetSDMountPathName(int slot);
    // Slot 0: 1 when the slot's card-present file says "inserted" (or cannot
    // be read), 0 otherwise.
    int SDInsertCheck(int slot);
    // 1 when the card's register says write-protected, 0 otherwise.
    int WriteProtectCheck(int slot);
    // Free space in percent of the last measurement.
    int GetFreeRate(int slot);
    // {total MB, cluster KB, free MB} of the last measurement; returns 1.
    int GetDiskInfo(int slot, int32_t info[3]);
    int GetClusterSize(int slot);
    // Event loop: unmounts, formats FAT32 with the label, mounts again and
    // sets the partition type. 1 when the new file system is mounted (status
    // 1), 0 when the format or the mount failed; 1 without a device.
    int SDFormat(int slot);
    // Posts the card status to the controller.
    int SendSDStatus();
    // 1 mounted as vfat or exFAT, -1 mounted as something else, 0 not mounted.
    int IsMount(int slot);
    int UmountAll();
    // The device search with the card interface asked to detect the card
    // again after a failed attempt (2 attempts).
    int FindDeviceRedetect(int slot);

    // The hot-plug thread's body.
    void SDcardThread();

private:
    struct Paths {
        char partName[64];
        char devPath[64];
        char mountPath[64];
    };

    int FindDevice(int slot);
    int Search(int slot, int attempts, bool redetect);
    int Mount(int slot);
    int Umount(int slot);
    int DiskSize(int slot);
    int ReadOnlyCheck(int slot);
    int CheckStatus(int slot);
    void FirstCheck();
    void HandleMessage(const char* text);
    void FixPartitionType();
    // An event banner in bold red between two lines of dashes.
    void Event(int dashes, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool BadSlot(int slot, const char* what);
    Paths CopyPaths();
    void SetPaths(const char* partName);
    // Sleeps ms in short steps; false once the run flag is clear.
    bool Pause(int ms);

    char m_label[128] = {};
    std::atomic<int32_t> m_status{-1};
    std::atomic<int32_t> m_totalMB{0};
    std::atomic<int32_t> m_clusterKB{0};
    std::atomic<int32_t> m_freeMB{0};
    std::atomic<uint8_t> m_mountType{0};  // 0 not mounted, 1 vfat, 2 exFAT over FUSE
    std::atomic<int> m_socketFd{-1};
    std::mutex m_pathLock;
    Paths m_paths{};
};
