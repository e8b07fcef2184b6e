/*
 * Turns raw key levels into key words, one poll of the whole table at a time. The constructor
 * copies the table and calls Create, which opens the lines, sets the pull-ups and starts the
 * worker; each Cycle then hands every filled row to Button, Slide or ThreeStep by its type. These
 * keep their progress per row, counted in polls of 100 ms rather than by a clock, so a caller
 * driving Cycle itself sets the pace. The worker has to be stopped before the destructor releases
 * the lines it reads.
 */
#include "CKey.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "SystemMessage.h"
#include "AppUiMsg.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "bbgpio.h"

namespace {

constexpr int kPeriodMs = 100;
constexpr int kLongMs = 2000;
constexpr int kMiddleMs = 1000;
constexpr int kRepeatMs = 500;
constexpr const char* kAdcPath = "/sys/devices/platform/gpadc_iio/gp3data";
constexpr const char* kDashes = "--------------------------------------------------------------------------------\n";
// The pull-ups of the three button pins.
constexpr const char* kPullUps[] = {
    "echo PG7 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin", "echo PG7 1 > /sys/kernel/debug/sunxi_pinctrl/pull",
    "echo PG8 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin", "echo PG8 1 > /sys/kernel/debug/sunxi_pinctrl/pull",
    "echo PG9 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin", "echo PG9 1 > /sys/kernel/debug/sunxi_pinctrl/pull",
};

}  // namespace

CKey::CKey(int id, const char* name, CMicom* micom, int count, const KEY_INFO* table, bool thread)
    : CDriverCommon(id, name, "BB_DEBUG_KEY", false), m_withThread(thread) {
    (void)micom;  // this configuration has no micro-controller
    if (count > kKeyTableRows) {
        DrvDebug(-1, "Key Overflow. Set Default Max:%d\n", kKeyTableRows);
        count = kKeyTableRows;
    }
    m_count = count < 0 ? 0 : count;
    for (int i = 0; i < m_count && table != nullptr; ++i) {
        m_keys[i] = table[i];
        const KEY_INFO& k = m_keys[i];
        DrvDebug(0,
                 "%dth key. keyValue:%x, keyType:%x, keyGpio:%x, keyActive:%x, keyRepeat:%x, keyMicom:%x, "
                 "keyDisable:%x\n",
                 i, k.keyValue, k.keyType, k.keyGpio, k.keyActive, k.keyRepeat, k.keyMicom, k.keyDisable);
    }
    DrvDebug(0, "%s, ID:%d, Dbg:%d, Max:%d\n", GetName(), GetID(), m_debug.load(), m_count);
    Create();
}

CKey::~CKey() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
    for (int i = 0; i < kKeyTableRows; ++i) {
        if (m_gpio[i] != nullptr) bbGpioDeinit(m_gpio[i]);
        if (m_gpio2[i] != nullptr) bbGpioDeinit(m_gpio2[i]);
        m_gpio[i] = m_gpio2[i] = nullptr;
    }
}

int CKey::Create() {
    m_last3Step = 1;
    if (m_count <= 0) {
        DrvDebug(-1, "Key Drv Disable. Max:%d\n", m_count);
        return 0;
    }
    // All ten rows are walked, not m_count: rows past the copied ones are zero and drop out on
    // keyValue. A line already open is kept, so a second Create does not open it twice.
    for (int i = 0; i < kKeyTableRows; ++i) {
        const KEY_INFO& k = m_keys[i];
        if (k.keyType == 3) m_adcKey = true;
        if (k.keyValue <= 0 || k.keyMicom != 0 || m_gpio[i] != nullptr) continue;
        // A line that cannot be opened leaves the key without input: released.
        m_gpio[i] = bbGpioInit(k.keyGpio);
        if (m_gpio[i] != nullptr) bbGpioDirection(m_gpio[i], 0, 0);
        if (k.keyType == 2 && k.keyGpio2 >= 0) {
            m_gpio2[i] = bbGpioInit(k.keyGpio2);
            if (m_gpio2[i] != nullptr) {
                bbGpioSetValue(m_gpio2[i], 1);
                bbGpioDirection(m_gpio2[i], 1, 1);
                bbGpioSetValue(m_gpio2[i], 1);
            }
        }
    }
    for (const char* cmd : kPullUps) BoardShell(cmd);
    if (!m_withThread) return 1;
    return StartThread(kPeriodMs, &CKey::KeyThreadMain);
}

int CKey::Destroy() {
    if (ThreadRunning()) StopThread();
    return 1;
}

int CKey::Enable() {
    if (m_count <= 0) {
        Call("Enable()");
        DrvDebug(-1, "thread enable error\n");
        return 0;
    }
    if (!ThreadRunning()) return SwitchThread(1);  // refused: no thread
    Call("Enable()");
    m_enable.store(1);
    DrvDebug(0, "thread enable(%d)\n", m_count);
    return 1;
}

int CKey::ReadKey(int index) {
    const KEY_INFO& k = m_keys[index];
    // The opposite of the active level: 1 for a key active at 0, 0 for one active at 1. Returning
    // it for a missing line or a negative reading keeps a failed read from looking like a press.
    const int released = k.keyActive == 0 ? 1 : 0;
    if (k.keyMicom > 0) return released;  // no micro-controller is fitted
    if (m_gpio[index] == nullptr) return released;
    const int v = bbGpioGetValue(m_gpio[index]);
    return v < 0 ? released : v;
}

// Tells three positions apart with two lines. A first line that is not 0 means the far end, 0.
// Otherwise the second line is driven to 0 and the first read again: still 0 gives 1, a changed
// level gives -1. If the second line is absent or never reads back 0 in ten tries, the result
// stays 1.
int CKey::Get3StepHWKeyStatus(int index) {
    const KEY_INFO& k = m_keys[index];
    if (m_gpio[index] == nullptr) return k.keyActive == 0 ? 1 : 0;
    if (bbGpioGetValue(m_gpio[index]) != 0) return 0;
    int result = 1;
    for (int retry = 0; retry < 10; ++retry) {
        if (m_gpio2[index] != nullptr) bbGpioSetValue(m_gpio2[index], 0);
        if (m_gpio2[index] != nullptr && bbGpioGetValue(m_gpio2[index]) == 0) {
            result = bbGpioGetValue(m_gpio[index]) == 0 ? 1 : -1;
            break;
        }
        DrvDebug(-1, "Get3StepHWKeyStatus. retry:%d\n", retry);
    }
    // Put back on each path that may have driven the line, so the next poll's first reading is
    // again taken with the second line at 1.
    if (m_gpio2[index] != nullptr) bbGpioSetValue(m_gpio2[index], 1);
    return result;
}

int CKey::ReadAdc(const char* path) {
    FILE* f = BoardFopen(path, "r");
    if (f == nullptr) return 0;
    char buf[32] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    return static_cast<int>(strtol(buf, nullptr, 10));
}

int CKey::FindKey(int value) const {
    if (value <= 0) return -1;
    for (int i = 0; i < kKeyTableRows; ++i) {
        if (m_keys[i].keyValue == value) return i;
    }
    return -1;
}

int CKey::WaitMs(int n) {
    if (n <= 0) return 1;
    return StepWait(n) ? 1 : 0;
}

void* CKey::KeyThreadMain(void* self) {
    static_cast<CKey*>(self)->KeyThread();
    return nullptr;
}

void CKey::KeyThread() {
    DrvDebug(0, "start Thread\n");
    while (DeadlineWait()) {
        if (m_enable.load() != 0 && m_count > 0) Cycle();
    }
    DrvDebug(2, "end Thread\n");
}

void CKey::Cycle() {
    // One sample serves all ladder rows of this poll, and a table without a type 3 key never
    // touches the file.
    const int adc = m_adcKey ? ReadAdc(kAdcPath) : 0;
    for (int i = 0; i < kKeyTableRows; ++i) {
        if (m_keys[i].keyValue <= 0) continue;
        switch (m_keys[i].keyType) {
            case 1: Slide(i); break;
            case 2: ThreeStep(i); break;
            default: Button(i, adc); break;
        }
    }
}

bool CKey::Pressed(int index, int adc) {
    const KEY_INFO& k = m_keys[index];
    if (k.keyType == 3) return adc >= k.keyAdcMin && adc <= k.keyAdcMax;
    return ReadKey(index) == k.keyActive;
}

void CKey::Event(int index, int msgId, int32_t word, const char* format) {
    Framed(-1, kDashes, true, format, m_keys[index].keyValue);
    AppUiMsgSendParam(msgId, word);
}

// Times a press by counting polls. Twenty pressed polls raise m_pressedMs from 0 to 2000 and
// return early; the 21st finds the limit reached and enters the long-press part. m_state then
// records that the long event went out, so a held key reports once, or goes on to repeat ticks if
// keyRepeat is set.
void CKey::Button(int i, int adc) {
    const KEY_INFO& k = m_keys[i];
    const bool pressed = Pressed(i, adc);
    DrvDebug(4, "Button Value - %d, Interval - %d\n", pressed ? 1 : 0, m_pressedMs[i]);
    bool event = false;
    if (pressed) {
        if (m_pressedMs[i] < kLongMs) {
            m_pressedMs[i] += kPeriodMs;
            return;
        }
        if (k.keyRepeat > 0) {
            if (m_state[i] == 0) {
                m_state[i] = 1;
                m_repeatMs[i] = 0;
                Event(i, APP_MSG_ID_UI_KEY_DOWN, k.keyValue | KEY_STATUS_LONG, "[EVENT] Long Key(%x, Pushed Repeat)\n");
                event = true;
            } else if (m_repeatMs[i] < kRepeatMs) {
                // Five polls bring m_repeatMs from 0 to 500 and the sixth posts, so ticks come
                // every 600 ms.
                m_repeatMs[i] += kPeriodMs;
            } else {
                m_repeatMs[i] = 0;
                Event(i, APP_MSG_ID_UI_KEY_DOWN, k.keyValue | KEY_STATUS_REPEAT, "[EVENT] Repeat Key(%x)\n");
                event = true;
            }
        } else if (m_state[i] == 0) {
            // Keys 8 and 16 look for each other; other keys have no partner. The partner's level
            // is read now, not its hold time, so the pair counts as soon as one key has passed
            // 2000 ms while the other is down. The word posted is 0x2000020.
            const int other = k.keyValue == 8 ? FindKey(16) : k.keyValue == 16 ? FindKey(8) : -1;
            if (other >= 0 && FindKey(8) >= 0 && FindKey(16) >= 0 && Pressed(other, adc)) {
                // The format press: both keys are taken, neither reports alone.
                m_state[i] = m_state[other] = 1;
                m_repeatMs[i] = m_repeatMs[other] = 0;
                Framed(-1, kDashes, true, "[EVENT] Long Key(SD Format Key Pushed)\n");
                AppUiMsgSendParam(APP_MSG_ID_UI_KEY_UP, KEY_STATUS_LONG | KEY_VALUE_FORMAT);
                return;
            }
            m_state[i] = 1;
            Event(i, APP_MSG_ID_UI_KEY_UP, k.keyValue | KEY_STATUS_LONG, "[EVENT] Long Key(%x, Pushed)\n");
            event = true;
        }
    } else {
        // One pressed poll is enough for a short press: 1 to 19 polls, 100 to 1900 ms.
        if (m_pressedMs[i] >= kPeriodMs && m_pressedMs[i] < kLongMs) {
            Event(i, APP_MSG_ID_UI_KEY_UP, k.keyValue | KEY_STATUS_SHORT, "[EVENT] 111 Short Key(%x, Up)\n");
            event = true;
        } else if (m_pressedMs[i] >= kLongMs) {
            if (k.keyRepeat > 0 && m_state[i] == 1) {
                Event(i, APP_MSG_ID_UI_KEY_UP, k.keyValue | KEY_STATUS_REPEAT_RELEASE,
                      "[EVENT] Repeat Long Key Release(%x)\n");
                event = true;
            } else if (m_state[i] == 0) {
                // Reached when the key was let go after exactly twenty polls: the count stands at
                // 2000, but the 21st poll, which would have posted, never came.
                Event(i, APP_MSG_ID_UI_KEY_UP, k.keyValue | KEY_STATUS_LONG, "[EVENT] Long Key(%x, Up)\n");
                event = true;
            }
        }
        m_pressedMs[i] = 0;
        m_state[i] = 0;
        m_repeatMs[i] = 0;
    }
    if (event && k.keyDisable > 0) Disable();
}

// m_state is the latch: set on the first poll at the active level and cleared by the caller once
// the switch leaves, so a switch resting there posts one word, not one every 100 ms.
void CKey::SwitchReached(int i) {
    const KEY_INFO& k = m_keys[i];
    if (m_state[i] != 0) return;
    m_state[i] = 1;
    m_repeatMs[i] = 0;
    Event(i, APP_MSG_ID_UI_KEY_UP, k.keyValue | KEY_STATUS_LONG, "[EVENT] Slide Off(%x)\n");
    if (k.keyDisable > 0) Disable();
}

void CKey::Slide(int i) {
    const KEY_INFO& k = m_keys[i];
    const int level = ReadKey(i);
    DrvDebug(4, "Slide Value:%d, Interval:%d\n", level, m_pressedMs[i]);
    if (level == k.keyActive) {
        SwitchReached(i);
        return;
    }
    m_pressedMs[i] = 0;
    m_state[i] = 0;
    m_repeatMs[i] = 0;
}

// m_state is shared by the active end and the middle: whichever reports first silences the other
// until the remaining position clears it.
void CKey::ThreeStep(int i) {
    const KEY_INFO& k = m_keys[i];
    const int level = Get3StepHWKeyStatus(i);
    m_last3Step = level;
    DrvDebug(4, "3Step Value:%d, Interval:%d\n", level, m_pressedMs[i]);
    if (level == k.keyActive) {
        SwitchReached(i);
        return;
    }
    if (level == -1) {
        // From a zero counter the middle must last ten polls, 0 to 1000, and the eleventh posts
        // keyMidValue, so a switch sliding through quickly is not reported as stopped there.
        if (m_pressedMs[i] < kMiddleMs) {
            m_pressedMs[i] += kPeriodMs;
        } else if (m_state[i] == 0) {
            m_state[i] = 1;
            Framed(-1, kDashes, true, "[EVENT] Slide Off(%x)\n", k.keyMidValue);
            AppUiMsgSendParam(APP_MSG_ID_UI_KEY_UP, k.keyMidValue | KEY_STATUS_LONG);
        }
        return;
    }
    m_state[i] = 0;
    m_repeatMs[i] = 0;
}
