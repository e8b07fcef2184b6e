// SD card driver (id 7). Stand-in until the driver is built: no card is ever
// detected, so no card status is reported.
#pragma once

#include <cstdint>

#include "CDriverCommon.h"

class CSDcard : public CDriverCommon {
public:
    // label: the volume label used when formatting.
    CSDcard(int id, const char* name, const char* label);
    ~CSDcard() override;

    // 1 when the slot's status is 1 (ready), else 0.
    int SDReady(int slot);
    int SetSDStatus(int slot, int code);
    int GetSDStatus(int slot);
    // Slot 0: 1 when a card sits in the slot.
    int SDInsertCheck(int slot);
    int WriteProtectCheck(int slot);
    int GetFreeRate(int slot);
    // {total MB, cluster KB, free MB}; returns 1.
    int GetDiskInfo(int slot, int32_t info[3]);
    int SDFormat(int slot);
    // Posts the card status to the controller.
    int SendSDStatus();
    int UmountAll();
};
