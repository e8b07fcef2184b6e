// Factory mode as the card-ready start runs it with "factory.txt" on the
// card, and the fixed-size probe over card folders of a real board root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "AppFactory.h"
#include "AppScenario.h"
#include "AppUiThread.h"
#include "IpcMessage.h"
#include "setting.h"

namespace {

using bbtest::AnyHas;

// The calls in want appear in calls in this order.
void InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& want) {
    // Each search resumes at the previous match. Other calls may lie in between, but a call that
    // occurs only earlier in the list does not count.
    auto at = calls.begin();
    for (const std::string& w : want) {
        at = std::find(at, calls.end(), w);
        ASSERT_NE(at, calls.end()) << w;
    }
}

TEST(Factory, TheCardStartsTheProductionLineModeInsteadOfRecording) {
    for (const bool ignitionOff : {true, false}) {
        SCOPED_TRACE(ignitionOff);
        // The board is prepared before the card report is posted. The marker file is empty, so its
        // presence alone selects the mode.
        bbtest::AppScenario s([&](bbtest::TestBoard& b) {
            b.Write("/mnt/mmc/CONFIG/factory.txt", "");
            if (ignitionOff) b.Write("/sys/devices/platform/soc/gpiokey/acc_raw", "1\n");
        });
        s.PostData(APP_MSG_ID_UI_SD_STATUS, &s.CardReport(), sizeof(SD_STATUS_INFO));
        s.Pump();
        EXPECT_EQ(AppState().factoryMode, 1);
        const MAINCTL_INFO info = s.Info();
        // An acc_raw of 1 means ignition off and gives record mode 1; without the file written
        // here the mode is 0. The same flag decides the G-sensor record mode expected below.
        EXPECT_EQ(info.recordMode, ignitionOff ? 1 : 0);
        EXPECT_EQ(info.sdStatus, 1);
        // The card is accepted, yet the record status stays 0, since factory mode takes the place
        // of the recording start.
        EXPECT_EQ(info.recordStatus, 0);
        EXPECT_EQ(info.factoryFlag, 1);
        const std::vector<std::string> prompts = s.TakePrompts();
        EXPECT_TRUE(AnyHas(prompts, "Play(50,"));
        const std::vector<std::string> calls = s.TakeDriverCalls();
        const std::string max = std::to_string(GetSpeakerMaxVolume());
        InOrder(calls, {"Battery Driver.SetLowVoltageEvent(0)", "Temp Driver.SetHighTempEvent(0)",
                        "Speaker Driver.Unmute()", "Speaker Driver.SetVolume(" + max + ")", "Mic Driver.Unmute()",
                        "Mic Driver.SetVolume(100)", "Led Driver.SetSecurityMode(3)", "Led Driver.SetStatusMode(28)",
                        "Gsensor Driver.SetRecordMode(" + std::string(ignitionOff ? "1" : "0") + ")",
                        "Gsensor Driver.Enable()"});
        // The recorder is started with its factory options, and sent no recording start.
        EXPECT_TRUE(AnyHas(s.Board().Journal(), " sh /mnt/blackbox/bin/camwriter -r2 -c2 -f1 &"));
        for (const IPCMessage& m : s.TakeIpc()) EXPECT_NE(m.type, IPC_MSG_TYPE_CAMWRITER) << m.id;
    }
}

TEST(FixedSizeProbe, FindsTheFirstReserveOrFinishedRecording) {
    struct Row {
        const char* name;
        int card;
        int kind;
        std::vector<std::pair<std::string, size_t>> files;  // board path, size; a trailing '/' makes a folder
        int result;
        int64_t size;
    };
    // In the Reserve row the .tmp file is passed over and the reserve file's 4096 bytes are
    // reported. Extensions match by exact case: .AVI and .sys are both ignored, while .avi and
    // .SYS count.
    const Row rows[] = {
        {"OnlyUnfinished", 0, 1, {{"/mnt/mmc/INF/20260301_100000_INF_1.tmp", 100}, {"/mnt/mmc/INF/a.TMP", 5}}, 0, 0},
        {"Reserve", 0, 1, {{"/mnt/mmc/INF/x.tmp", 7}, {"/mnt/mmc/INF/.RVX_REC_RESERVED0001.SYS", 4096}}, 1, 4096},
        {"Finished", 0, 2, {{"/mnt/mmc/EVENT/20260301_100000_EVT_1.avi", 333}}, 1, 333},
        {"ExtensionIsExact", 0, 4, {{"/mnt/mmc/USER/a.AVI", 10}, {"/mnt/mmc/USER/b.sys", 11}}, 0, 0},
        {"FolderNamedLikeAFileIsSkipped", 0, 3, {{"/mnt/mmc/PARK/old.avi/", 0}}, 0, 0},
        {"SecondCard", 1, 3, {{"/mnt/mmc1/PARK/.RVX_REC_RESERVED0000.SYS", 2048}}, 1, 2048},
        {"MissingFolder", 1, 4, {}, 0, 0},
        {"UnknownKind", 0, 5, {{"/mnt/mmc/INF/a.avi", 1}}, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh board for each row keeps files of an earlier row from being found by a later
        // one.
        bbtest::TestBoard board;
        for (const auto& f : r.files) {
            if (f.first.back() == '/') {
                ASSERT_EQ(system(("mkdir -p '" + board.Path(f.first) + "'").c_str()), 0);
            } else {
                // Everything up to the last slash is the folder; mkdir -p creates its parents and
                // accepts one that already exists.
                const std::string dir = f.first.substr(0, f.first.rfind('/'));
                ASSERT_EQ(system(("mkdir -p '" + board.Path(dir) + "'").c_str()), 0);
                std::ofstream(board.Path(f.first), std::ios::binary) << std::string(f.second, 'x');
            }
        }
        // Starting from -1 shows that the probe writes the size even when it finds nothing: the
        // rows with result 0 expect 0 here, not -1.
        int64_t size = -1;
        EXPECT_EQ(AppFixedSizeProbe(r.card, r.kind, &size), r.result);
        EXPECT_EQ(size, r.size);
    }
}

}  // namespace
