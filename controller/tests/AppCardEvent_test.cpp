// The card events on the event loop: the card driver's report, the card-ready
// start sequence with its format decision, the card errors with their
// announcements, removal and return, format, folder emptying and the
// questions answered about the card.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AppCardEvent.h"
#include "AppRecordState.h"
#include "AppScenario.h"
#include "AppShell.h"
#include "AppTimer.h"
#include "BoardPower.h"
#include "BoardVolume.h"
#include "DeviceDrv.h"
#include "appprocess.h"
#include "setting.h"
#include "systemmessage.h"

namespace {

// Only the first card varies between the reports built here; the last two fields stay at -1 and 0.
SD_STATUS_INFO Report(int status, int mb) { return SD_STATUS_INFO{status, mb, -1, 0}; }

void PostReport(bbtest::AppScenario& s, const SD_STATUS_INFO& r) { s.PostData(APP_MSG_ID_UI_SD_STATUS, &r, sizeof r); }

// Looks for the text anywhere in a line, so a line with a prefix such as "[APP] " or with more
// text after it still matches.
bool Logged(const std::vector<std::string>& log, const std::string& text) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The prompt ids played, in order.
std::vector<int> Prompts(bbtest::AppScenario& s) {
    // std::stoi reads from just behind the bracket and stops at the first character that is no
    // digit, so "HighPriorityPlay(8,-1,-1," gives 8. Further ids in the same call are not
    // returned. The prompts are taken, so the next call sees only later ones.
    std::vector<int> out;
    for (const std::string& p : s.TakePrompts()) out.push_back(std::stoi(p.substr(p.find('(') + 1)));
    return out;
}

// Takes the messages of every type off the list and returns the ids of one type. The others are
// gone afterwards, so a test that needs two types has to call TakeIpc itself, once.
std::vector<int> IpcIds(bbtest::AppScenario& s, int type) {
    std::vector<int> out;
    for (const IPCMessage& m : s.TakeIpc()) {
        if (m.type == type) out.push_back(m.id);
    }
    return out;
}

// The next waiting event, taken off the queue (payload freed); -1 none.
int TakeQueued(int* param1 = nullptr) {
    SystemMessage m{};
    // With nothing waiting, param1 is left untouched, so a caller sees its own initial value.
    if (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) != 1) return -1;
    if (m.data != nullptr) bbMemFree(m.data);
    if (param1 != nullptr) *param1 = m.param1;
    return m.id;
}

void SetFreeClusters(bbtest::TestBoard& b, int clusters) {
    std::string error;
    // ASSERT_TRUE leaves only this helper when it fails. The calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(BoardVolumeSet(b.Root(), "mmcblk0p1", "bfree", std::to_string(clusters), &error)) << error;
}

TEST(CardEvents, EachStatusOfTheReportLeadsToItsErrorState) {
    struct Row {
        int report;
        int status;  // the controller's card status afterwards
        int led;
        int prompt;
        int timer;  // armed with its period
        int period;
    };
    // Most statuses are kept as reported, but 7 is stored as 5 and 9 as 2. Status 5 asks for a
    // format and waits 30 seconds for it; the other errors repeat their announcement every 20
    // seconds.
    const Row rows[] = {
        {0, 0, 22, 8, APP_TIMER_ID_ERROR_ANNOUNCE, 20000},   {2, 2, 23, 10, APP_TIMER_ID_ERROR_ANNOUNCE, 20000},
        {3, 3, 23, 10, APP_TIMER_ID_ERROR_ANNOUNCE, 20000},  {4, 4, 23, 9, APP_TIMER_ID_ERROR_ANNOUNCE, 20000},
        {5, 5, 26, 11, APP_TIMER_ID_NEED_FORMAT_WAIT, 30000}, {7, 5, 26, 11, APP_TIMER_ID_NEED_FORMAT_WAIT, 30000},
        {8, 8, 23, 10, APP_TIMER_ID_ERROR_ANNOUNCE, 20000},  {9, 2, 23, 10, APP_TIMER_ID_ERROR_ANNOUNCE, 20000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.report);
        bbtest::AppScenario s;
        PostReport(s, Report(r.report, 8000));
        // Pump returns true when the event loop ended with a command, which Exit() then holds.
        // False means that the loop is still in service.
        EXPECT_FALSE(s.Pump());
        const MAINCTL_INFO info = s.Info();
        EXPECT_EQ(info.sdStatus, r.status);
        EXPECT_EQ(info.sdTotalMB[0], 8000);
        EXPECT_EQ(info.memoryAssignArg, 0);
        EXPECT_EQ(info.recordStatus, 0);
        EXPECT_EQ(Prompts(s), std::vector<int>{r.prompt});
        // Taken once into a variable, because taking empties the list and two checks need it.
        const std::vector<std::string> calls = s.TakeDriverCalls();
        EXPECT_EQ(bbtest::LedModes(calls), std::vector<int>{r.led});
        EXPECT_NE(std::find(calls.begin(), calls.end(), "PowerCtrl Driver.TurnOn()"), calls.end());
        // Of the two card timers, the one that the row does not name must be off.
        EXPECT_EQ(s.ArmedTimers().count(r.timer == APP_TIMER_ID_ERROR_ANNOUNCE ? APP_TIMER_ID_NEED_FORMAT_WAIT
                                                                                 : APP_TIMER_ID_ERROR_ANNOUNCE),
                  0u);
        EXPECT_EQ(s.ArmedTimers()[r.timer], r.period);
        EXPECT_TRUE(IpcIds(s, IPC_MSG_TYPE_CAMWRITER).empty());
        // The log gives the number as reported, not as stored: report 7 logs "status:7" while
        // sdStatus is 5.
        EXPECT_TRUE(Logged(s.TakeLog(), "SD0 error. status:" + std::to_string(r.report) + "\n"));
    }
}

TEST(CardEvents, NoCardIsAnnouncedEveryTwentySecondsAndACardThenReboots) {
    bbtest::AppScenario s;
    PostReport(s, Report(0, 0));
    s.Pump();
    EXPECT_EQ(Prompts(s), std::vector<int>{8});
    // Empties the log, so that the timer line checked in the loop can only come from an expiry.
    s.TakeLog();
    for (int round = 0; round < 2; ++round) {
        // One millisecond short of the period must stay silent and the next one must announce. The
        // second round shows that the timer runs again after its first expiry.
        s.Advance(19999);
        s.Pump();
        EXPECT_TRUE(Prompts(s).empty());
        s.Advance(1);
        s.Pump();
        EXPECT_EQ(Prompts(s), std::vector<int>{8});
        EXPECT_TRUE(Logged(s.TakeLog(), ">>>>> APP_TIMER_ID_ERROR_ANNOUNCE 0 <<<<<\n"));
    }
    // A card put in later reboots the unit rather than starting to record.
    PostReport(s, Report(1, 15168));
    ASSERT_TRUE(s.Pump());
    EXPECT_EQ(s.Exit().command, 7);
    EXPECT_EQ(s.Exit().subtype, 0);
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_ERROR_ANNOUNCE), 0u);
    EXPECT_TRUE(IpcIds(s, IPC_MSG_TYPE_CAMWRITER).empty());
}

TEST(CardEvents, AReportWithoutItsRecordOnlySaysSo) {
    bbtest::AppScenario s;
    const MAINCTL_INFO before = s.Info();
    s.Post(APP_MSG_ID_UI_SD_STATUS);
    // Eight bytes hold only the first two fields of the report. Their values are those of a ready
    // card, so a handler that read them without checking the size would start a recording.
    const int32_t shortRecord[2] = {1, 15168};
    s.PostData(APP_MSG_ID_UI_SD_STATUS, shortRecord, sizeof shortRecord);
    EXPECT_FALSE(s.Pump());
    const std::vector<std::string> log = s.TakeLog();
    // One line for the event without data and one for the short record.
    EXPECT_EQ(std::count(log.begin(), log.end(), "[APP] app Ui msg : APP_MSG_ID_UI_SD_STATUS - data is invalid.\n"), 2);
    const MAINCTL_INFO after = s.Info();
    // Compares the whole state record, so a change to any field by a refused report fails the
    // test.
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(s.TakeDriverCalls().empty());
    EXPECT_EQ(SystemMessageCount(), 0);
}

TEST(CardEvents, AReadyCardStartsTheWiFiManagerAndRecording) {
    bbtest::AppScenario s;
    EXPECT_EQ(s.CardReport().sd1Status, 1);
    EXPECT_EQ(s.CardReport().sd1TotalMB, 15168);
    PostReport(s, s.CardReport());
    EXPECT_FALSE(s.Pump());
    const MAINCTL_INFO info = s.Info();
    EXPECT_EQ(info.sdStatus, 1);
    EXPECT_EQ(info.memoryAssignArg, 1);
    EXPECT_EQ(info.recordStatus, 1);
    EXPECT_EQ(info.recordMode, 0);
    EXPECT_EQ(info.firstIspSet, 1);
    EXPECT_EQ(IpcIds(s, IPC_MSG_TYPE_CAMWRITER), std::vector<int>{IPC_MSG_ID_CAMWRITER_ENCODING_START});
    EXPECT_EQ(Prompts(s), std::vector<int>{0});
    const std::vector<std::string> log = s.TakeLog();
    // Each search begins at the line where the previous step was found, so the steps must appear
    // in this order. Two steps on the same line would pass, and other lines may stand between
    // them.
    size_t at = 0;
    for (const char* step : {"[Elapse Insert]", "[Elapse Start]", "[Elapse 1]", "[Elapse 2]", "[Elapse 5]",
                             "PowerOn Time - ", "[Elapse Middle]", "AppRecordStart start. startType:0"}) {
        auto it = std::find_if(log.begin() + static_cast<long>(at), log.end(),
                               [&](const std::string& l) { return l.find(step) != std::string::npos; });
        ASSERT_NE(it, log.end()) << step;
        at = static_cast<size_t>(it - log.begin());
    }
    bool wlanlink = false;
    for (const std::string& l : s.Board().Journal()) wlanlink = wlanlink || l.find(" sh /mnt/blackbox/bin/wlanlink &") != std::string::npos;
    EXPECT_TRUE(wlanlink);
    EXPECT_EQ(s.ArmedTimers()[APP_TIMER_ID_START_WATCH], 60000);
}

TEST(CardEvents, StartTypeOneHandsTheReadyCardToThePlayer) {
    // The start type outlives the scenario. It is set before the scenario is built and put back to
    // 0 ahead of the first assertion, so that a failure cannot leave the player start on for later
    // tests.
    AppSetStartType(1);
    bbtest::AppScenario s;
    PostReport(s, s.CardReport());
    s.Pump();
    AppSetStartType(0);
    const std::vector<IPCMessage> ipc = s.TakeIpc();
    // The player's message must be the only one, which also shows that the recorder was not told
    // to start.
    ASSERT_EQ(ipc.size(), 1u);
    EXPECT_EQ(ipc[0].type, IPC_MSG_TYPE_CLIPVIEW);
    EXPECT_EQ(ipc[0].id, IPC_MSG_ID_CLIPVIEW_ENTER_PLAY);
}

struct FormatCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. The
    // scenario's constructor gets it, which puts the files and settings in place before the card
    // is reported.
    void (*prepare)(bbtest::TestBoard& b);
    bool format;
    const char* line;  // a log line of the decision, or null
};

// The start's format decision: where the settings were found, the trigger
// files and the card's free space.
TEST(CardEvents, TheStartFormatsOnlyWhenTheCardAsksForIt) {
    const FormatCase cases[] = {
        {"fresh unit", [](bbtest::TestBoard&) {}, false, nullptr},
        {"the card's own settings, nearly full",
         [](bbtest::TestBoard& b) {
             SettingSave(1);
             // Settings on the card settle the matter whatever the space: 1024 free clusters are
             // far fewer than the 427 * 1024 that lead to a format below, yet the unit records.
             SetFreeClusters(b, 1024);
         },
         false, nullptr},
        {"format file on the card",
         [](bbtest::TestBoard& b) { b.Write("/mnt/mmc/format.txt", "1"); }, true,
         " Force format. Need format(/mnt/mmc/format.txt). "},
        {"format file in the program folder",
         [](bbtest::TestBoard& b) { b.Write("/mnt/blackbox/bin/format.txt", "1"); }, true,
         "/mnt/blackbox/bin//format.txt file delete success.\n"},
        {"format file with the card's refusal",
         [](bbtest::TestBoard& b) {
             b.Write("/mnt/mmc/format.txt", "1");
             // This file outweighs format.txt: the need for a format is logged and then ignored.
             b.Write("/mnt/mmc/CONFIG/no_format.txt", "1");
         },
         false, " Detect diffrent model config. Need format. But ignore. "},
        {"another unit's card, 95 percent free",
         [](bbtest::TestBoard& b) {
             SettingSave(0);
             // The controller works this out as 95 percent and records, while 427 * 1024 clusters
             // in the next case come to 90 percent and lead to a format. The limit therefore lies
             // between the two.
             SetFreeClusters(b, 451 * 1024);
         },
         false, "There is no config in SD-Card(code:2). But Free size is 95. GO record.\n"},
        {"another unit's card, 90 percent free",
         [](bbtest::TestBoard& b) {
             SettingSave(0);
             SetFreeClusters(b, 427 * 1024);
         },
         true, "Error code:2. Free size:90\n"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases save settings, and the decision depends on where settings are found, so each
        // case has to begin without those of the one before.
        SettingTestReset();
        bbtest::AppScenario s(c.prepare);
        PostReport(s, s.CardReport());
        // The report and the start, not what they post.
        s.Pump(2);
        const std::vector<std::string> log = s.TakeLog();
        if (c.line != nullptr) {
            EXPECT_TRUE(Logged(log, c.line));
        }
        // Starts at -1 so that the check for 0 proves that the queued event really delivered its
        // parameter.
        int param = -1;
        const int next = TakeQueued(&param);
        if (c.format) {
            EXPECT_EQ(next, APP_MSG_ID_UI_SD_FORMAT_BY_GUI);
            EXPECT_EQ(param, 0);
            EXPECT_EQ(Prompts(s), std::vector<int>{64});
            EXPECT_TRUE(Logged(log, " Detect diffrent model config. Need format.("));
            EXPECT_TRUE(IpcIds(s, IPC_MSG_TYPE_CAMWRITER).empty());
        } else {
            EXPECT_EQ(next, -1);
            EXPECT_EQ(IpcIds(s, IPC_MSG_TYPE_CAMWRITER), std::vector<int>{IPC_MSG_ID_CAMWRITER_ENCODING_START});
        }
        // The trigger file in the program folder must be gone after each start, or it would ask
        // for a format again at the next one. Cases that never wrote it pass as well.
        struct stat st {};
        EXPECT_NE(stat(s.Board().Path("/mnt/blackbox/bin/format.txt").c_str(), &st), 0);
    }
}

TEST(CardEvents, RemovalAndReturnRebootUnlessAStopIsPending) {
    struct Row {
        int id;
        int pending;
        bool reboots;
    };
    // A pending stop type of -1 means that no stop is under way. With 8 or 14 set, the event must
    // not end the loop, but the card status still drops to 0.
    for (const Row& r : {Row{APP_MSG_ID_UI_SD_REMOVE, -1, true}, Row{APP_MSG_ID_UI_SD_RE_INSERT, -1, true},
                         Row{APP_MSG_ID_UI_SD_REMOVE, 8, false}, Row{APP_MSG_ID_UI_SD_RE_INSERT, 14, false}}) {
        SCOPED_TRACE(r.id * 100 + r.pending);
        bbtest::AppScenario s;
        AppState().pendingStopType = r.pending;
        s.Post(r.id, 0);
        EXPECT_EQ(s.Pump(), r.reboots);
        EXPECT_EQ(s.Info().sdStatus, 0);
        if (r.reboots) {
            EXPECT_EQ(s.Exit().command, 7);
            EXPECT_EQ(s.Exit().subtype, 0);
        } else {
            EXPECT_TRUE(Logged(s.TakeLog(), std::string(">>>>> wait for stopping(") + AppMsgName(r.id) + ") <<<<<\n"));
        }
    }
}

TEST(CardEvents, ACardLostWhileRecordingStopsTheRecordingFirst) {
    bbtest::AppScenario s;
    PostReport(s, s.CardReport());
    s.Pump();
    // Drops the start message of the recording, so that the stop is the only recorder message left
    // to compare.
    s.TakeIpc();
    s.Post(APP_MSG_ID_UI_SD_REMOVE, 0);
    // The loop must not end yet: the reboot has to wait until the recorder has stopped, and
    // pendingStopType holds what is to follow.
    EXPECT_FALSE(s.Pump());
    EXPECT_EQ(IpcIds(s, IPC_MSG_TYPE_CAMWRITER), std::vector<int>{IPC_MSG_ID_CAMWRITER_ENCODING_STOP});
    EXPECT_EQ(AppState().pendingStopType, 9);
    EXPECT_EQ(s.Info().sdStatus, 0);
    EXPECT_EQ(s.Info().recordStatus, 0);
}

TEST(CardEvents, AWriteProtectedCardWhileParkingPowersOff) {
    bbtest::AppScenario s;
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordMode = 1; });
    s.Post(APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 0);
    ASSERT_TRUE(s.Pump());
    // Command 6 is the power-off, unlike the 7 that a removed card leads to.
    EXPECT_EQ(s.Exit().command, 6);
    EXPECT_EQ(s.Exit().subtype, 0);
    EXPECT_EQ(s.Info().sdStatus, 8);
}

TEST(CardEvents, AnExfatCardIsFormattedThirtySecondsAfterTheNotice) {
    bbtest::AppScenario s;
    // An old clip makes the format visible: its folder has to be gone at the end.
    s.Board().Write("/mnt/mmc/INF/20240102_030405_INF_1.avi", "old clip");
    s.Post(APP_MSG_ID_UI_SD_EXFAT, 0);
    s.Pump();
    EXPECT_EQ(s.Info().sdStatus, 5);
    EXPECT_EQ(Prompts(s), std::vector<int>{11});
    EXPECT_EQ(bbtest::LedModes(s.TakeDriverCalls()), std::vector<int>{26});
    s.Advance(29999);
    EXPECT_FALSE(s.Pump());
    s.Advance(1);
    ASSERT_TRUE(s.Pump());
    EXPECT_EQ(s.Exit().command, 7);
    EXPECT_EQ(s.Exit().subtype, 11);
    const std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(Logged(log, " Need Format Wait timer is expired. start SD0 Format. \n"));
    EXPECT_TRUE(Logged(log, "[APP] Format OK\n"));
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_NEED_FORMAT_WAIT), 0u);
    EXPECT_EQ(Prompts(s), std::vector<int>{12});
    const std::vector<std::string> calls = s.TakeDriverCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SDcard Driver.SDFormat(0)"), calls.end());
    // The history is closed and backed up around the format (the once-a-second
    // refresh feeds it meanwhile).
    std::vector<std::string> history;
    // 12 and 13 are the lengths of the two prefixes, so compare looks at nothing but the start of
    // each call.
    for (const std::string& h : s.TakeHistory()) {
        if (h.compare(0, 12, "history_set_") != 0 && h.compare(0, 13, "history_data_") != 0) history.push_back(h);
    }
    EXPECT_EQ(history, (std::vector<std::string>{"history_terminate()", "history_backup()", "history_restore()"}));
    // The card is empty but for the settings saved on it after the format.
    struct stat st {};
    EXPECT_NE(stat(s.Board().Path("/mnt/mmc/INF").c_str(), &st), 0);
    EXPECT_EQ(stat(s.Board().Path("/mnt/mmc/CONFIG/setting.cfg").c_str(), &st), 0);
}

TEST(CardEvents, AFailedFormatIsAMountErrorAndLosesNothing) {
    bbtest::AppScenario s;
    s.Board().Write("/mnt/mmc/INF/20240102_030405_INF_1.avi", "old clip");
    std::string error;
    // Set on the board's volume before the event, so that the card cannot be unmounted and the
    // format gives up before the files are touched.
    ASSERT_TRUE(BoardVolumeSet(s.Board().Root(), "mmcblk0p1", "umount_fail", "11", &error));
    s.Post(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
    EXPECT_FALSE(s.Pump());
    EXPECT_EQ(s.Info().sdStatus, 3);
    // Prompt 12 and LED mode 26 belong to the format, 10 and 23 to the mount error that follows,
    // the same pair as for a card reported with status 3.
    EXPECT_EQ(Prompts(s), (std::vector<int>{12, 10}));
    EXPECT_EQ(bbtest::LedModes(s.TakeDriverCalls()), (std::vector<int>{26, 23}));
    EXPECT_EQ(s.ArmedTimers()[APP_TIMER_ID_ERROR_ANNOUNCE], 20000);
    // The clip was written without a line end; the one expected here comes from the board's file
    // helpers.
    EXPECT_EQ(s.Board().Read("/mnt/mmc/INF/20240102_030405_INF_1.avi"), "old clip\n");
    // The history has to be restored after a failed format too, or it would stay closed.
    EXPECT_EQ(s.TakeHistory().back(), "history_restore()");
}

TEST(CardEvents, AFormatWhileRecordingStopsFirstAndACancelKeepsTheStatus) {
    {
        // The inner block ends this scenario, with its recording and pending stop, before the next
        // one is built.
        bbtest::AppScenario s;
        PostReport(s, s.CardReport());
        s.Pump();
        s.TakeIpc();
        s.Post(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 2);
        EXPECT_FALSE(s.Pump());
        EXPECT_EQ(IpcIds(s, IPC_MSG_TYPE_CAMWRITER), std::vector<int>{IPC_MSG_ID_CAMWRITER_ENCODING_STOP});
        EXPECT_EQ(AppState().pendingStopType, 13);
    }
    bbtest::AppScenario s;
    s.Post(APP_MSG_ID_UI_SD_NEED_FORMAT, 0);
    s.Post(APP_MSG_ID_UI_SD_FORMAT_CANCEL, 0);
    s.Pump();
    // Cancelling leaves the status at 5, but prompt, LED mode and timer change to those of a card
    // error: the 30 second wait ends and the 20 second announcement begins.
    EXPECT_EQ(s.Info().sdStatus, 5);
    EXPECT_EQ(Prompts(s), (std::vector<int>{11, 10}));
    EXPECT_EQ(bbtest::LedModes(s.TakeDriverCalls()), (std::vector<int>{26, 23}));
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_NEED_FORMAT_WAIT), 0u);
    EXPECT_EQ(s.ArmedTimers()[APP_TIMER_ID_ERROR_ANNOUNCE], 20000);
}

TEST(CardEvents, FolderEmptyingRemovesOneKindOnBothCardsAndReboots) {
    struct Row {
        int index;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {0, {"SD0 Drive Folder Empty(/mnt/mmc/INF)\n", "SD1 Drive Folder Empty(/mnt/mmc1/INF)\n"}},
        {3, {"SD0 Park Folder Empty(/mnt/mmc/PARK)\n", "There is no SD1 Park Folder(/mnt/mmc1/PARK)\n"}},
        {7, {"Folder Empty Error. Folder index is invalid(7)\n"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        bbtest::AppScenario s;
        // No PARK folder is made on the second card, which is why the row for index 3 expects the
        // line that it is missing.
        for (const char* f : {"/mnt/mmc/INF/a.avi", "/mnt/mmc1/INF/b.avi", "/mnt/mmc/PARK/c.avi", "/mnt/mmc/EVENT/d.avi"}) {
            s.Board().Write(f, "x");
        }
        s.Post(APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI, r.index);
        // The unit reboots for the invalid index 7 as well, after logging the error and removing
        // nothing.
        ASSERT_TRUE(s.Pump());
        EXPECT_EQ(s.Exit().command, 7);
        EXPECT_EQ(s.Exit().subtype, 0);
        const std::vector<std::string> log = s.TakeLog();
        for (const std::string& l : r.lines) EXPECT_TRUE(Logged(log, l)) << l;
        struct stat st {};
        // The left side is true while the file exists, so the INF clip may be missing only for
        // index 0, and in the next line the PARK clip only for index 3.
        EXPECT_EQ(stat(s.Board().Path("/mnt/mmc/INF/a.avi").c_str(), &st) == 0, r.index != 0);
        EXPECT_EQ(stat(s.Board().Path("/mnt/mmc/PARK/c.avi").c_str(), &st) == 0, r.index != 3);
        EXPECT_EQ(stat(s.Board().Path("/mnt/mmc/EVENT/d.avi").c_str(), &st), 0);
        EXPECT_EQ(stat(s.Board().Path("/mnt/mmc").c_str(), &st), 0);
    }
}

TEST(CardEvents, TheRecorderAsksForAFormat) {
    bbtest::AppScenario s;
    PostReport(s, s.CardReport());
    s.Pump();
    s.TakeHistory();
    s.Post(APP_MSG_ID_UI_ENCODING_SD1_NEED_FORMAT);
    // Handles just the one event, so that the event it posts in turn is still queued for
    // TakeQueued. A full Pump would go on and handle that one too.
    s.Pump(1);
    const MAINCTL_INFO info = s.Info();
    EXPECT_EQ(info.recordStatus, 0);
    EXPECT_EQ(info.eventStatus, 0);
    EXPECT_EQ(s.TakeHistory(), std::vector<std::string>{"history_terminate()"});
    for (int t : {APP_TIMER_ID_START_WATCH, APP_TIMER_ID_ALIVE_WATCH, APP_TIMER_ID_STOP_WATCH}) {
        EXPECT_EQ(s.ArmedTimers().count(t), 0u) << t;
    }
    EXPECT_EQ(TakeQueued(), APP_MSG_ID_UI_SD_NEED_FORMAT);
}

TEST(CardEvents, AnswersAboutTheCard) {
    {
        // A card that is not format-free, formatting refused: marked as an error, then a reset.
        bbtest::AppScenario s;
        s.Post(APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, 0);
        ASSERT_TRUE(s.Pump());
        EXPECT_EQ(s.Exit().command, 7);
        const std::vector<std::string> calls = s.TakeDriverCalls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "SDcard Driver.SetSDStatus(0,2)"), calls.end());
        // The driver's own status must have changed, not only the call have been logged.
        EXPECT_EQ(sdcardDrv->GetSDStatus(0), 2);
    }
    bbtest::AppScenario s;
    s.Post(APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, 1);
    s.Pump(1);
    EXPECT_EQ(TakeQueued(), APP_MSG_ID_UI_SD_FORMAT_BY_GUI);
    // This answer starts the recording at once, whereas the format answer above and the
    // calibration event below only post a further event.
    s.Post(APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP, 1);
    s.Pump(1);
    EXPECT_EQ(s.Info().recordStatus, 1);
    EXPECT_EQ(IpcIds(s, IPC_MSG_TYPE_CAMWRITER), std::vector<int>{IPC_MSG_ID_CAMWRITER_ENCODING_START});
    s.Post(APP_MSG_ID_UI_CALIBRATION_DONE_RECORD_START);
    s.Pump(1);
    EXPECT_EQ(TakeQueued(), APP_MSG_ID_UI_RECORD_START_BY_GUI);
    // Calibration done: the card driver reports the card again.
    s.Post(APP_MSG_ID_UI_CALIBRATION_DONE);
    s.Pump(1);
    SD_STATUS_INFO again{};
    ASSERT_TRUE(bbtest::TakeCardReport(&again));
    EXPECT_EQ(again.sd1Status, 1);
    EXPECT_EQ(again.sd2Status, 0);
}

TEST(CardEvents, AFirmwareUpgradeOfTypeZeroDoesNothing) {
    bbtest::AppScenario s;
    s.Post(APP_MSG_ID_UI_FIRMWARE_UPGRADE, 0);
    // The loop must go on and no driver may be called, which is what sets type 0 apart from the
    // other types.
    EXPECT_FALSE(s.Pump());
    EXPECT_TRUE(s.TakeDriverCalls().empty());
    // Any other type starts the upgrade, which never returns: with nothing
    // to write the board reboots. It stops the driver threads, so the child
    // runs the test anew (on a board root of its own) rather than a fork
    // without them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            s.Post(APP_MSG_ID_UI_FIRMWARE_UPGRADE, 3);
            s.Pump();
        },
        ::testing::ExitedWithCode(kBoardExitReboot), "");
}

}  // namespace
