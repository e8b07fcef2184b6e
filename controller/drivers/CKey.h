// Key driver (id 4). Stand-in until the driver is built: keeps its key table
// and reports no press.
#pragma once

#include <cstdint>

#include "CDriverCommon.h"

class CMicom;

// One key of the table given to the constructor; a keyValue of 0 or less
// marks an empty row.
struct KEY_INFO {
    int32_t keyValue;
    int32_t keyGpio;
    int32_t keyMidValue;
    int32_t keyGpio2;  // -1 none
    int32_t keyType;   // 0 GPIO button, 1 slide switch, 2 3-step key, 3 ADC key
    int32_t keyActive;
    int32_t keyRepeat;
    int32_t keyMicom;
    int32_t keyDisable;
    int32_t keyAdcMin;
    int32_t keyAdcMax;
};
static_assert(sizeof(KEY_INFO) == 44, "eleven int32");

constexpr int kKeyTableRows = 10;

class CKey : public CDriverCommon {
public:
    // Copies count rows of table (at most kKeyTableRows).
    CKey(int id, const char* name, CMicom* micom, int count, const KEY_INFO* table);
    ~CKey() override;

    int GetKeyCount() const { return m_count; }
    const KEY_INFO& GetKey(int row) const { return m_keys[row]; }

private:
    int m_count = 0;
    KEY_INFO m_keys[kKeyTableRows] = {};
};
