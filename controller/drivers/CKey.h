// Key driver (id 4, "Key Driver", BB_DEBUG_KEY): polls the unit's keys every
// 100 ms and posts their key words to the event loop: APP_MSG_ID_UI_KEY_UP
// for short and long presses, releases and switch positions,
// APP_MSG_ID_UI_KEY_DOWN for the long press and the repeat ticks of keys that
// repeat. GPIO buttons, slide switches, 3-step keys on two lines, ADC ladder
// keys and keys read through the micro-controller.
#pragma once

#include <cstdint>

#include "CDriverCommon.h"

class CMicom;
struct BbGpio;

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

// Status bits of a key word: the key's value ORed with one of them.
constexpr int32_t KEY_STATUS_SHORT = 0x1000000;
constexpr int32_t KEY_STATUS_LONG = 0x2000000;
constexpr int32_t KEY_STATUS_REPEAT = 0x4000000;
constexpr int32_t KEY_STATUS_REPEAT_RELEASE = 0x8000000;
// Keys 8 and 16 held long together.
constexpr int32_t KEY_VALUE_FORMAT = 0x20;

class CKey : public CDriverCommon {
public:
    // Copies count rows of table (at most kKeyTableRows). thread false: no
    // worker thread; a test calls Cycle itself, one poll at a time.
    CKey(int id, const char* name, CMicom* micom, int count, const KEY_INFO* table, bool thread = true);
    ~CKey() override;

    int Create() override;
    int Destroy() override;
    int Enable() override;

    int GetKeyCount() const { return m_count; }
    const KEY_INFO& GetKey(int row) const { return m_keys[row]; }

    // The level of row index: its line, the micro-controller's word, or the
    // released level for a key without input.
    int ReadKey(int index);
    // A 3-step key: 1 at its active end, -1 in the middle, 0 at the other end.
    int Get3StepHWKeyStatus(int index);
    // A decimal reading of path (0 when missing or empty).
    static int ReadAdc(const char* path);
    // Row of the key with that value (above 0 only), else -1.
    int FindKey(int value) const;
    // Waits n ms in steps that end as soon as the run flag clears: 0 then, else 1.
    int WaitMs(int n);

    // One poll of every key (the thread calls it while enabled).
    void Cycle();

private:
    static void* KeyThreadMain(void* self);
    void KeyThread();
    bool Pressed(int index, int adc);
    void Button(int index, int adc);
    // A switch at its active position: reported once until it leaves.
    void SwitchReached(int index);
    void Slide(int index);
    void ThreeStep(int index);
    void Event(int index, int msgId, int32_t word, const char* format);

    bool m_withThread;
    int m_count = 0;
    KEY_INFO m_keys[kKeyTableRows] = {};
    bool m_adcKey = false;
    int m_last3Step = 1;
    BbGpio* m_gpio[kKeyTableRows] = {};
    BbGpio* m_gpio2[kKeyTableRows] = {};
    // The thread's own state per key.
    int m_pressedMs[kKeyTableRows] = {};
    int m_state[kKeyTableRows] = {};  // 0 idle, 1 event given
    int m_repeatMs[kKeyTableRows] = {};
};
