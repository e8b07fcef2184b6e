#include "CBattery.h"

#include <chrono>
#include <mutex>

#include "AppShared.h"
#include "BoardInit.h"
#include "BoardPath.h"
#include "DriverFixture.h"

namespace {

constexpr const char* kAdc = "/sys/devices/platform/gpadc_iio/gp1data";
constexpr const char* kAcc = "/sys/devices/platform/soc/gpiokey/acc_raw";

void SetRear(int connected) {
    std::lock_guard<std::mutex> lock(AppInfoLock());
    AppGetInfo()->rearConnect = static_cast<uint8_t>(connected);
}

// The supply driver without its thread: the test is the clock.
class Battery : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        SetRear(0);
    }
    // The driver made and enabled with the ignition and supply as given.
    void Start(bool ignitionOn, double volts) {
        Ignition(ignitionOn);
        Volts(volts);
        bat.reset(new CBattery(1, "Battery Driver", nullptr, false));
        bat->ThreadStart(now);
        bat->Enable();
    }
    void Ignition(bool on) { board.Write(kAcc, on ? "0\n" : "1\n"); }
    void Volts(double v) { board.Write(kAdc, std::to_string(BoardAdcForVolts(v)) + "\n"); }
    // Cycles at the driver's own period; returns the events they posted.
    std::vector<int> Run(int cycles) {
        for (int i = 0; i < cycles; ++i) Step();
        return Events();
    }
    void Step() {
        now += static_cast<uint64_t>(bat->Period());
        bat->Cycle(now);
    }
    // Runs the re-arming cycle, the sample window's filling and the supply
    // test's first five: the driver then polls every 50 ms with its voltage
    // known.
    void Settle() {
        Step();
        for (int i = 0; i < 100 && bat->Period() != 50; ++i) Step();
        for (int i = 0; i < 5; ++i) Step();
        ASSERT_EQ(bat->Period(), 50);
        ASSERT_GT(bat->GetVoltage(), 0.0f);
        Events();
    }

    uint64_t now = 1000;
    std::unique_ptr<CBattery> bat;
};

TEST_F(Battery, ConvertsTheAdcReadingAndCorrectsForTheBoard) {
    struct Row {
        int adc, mv;
    } adc[] = {{630, 6000}, {1080, 9000}, {1633, 12950}, {1915, 14964}, {2185, 17000}, {0, 1800}};
    for (const Row& r : adc) EXPECT_EQ(CBattery::AdcToMilliVolt(r.adc), r.mv) << r.adc;

    struct Corr {
        int mv, rear, out;
    } corr[] = {{18000, 1, 17600}, {18000, 0, 17500}, {12000, 1, 11750}, {12000, 0, 11650},
                {300, 0, 50},      {300, 1, 50},      {100, 0, 0}};
    for (const Corr& c : corr) {
        SetRear(c.rear);
        EXPECT_EQ(CBattery::CorrectVoltage(c.mv), c.out) << c.mv << " rear " << c.rear;
    }
}

TEST_F(Battery, DecidesTheSystemVoltageAndItsLimitAtStart) {
    Start(true, 12.95);
    EXPECT_EQ(bat->IsReady(), 1);
    EXPECT_EQ(bat->GetVolType(), 12);
    EXPECT_FLOAT_EQ(bat->GetLowVoltageLimit(), 11.9f);
    Settle();
    EXPECT_FLOAT_EQ(bat->GetVoltage(), 12.6f);
    EXPECT_EQ(bat->GetDCStatus(), 1);

    Start(true, 24.6);
    EXPECT_EQ(bat->GetVolType(), 24);
    EXPECT_FLOAT_EQ(bat->GetLowVoltageLimit(), 23.9f);
}

TEST_F(Battery, IgnitionChangesNeedTheirHoldTimes) {
    Start(true, 12.95);
    Settle();
    EXPECT_EQ(bat->Period(), 50);
    Ignition(false);
    // Off for 40 cycles of 50 ms (2000 ms): nothing; the 41st reports it once.
    EXPECT_TRUE(Run(40).empty());
    EXPECT_EQ(Run(1), std::vector<int>{APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY});
    EXPECT_EQ(bat->GetACC(), 0);
    EXPECT_EQ(bat->GetACCRaw(), 0);
    EXPECT_TRUE(Run(100).empty()) << "the ignition check stops after its event";

    // Enable takes the decision (off) as the new reference: on needs more than 9 s.
    bat->Enable();
    Settle();
    Ignition(true);
    EXPECT_TRUE(Run(180).empty());
    EXPECT_EQ(Run(1), std::vector<int>{APP_MSG_ID_UI_BATTERY_ACC_IN});
    EXPECT_EQ(bat->GetACC(), 1);

    // A return to the reference restarts the hold.
    bat->Enable();
    Settle();
    Ignition(false);
    EXPECT_TRUE(Run(30).empty());
    Ignition(true);
    EXPECT_TRUE(Run(1).empty());
    Ignition(false);
    EXPECT_TRUE(Run(40).empty());
    EXPECT_EQ(Run(1), std::vector<int>{APP_MSG_ID_UI_BATTERY_ACC_OUT_DELAY});
}

TEST_F(Battery, SupplyLossWaitsOutShortDipsOnlyInDriveWithAChargedSupercap) {
    struct Row {
        bool charged;
        int park;
        int lostCycles;  // cycles of 50 ms from the first lost one to the report
    } rows[] = {{false, 0, 0}, {true, 0, 2}, {true, 1, 0}};
    for (const Row& r : rows) {
        Start(true, 12.95);
        bat->SetRecordMode(r.park);
        // The supercapacitor is full after 120 s of running.
        TakeLog();
        for (int i = 0; r.charged && i < 3000 && !Logged("Supercap is fully charged"); ++i) Step();
        Settle();
        Volts(0.0);
        // Two low readings still average above the limit over the window of five.
        EXPECT_TRUE(Run(2).empty());
        int cycles = 0;
        std::vector<int> got;
        for (; cycles < 10 && got.empty(); ++cycles) got = Run(1);
        EXPECT_EQ(got, std::vector<int>{APP_MSG_ID_UI_BATTERY_DC_OUT}) << "charged " << r.charged;
        EXPECT_EQ(cycles - 1, r.lostCycles) << "charged " << r.charged << " park " << r.park;
        EXPECT_EQ(bat->GetDCStatus(), 0);
        EXPECT_EQ(bat->IsEnable(), 0) << "the driver disables itself";
        EXPECT_TRUE(Run(20).empty());
    }
}

TEST_F(Battery, BadSupplyReadingsAreLoggedAndOneOfThemIsNoSupplyLoss) {
    Start(true, 12.95);
    Settle();
    for (const char* bad : {"", "garbage\n", "-7\n"}) {
        if (*bad == '\0') {
            BoardUnlink(kAdc);
        } else {
            board.Write(kAdc, bad);
        }
        // Long enough for the monitor's next reading and the supply test of every cycle.
        Run(1);
        board.Write(kAdc, std::to_string(BoardAdcForVolts(12.95)) + "\n");
        EXPECT_TRUE(Run(30).empty()) << "'" << bad << "'";
        EXPECT_FLOAT_EQ(bat->GetVoltage(), 12.6f);
        EXPECT_EQ(bat->GetDCStatus(), 1);
    }
    // A reading that stays bad is a supply lost.
    board.Write(kAdc, "garbage\n");
    EXPECT_EQ(Run(12), std::vector<int>{APP_MSG_ID_UI_BATTERY_DC_OUT});
}

TEST_F(Battery, NoDecisionUntilTheFirstWindowIsFull) {
    Start(true, 0.0);
    // 20 samples of 10 ms fill the window: no supply test before.
    EXPECT_TRUE(Run(20).empty());
    EXPECT_EQ(bat->Period(), 10);
    std::vector<int> got;
    for (int i = 0; i < 10 && got.empty(); ++i) got = Run(1);
    EXPECT_EQ(got, std::vector<int>{APP_MSG_ID_UI_BATTERY_DC_OUT});
    EXPECT_TRUE(Logged("Battery ADC error(ADC:0,"));
}

TEST_F(Battery, LowVoltageInParkingTakesAMinute) {
    Start(false, 12.25);  // 11.9 V after the corrections: the limit itself
    bat->SetRecordMode(1);
    bat->SetLowVoltageEvent(1);
    uint64_t first = 0;
    std::vector<int> got;
    while (got.empty() && now < 200000) {
        Step();
        if (first == 0 && Logged("[EVENT] Low Voltage Detected : 11.9")) first = now;
        got = Events();
    }
    ASSERT_EQ(got, std::vector<int>{APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE});
    ASSERT_GT(first, 0u);
    EXPECT_EQ(CountLogged("[EVENT] Low Voltage Detected"), 1);
    // 60000 ms at the limit is not enough; the next cycle reports it.
    EXPECT_GT(now - first, 60000u - 50u);
    EXPECT_LE(now - first, 60000u + 50u);
    EXPECT_EQ(bat->IsEnable(), 0);

    // Above the limit nothing; nor with the event switched off.
    Start(false, 12.35);
    bat->SetRecordMode(1);
    bat->SetLowVoltageEvent(1);
    EXPECT_TRUE(Run(1400).empty());
    Start(false, 12.0);
    bat->SetRecordMode(1);
    EXPECT_TRUE(Run(1400).empty());
}

TEST_F(Battery, CheckDcTakesSixFreshReadings) {
    Start(true, 12.95);
    EXPECT_EQ(bat->CheckDC(), 1);
    Volts(0.0);
    EXPECT_EQ(bat->CheckDC(), 0);
    Volts(5.9);
    EXPECT_EQ(bat->CheckDC(), 0);
    Volts(6.6);
    EXPECT_EQ(bat->CheckDC(), 1);
}

TEST_F(Battery, IgnitionReadingsOfTheBoardFile) {
    Start(true, 12.95);
    struct Row {
        const char* text;
        int on;
    } rows[] = {{"0\n", 1}, {"1\n", 0}, {"-1\n", 1}, {"", 1}, {"junk\n", 1}, {"7\n", 0}};
    for (const Row& r : rows) {
        board.Write(kAcc, r.text);
        EXPECT_EQ(bat->ReadAccRaw(), r.on) << "'" << r.text << "'";
    }
    BoardUnlink(kAcc);
    EXPECT_EQ(bat->ReadAccRaw(), 1) << "a missing file reads as ignition on";
}

TEST_F(Battery, TheRealThreadReportsASupplyLoss) {
    Volts(0.0);
    CBattery real(1, "Battery Driver", nullptr);
    real.Enable();
    ASSERT_TRUE(bbtest::WaitFor([&] { return real.IsEnable() == 0; }, std::chrono::seconds(3)));
    EXPECT_EQ(Events(), std::vector<int>{APP_MSG_ID_UI_BATTERY_DC_OUT});
    EXPECT_EQ(real.IsReady(), 1);
    real.Destroy();
    EXPECT_EQ(real.Enable(), 0);
    EXPECT_TRUE(Logged("thread enable error - already destroy"));
}

}  // namespace
