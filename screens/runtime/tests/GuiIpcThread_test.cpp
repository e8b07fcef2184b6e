// The event thread's routing of incoming records to the active screen, the
// registry's switches, and the start modes of a running panelview.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "GuiApp.h"
#include "GuiIpcThread.h"
#include "GuiStatusInfo.h"
#include "IpcMessage.h"
#include "TestBoard.h"
#include "ipcmessage.h"
#include "systemmessage.h"

namespace {

using namespace std::chrono_literals;

// A screen that notes every call made on it.
class NoteScreen : public CPlainScreen {
public:
    explicit NoteScreen(int id) : CPlainScreen(id, "Note", "BB_DEBUG_NOTE_SCREEN", nullptr, nullptr) {}
    // Noted before the base class runs, and without the exit_ check that Note makes, so a switch
    // is recorded even on an inactive screen.
    void Exit() override { calls.push_back("exit"); CPlainScreen::Exit(); }
    void Reload() override { calls.push_back("reload"); CPlainScreen::Reload(); }
    // Both arguments go into the text, so a test can tell this overload from the plain reload.
    void Reload(int32_t t, int32_t p) override {
        calls.push_back("reload " + std::to_string(t) + " " + std::to_string(p));
        CPlainScreen::Reload(t, p);
    }
    // The event overrides do not call the base class; they only record what arrived.
    void onKeyEvent(int32_t type, int32_t key) override { Note("key", {type, key}); }
    void onTimerEvent(int32_t id) override { Note("timer", {id}); }
    // Of the event's data only the first element is noted.
    void onMouseEvent(GuiMouseEvent e) override { Note("mouse", {e.type, e.x, e.y, e.interval, e.data[0]}); }
    void onUserEvent(GuiUserEvent e) override { Note("user", {e.id}); }
    std::vector<std::string> calls;

private:
    // Joins the name and the values with spaces, so a mouse event becomes "mouse 211 10 20 30 0",
    // the form the expectations use.
    void Note(const char* what, std::initializer_list<int> values) {
        if (exit_ > 0) return;  // an inactive screen ignores events
        std::string s = what;
        for (int v : values) s += " " + std::to_string(v);
        calls.push_back(s);
    }
};

// Registers a NoteScreen under each id from 0 to 10, so that whichever screen a switch or record
// reaches leaves a trace in its calls.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_GT(IPCMessageInit(0, "Panelview"), 0);
        SystemMessageInit(GUI_MSG_KEY, "Panelview");
        // The registry is reached through free functions and its state outlasts a fixture object,
        // so it is reset before the new screens go in.
        GuiAppDestroy();
        GuiAppClearStatus();
        for (int id = 0; id <= 10; ++id) {
            screens_[id] = new NoteScreen(id);
            // The call hands back a screen pointer that is deleted here, which does nothing when
            // it is null. The fixture keeps its own copy of the new pointer only to read the calls
            // and never deletes through it.
            delete GuiAppSetScreen(id, screens_[id]);
        }
    }
    void TearDown() override {
        GuiAppDestroy();
        SystemMessageRemove();
        IPCMessageDeinit();
    }
    // Returns the notes and empties them, so each expectation covers only what happened since the
    // previous Take.
    std::vector<std::string> Take(int id) {
        std::vector<std::string> c = screens_[id]->calls;
        screens_[id]->calls.clear();
        return c;
    }
    // Discards the notes left by setup steps, such as the reload of a first switch.
    void TakeAll() {
        for (int id = 0; id <= 10; ++id) Take(id);
    }
    // With the default size of -1 the size follows the words: three words give 12 bytes. Passing a
    // size lets it disagree with the payload. The words are copied unchecked and must fit in the
    // record's data.
    static IPCMessage Record(int id, std::vector<int32_t> words, int size = -1) {
        IPCMessage m{};
        m.type = IPC_MSG_TYPE_PANELVIEW;
        m.id = id;
        m.size = size >= 0 ? size : static_cast<int>(words.size() * 4);
        // An empty vector may return a null data pointer, which memcpy must not be given.
        if (!words.empty()) std::memcpy(m.data, words.data(), words.size() * 4);
        return m;
    }
    bbtest::TestBoard board_;
    NoteScreen* screens_[11] = {};
};

TEST_F(Registry, RecordsReachTheActiveScreenAsTheirEvents) {
    IPCMessage none = Record(2019, {3});
    GuiIpcDispatch(none);  // no screen active yet: dropped
    GuiAppChange(1);
    TakeAll();
    struct Case { int id; std::vector<int32_t> words; std::vector<std::string> calls; };
    // The order of the cases matters, because the 2010 record reports the position left by the
    // 2007 record before it. Record 2115 yields a pair of events at one position. The key values
    // arrive whole: 0x1000000 | 5 is 16777221. An empty list means that the screen hears nothing.
    const std::vector<Case> cases = {
        {2019, {3}, {"timer 3"}},
        {2031, {}, {"user 256"}},
        {2083, {}, {"user 246"}},
        {2111, {}, {"user 407"}},
        {4067, {}, {"user 431"}},
        {2098, {}, {"user 395"}},
        {2107, {}, {"user 382"}},
        {2007, {10, 20, 30}, {"mouse 211 10 20 30 0"}},
        {2010, {7, 8}, {"mouse 214 10 20 30 7"}},  // a gesture carries the last touch
        {2115, {100, 50}, {"mouse 211 100 50 0 0", "mouse 212 100 50 0 0"}},
        {2092, {0x1000000 | 5}, {"key 223 16777221"}},
        {2093, {0x2000000 | 5}, {"key 224 33554437"}},
        {2114, {}, {}},
        {2013, {}, {}},
        {2060, {}, {}},
        {2116, {}, {}},
        {2117, {}, {}},
        {1999, {}, {}},
    };
    for (const Case& c : cases) {
        GuiIpcDispatch(Record(c.id, c.words));
        EXPECT_EQ(Take(1), c.calls) << c.id;
    }
    // Only the mouse-up record tells the controller; the touch input does not.
    IPCMessage m;
    // A result of 0 means nothing was waiting, so none of the cases above sent the controller a
    // record.
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 0), 0);
    GuiIpcDispatch(Record(2008, {1, 2, 3}));
    EXPECT_EQ(Take(1), std::vector<std::string>{"mouse 212 1 2 3 0"});
    // Fatal on failure, because m is only filled by a successful receive.
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 0), 1);
    EXPECT_EQ(m.id, IPC_MSG_ID_MAINCTL_ENTER_MENU_UPDATE);
    EXPECT_EQ(m.size, 0);
}

TEST_F(Registry, PayloadsAreBoundedByTheRecordAndTheBlock) {
    GuiAppChange(1);
    IPCMessage app{};
    app.type = IPC_MSG_TYPE_PANELVIEW;
    app.id = 2116;
    app.size = 900;  // more than a record holds
    std::memset(app.data, 0x5A, sizeof app.data);
    GuiIpcDispatch(app);
    const uint8_t* block = reinterpret_cast<const uint8_t*>(GuiGetAppInfo());
    EXPECT_EQ(block[0], 0x5A);
    // The last byte shows that the copy covers the whole block although the stated size is too
    // large.
    EXPECT_EQ(block[sizeof(MAINCTL_INFO) - 1], 0x5A);

    // A short player report changes only the bytes it carries.
    std::memset(GuiGetPlayerInfo(), 0x11, sizeof(PlayerInfo));
    // One word is four bytes, so bytes 0 to 3 change and byte 4 keeps its old 0x11.
    GuiIpcDispatch(Record(2107, {0x22222222}));
    const uint8_t* player = reinterpret_cast<const uint8_t*>(GuiGetPlayerInfo());
    EXPECT_EQ(player[3], 0x22);
    EXPECT_EQ(player[4], 0x11);
    // A touch with a short payload reads zeros for what is missing.
    GuiIpcDispatch(Record(2007, {40}));
    EXPECT_EQ(Take(1).back(), "mouse 211 40 0 0 0");
}

// The steps form one sequence: each expectation depends on the screen the step before left active,
// so reordering them changes the results.
TEST_F(Registry, SwitchesLeaveTheOldScreenAndEnterTheNew) {
    GuiAppChange(4);
    EXPECT_TRUE(Take(0).empty());
    EXPECT_EQ(Take(4), std::vector<std::string>{"reload"});  // no Exit before the first
    // Switching to the screen that is already active still leaves and re-enters it.
    GuiAppChange(4);
    EXPECT_EQ(Take(4), (std::vector<std::string>{"exit", "reload"}));
    GuiAppChangeLoad(0, 9);
    EXPECT_EQ(Take(4), std::vector<std::string>{"exit"});
    EXPECT_EQ(Take(0), std::vector<std::string>{"reload 9 0"});
    // Only screen 0 shows the load type in its reload; screens 6 and 1 get the plain one, and the
    // numbers passed leave no trace.
    GuiAppChangeLoad(6, 3);
    EXPECT_EQ(Take(0), std::vector<std::string>{"exit"});
    EXPECT_EQ(Take(6), std::vector<std::string>{"reload"});
    GuiAppChangeLoadParam(1, 5, 7);
    EXPECT_EQ(Take(1), std::vector<std::string>{"reload"});

    // Notification records: kinds with a parameter keep it.
    GuiIpcDispatch(Record(2006, {36, 5}));
    EXPECT_EQ(Take(0), std::vector<std::string>{"reload 36 5"});
    // Screen 0 is already active, so it exits first. Kind 35 drops the 5 that kind 36 kept.
    GuiIpcDispatch(Record(2006, {35, 5}));
    EXPECT_EQ(Take(0), (std::vector<std::string>{"exit", "reload 35 0"}));
    GuiAppSetPlayList(2);
    // Dirties the play-list block first, so the zeros read after record 2094 prove that the switch
    // clears it.
    GuiGetPlayListInfo()->totalNum = 9;
    GuiIpcDispatch(Record(2094, {}));
    EXPECT_EQ(GuiAppGetActiveId(), 4);
    EXPECT_EQ(GuiGetPlayListInfo()->totalNum, 0);
    EXPECT_EQ(GuiGetPlayListInfo()->fileListType, 0);
    GuiIpcDispatch(Record(2033, {}));
    EXPECT_EQ(GuiAppGetActiveId(), 1);
    EXPECT_EQ(GuiAppSleepStart(), 1);
    GuiIpcDispatch(Record(2004, {}));
    EXPECT_EQ(GuiAppGetActiveId(), 2);
    EXPECT_EQ(GuiAppCalibrationReturn(), 7);
    TakeAll();

    // Routes that only move the active id, and the record-start request.
    GuiAppGotoSetting();
    EXPECT_EQ(GuiAppGetActiveId(), 2);
    GuiAppGotoKSIntegrityFromLive(2);
    EXPECT_EQ(Take(9), std::vector<std::string>{"reload 2 0"});
    EXPECT_EQ(GuiAppKSIntegrityReturn(), 1);
    // The active id stays at 9; the visible effect is request 251 on the system message queue.
    GuiAppKSIntegrityRecordStart();
    EXPECT_EQ(GuiAppGetActiveId(), 9);
    SystemMessage req;
    ASSERT_EQ(SystemMessageReceive(&req, GUI_MSG_TYPE_UI, 0), 1);
    EXPECT_EQ(req.id, 251);
    GuiAppGotoSimpleFactory();
    EXPECT_TRUE(Take(9).empty()) << "the screen left gets no Exit";
    EXPECT_EQ(Take(7), (std::vector<std::string>{"exit", "reload"}));
    GuiAppCalibrationDone();
    EXPECT_EQ(GuiAppGetActiveId(), 0);
    EXPECT_TRUE(Take(0).empty());
    ASSERT_EQ(SystemMessageReceive(&req, GUI_MSG_TYPE_UI, 0), 1);
    EXPECT_EQ(req.id, 420);
    // An inactive screen ignores what reaches it.
    screens_[5]->onUserEvent(GuiUserEvent{256, {}});
    EXPECT_TRUE(Take(5).empty());
}

// Sends one record to the running program's queue.
void Put(int key, int id, std::vector<int32_t> words) {
    // System V messages start with a long type, and the rest is the body. The braces zero the
    // buffer, so bytes past the given words are sent as zeros.
    struct {
        long mtype;
        int32_t id, size;
        uint8_t data[800];
    } buf{};
    buf.mtype = IPC_MSG_TYPE_PANELVIEW;
    buf.id = id;
    buf.size = static_cast<int32_t>(words.size() * 4);
    if (!words.empty()) std::memcpy(buf.data, words.data(), words.size() * 4);
    // Without a create flag this only opens an existing queue, so the program must have made it
    // first.
    const int q = msgget(static_cast<key_t>(key), 0);
    // A fatal assertion in this helper returns from the helper alone; the calling test carries on.
    ASSERT_GE(q, 0);
    // The length leaves out the type field, as msgsnd requires, giving 808 bytes: two 4-byte words
    // and 800 of data. IPC_NOWAIT fails at once on a full queue instead of blocking.
    ASSERT_EQ(msgsnd(q, &buf, sizeof buf - sizeof buf.mtype, IPC_NOWAIT), 0);
}

// Sends the same unused timer to every start mode. The line printed in answer names the screen
// that took it, or says that none is active.
TEST(StartModes, TheStartModeChoosesTheFirstScreen) {
    struct Case { std::vector<std::string> args; const char* entered; const char* timerLine; };
    const Case cases[] = {
        {{}, "Active App ID Changed. -1 -> 0. loadType:1\n",
         "[Notification App] TIMER event : Not used TIMER event - 3\n"},
        {{"-s", "PLAY"}, "Active App ID Changed. -1 -> 4\n", "[PlaylistApp] TIMER event : Not used TIMER event - 3\n"},
        {{"-s", "FBTEST"}, nullptr, "[GUI] [ERROR] gui ipc msg : App ID is None. Skip msg - 2019\n"},
    };
    for (const Case& c : cases) {
        bbtest::TestBoard board;
        std::vector<std::string> argv = {bbtest::ProgramDir() + "/panelview"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        bbtest::TestProcess p(argv, board.Env());
        // The record may go out only after this line, since Put needs the program's queue to
        // exist.
        ASSERT_TRUE(p.WaitOutput("run IPC Gui Thread", 10s)) << p.Output();
        Put(board.IpcKey(), 2019, {3});
        EXPECT_TRUE(p.WaitOutput(c.timerLine, 10s)) << p.Output();
        // Null for FBTEST, which activates no screen and so has no switch line to look for.
        if (c.entered) {
            EXPECT_NE(p.Output().find(c.entered), std::string::npos) << p.Output();
        }
        p.Signal(SIGTERM);
        // A terminated program ends with status 1, so 1 is the expected result here.
        EXPECT_EQ(p.Wait(10s), 1);
    }
}

}  // namespace
