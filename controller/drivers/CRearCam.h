// Rear camera driver (id 15): powers the rear camera and decides from the
// HD video decoder's status (sysfs files under /sys/devices/platform/n5/)
// whether a camera is connected and at which width. Channel 0 has one
// detection thread: a start-up wait of 5 s for the decoder, the ready step
// (then polled every 300 ms), an 8 s wait after each power-on with a first
// check, and plug, unplug and width-change events for the controller, after
// each of which the driver disables itself until the controller enables it
// again. On a host the two waits pass BB_SIM_SPEED times faster, as the
// recording does. The channel tables are shared words, read by the controller's
// threads through the getters.
#pragma once

#include <atomic>

#include "CDriverCommon.h"

constexpr int kRearChannels = 3;

struct BbGpio;
struct MAINCTL_INFO;

class CRearCam : public CDriverCommon {
public:
    // thread false: no detection thread; a test calls ThreadStart and Cycle itself.
    CRearCam(int id, const char* name, bool thread = true);
    ~CRearCam() override;

    int Create() override;
    int Destroy() override;

    void SetPower(int on);
    int GetPower();
    int RequestFirstCheck();
    // The channel 0 decoder gave a readable status after start.
    int IsReady();
    // Per rear channel 0-2: counts as connected / detected at the last poll /
    // the width reported (-1 none).
    int GetRearConnect(int channel);
    int GetRearDetect(int channel);
    int GetRearResolution(int channel);
    // The channel's decoder status: 1 for a supported width; *code the
    // status code, or 255 for no usable reading.
    int ReadRearStatus(int channel, int* code);
    int SetRearResolution(int channel, int code);
    int SetFrontResolution(int channel, int code);
    // The analog decoder's status for (decoder, channel): 1 for a camera
    // (width 720), else 0; *code 1 (NTSC), 0 (none or PAL) or 255 (unknown).
    int ReadD1Status(int decoder, int channel, int* code);
    static bool Supported(int width);

    // The detection thread's first step and one poll of a channel.
    void ThreadStart(int channel);
    void Cycle(int channel);

private:
    static void* HDThreadMain(void* self);
    void HDThread();
    void EventLine(int channel, const char* what);

    bool m_withThread;
    // Board time per real time of the decoder's waits (BB_SIM_SPEED on a host).
    int m_speed = 1;
    MAINCTL_INFO* m_info = nullptr;
    BbGpio* m_gpio = nullptr;
    std::atomic<int> m_power{0};
    std::atomic<int> m_connect[kRearChannels];
    std::atomic<int> m_detect[kRearChannels];
    std::atomic<int> m_decoded[kRearChannels];
    std::atomic<int> m_resolution[kRearChannels];
    std::atomic<int> m_ready[kRearChannels];
    std::atomic<int> m_bootWait[kRearChannels];
    std::atomic<int> m_powerWait[kRearChannels];
    std::atomic<int> m_firstCheckDone[kRearChannels];
    std::atomic<int> m_requestFirstCheck[kRearChannels];
    std::atomic<int> m_initStatus[kRearChannels];
    std::atomic<int> m_initResolution[kRearChannels];
    int m_lastState[kRearChannels] = {};
    int m_counter[kRearChannels] = {};
};
