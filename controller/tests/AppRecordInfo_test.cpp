/*
 * Checks how the recorder's record is built from the settings and the controller's own state, and
 * what is sent when it changes. A test sets its inputs through the setting calls or in the
 * controller's info under its lock, runs one check or update, then reads the resulting states and
 * the IPC messages. A plain rebuild sends nothing, while an HDR change during recording sends a
 * restart that carries the new record.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "AppRecordInfo.h"
#include "AppScenario.h"
#include "AppShared.h"
#include "BoardClock.h"
#include "setting.h"

namespace {

// The board's clock at an hour of today, in UTC.
void SetHour(int hour) {
    // With the zone at UTC, local time agrees with the day arithmetic below, which counts from
    // midnight UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    const time_t now = time(nullptr);
    // Removing the remainder of 86400 gives midnight; 600 more seconds keep clear of the hour's
    // edge, so hour 23 becomes 23:10.
    BoardSetWallTime(now - now % 86400 + hour * 3600 + 600);
}

// before and after are HDR states: 0 none, 1 HDR, 2 linear. A null logged means that the log is
// not checked.
struct HdrCase {
    const char* what;
    int always, wdr, init, acc, recording, hour, before;
    int after;
    bool restart;
    const char* logged;
};

TEST(AppHdrTimerCheck, PicksHdrAtNightAndLinearByDay) {
    const HdrCase cases[] = {
        {"HDR always", 1, 1, 0, 1, 1, 12, 0, 1, false, nullptr},
        {"no WDR", 0, 0, 1, 1, 1, 12, 0, 0, false, nullptr},
        {"a later check while stopped", 0, 1, 0, 1, 0, 12, 0, 0, false, nullptr},
        {"ignition off", 0, 1, 1, 0, 1, 12, 0, 0, false, "HDR TImer Skip - 2\n"},
        {"night, already HDR", 0, 1, 0, 1, 1, 2, 1, 1, false, "HDR TImer Skip - 1\n"},
        {"day, from none while recording", 0, 1, 0, 1, 1, 12, 0, 2, true, "Go to Linear Mode\n"},
        {"night at start goes into the next build only", 0, 1, 1, 1, 0, 23, 2, 1, false, "Go to HDR Mode\n"},
    };
    for (const HdrCase& c : cases) {
        bbtest::AppScenario s;
        SettingTestReset();
        SetHdrTimer(1);
        SetHdrAlwaysTime(c.always);
        SetFrontWDRValue(c.wdr);
        // With sunrise at 7 and sunset at 19, the hours 2 and 23 count as night and 12 as day.
        SetSunriseTIme(7);
        SetSunsetTIme(19);
        SetHour(c.hour);
        AppSetHdrState(c.before);
        {
            std::lock_guard<std::mutex> lock(AppInfoLock());
            AppGetInfo()->recordStatus = c.recording;
        }
        s.TakeLog();
        AppHdrTimerCheck(c.init, c.acc);
        EXPECT_EQ(AppGetHdrState(), c.after) << c.what;
        const std::vector<IPCMessage> sent = s.TakeIpc();
        if (c.restart) {
            ASSERT_EQ(sent.size(), 1u) << c.what;
            EXPECT_EQ(sent[0].id, IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_RESTART);
            // Copy the bytes into a real record before reading its fields. The restart must
            // already carry the new state, 2, with wdr at 0 although the WDR setting is 1.
            CAMWRITER_INFO sentRecord;
            memcpy(&sentRecord, sent[0].data, sizeof sentRecord);
            EXPECT_EQ(sentRecord.ispSetting.HdrTimerValue, 2) << c.what;
            EXPECT_EQ(sentRecord.ispSetting.wdr, 0) << c.what;
        } else {
            EXPECT_TRUE(sent.empty()) << c.what;
        }
        if (c.logged != nullptr) {
            bool found = false;
            for (const std::string& l : s.TakeLog()) found = found || l.find(c.logged) != std::string::npos;
            EXPECT_TRUE(found) << c.what;
        }
    }
}

TEST(AppRecordInfoUpdate, LiveOnlyLayoutRebuildClearsTheOffReasonAndReasonGoesOutAtOnce) {
    bbtest::AppScenario s;
    SettingTestReset();
    SetPIPTypeValue(1);
    SetRecordOffReason(9);
    std::vector<IPCMessage> sent = s.TakeIpc();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, IPC_MSG_ID_CAMWRITER_ENCODING_OFFREASON_UPDATE);
    // Size and offset pin the message layout: a field added ahead of the off reason would move the
    // 9 away from byte 518.
    EXPECT_EQ(sent[0].size, 776);
    EXPECT_EQ(sent[0].data[518], 9);
    EXPECT_EQ(s.TakeHistory(), std::vector<std::string>{"history_set_off(9)"});

    AppRecordInfoUpdate(1, 1);
    CAMWRITER_INFO r = s.RecordInfo();
    // The first argument of 1 overrides the PIP setting of 1 with type 2; the later update with 0
    // goes back to the setting.
    EXPECT_EQ(r.pip.pipType, 2);
    EXPECT_EQ(r.offReason, 0);
    EXPECT_EQ(r.fixedEnable, 1);
    // tm_year counts from 1900, so above 100 means that a real date after 2000 was filled in.
    EXPECT_GT(r.rtcTm.tm_year, 100);
    AppRecordInfoUpdate(0, 0);
    EXPECT_EQ(s.RecordInfo().pip.pipType, GetPIPTypeValue(0));
    EXPECT_TRUE(s.TakeIpc().empty());
}

TEST(AppRecordInfoUpdate, ParkingWithoutTheRearCameraSettingClearsTheRearTable) {
    bbtest::AppScenario s;
    SettingTestReset();
    setParkRearCameraUseValue(0);
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        AppGetInfo()->recordMode = 1;
        // Plant a width in each channel, so that the clearing can be seen.
        for (int ch = 0; ch < 3; ++ch) AppGetInfo()->rearResolution[ch] = 1920;
    }
    AppRecordInfoUpdate(0, 0);
    const CAMWRITER_INFO r = s.RecordInfo();
    EXPECT_EQ(r.recordMode, 1);
    EXPECT_EQ(r.rearTotal, 0);
    for (int ch = 0; ch < 3; ++ch) {
        // The two records mark a cleared channel differently: -1 in the recorder's, 0 in the
        // controller's.
        EXPECT_EQ(r.rearResolution[ch], -1);
        EXPECT_EQ(s.Info().rearResolution[ch], 0);
    }
}

}  // namespace
