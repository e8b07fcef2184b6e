// The temperature driver's averaging and step machine, one pass at a time.
#include <string>
#include <vector>

#include "CTemp.h"
#include "DriverFixture.h"

namespace {

// Limits with short waits: an action comes on the (wait / 1000 + 2)th pass.
TEMP_LIMIT_INFO Limits(int powerOff, int lcdOn, int lcdOff, int wait) {
    // The arguments go in as powerOff, lcdOn, lcdOff, so the "on" limit stands before the higher
    // "off" limit. The one wait fills two fields; with 3000 an action comes on pass 3000 / 1000 +
    // 2 = 5.
    return TEMP_LIMIT_INFO{60, powerOff, lcdOn, lcdOff, 80, 75, wait, wait, 60000};
}

class Temp : public DriverFixture {
protected:
    // A driver whose ring is full of `degrees` (ten passes and the eleventh).
    void Fill(CTemp& t, int degrees) {
        // Ten passes fill the ring and the eleventh yields the first average. Events posted on the
        // way are thrown away, so that a test counts only its own.
        for (int i = 0; i < 11; ++i) t.Cycle(degrees);
        Events();
    }
    // Passes at `degrees` until an event or n passes: the pass (1-based) of
    // the first event, 0 for none.
    int PassesTo(CTemp& t, int degrees, int n, std::vector<int>* ids) {
        // Events are collected after each pass, so ids holds just those of the pass that is
        // returned, possibly two, and is empty when the result is 0.
        for (int i = 1; i <= n; ++i) {
            t.Cycle(degrees);
            *ids = Events();
            if (!ids->empty()) return i;
        }
        return 0;
    }
};

}  // namespace

TEST_F(Temp, TheAverageStartsWithTheEleventhReadingAndThenTheRingMovesOncePerSecond) {
    CTemp t(8, "Temp Driver", nullptr, nullptr, nullptr, false);
    t.Enable();
    EXPECT_EQ(CTemp::ReadZone("/sys/devices/virtual/thermal/thermal_zone0/temp"), 45);
    for (int i = 0; i < 10; ++i) {
        t.Cycle(200);
        EXPECT_EQ(t.GetTemperature(), 0);
        EXPECT_EQ(t.IsReady(), 0);
    }
    // While the ring fills, the period is 20 instead of 1000, so the first average needs a
    // fraction of a second and not ten.
    EXPECT_EQ(t.Period(), 20);
    // Overwrites the oldest reading, leaving one 100 and nine 200s: 1900 / 10 = 190. The next pass
    // replaces a 200 with 0 and gives 170.
    t.Cycle(100);  // slot 0 again
    EXPECT_EQ(t.IsReady(), 1);
    EXPECT_EQ(t.Period(), 1000);
    EXPECT_EQ(t.GetTemperature(), (100 + 9 * 200) / 10);
    t.Cycle(-40);  // negative counts as 0
    EXPECT_EQ(t.GetTemperature(), (100 + 0 + 8 * 200) / 10);
    EXPECT_TRUE(Events().empty()) << "events are off after start";
}

TEST_F(Temp, TheZoneFileReadsAsWholeDegreesAndAnUnreadableOneAsZero) {
    const struct {
        const char* text;
        int degrees;
    } rows[] = {{"45000\n", 45}, {"999\n", 0}, {"1000", 1}, {"-5000\n", 0}, {"", 0}, {"hot\n", 0}, {"72999\n", 72}};
    // The file holds thousandths of a degree and the fraction is cut off: 72999 gives 72 and 999
    // gives 0. Negative values, empty text and text without a number give 0 as well.
    for (const auto& row : rows) {
        board.Write("/sys/devices/virtual/thermal/thermal_zone0/temp", row.text);
        EXPECT_EQ(CTemp::ReadZone("/sys/devices/virtual/thermal/thermal_zone0/temp"), row.degrees) << row.text;
    }
    BoardUnlink("/sys/devices/virtual/thermal/thermal_zone0/temp");
    EXPECT_EQ(CTemp::ReadZone("/sys/devices/virtual/thermal/thermal_zone0/temp"), 0);
}

TEST_F(Temp, EachRuleActsOnThePassAfterItsWaitWithStrictThresholds) {
    const struct {
        const char* what;
        int degrees;
        int pass;                  // 0: never
        std::vector<int> ids;
        int stepAfter;
    } rows[] = {
        {"above lcdOff", 71, 5, {APP_MSG_ID_UI_TEMP_LCD_OFF}, 1},
        {"equal to lcdOff", 70, 0, {}, 0},
        {"above powerOff from normal: both events in one pass", 106, 5,
         {APP_MSG_ID_UI_TEMP_LCD_OFF, APP_MSG_ID_UI_TEMP_POWER_OFF}, 4},
        {"equal to powerOff counts only as above lcdOff", 105, 5, {APP_MSG_ID_UI_TEMP_LCD_OFF}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new driver for each row, so that each starts at step 0 with no wait already running.
        CTemp t(8, "Temp Driver", nullptr, nullptr, nullptr, false);
        t.Enable();
        t.SetTemperatureLimit(Limits(105, 65, 70, 3000));
        t.Refill(row.degrees);
        t.SetHighTempEvent(1);
        std::vector<int> ids;
        // With a wait of 3000 the event comes on pass 5. At exactly 70 nothing happens in ten
        // passes, as the comparison is strict.
        EXPECT_EQ(PassesTo(t, row.degrees, 10, &ids), row.pass);
        EXPECT_EQ(ids, row.ids);
        EXPECT_EQ(t.Step(), row.stepAfter);
    }
}

TEST_F(Temp, TheDefaultWaitOfAMinuteActsOnThe62ndPassAndCoolingEndsIt) {
    CTemp t(8, "Temp Driver", nullptr, nullptr, nullptr, false);
    t.Enable();
    Fill(t, 71);
    t.SetHighTempEvent(1);
    std::vector<int> ids;
    // 60000 / 1000 + 2 = 62, counted from SetHighTempEvent: the passes made by Fill don't shorten
    // the wait.
    EXPECT_EQ(PassesTo(t, 71, 100, &ids), 62);
    EXPECT_EQ(ids, std::vector<int>{APP_MSG_ID_UI_TEMP_LCD_OFF});
    t.Refill(64);  // below lcdOn (65)
    // Called again so that the wait for the cooler temperature also starts afresh; the step itself
    // stays at 1.
    t.SetHighTempEvent(1);
    EXPECT_EQ(t.Step(), 1);
    EXPECT_EQ(PassesTo(t, 64, 100, &ids), 62);
    EXPECT_EQ(ids, std::vector<int>{APP_MSG_ID_UI_TEMP_CLEAR});
    EXPECT_EQ(t.Step(), 0);
}

TEST_F(Temp, WithEventsOffTheStepsMoveSilentlyAndAtPowerOffTheMachineWaitsForAReset) {
    CTemp t(8, "Temp Driver", nullptr, nullptr, nullptr, false);
    t.Enable();
    t.SetTemperatureLimit(Limits(105, 65, 70, 2000));
    Fill(t, 110);
    std::vector<int> ids;
    // Ten passes are well beyond the wait of 2000, which would act on the fourth, so the missing
    // event is down to events being off.
    EXPECT_EQ(PassesTo(t, 110, 10, &ids), 0);
    EXPECT_EQ(t.Step(), 3) << "held above powerOff without events";
    t.SetHighTempEvent(1);
    EXPECT_EQ(PassesTo(t, 110, 10, &ids), 4);
    EXPECT_EQ(ids, std::vector<int>{APP_MSG_ID_UI_TEMP_POWER_OFF}) << "not at step 0: no display event first";
    EXPECT_EQ(t.Step(), 4);
    EXPECT_EQ(PassesTo(t, 20, 30, &ids), 0) << "asleep at step 4, even cooled down";
    EXPECT_EQ(t.GetTemperature(), 20) << "readings are still averaged";
    // The call takes effect in the next Cycle(), which moves step 4 back to 3. That pass counts
    // towards the wait, so three more complete the four.
    t.SetHighTempEvent(1);
    t.Cycle(20);
    EXPECT_TRUE(Logged("Reset TEMP step\n"));
    EXPECT_EQ(t.Step(), 3);
    EXPECT_EQ(PassesTo(t, 20, 10, &ids), 3) << "the reset's pass already counted";
    EXPECT_EQ(ids, std::vector<int>{APP_MSG_ID_UI_TEMP_CLEAR});
}

TEST_F(Temp, AThresholdOfZeroSwitchesItsRuleOffAndADisabledDriverOnlyReads) {
    CTemp t(8, "Temp Driver", nullptr, nullptr, nullptr, false);
    t.Enable();
    // With zeros in all three limits, 150 degrees trigger nothing, although a wait of 1000 would
    // act on the third pass.
    t.SetTemperatureLimit(Limits(0, 0, 0, 1000));
    t.SetHighTempEvent(1);
    Fill(t, 150);
    std::vector<int> ids;
    EXPECT_EQ(PassesTo(t, 150, 20, &ids), 0);
    EXPECT_EQ(t.Step(), 0);
    EXPECT_EQ(t.GetPowerOffTemp(), 0);
    // This driver is never enabled: thirty passes at 120 still build the average, but the step
    // stays at 0 and nothing is posted.
    CTemp off(8, "Temp Driver", nullptr, nullptr, nullptr, false);
    off.SetTemperatureLimit(Limits(105, 65, 70, 1000));
    off.SetHighTempEvent(1);
    for (int i = 0; i < 30; ++i) off.Cycle(120);
    EXPECT_EQ(off.GetTemperature(), 120);
    EXPECT_EQ(off.Step(), 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(Temp, TheThreadReadsTheZoneAndStopsAtOnce) {
    // Written before the driver exists, so that all readings in the ring are 52 and the average is
    // exact.
    board.Write("/sys/devices/virtual/thermal/thermal_zone0/temp", "52000\n");
    // Without the last argument the driver starts its own thread, which reads the zone file by
    // itself; no Cycle() is called here.
    CTemp t(8, "Temp Driver", nullptr, nullptr, nullptr);
    t.Enable();
    ASSERT_TRUE(bbtest::WaitFor([&] { return t.IsReady() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(t.GetTemperature(), 52);
    t.Destroy();
}
