/*
 * Runs the controller's UI event handling inside a test, on the test's own thread and a simulated
 * board. The constructor brings up logging, queues, virtual timers and drivers in a fixed order,
 * and the destructor takes them down. A test queues events with Post or PostData and lets Pump
 * dispatch them, hands recorder and other reports straight to the handler with Ipc, and moves the
 * timers with Advance. Results are read through the Take methods, which empty what they return, so
 * a call before the step under test drops older output. Driver calls and prompts share one list,
 * calls_.
 */
#include "AppScenario.h"

#include "BoardClock.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "AppDebug.h"
#include "AppIpcThread.h"
#include "AppShared.h"
#include "AppShell.h"
#include "AppTimer.h"
#include "DeviceDrv.h"
#include "DrvCall.h"
#include "appprocess.h"
#include "history.h"
#include "ipcmessage.h"
#include "systemmessage.h"
#include "timer.h"

namespace bbtest {

namespace {

// Log lines can come from threads other than the test's, so Sink and TakeLog both hold this while
// they touch log_.
std::mutex gLogMutex;

constexpr int kReceivers[] = {IPC_MSG_TYPE_PANELVIEW, IPC_MSG_TYPE_CLIPVIEW, IPC_MSG_TYPE_CAMWRITER,
                              IPC_MSG_TYPE_WIFI,      IPC_MSG_TYPE_HTTPD,    IPC_MSG_TYPE_STREAMER,
                              IPC_MSG_TYPE_CONNECT};

}  // namespace

// Waits up to 30 seconds for the card report and keeps the other UI messages it meets. They are
// sent again afterwards in their own order, but behind whatever was still queued. On a timeout it
// returns false and leaves the report as it was.
bool TakeCardReport(SD_STATUS_INFO* report) {
    std::vector<SystemMessage> others;
    bool found = false;
    WaitFor(
        [&] {
            SystemMessage m{};
            while (!found && SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) == 1) {
                if (m.id == APP_MSG_ID_UI_SD_STATUS && m.data != nullptr) {
                    // param2 holds the payload's size; the smaller of the two sizes is copied, so
                    // neither buffer is overrun.
                    memcpy(report, m.data, std::min(sizeof *report, static_cast<size_t>(m.param2)));
                    // The payload belongs to whoever receives the message, so it is freed here;
                    // messages set aside keep theirs, as they are sent on.
                    bbMemFree(m.data);
                    found = true;
                } else {
                    others.push_back(m);
                }
            }
            return found;
        },
        std::chrono::seconds(30));
    for (SystemMessage& m : others) SystemMessageSend(&m);
    return found;
}

void AppScenario::Sink(const char* text, void* ctx) {
    auto* self = static_cast<AppScenario*>(ctx);
    std::lock_guard<std::mutex> lock(gLogMutex);
    self->log_.emplace_back(text);
}

void AppScenario::SetTemperature(int degrees) {
    constexpr const char* kZone = "/sys/devices/virtual/thermal/thermal_zone0/temp";
    // The zone file holds thousandths of a degree: 42 is written as "42000". A negative value
    // leaves the file alone and only refills the driver from what it already says.
    if (degrees >= 0) board_.Write(kZone, std::to_string(degrees * 1000) + "\n");
    if (CTemp* temp = tempDrv) temp->Refill(CTemp::ReadZone(kZone));
}

AppScenario::AppScenario(const std::function<void(TestBoard&)>& prepare) {
    // Runs before the drivers start, so files it puts on the board are there when they do.
    if (prepare) prepare(board_);
    // The loop starts the programs it needs from the program folder: here
    // they are missing, so no real recorder or Wi-Fi manager joins a test.
    for (const char* name : {"camwriter", "wlanlink", "clipview", "panelview"}) {
        unlink(board_.Path(std::string("/mnt/blackbox/bin/") + name).c_str());
    }
    BbLogSetLevel(gAppLog, 4);
    BbLogSetSink(&AppScenario::Sink, this);
    DrvCallRecordEnable(true);
    IPCMessageInit(1, "Mainctl");
    SystemMessageInit(APP_MSG_KEY, "Mainctl");
    // From here on time passes for the timers only through Advance, so a period of 60000 costs a
    // test no real minute.
    TimerUseVirtualClock(true);
    TimerInit("App", APP_TIMER_COUNT, [](int id) { AppTimerCallback(id); });
    AppSetModelName();
    AppSetChipID();
    AppSetCurrPath((board_.Root() + "/mnt/blackbox/bin/mainctl").c_str());
    // The rear camera's decoder waits pass at once, as the timers do; only the
    // driver sees that speed-up, not the board clock, which starts first (as
    // the controller's own start makes it).
    BoardClockStart();
    const char* speed = getenv("BB_SIM_SPEED");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string savedSpeed = speed != nullptr ? speed : "";
    // The last argument 0 keeps a speed that is already set; 1000 is used only when there is none.
    setenv("BB_SIM_SPEED", "1000", 0);
    DeviceDrvInit();
    if (speed != nullptr) {
        setenv("BB_SIM_SPEED", savedSpeed.c_str(), 1);
    } else {
        unsetenv("BB_SIM_SPEED");
    }
    // The board's temperature as the whole averaging window.
    SetTemperature(-1);
    // Starting the drivers leads to a card report; it is taken and kept here so that it is not the
    // first event a test pumps.
    TakeCardReport(&cardReport_);
    AppUiThreadReset();
    AppUiThreadStart();
    // Recording was on during the whole start, so its output is thrown away and each test begins
    // with empty lists.
    TakeDriverCalls();
    TakeHistory();
    TakeLog();
}

AppScenario::~AppScenario() {
    // Timers go first, so that no callback reaches a driver that is being shut down. The log sink
    // holds a pointer to this object and stays until the drivers are down, but must be removed
    // before the object is gone.
    TimerDestroy();
    TimerUseVirtualClock(false);
    DeviceDrvDeinitAll();
    SystemMessageRemove();
    IPCMessageRemove();
    DrvCallRecordEnable(false);
    BbLogSetSink(nullptr, nullptr);
    BbLogInit(gAppLog);
}

void AppScenario::Post(int id, int param1, int param2) {
    SystemMessage m{APP_MSG_TYPE_UI, id, param1, param2, nullptr};
    SystemMessageSend(&m);
}

void AppScenario::PostData(int id, const void* data, int n) {
    // The data is copied into a block of its own that the receiver has to free, so the caller's
    // buffer may go away after this call.
    SystemMessage m{APP_MSG_TYPE_UI, id, 0, n, bbMemAlloc(static_cast<size_t>(n))};
    memcpy(m.data, data, static_cast<size_t>(n));
    SystemMessageSend(&m);
}

void AppScenario::Ipc(int id, const void* payload, int size) {
    IPCMessage m;
    memset(&m, 0, sizeof m);
    m.type = IPC_MSG_TYPE_MAINCTL;
    m.id = id;
    m.size = size;
    if (payload != nullptr && size > 0) memcpy(m.data, payload, static_cast<size_t>(std::min(size, IPC_MSG_DATA_MAX)));
    AppIpcHandle(m);
}

// True means that a handler ended the loop, with the details in exit_. False means an empty queue
// or maxEvents reached; that limit also stops handlers that keep posting new events.
bool AppScenario::Pump(int maxEvents) {
    for (int i = 0; i < maxEvents; ++i) {
        SystemMessage m{};
        if (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) != 1) return false;
        if (AppUiDispatch(m, &exit_) == 1) return true;
    }
    return false;
}

void AppScenario::Advance(int ms) { TimerAdvance(ms); }

std::vector<IPCMessage> AppScenario::TakeIpc() {
    std::vector<IPCMessage> out;
    // The result is grouped by receiver in the order of kReceivers, so it shows the sending order
    // only within one receiver.
    for (int type : kReceivers) {
        IPCMessage m;
        while (IPCMessageReceive(&m, type, 1) == 1) out.push_back(m);
    }
    return out;
}

std::vector<std::string> AppScenario::TakeDriverCalls() {
    std::vector<std::string> fresh = DrvCallTake();
    // New calls go behind those an earlier TakePrompts left here, which keeps the list in the
    // order of the calls.
    calls_.insert(calls_.end(), fresh.begin(), fresh.end());
    std::vector<std::string> out;
    out.swap(calls_);
    return out;
}

std::vector<std::string> AppScenario::TakePrompts() {
    std::vector<std::string> fresh = DrvCallTake();
    calls_.insert(calls_.end(), fresh.begin(), fresh.end());
    std::vector<std::string> prompts, rest;
    const std::string prefix = "Audio Driver.";
    for (const std::string& c : calls_) {
        // Only the two play calls count as prompts; other audio calls stay in calls_. The prefix
        // is cut off, so "Audio Driver.Play(6,-1,-1,50)" comes out as "Play(6,-1,-1,50)".
        const bool play = c.compare(0, prefix.size(), prefix) == 0 &&
                          (c.find(".Play(") != std::string::npos || c.find(".HighPriorityPlay(") != std::string::npos);
        (play ? prompts : rest).push_back(play ? c.substr(prefix.size()) : c);
    }
    calls_.swap(rest);
    return prompts;
}

std::vector<std::string> AppScenario::TakeLog() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    std::vector<std::string> out;
    out.swap(log_);
    return out;
}

std::vector<std::string> AppScenario::TakeHistory() { return HistoryCallsTake(); }

std::map<int, int> AppScenario::ArmedTimers() const {
    std::map<int, int> out;
    for (int id = 0; id < APP_TIMER_COUNT; ++id) {
        // A period above 0 means armed. The map gives the period, not the time left.
        if (TimerPeriod(id) > 0) out[id] = TimerPeriod(id);
    }
    return out;
}

MAINCTL_INFO AppScenario::Info() const {
    std::lock_guard<std::mutex> lock(AppInfoLock());
    // The copy is made before the lock is released, so the caller gets one consistent state that
    // later changes don't touch.
    return *AppGetInfo();
}

CAMWRITER_INFO AppScenario::RecordInfo() const {
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    return camwriterInfo;
}

bool AnyHas(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::vector<int> LedModes(const std::vector<std::string>& calls) {
    std::vector<int> out;
    const std::string prefix = "Led Driver.SetStatusMode(";
    for (const std::string& c : calls) {
        // stoi stops at the closing bracket, so "Led Driver.SetStatusMode(12)" gives 12. The modes
        // keep the order of the calls, repeats included.
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(std::stoi(c.substr(prefix.size())));
    }
    return out;
}

}  // namespace bbtest
