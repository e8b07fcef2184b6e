/*
 * Turns video decoder status codes into plug, unplug and width events for the user interface, and
 * switches the camera supply. ThreadStart takes a first reading; Cycle then waits for the decoder,
 * publishes the first usable reading and compares later ones with the last known state.
 * ReadRearStatus leaves the width in m_decoded, and Cycle copies it to m_resolution when it
 * accepts the reading. SetPower may run on another thread and steers Cycle through atomic counters
 * and flags.
 */
#include "CRearCam.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "AppShared.h"
#include "AppUiMsg.h"
#include "BoardPath.h"
#include "SystemMessage.h"
#include "bbgpio.h"

namespace {

constexpr const char* kPowerPath = "/sys/devices/platform/n5/sensor_power_en";
constexpr const char* kStatus[kRearChannels] = {"/sys/devices/platform/n5/status0", "/sys/devices/platform/n5/status1",
                                                "/sys/devices/platform/n5/status2"};
constexpr int kBootWaitMs = 5000;
constexpr int kPowerWaitMs = 8000;
constexpr const char* kDash = "----------------------------------------";
constexpr const char* kStars = "************************************************************";

}  // namespace

// The tables are filled and m_info is fetched before Create, because Create may start the thread
// that reads them.
CRearCam::CRearCam(int id, const char* name, bool thread) : CDriverCommon(id, name, "BB_DEBUG_REARCAM"), m_withThread(thread) {
    for (int ch = 0; ch < kRearChannels; ++ch) {
        m_connect[ch].store(0);
        m_detect[ch].store(0);
        m_decoded[ch].store(-1);
        m_resolution[ch].store(-1);
        m_ready[ch].store(0);
        m_bootWait[ch].store(0);
        m_powerWait[ch].store(0);
        m_firstCheckDone[ch].store(0);
        m_requestFirstCheck[ch].store(0);
        m_initStatus[ch].store(0);
        m_initResolution[ch].store(-1);
    }
    m_info = AppGetInfo();
    if (BoardIsHost()) {
        const char* env = getenv("BB_SIM_SPEED");
        const long speed = env != nullptr ? strtol(env, nullptr, 10) : 1;
        m_speed = speed >= 1 && speed <= 1000 ? static_cast<int>(speed) : 1;
    }
    Create();
}

CRearCam::~CRearCam() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
    // Destroy may still drive this line low through SetPower(0), so the line is released
    // afterwards.
    if (m_gpio != nullptr) bbGpioDeinit(m_gpio);
    m_gpio = nullptr;
}

int CRearCam::Create() {
    if (m_gpio == nullptr) m_gpio = bbGpioInit(131);
    if (m_gpio != nullptr) bbGpioDirection(m_gpio, 1, 1);
    if (BoardAccess(kPowerPath, F_OK) != 0) DrvDebug(-1, "There is no Rearcam power control path:%s\n", kPowerPath);
    SetPower(1);
    for (int ch = 0; ch < kRearChannels; ++ch) {
        m_firstCheckDone[ch].store(0);
        m_requestFirstCheck[ch].store(0);
    }
    DrvDebug(-1, "REAR1:%d, REAR2:%d, REAR3:%d, REAR4:%d,\n", 0, -1, -1, -1);
    if (!m_withThread) {
        // Cycle counts its waits down by m_period, so a caller that drives Cycle by hand needs the
        // 100 ms set here.
        m_period.store(100);
        return CDriverCommon::Create();
    }
    const int ok = StartThread(100, &CRearCam::HDThreadMain, 0);
    DrvDebug(0, "Total RearCam Thread:%d\n", ok);
    return ok;
}

int CRearCam::Destroy() {
    SetPower(0);
    if (ThreadRunning()) {
        StopThread(false);
        DrvDebug(2, "thread - destroy. total:%d\n", 1);
        return 1;
    }
    return CDriverCommon::Destroy();
}

void CRearCam::SetPower(int on) {
    Call("SetPower(%d)", on);
    const bool file = BoardAccess(kPowerPath, W_OK) == 0;
    if (on != 0) {
        // A repeated power-on returns here and so does not restart a wait that is still running.
        if (m_power.load() != 0) {
            DrvDebug(0, ">>>>> rear camera already power on <<<<<\n");
            return;
        }
        if (file) {
            BoardWriteText(kPowerPath, "1");
        } else if (m_gpio != nullptr) {
            bbGpioSetValue(m_gpio, 1);
        }
        for (auto& w : m_powerWait) w.store(kPowerWaitMs);
        DrvDebug(0, "<<<<< REAR CAMERA POWER ON >>>>>\n");
        m_power.store(1);
        return;
    }
    if (file) {
        BoardWriteText(kPowerPath, "0");
    } else if (m_gpio != nullptr) {
        bbGpioSetValue(m_gpio, 0);
    }
    // With the check marked done, the next power-on is followed by a first check if
    // RequestFirstCheck has asked for it or Create has cleared the mark.
    for (int ch = 0; ch < kRearChannels; ++ch) {
        m_powerWait[ch].store(0);
        m_firstCheckDone[ch].store(1);
    }
    DrvDebug(0, "<<<<< REAR CAMERA POWER OFF >>>>>\n");
    m_power.store(0);
}

int CRearCam::GetPower() { return m_power.load(); }

int CRearCam::RequestFirstCheck() {
    Call("RequestFirstCheck()");
    for (auto& r : m_requestFirstCheck) r.store(1);
    return 0;
}

int CRearCam::IsReady() { return m_ready[0].load(); }

namespace {
bool Valid(int ch) { return ch >= 0 && ch < kRearChannels; }
}  // namespace

// An out-of-range channel reads as not connected here and in GetRearDetect, and as width -1 in
// GetRearResolution.
int CRearCam::GetRearConnect(int channel) { return Valid(channel) ? m_connect[channel].load() : 0; }

int CRearCam::GetRearDetect(int channel) { return Valid(channel) ? m_detect[channel].load() : 0; }

int CRearCam::GetRearResolution(int channel) { return Valid(channel) ? m_resolution[channel].load() : -1; }

bool CRearCam::Supported(int width) {
    return width == 720 || width == 960 || width == 1280 || width == 1920 || width == 2560 || width == 3840;
}

// Codes 0x07 and 0x40 store width 1920, the other listed codes -1. A code outside the list is
// logged, and the width already in m_decoded stays and is returned.
int CRearCam::SetRearResolution(int channel, int code) {
    if (!Valid(channel)) return -1;
    switch (code) {
        case 0x07:
        case 0x40: m_decoded[channel].store(1920); break;
        case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05:
        case 0x08: case 0x09: case 0x10: case 0x20: case 0x80: m_decoded[channel].store(-1); break;
        default:
            DrvDebug(-1, "SetRearResolution[%d] Error. resolution value is not defined. %d\n", channel, code);
            break;
    }
    return m_decoded[channel].load();
}

// Writes the same m_decoded slot as SetRearResolution, but 0x09 gives 2560 here and 0x03 is
// outside the list.
int CRearCam::SetFrontResolution(int channel, int code) {
    if (!Valid(channel)) return -1;
    switch (code) {
        case 0x07:
        case 0x40: m_decoded[channel].store(1920); break;
        case 0x09: m_decoded[channel].store(2560); break;
        case 0x00: case 0x01: case 0x02: case 0x04: case 0x05:
        case 0x08: case 0x10: case 0x20: case 0x80: m_decoded[channel].store(-1); break;
        default: DrvDebug(-1, "SetFrontResolution Error. resolution value is not defined. %d\n", code); break;
    }
    return m_decoded[channel].load();
}

int CRearCam::ReadD1Status(int decoder, int channel, int* code) {
    *code = 255;
    std::string text;
    int value[2] = {255, 255};
    std::string line[2];
    if (BoardReadText("/sys/devices/platform/a20_tvd/status", &text, 256)) {
        size_t pos = 0;
        for (int i = 0; i < 2 && pos < text.size(); ++i) {
            const size_t nl = text.find('\n', pos);
            line[i] = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            pos = nl == std::string::npos ? text.size() : nl + 1;
            if (line[i].rfind("NTSC", 0) == 0) {
                value[i] = 1;
            } else if (line[i].rfind("NONE", 0) == 0 || line[i].rfind("PAL", 0) == 0) {
                value[i] = 0;
            }
        }
    }
    DrvDebug(3, "D1 Rear. Ch0:%d(%s), Ch1:%d(%s)\n", value[0], line[0].c_str(), value[1], line[1].c_str());
    *code = decoder == 0 || decoder == 1 ? value[decoder] : 255;
    if (Valid(channel) && *code != 0 && *code != 255) {
        m_decoded[channel].store(720);
        return 1;
    }
    if (Valid(channel)) m_decoded[channel].store(-1);
    return 0;
}

// Reads the first line as hex and keeps the low byte. The text 40 becomes 0x40, width 1920, and
// returns 1. The text 0 returns 0 with *code 0, a usable reading without a camera. The text 1 maps
// to width -1, so *code becomes 255 and Cycle treats it like a failed read.
int CRearCam::ReadRearStatus(int channel, int* code) {
    *code = 255;
    if (!Valid(channel)) return 0;
    std::string text;
    if (!BoardReadText(kStatus[channel], &text, 128)) return 0;
    const size_t nl = text.find('\n');
    if (nl != std::string::npos) text.resize(nl);
    if (text.empty()) return 0;
    *code = static_cast<int>(strtoul(text.c_str(), nullptr, 16) & 0xff);
    DrvDebug(3, "Rear[%d] Status:%x(%s)\n", channel, *code, text.c_str());
    if (*code == 255) return 0;
    const int width = SetRearResolution(channel, *code);
    if (Supported(width)) return 1;
    if (*code != 0 && width == -1) *code = 255;
    return 0;
}

void CRearCam::EventLine(int channel, const char* what) {
    Framed(-1, kDash, true, "[EVENT] REAR[%d] - %s", channel, what);
}

// The thread entry is a static function, so it gets the object as its argument and passes control
// to HDThread.
void* CRearCam::HDThreadMain(void* self) {
    printf("[RearCam Driver] HDThreadMain(%d)\n", 0);
    static_cast<CRearCam*>(self)->HDThread();
    return nullptr;
}

void CRearCam::HDThread() {
    ThreadStart(0);
    while (PeriodWait()) Cycle(0);
    DrvDebug(2, "end HDThread[%d]\n", 0);
}

// Takes a baseline reading and arms the boot wait. Clearing m_ready sends Cycle through its ready
// step, which replaces this baseline once a usable code arrives.
void CRearCam::ThreadStart(int ch) {
    DrvDebug(0, "start HDThread[%d]\n", ch);
    int code = 255;
    const int result = ReadRearStatus(ch, &code);
    m_connect[ch].store(result);
    m_resolution[ch].store(m_decoded[ch].load());
    m_lastState[ch] = result;
    m_counter[ch] = 0;
    DrvDebug(0, "HD cam detect wait. rearNo:%d, time:%d\n", ch, kBootWaitMs);
    m_bootWait[ch].store(kBootWaitMs);
    m_ready[ch].store(0);
    m_firstCheckDone[ch].store(0);
    m_initStatus[ch].store(result);
    m_initResolution[ch].store(m_resolution[ch].load());
    DrvDebug(0, "Support only FHD rear cam\n");
}

void CRearCam::Cycle(int ch) {
    // Read once, so the change to 300 ms below counts from the next poll. With a speed of 10, a
    // 100 ms period takes 1000 ms off a wait, and the 5000 ms are used up in 5 polls.
    const int period = m_period.load();
    const int passed = period * m_speed;
    int code = 255;
    if (m_bootWait[ch].load() > 0) {
        ReadRearStatus(ch, &code);
        // A usable non-zero code ends the wait early; code 0 does not, so an empty port uses the
        // whole wait.
        if (code >= 1 && code <= 254) {
            m_bootWait[ch].store(0);
        } else {
            const int left = m_bootWait[ch].load() - passed;
            m_bootWait[ch].store(left < 0 ? 0 : left);
            if (left >= 0) {
                DrvDebug(3, "-----> REAR[%d] CAMERA BOOT WAIT:%d\n", ch, left);
                return;
            }
        }
    }
    if (m_ready[ch].load() == 0) {
        const int result = ReadRearStatus(ch, &code);
        // 255 keeps the channel unready and is tried again next period, while 0 is accepted as no
        // camera.
        if (code == 255) return;
        m_period.store(300);
        m_connect[ch].store(result);
        m_initStatus[ch].store(result);
        m_resolution[ch].store(m_decoded[ch].load());
        m_initResolution[ch].store(m_decoded[ch].load());
        m_ready[ch].store(1);
        // Drops the wait that the power-on in Create armed, so event polling can begin with the
        // next Cycle.
        m_powerWait[ch].store(0);
        m_lastState[ch] = result;
        m_counter[ch] = 0;
        DrvDebug(0, "Rearcam[%d] Ready. reg:0x%x, decision:%d, resolution:%d, ready:%x\n", ch, code, result,
                 m_resolution[ch].load(), 1);
    } else if (m_powerWait[ch].load() > 0) {
        // At 300 ms per poll and speed 1, 8000 falls to 200 after 26 polls; the 27th gives -100,
        // stored as 0, and runs the check in that same poll.
        const int left = m_powerWait[ch].load() - passed;
        m_powerWait[ch].store(left > 0 ? left : 0);
        if (left > 0) {
            DrvDebug(3, "-----> REAR[%d] CAMERA POWER ON WAIT:%d\n", ch, left);
            return;
        }
        const int state = ReadRearStatus(ch, &code) > 0 ? 1 : 0;
        // This reading becomes the known state, so the event poll does not report the same change
        // a second time.
        m_connect[ch].store(state);
        m_resolution[ch].store(m_decoded[ch].load());
        m_lastState[ch] = state;
        m_counter[ch] = 0;
        DrvDebug(0, "Rear[%d] Check Start. value:%d, counter:%d, done:%d, resolution:%d\n", ch, state, m_counter[ch],
                 m_firstCheckDone[ch].load(), m_resolution[ch].load());
        DrvDebug(0, "Rear[%d] initRearStatus:%d, initResolution:%d\n", ch, m_initStatus[ch].load(),
                 m_initResolution[ch].load());
        // SetPower(0) on another thread can come in after the wait test; the check then ends
        // without an event.
        if (m_power.load() == 0) {
            m_firstCheckDone[ch].store(1);
            DrvDebug(0, "Rearcam[%d] first check end. power off.\n", ch);
        } else if (m_firstCheckDone[ch].load() == 0 || m_requestFirstCheck[ch].load() != 0) {
            m_firstCheckDone[ch].store(1);
            m_requestFirstCheck[ch].store(0);
            // Compares with the last accepted values. If those were state 1 and width 1920, a
            // reading of 0 and -1 sends the OUT message and becomes the new reference.
            if (state == m_initStatus[ch].load() && m_resolution[ch].load() == m_initResolution[ch].load()) {
                DrvDebug(0, "Rearcam[%d] first check is ok.\n", ch);
            } else {
                DrvDebug(0, "Rearcam[%d] first check is fail. re-config rearcam. value:%d, resolution:%d\n", ch, state,
                         m_resolution[ch].load());
                EventLine(ch, state > 0 ? "IN" : "OUT");
                m_initStatus[ch].store(state > 0 ? 1 : 0);
                m_initResolution[ch].store(m_resolution[ch].load());
                AppUiMsgSendParam(state > 0 ? APP_MSG_ID_UI_REAR_IN : APP_MSG_ID_UI_REAR_OUT, ch);
            }
        }
        DrvDebug(3, "-----> REAR[%d] CAMERA POWER ON WAIT:%d\n", ch, 0);
        return;
    }
    // SetPower may have armed a new wait since the test above, so the counter is looked at again.
    if (m_powerWait[ch].load() != 0 || m_enable.load() == 0 || m_power.load() == 0) return;
    int eventStatus = 0;
    if (m_info != nullptr) {
        // The lock is held for this copy alone, not during the status read and the messages below.
        std::lock_guard<std::mutex> lock(AppInfoLock());
        eventStatus = m_info->eventStatus;
    }
    // A running event clip keeps the camera set it started with.
    if (eventStatus != 0) return;
    const int result = ReadRearStatus(ch, &code) > 0 ? 1 : 0;
    const int before = m_lastState[ch];
    // A code of 255 says nothing about the camera, so it changes neither the known state nor the
    // counter.
    if (code != 255) {
        m_detect[ch].store(result);
        if (result == m_lastState[ch]) {
            m_counter[ch] = 0;
            const int old = m_resolution[ch].load();
            if (result == 1 && old >= 0 && old != m_decoded[ch].load()) {
                DrvDebug(-1, "%s\n", kStars);
                DrvDebug(-1, " Rear[%d] resolution is diffrent(old %d != new %d). What??? \n", ch, old,
                         m_decoded[ch].load());
                DrvDebug(-1, "%s\n", kStars);
                EventLine(ch, "Change");
                AppUiMsgSend(APP_MSG_ID_UI_REAR_DIFFERENT);
                m_enable.store(0);
            }
        } else {
            m_counter[ch] += period;
            // The counter already includes this period, for example 300, so a change is reported
            // on the first poll that differs.
            if ((before == 0 && result == 1) || (before == 1 && result == 0 && m_counter[ch] > 0)) {
                // State, width and the first-check reference are updated before the message goes
                // out, so a receiver that calls the getters finds the new values.
                m_connect[ch].store(result);
                EventLine(ch, result == 1 ? "IN" : "OUT");
                m_resolution[ch].store(m_decoded[ch].load());
                m_initResolution[ch].store(m_decoded[ch].load());
                m_initStatus[ch].store(result);
                m_counter[ch] = 0;
                m_lastState[ch] = result;
                AppUiMsgSendParam(result == 1 ? APP_MSG_ID_UI_REAR_IN : APP_MSG_ID_UI_REAR_OUT, ch);
                m_enable.store(0);
            }
        }
    }
    DrvDebug(3, "No : %d, reg : %x, rear : %d => %d rearDone = %d counter = %d connected = %d\n", ch, code, before,
             result, 0, m_counter[ch], m_connect[ch].load());
}
