/*
 * Reads the touch panel through tslib on a worker thread and turns raw samples into press, release
 * and recalibration messages. The constructor opens the device and starts the worker, which hands
 * one sample at a time to Cycle; Cycle keeps the press state and calls Release when the finger
 * lifts. Enable, Disable and SetWait reach the worker through atomic flags, while the press state
 * and times are used by the worker alone. After a normal release, samples are ignored for five
 * seconds unless the wait is cleared earlier.
 */
#include "CTouch.h"

#include <poll.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BoardClock.h"
#include "GuiCommonEvents.h"
#include "GuiTouchDevice.h"
#include "IpcMessage.h"
#include "appprocess.h"
#include "ipcmessage.h"

namespace {

constexpr uint64_t kWaitMs = 5000;
constexpr int kEdge = 14;

// The waits run on the board's clock: at BB_SIM_SPEED the 5 s after a
// release pass that much faster, as the board's time does.
uint64_t TouchNowMs() { return static_cast<uint64_t>(BoardElapsedMs()); }

// One sample from tslib. A 32-bit build with a 64-bit time_t lays a sample's
// struct timeval out wider than a tslib built with a 32-bit one fills it, so
// the sample is read into room for either and its time taken from where the
// library put it: a 32-bit-time library never writes the wide layout's
// microseconds.
int ReadSample(tsdev* ts, ts_sample* out) {
#if __SIZEOF_LONG__ == 4 && defined(_TIME_BITS) && _TIME_BITS == 64
    // The fill pattern cannot be a real microsecond count, which stays below 1000000. A
    // 32-bit-time sample is 20 bytes long and the wide layout's microseconds start no earlier than
    // byte 20, so the pattern still standing there shows the narrow layout.
    constexpr unsigned char kUnwritten = 0xa5;
    alignas(ts_sample) unsigned char room[2 * sizeof(ts_sample)];
    std::memset(room, kUnwritten, sizeof room);
    const int n = ts_read(ts, reinterpret_cast<ts_sample*>(room), 1);
    if (n != 1) return n;
    const unsigned char* usec = room + offsetof(ts_sample, tv) + offsetof(timeval, tv_usec);
    bool narrow = true;
    for (size_t i = 0; i < sizeof(timeval::tv_usec); ++i) narrow = narrow && usec[i] == kUnwritten;
    if (!narrow) {
        std::memcpy(out, room, sizeof *out);
        return 1;
    }
    int32_t narrowTime[2];
    std::memcpy(&out->x, room + offsetof(ts_sample, x), sizeof out->x);
    std::memcpy(&out->y, room + offsetof(ts_sample, y), sizeof out->y);
    std::memcpy(&out->pressure, room + offsetof(ts_sample, pressure), sizeof out->pressure);
    // The narrow layout has no padding after the pressure, so its two 32-bit time words follow
    // directly; the wide struct's own tv offset may lie further on.
    std::memcpy(narrowTime, room + offsetof(ts_sample, pressure) + sizeof out->pressure, sizeof narrowTime);
    out->tv.tv_sec = narrowTime[0];
    out->tv.tv_usec = narrowTime[1];
    return 1;
#else
    return ts_read(ts, out, 1);
#endif
}

}  // namespace

CTouch::CTouch(int32_t id, const char* name, int32_t panelWidth, int32_t panelHeight, int32_t regionWidth,
               int32_t regionHeight)
    : panelWidth_(panelWidth), panelHeight_(panelHeight), regionWidth_(regionWidth), regionHeight_(regionHeight) {
    const char* env = std::getenv("BB_DEBUG_TOUCH");
    m_debug.store(env ? std::atoi(env) : 0);
    id_ = id;
    m_name = static_cast<char*>(bbMemAlloc(128));
    if (m_name) {
        std::memset(m_name, 0, 128);
        std::snprintf(m_name, 128, "%s", name);
    }
    DrvDebug(0, "%s, ID:%d, Dbg:%d\n", m_name ? m_name : "", id_, m_debug.load());
    waitStart_.store(TouchNowMs());
    GuiTouchSetup();
    // Comes last because the worker it starts may run before the constructor returns and uses the
    // name, sizes and wait start set above.
    Create();
}

CTouch::~CTouch() {
    DrvDebug(2, "~%s\n", m_name ? m_name : "");
    // The worker reads through ts_, so it has to be joined before the device is closed.
    if (m_run.load() != 0) StopThread();
    if (ts_ != nullptr) ts_close(ts_);
    ts_ = nullptr;
    bbMemFree(m_name);
    m_name = nullptr;
}

void CTouch::DrvDebug(int level, const char* format, ...) {
    if (level > m_debug.load()) return;
    va_list ap;
    va_start(ap, format);
    GuiPrintLine("(%s) ", m_name, format, ap);
    va_end(ap);
}

int CTouch::Create() {
    const char* device = std::getenv("TSLIB_TSDEVICE");
    if (device == nullptr) {
        DrvDebug(-1, "device error.\n");
        return 0;
    }
    ts_ = GuiTouchOpen(device, 0);
    DrvDebug(0, "%s device open.\n", device);
    if (ts_ == nullptr) {
        DrvDebug(-1, "ts_open error");
        return 0;
    }
    if (ts_config(ts_) != 0) {
        DrvDebug(-1, "ts_config error ");
        return 0;
    }
    turnPeriod_ = 10;
    // Set before the thread exists, because the worker tests it first and would end at once on 0.
    m_run.store(1);
    threadResult_ = pthread_create(&thread_, nullptr, TouchReadThreadMain, this);
    if (threadResult_ == 0) {
        DrvDebug(0, "thread - create ok : pid - %d, tid - %ld\n", getpid(), static_cast<long>(thread_));
        return 1;
    }
    DrvDebug(-1, "thread - create error:%d(%s)\n", threadResult_, strerror(threadResult_));
    m_run.store(0);
    return 0;
}

// Ends the worker only; the device and the name stay until the destructor. A second call finds
// m_run at 0 and still returns 1.
int CTouch::Destroy() {
    if (m_run.load() != 0) StopThread();
    return 1;
}

int CTouch::Enable() { return SetEnabled(1, "enable"); }

int CTouch::Disable() { return SetEnabled(0, "disable"); }

int CTouch::SetEnabled(uint8_t on, const char* what) {
    if (m_run.load() == 0) {
        DrvDebug(-1, "thread %s error - already destroy\n", what);
        return 0;
    }
    enabled_.store(on);
    // Either switch also ends a running wait, so after Enable the next touch counts without
    // sitting out the five seconds.
    wait_.store(0);
    DrvDebug(0, "thread %s\n", what);
    return 1;
}

void CTouch::StopThread() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_run.store(0);
        enabled_.store(0);
        m_cond.notify_all();
    }
    // The worker waits for the device with a short time-out, so it sees the
    // cleared flag without being cancelled in a blocking read.
    if (threadResult_ == 0) pthread_join(thread_, nullptr);
    threadResult_ = -1;
    DrvDebug(2, "thread - destroy\n");
}

void CTouch::SetWait(uint8_t flag) { SetWaitAt(flag, TouchNowMs()); }

void CTouch::SetWaitAt(uint8_t flag, uint64_t nowMs) {
    wait_.store(flag);
    waitStart_.store(nowMs);
    DrvDebug(0, "touch wait:%d,timeout:%d.%03dsec\n", flag, static_cast<int>(nowMs / 1000),
             static_cast<int>(nowMs % 1000));
}

void* CTouch::TouchReadThreadMain(void* self) {
    static_cast<CTouch*>(self)->TouchReadThread();
    return nullptr;
}

void CTouch::TouchReadThread() {
    DrvDebug(0, "start Thread\n");
    state_ = 0;
    for (;;) {
        bool stopped = m_run.load() == 0;
        // Sleeps in steps of 1 ms and tests the flag after each, so a stop is noticed early in the
        // 10 ms pause between samples.
        for (int i = 0; i < turnPeriod_ && !stopped; ++i) {
            usleep(1000);
            stopped = m_run.load() == 0;
        }
        if (stopped) {
            DrvDebug(1, "end Thread!\n");
            return;
        }
        pollfd p{ts_fd(ts_), POLLIN, 0};
        // A quiet panel or a poll error skips the turn; the 50 ms limit bounds how long a stop has
        // to wait here.
        if (poll(&p, 1, 50) <= 0) continue;
        ts_sample s{};
        if (ReadSample(ts_, &s) != 1) continue;
        Cycle(s, TouchNowMs());
    }
}

void CTouch::Send(int32_t id, int32_t x, int32_t y, int32_t interval, int32_t size) {
    IPCMessage msg;
    std::memset(&msg, 0, sizeof msg);
    msg.type = IPC_MSG_TYPE_PANELVIEW;
    msg.id = id;
    msg.size = size;
    const int32_t words[3] = {x, y, interval};
    if (size > 0) std::memcpy(msg.data, words, sizeof words);
    IPCMessageSend(&msg);
}

void CTouch::Cycle(const ts_sample& s, uint64_t nowMs) {
    const long sec = static_cast<long>(s.tv.tv_sec), usec = static_cast<long>(s.tv.tv_usec);
    if (enabled_.load() == 0) {
        DrvDebug(3, "Touch Disable!!! : %ld.%06ld: %6d %6d %6d\n", sec, usec, s.x, s.y, s.pressure);
        return;
    }
    // The wait is tested only when a sample arrives. Up to and including 5000 ms the sample is
    // dropped; from 5001 ms the wait is cleared and that same sample goes on as a possible press.
    // A clock that has not moved past the start also clears it, which keeps the unsigned
    // subtraction below from wrapping.
    if (wait_.load() != 0) {
        const uint64_t start = waitStart_.load();
        if (nowMs <= start) {
            DrvDebug(-1, "Touch Wait!!! : timeout error.\n");
            SetWaitAt(0, nowMs);
        } else {
            const uint64_t elapsed = nowMs - start;
            DrvDebug(3, "Touch Wait!!! : %ld.%06ld: %6d %6d %6d (waitTimeout:%d.%03dsec)\n", sec, usec, s.x, s.y,
                     s.pressure, static_cast<int>(elapsed / 1000), static_cast<int>(elapsed % 1000));
            if (elapsed <= kWaitMs) return;
            DrvDebug(-1, "\33[1m\33[31m+++++++++++++++++++++++++++++++++\n\33[0m");
            DrvDebug(-1, "\33[1m\33[31m Touch Wait Timeout. wait clear. \n\33[0m");
            DrvDebug(-1, "\33[1m\33[31m+++++++++++++++++++++++++++++++++\n\33[0m");
            SetWaitAt(0, nowMs);
        }
    }
    // The axes are swapped and one is mirrored: with panelWidth_ 320, a raw (100,200) becomes
    // (200,220).
    const int32_t x = s.y;
    const int32_t y = panelWidth_ - s.x;
    // Only the start of a touch is refused at the edge; a release there must still pass to end the
    // press. With panelWidth_ 320 and panelHeight_ 480, x from 15 to 465 and y from 15 to 305
    // count.
    if (state_ == 0 && !(y > kEdge && x > kEdge && x < panelHeight_ - kEdge && y < panelWidth_ - kEdge)) {
        DrvDebug(-1, "Touched LCD Edge. Skip(%d x %d) \n", x, y);
        return;
    }
    DrvDebug(4, "origianl x:%d, original y:%d. change x:%d, change y:%d\n", s.x, s.y, x, y);
    DrvDebug(3, "CTouch tslib(status:%d) : %ld.%06ld: %6d %6d %6d(Down:%ld)\n", state_, sec, usec, x, y, s.pressure,
             static_cast<long>(pressTime_.tv_sec));
    const bool pressed = s.pressure > 0;
    // State 0 is idle, 1 is pressed, and 3 is a long touch already reported, where only the
    // release still matters, so recalibration is not requested again.
    if (state_ == 0) {
        if (!pressed) return;
        pressTime_ = s.tv;
        DrvDebug(1, "\33[1m\33[31mTouch Down x:%d, y:%d\n\33[0m", x, y);
        Send(IPC_MSG_ID_PANELVIEW_MOUSE_DOWN, x, y, 0, 12);
        state_ = 1;
    } else if (state_ == 1) {
        if (!pressed) {
            Release(x, y, s.tv, false, nowMs);
            state_ = 0;
            return;
        }
        const long pressSec = static_cast<long>(pressTime_.tv_sec);
        if (pressSec <= 0 || pressSec >= sec) return;
        // A finger in the outer tenth of the region, such as x below 48 or above 432 at width 480,
        // restarts the hold time. The interval sent at release then counts from there too.
        const int32_t rx = regionWidth_ / 10, ry = regionHeight_ / 10;
        if (x < rx || x > regionWidth_ - rx || y < ry || y > regionHeight_ - ry) {
            pressTime_ = s.tv;
            DrvDebug(3, "touch out ==> samp x:%d, samp y:%d. samp pressure:%d\n", x, y, s.pressure);
        } else if (sec - pressSec > 9) {
            DrvDebug(1, "\33[1m\33[31mTouch down - Long touch. Enter calibration function.\n\33[0m");
            state_ = 3;
            Send(IPC_MSG_ID_PANELVIEW_RE_CALIBRATION, 0, 0, 0, 0);
        }
    } else if (state_ == 3 && !pressed) {
        Release(x, y, s.tv, true, nowMs);
        state_ = 0;
    }
}

void CTouch::Release(int32_t x, int32_t y, const timeval& stamp, bool afterLong, uint64_t nowMs) {
    releaseTime_ = stamp;
    // After a long touch no wait starts, so the next touch counts at once.
    if (!afterLong) SetWaitAt(1, nowMs);
    long ds = static_cast<long>(releaseTime_.tv_sec - pressTime_.tv_sec);
    long dus = static_cast<long>(releaseTime_.tv_usec - pressTime_.tv_usec);
    // Borrows a second: down at 10.900000 and up at 12.100000 give 2 s and -800000 us, then 1 s
    // and 200000 us, an interval of 1200 ms.
    if (dus < 0) {
        ds -= 1;
        dus += 1000000;
    }
    const int32_t interval = static_cast<int32_t>(ds * 1000 + dus / 1000);
    const long ps = static_cast<long>(pressTime_.tv_sec), rs = static_cast<long>(releaseTime_.tv_sec);
    if (afterLong) {
        DrvDebug(1, "\33[1m\33[31mTouch Up(Wait Clear) x:%d, y:%d, interval:%d\n\33[0m", x, y, interval);
        Send(IPC_MSG_ID_PANELVIEW_MOUSE_UP, x, y, interval, 12);
    } else {
        DrvDebug(1, "\33[1m\33[31mTouch Up x:%d, y:%d, interval:%d\n\33[0m", x, y, interval);
        Send(IPC_MSG_ID_PANELVIEW_MOUSE_UP, x, y, interval, 12);
        // The last branch covers a long hold for which Cycle got no late enough sample before the
        // release, so recalibration is still requested.
        if (ps <= 0 || rs <= 0 || ps > rs) {
            DrvDebug(-1, "Touch Down/Up time is reversed.(Down:%ld, Up:%ld)\n", ps, rs);
        } else if (rs - ps > 9) {
            DrvDebug(1, "\33[1m\33[31mTouch up - Long touch. Enter calibration function.\n\33[0m");
            Send(IPC_MSG_ID_PANELVIEW_RE_CALIBRATION, 0, 0, 0, 0);
        }
    }
    pressTime_ = timeval{0, 0};
    releaseTime_ = timeval{0, 0};
}
