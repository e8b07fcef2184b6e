/*
 * Lets a test play the controller, the finger and the clock for panelview's screens, all in one
 * process. Records enter through GuiIpcDispatch, either straight from Controller, Record and Touch
 * or by Pump, which empties the queue that timer expiries land on. What the screens ask for leaves
 * by the system message queue, and Requests takes it off there, with or without handing it on.
 * Time is virtual and moves in Advance, while PumpUntil and RecordDrive wait in real time for
 * other processes. The constructor sets up queues, timers, display and screens in that order, and
 * the destructor takes the screens down first.
 */
#include "ScreenHarness.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "BoardScreen.h"
#include "ControllerPeer.h"
#include "FileList.h"
#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiIpcThread.h"
#include "GuiProcess.h"
#include "GuiScreens.h"
#include "GuiStatusInfo.h"
#include "GuiUiThread.h"
#include "GuiTestSurface.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "setting.h"
#include "systemmessage.h"
#include "timer.h"

namespace screentest {

std::string ToString(const std::vector<Request>& r) {
    std::string s;
    // A space follows the last entry too, so one request gives "{5,1,0} " and an empty list gives
    // an empty string.
    for (const Request& q : r) s += "{" + std::to_string(q.id) + "," + std::to_string(q.p1) + "," +
                                     std::to_string(q.p2) + "} ";
    return s;
}

// Checks here are EXPECT because gtest's ASSERT macros cannot be used in a constructor; after a
// failed one the set-up still runs on.
Harness::Harness() {
    EXPECT_GT(IPCMessageInit(0, "Panelview"), 0);
    SystemMessageInit(GUI_MSG_KEY, "Panelview");
    SettingTestReset();
    // Switched before TimerInit and back only after TimerDestroy, so the timers spend their whole
    // life on virtual time.
    TimerUseVirtualClock(true);
    TimerInit("Gui", 55, [](int id) { GuiTimerCallback(id); });
    EXPECT_EQ(SDLInit(), 1);
    // The player is started from the board root's program folder.
    GuiSetCurrPath(board_.Path("/mnt/blackbox/bin/panelview").c_str());
    GuiClearPlayListInfo();
    GuiAppClearStatus();
    FileListInit();
    GuiAppSetFactory(GuiMakeScreen);
    GuiAppCreate();
    // Records reach only an active screen; the notification screen is where
    // the program starts.
    GuiAppChange(0);
}

Harness::~Harness() {
    GuiAppDestroy();
    GuiAppSetFactory(nullptr);
    // Just a positive pid may reach kill, since 0 would signal the test's own process group. With
    // WNOHANG waitpid gives 0 while the child still runs, so the wait ends once it is reaped or is
    // no longer a child.
    if (const pid_t pid = GuiUiPlayerPid(); pid > 0 && kill(pid, SIGTERM) == 0) {
        // The player this test started ends with it.
        const bool gone = bbtest::WaitFor([pid] { return waitpid(pid, nullptr, WNOHANG) != 0; }, std::chrono::seconds(3));
        if (!gone) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    FileListDeinit();
    KillAllTimer();
    TimerDestroy();
    TimerUseVirtualClock(false);
    // Called for its side effect: it frees the data of requests nobody read, before the queue that
    // holds the pointers is removed.
    Requests();
    SDLDestroy();
    GuiCloseFrameBuffer();  // the next board root has a frame buffer of its own
    SystemMessageRemove();
    IPCMessageDeinit();
}

// Dispatched at once, ahead of records still waiting for Pump. Without info the record keeps size
// 0.
void Harness::Controller(int32_t id, const MAINCTL_INFO* info) {
    IPCMessage m{};
    m.type = IPC_MSG_TYPE_PANELVIEW;
    m.id = id;
    if (info != nullptr) {
        m.size = sizeof(MAINCTL_INFO);
        std::memcpy(m.data, info, sizeof(MAINCTL_INFO));
    }
    GuiIpcDispatch(m);
}

void Harness::Record(int32_t id, const std::vector<int32_t>& words) {
    IPCMessage m{};
    m.type = IPC_MSG_TYPE_PANELVIEW;
    m.id = id;
    m.size = static_cast<int32_t>(words.size() * 4);
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    // The words have to fit into m.data.
    if (!words.empty()) std::memcpy(m.data, words.data(), words.size() * 4);
    GuiIpcDispatch(m);
}

void Harness::Touch(int32_t x, int32_t y) { Record(2115, {x, y}); }

void Harness::Pump() {
    IPCMessage m;
    // Handling a record may queue another, which this same call still delivers. The cap of 1000
    // ends the loop if records keep causing new ones.
    for (int i = 0; i < 1000 && IPCMessageReceive(&m, IPC_MSG_TYPE_PANELVIEW, 0) > 0; ++i) GuiIpcDispatch(m);
}

void Harness::Advance(int64_t ms) {
    // Step by the shortest period in use so that each expiry is delivered
    // before the next one is due, as on the running program.
    for (int64_t done = 0; done < ms;) {
        // 250 ms run as steps of 100, 100 and 50, with a Pump after each, so a timer that a
        // handler starts counts from that step and not from the end.
        const int64_t step = std::min<int64_t>(100, ms - done);
        TimerAdvance(step);
        done += step;
        Pump();
    }
}

std::vector<Request> Harness::Requests(bool forward) {
    std::vector<Request> out;
    SystemMessage m;
    while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 0) > 0) {
        out.push_back({m.id, m.param1, m.param2});
        // The message data has one owner: when forwarding it is left to GuiUiCommandHandle,
        // otherwise it is freed here.
        if (forward) GuiUiCommandHandle(m);
        else bbMemFree(m.data);
    }
    return out;
}

// Empties the queue just as Requests does, so calling both in a row leaves nothing for the second.
std::vector<int32_t> Harness::RequestIds(bool forward) {
    std::vector<int32_t> ids;
    for (const Request& r : Requests(forward)) ids.push_back(r.id);
    return ids;
}

std::vector<std::string> Harness::RecordDrive(int count, int32_t ms) {
    using namespace std::chrono_literals;
    {
        // The inner block ends the peer and the recorder before the card is listed.
        rectest::ControllerPeer peer(board_.IpcKey());
        bbtest::TestProcess rec({bbtest::ProgramDir() + "/camwriter"}, board_.Env({{"BB_SIM_SPEED", "20"}}));
        EXPECT_GE(peer.WaitFor(1124, 10s), 0) << rec.Output();
        CAMWRITER_INFO info = rectest::SmallInfo();
        info.durationDrive = ms;
        peer.SendInfo(4001, info);
        size_t from = 0;
        for (int i = 0; i < count; ++i) {
            // Each search starts behind the last 1128 found, so a record at index 4 moves the next
            // search to 5 and is not counted twice. A timeout gives a negative index and ends the
            // loop, but the recorder is still stopped below.
            const int at = peer.WaitFor(1128, 20s, from);
            EXPECT_GE(at, 0) << rec.Output();
            if (at < 0) break;
            from = static_cast<size_t>(at) + 1;
        }
        peer.SendInfo(4002, info);
        EXPECT_GE(peer.WaitFor(1098, 10s), 0) << rec.Output();
        rec.Signal(SIGTERM);
        rec.Wait(10s);
    }
    std::vector<std::string> out;
    // Host paths are cut to the file name and put under the board's folder; the order afterwards
    // is that of the names.
    for (const std::string& f : rectest::FilesIn(board_.Path("/mnt/mmc/INF"), ".avi"))
        out.push_back("/mnt/mmc/INF/" + f.substr(f.rfind('/') + 1));
    std::sort(out.begin(), out.end());
    return out;
}

// The virtual clock stands still here, so screen timers do not expire during the wait. cond runs
// after each Pump, about every 10 ms, and once more after the deadline to catch what arrived
// during the last sleep.
bool Harness::PumpUntil(const std::function<bool()>& cond, int ms) {
    const auto end = std::chrono::steady_clock::now() + bbtest::Deadline(std::chrono::milliseconds(ms));
    while (std::chrono::steady_clock::now() < end) {
        Pump();
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Pump();
    return cond();
}

std::string Harness::Picture(const std::string& name) {
    // The drawing surface has to reach the frame buffer first, because the dump reads the frame
    // buffer and would otherwise show the previous picture.
    GuiUpdateSurface(GuiGetDrawSurface());
    const std::string path = guitest::PictureDir() + "/" + name + ".png";
    std::string why;
    EXPECT_TRUE(BoardScreenDump(board_.Root(), path, &why)) << why;
    return path;
}

}  // namespace screentest
