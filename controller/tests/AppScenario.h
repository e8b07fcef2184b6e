// The event-loop scenario fixture: the controller's event loop run in the
// test's own thread against a private board root and queue key, with the
// drivers of DeviceDrvInit and the timers on a virtual clock; the board's
// program folder holds none of the programs the loop starts. A test posts
// events (or IPC records through the IPC App thread's handling), pumps the
// loop and looks at what resulted: the IPC records sent to the other
// programs, the driver calls (prompts among them), the armed timers, the
// log lines and the two state records.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppUiThread.h"
#include "CamwriterInfo.h"
#include "IpcMessage.h"
#include "MainctlInfo.h"
#include "SdStatusInfo.h"
#include "TestBoard.h"

namespace bbtest {

class AppScenario {
public:
    // The state reset and the start of one loop run, as AppUiThreadRun does.
    // prepare changes the board before the drivers see it (the card, ...).
    explicit AppScenario(const std::function<void(TestBoard&)>& prepare = nullptr);
    ~AppScenario();
    AppScenario(const AppScenario&) = delete;
    AppScenario& operator=(const AppScenario&) = delete;

    void Post(int id, int param1 = 0, int param2 = 0);
    // An event with a copy of n bytes as its payload (param2 = n).
    void PostData(int id, const void* data, int n);
    // A type-1000 record as the IPC App thread handles it; its events are
    // posted to the loop, its answers sent to the queue.
    void Ipc(int id, const void* payload = nullptr, int size = 0);

    // Handles every waiting event, also those that handlers post, in order,
    // until none is left or a handler ends the loop (then true, and Exit()
    // holds the exit command; the rest stays queued).
    bool Pump(int maxEvents = 10000);
    const AppExitCommand& Exit() const { return exit_; }
    // Moves the timers' virtual clock; expiries post their events.
    void Advance(int ms);

    // What resulted since the last call of each, oldest first.
    // IPC records to every receiver but the controller, by receiver type.
    std::vector<IPCMessage> TakeIpc();
    // "<driver name>.<operation>(args)".
    std::vector<std::string> TakeDriverCalls();
    // The prompts among the driver calls: "Play(id,a,b,volume)" or
    // "HighPriorityPlay(...)".
    std::vector<std::string> TakePrompts();
    // Controller log lines (all levels printed: the test sets level 4).
    std::vector<std::string> TakeLog();
    std::vector<std::string> TakeHistory();

    // Armed timers: id -> period in ms.
    std::map<int, int> ArmedTimers() const;
    MAINCTL_INFO Info() const;
    CAMWRITER_INFO RecordInfo() const;

    TestBoard& Board() { return board_; }
    // Writes the thermal zone (degrees; below 0 keeps the file as it is) and
    // gives the temperature driver that reading as its whole window.
    void SetTemperature(int degrees);
    // The card driver's first status report, which the fixture takes off the
    // queue before the test begins (post it to run the card-ready start).
    const SD_STATUS_INFO& CardReport() const { return cardReport_; }

private:
    static void Sink(const char* text, void* ctx);

    TestBoard board_;
    AppExitCommand exit_{};
    std::vector<std::string> log_;
    std::vector<std::string> calls_;
    SD_STATUS_INFO cardReport_{-1, 0, -1, 0};
};

// True when one of the lines holds text.
bool AnyHas(const std::vector<std::string>& lines, const std::string& text);
// The LED status modes set among the driver calls, in order.
std::vector<int> LedModes(const std::vector<std::string>& calls);

// Waits up to 30 s for the card driver's first status report on the
// controller's queue and takes it off; every other event stays queued, in
// its order. False when none came. (A card that fails every mount is tried
// 20 times, each with an outside program: slow on a loaded machine.)
bool TakeCardReport(SD_STATUS_INFO* report);

}  // namespace bbtest
