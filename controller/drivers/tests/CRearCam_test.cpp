// The rear camera driver's detection, one poll at a time, against the
// decoder's status file of the board root.
#include <string>
#include <vector>

#include "AppShared.h"
#include "CRearCam.h"
#include "DriverFixture.h"

namespace {

constexpr const char* kStatus0 = "/sys/devices/platform/n5/status0";

class Rear : public DriverFixture {
protected:
    void Status(const char* text) { board.Write(kStatus0, text); }
    // Polls until `ms` of driver time have passed.
    void PollFor(CRearCam& r, int ms) {
        // The period is asked for after each poll because it changes from 100 to 300 ms when the
        // channel becomes ready. The time spent is at least ms and may run over by part of a
        // period.
        for (int t = 0; t < ms; t += r.Period()) r.Cycle(0);
    }
    void SetUp() override {
        DriverFixture::SetUp();
        std::lock_guard<std::mutex> lock(AppInfoLock());
        // This status belongs to the whole program and not to the fixture, so a value left by
        // another test would stop the detection here.
        AppGetInfo()->eventStatus = 0;
    }
};

}  // namespace

TEST_F(Rear, ACameraSeenDuringTheStartUpWaitIsReadyAtOnce) {
    Status("7\n");
    CRearCam r(15, "RearCam Driver", false);
    // Without a thread the test makes its calls itself: ThreadStart() once, then one Cycle() for
    // each poll.
    r.ThreadStart(0);
    EXPECT_EQ(r.IsReady(), 0);
    r.Cycle(0);
    EXPECT_EQ(r.IsReady(), 1);
    EXPECT_EQ(r.GetRearConnect(0), 1);
    EXPECT_EQ(r.GetRearResolution(0), 1920);
    EXPECT_EQ(r.Period(), 300);
    EXPECT_EQ(board.Read("/sys/devices/platform/n5/sensor_power_en"), "1");
}

TEST_F(Rear, WithoutACameraTheStartUpWaitRunsItsFiveSeconds) {
    Status("0\n");
    CRearCam r(15, "RearCam Driver", false);
    r.ThreadStart(0);
    // 50 polls of 100 ms make up the five seconds. The channel is still not ready after the 50th
    // and becomes so at the 51st.
    for (int i = 0; i < 50; ++i) r.Cycle(0);  // 100 ms polls
    EXPECT_EQ(r.IsReady(), 0);
    r.Cycle(0);
    EXPECT_EQ(r.IsReady(), 1);
    EXPECT_EQ(r.GetRearConnect(0), 0);
    EXPECT_EQ(r.GetRearResolution(0), -1);
}

TEST_F(Rear, ACodeWithoutAWidthOrNoFileIsNoReading) {
    for (const char* text : std::vector<const char*>{"3\n", "", nullptr}) {
        SCOPED_TRACE(text != nullptr ? text : "(no file)");
        if (text != nullptr) {
            Status(text);
        } else {
            BoardUnlink(kStatus0);
        }
        CRearCam r(15, "RearCam Driver", false);
        r.ThreadStart(0);
        // 100 polls are ten seconds, twice the wait that is enough with a status of 0. Time alone
        // does not make the channel ready; it needs a reading it can use.
        for (int i = 0; i < 100; ++i) r.Cycle(0);
        EXPECT_EQ(r.IsReady(), 0);
    }
}

TEST_F(Rear, PlugUnplugAndAChangedWidthEachGiveOneEventAndDisableTheDriver) {
    Status("0\n");
    CRearCam r(15, "RearCam Driver", false);
    r.ThreadStart(0);
    PollFor(r, 5200);
    ASSERT_EQ(r.IsReady(), 1);
    r.Enable();
    // The power-on wait armed at creation was dropped when the channel became ready.
    Status("7\n");
    r.Cycle(0);
    // Events() hands over what has gathered and empties the list, so each later check sees only
    // what came after the one before.
    EXPECT_EQ(Events(), std::vector<int>{APP_MSG_ID_UI_REAR_IN});
    EXPECT_EQ(r.GetRearConnect(0), 1);
    EXPECT_EQ(r.GetRearResolution(0), 1920);
    EXPECT_EQ(r.IsEnable(), 0);
    Status("0\n");
    r.Cycle(0);
    EXPECT_TRUE(Events().empty()) << "disabled until the controller enables it";
    // The unplugging was not lost while the driver was disabled. The new state is still compared
    // with the last one reported, so the first poll after enabling gives the event.
    r.Enable();
    r.Cycle(0);
    EXPECT_EQ(Events(), std::vector<int>{APP_MSG_ID_UI_REAR_OUT}) << "at the next poll, no debounce";
    EXPECT_EQ(r.GetRearConnect(0), 0);
    EXPECT_EQ(r.GetRearResolution(0), -1);
    r.Enable();
    // The status is read as hexadecimal: "40" is 0x40, and "ab" further down appears in the log as
    // 171.
    Status("40\n");
    r.Cycle(0);
    EXPECT_EQ(Events(), std::vector<int>{APP_MSG_ID_UI_REAR_IN});
    r.Enable();
    Status("7\n");
    r.Cycle(0);
    EXPECT_TRUE(Events().empty()) << "0x40 and 0x07 are both 1920 wide";
    Status("ab\n");  // a code the table does not know keeps the width
    r.Cycle(0);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Logged("SetRearResolution[0] Error. resolution value is not defined. 171\n"));
}

TEST_F(Rear, NothingIsReadWhileAnEventClipRuns) {
    Status("0\n");
    CRearCam r(15, "RearCam Driver", false);
    r.ThreadStart(0);
    PollFor(r, 5200);
    r.Enable();
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        AppGetInfo()->eventStatus = 1;
    }
    Status("7\n");
    // Emptying the log first makes the check for "Status:7" cover only the polls made during the
    // clip.
    TakeLog();
    for (int i = 0; i < 5; ++i) r.Cycle(0);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(Logged("Status:7"));
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        AppGetInfo()->eventStatus = 0;
    }
    // The camera plugged in during the clip is reported at the first poll after it.
    r.Cycle(0);
    EXPECT_EQ(Events(), std::vector<int>{APP_MSG_ID_UI_REAR_IN});
}

TEST_F(Rear, APowerCycleWithAFirstCheckReportsWhatChangedAndStaysEnabled) {
    Status("7\n");
    CRearCam r(15, "RearCam Driver", false);
    r.ThreadStart(0);
    r.Cycle(0);
    r.Enable();
    r.SetPower(1);
    EXPECT_TRUE(Logged(">>>>> rear camera already power on <<<<<\n"));
    r.SetPower(0);
    EXPECT_EQ(board.Read("/sys/devices/platform/n5/sensor_power_en"), "0");
    r.SetPower(1);
    r.RequestFirstCheck();
    Status("0\n");  // unplugged while the power was off
    // At 300 ms a poll, 26 polls make 7800 ms, just short of the 8 s wait that the power-on
    // started. The two polls below reach 8400 ms and go past it.
    PollFor(r, 7800);
    EXPECT_TRUE(Events().empty()) << "still inside the 8 s power-on wait";
    PollFor(r, 600);
    EXPECT_EQ(Events(), std::vector<int>{APP_MSG_ID_UI_REAR_OUT});
    // A report from the requested first check leaves the driver enabled, whereas a plug or unplug
    // found in normal running disables it.
    EXPECT_EQ(r.IsEnable(), 1);
    EXPECT_EQ(r.GetRearConnect(0), 0);
}

TEST_F(Rear, WithoutThePowerFileTheCameraIsPoweredThroughItsGpioLine) {
    // The file is removed before the driver exists, since the constructor is where it chooses
    // between the power file and the GPIO line.
    BoardUnlink("/sys/devices/platform/n5/sensor_power_en");
    Status("7\n");
    CRearCam r(15, "RearCam Driver", false);
    EXPECT_TRUE(Logged("There is no Rearcam power control path:/sys/devices/platform/n5/sensor_power_en\n"));
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio131/value").substr(0, 1), "1");
    r.SetPower(0);
    EXPECT_EQ(board.Read("/sys/class/gpio/gpio131/value").substr(0, 1), "0");
    EXPECT_EQ(Journaled("gpio 131 0"), 1);
}

TEST_F(Rear, TheDetectionThreadBecomesReadyAndStops) {
    Status("7\n");
    setenv("BB_DEBUG_REARCAM", "2", 1);
    CRearCam r(15, "RearCam Driver");
    // The variable is set for the constructor only, so drivers created later in this process do
    // not see it.
    unsetenv("BB_DEBUG_REARCAM");
    EXPECT_TRUE(Logged("[RearCam Driver] 0th thread - create ok : pid - 0, tid - "));
    EXPECT_TRUE(Logged("[RearCam Driver] Total RearCam Thread:1\n"));
    ASSERT_TRUE(bbtest::WaitFor([&] { return r.IsReady() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(r.GetRearConnect(0), 1);
    r.Destroy();
    EXPECT_EQ(r.GetPower(), 0);
    EXPECT_EQ(CountLogged("thread - destroy"), 1);
    EXPECT_TRUE(Logged("thread - destroy. total:1\n"));
}

TEST_F(Rear, TheAnalogDecodersStatusLinesGiveACameraOnNtscOnly) {
    CRearCam r(15, "RearCam Driver", false);
    // The decoder number picks the line of the status text: decoder 1 reads "NTSC" from the second
    // line of "PAL, NTSC". NTSC gives code 1 and NONE gives 0, while an undefined or absent line
    // gives 255 and no camera.
    const struct {
        const char* text;
        int decoder, code, result;
    } rows[] = {{"NTSC\nNONE\n", 0, 1, 1}, {"NTSC\nNONE\n", 1, 0, 0}, {"PAL\nNTSC\n", 1, 1, 1},
                {"UNDEFINED\n", 0, 255, 0}, {"NTSC\n", 1, 255, 0}, {"", 0, 255, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        board.Write("/sys/devices/platform/a20_tvd/status", row.text);
        // Starting from -1, which is none of the expected codes, shows that the call sets the code
        // even when it finds no camera.
        int code = -1;
        EXPECT_EQ(r.ReadD1Status(row.decoder, 1, &code), row.result);
        EXPECT_EQ(code, row.code);
    }
    BoardUnlink("/sys/devices/platform/a20_tvd/status");
    int code = 0;
    EXPECT_EQ(r.ReadD1Status(0, 1, &code), 0);
    EXPECT_EQ(code, 255);
}
