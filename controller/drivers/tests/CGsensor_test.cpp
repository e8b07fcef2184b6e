/*
 * Tests the motion sensor driver against simulated I2C chips: detection and set-up, conversion of
 * counts to g, impact events, wake-up programming and the driver's own thread. Most tests list a
 * chip in the bus file, build the driver without a thread and call Cycle by hand, so that samples
 * and clock are under their control. Results are read from the chip's recorded register writes,
 * the log, the posted events and GetGValue. Writes and log lines pile up until they are taken, so
 * a test empties them before the step it wants to judge.
 */
#include "CGsensor.h"

#include <dirent.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "BoardI2cChip.h"
#include "DriverFixture.h"
#include "setting.h"

namespace {

using Writes = std::vector<std::pair<int, int>>;

constexpr const char* kBus = "/dev/i2c-3";

// The threads of this process.
int Threads() {
    // Stays 0 if the directory can't be opened. The entries "." and ".." are skipped, which leaves
    // one entry per thread.
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n;
}

class Gsensor : public DriverFixture {
protected:
    // The bus with one chip; the driver without its thread, detection done.
    BoardI2cChip* Fit(const std::string& model, int addr) {
        // The address goes out in hex without a prefix, so 0x27 with DA280S gives the line "27
        // DA280S".
        char line[32];
        snprintf(line, sizeof line, "%x %s\n", addr, model.c_str());
        board.Write(kBus, line);
        BoardI2cChip* chip = BoardI2cFindChip(kBus, addr);
        // Emptied before the driver exists, so the next TakeWrites returns just what detection and
        // set-up wrote.
        if (chip != nullptr) chip->TakeWrites();
        g.reset(new CGsensor(2, "Gsensor Driver", false));
        // With no thread running, this call does the detection on the caller's thread, and the
        // chip type is known once it returns.
        g->ThreadStart();
        return chip;
    }
    // One sample a cycle; the wall clock moves one second every 100 cycles.
    std::vector<int> Feed(BoardI2cChip* chip, int cycles, int x0, int x1) {
        // i restarts with each call, so a feed begins with x0, while n runs on across calls and
        // keeps the clock from jumping back.
        for (int i = 0; i < cycles; ++i, ++n) {
            chip->SetAccel(i % 2 == 0 ? x0 : x1, 0, 256);
            g->Cycle(1000000 + n / 100);
        }
        return Events();
    }

    std::unique_ptr<CGsensor> g;
    // Samples fed so far in this test; Fit leaves it alone. Sample 250 is stamped 1000000 + 250 /
    // 100 = 1000002.
    int n = 0;
};

TEST_F(Gsensor, FindsEachChipInItsProbeOrderSetsItUpAndReadsItsAxes) {
    // The order of the writes is part of the expectation, since the recorded list is compared as a
    // whole. The DA280S row begins with daReset and the DA280 row does not, although both report
    // type 3.
    const Writes daReset = {{0x00, 0x24}}, daInit = {{0x0f, 0x00}, {0x11, 0x3c}, {0x10, 0x0a}},
                 daClear = {{0x20, 0x80}, {0x20, 0x02}, {0x19, 0x00}};
    const Writes bmaInit = {{0x0f, 0x03}, {0x10, 0x0a}, {0x11, 0x00}};
    const Writes bmaClear = {{0x21, 0x80}, {0x16, 0x00}, {0x17, 0x00}, {0x18, 0x00}, {0x20, 0x02}};
    auto cat = [](std::initializer_list<Writes> parts) {
        Writes all;
        for (const Writes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Row {
        const char* model;
        int addr;
        int type;
        Writes writes;
    } rows[] = {
        {"DA280S", 0x27, 3, cat({daReset, daInit, daClear})},
        {"BMA253", 0x18, 4, cat({{{0x14, 0xb6}}, bmaInit, bmaClear})},
        {"MC3416P", 0x4c, 6,
         {{0x07, 0x03}, {0x20, 0x09}, {0x08, 0x05}, {0x40, 0x50}, {0x41, 0x00}, {0x42, 0x01}, {0x43, 0x10}, {0x44, 0x00},
          {0x45, 0x01}, {0x46, 0x88}, {0x47, 0x00}, {0x48, 0x10}, {0x49, 0x10}, {0x06, 0x40}, {0x09, 0x04}, {0x07, 0x01}}},
        {"DA280", 0x26, 3, cat({daInit, daClear})},
        // The BMA253 probe resets a BMA250E too, then gives up on its identity.
        {"BMA250E", 0x18, 2, cat({{{0x14, 0xb6}}, bmaInit})},
        {"ADXL345", 0x53, 1, {{0x1e, 0x00}, {0x1f, 0x00}, {0x20, 0x00}, {0x2c, 0x0a}, {0x2d, 0x00}, {0x31, 0x00}, {0x2d, 0x08}}},
    };
    for (const Row& r : rows) {
        // Each row replaces both the bus content and the driver, so detection starts from nothing.
        BoardI2cChip* chip = Fit(r.model, r.addr);
        ASSERT_NE(chip, nullptr) << r.model;
        EXPECT_EQ(g->GetChipType(), r.type) << r.model;
        EXPECT_EQ(chip->TakeWrites(), r.writes) << r.model;
        EXPECT_TRUE(Logged(std::string(r.model) + " is detected(Auto).")) << r.model;
        // Board axes through each chip's data layout and sign.
        chip->SetAccel(100, -200, 511);
        // 256 counts are 1 g. The values differ in size and sign, so a swapped axis or a wrong
        // sign shows up in at least one of the three checks.
        g->Cycle(1000);
        float x, y, z;
        g->GetGValue(&x, &y, &z);
        EXPECT_FLOAT_EQ(x, 100 / 256.0f) << r.model;
        EXPECT_FLOAT_EQ(y, -200 / 256.0f) << r.model;
        EXPECT_FLOAT_EQ(z, 511 / 256.0f) << r.model;
        // The lower end of a signed 10-bit sample: -512 / 256 = -2 g exactly. The 511 above is the
        // upper end.
        chip->SetAccel(-512, 0, 1);
        g->Cycle(1000);
        g->GetGValue(&x, &y, &z);
        EXPECT_FLOAT_EQ(x, -2.0f) << r.model;
        TakeLog();
    }
    // Fitted once more because the loop has emptied the log that held the failed BMA253 probe.
    Fit("BMA250E", 0x18);
    EXPECT_TRUE(Logged("BMA253 softreset finally fail(10). data:f9"));
}

TEST_F(Gsensor, NoChipIsRetriedAndAChipThatStopsAnsweringSkipsItsCycles) {
    board.Write(kBus, "");
    g.reset(new CGsensor(2, "Gsensor Driver", false));
    g->ThreadStart();
    EXPECT_EQ(g->GetChipType(), 0);
    EXPECT_TRUE(Logged("[Error] Gsensor device is unknown. What???"));
    // Without a chip a cycle retries the detection and returns 500; a cycle that samples returns
    // 0.
    EXPECT_EQ(g->Cycle(1000), 500);
    EXPECT_TRUE(Logged("Gsensor Init Retry...(init:0)"));

    board.Write(kBus, "26 DA280\n");
    // The cycle that finds the chip still returns 500; sampling is checked with the next one.
    EXPECT_EQ(g->Cycle(1000), 500);
    EXPECT_EQ(g->GetChipType(), 3);
    BoardI2cChip* chip = BoardI2cFindChip(kBus, 0x26);
    chip->SetAccel(0, 0, 256);
    EXPECT_EQ(g->Cycle(1000), 0);

    g->SetRecordMode(1);
    g->Enable();
    TakeLog();
    chip->SetAnswering(false);
    chip->SetAccel(300, 0, 256);
    // 150 cycles are more than the 100-sample window, so failed reads counted as samples would
    // have been enough for an evaluation.
    for (int i = 0; i < 150; ++i) EXPECT_EQ(g->Cycle(1000), 0);
    float x, y, z;
    g->GetGValue(&x, &y, &z);
    EXPECT_FLOAT_EQ(z, 1.0f) << "the last good sample stays";
    // 4c is the 7-bit address 0x26 shifted left by one. Each failed cycle logs one line.
    EXPECT_EQ(CountLogged("Read - 4c read error"), 150);
    EXPECT_TRUE(Events().empty());
    chip->SetAnswering(true);
    // A single cycle is enough to pick up the new sample once the chip answers.
    g->Cycle(1000);
    g->GetGValue(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 300 / 256.0f);
}

TEST_F(Gsensor, AnImpactIsASpreadThatReachesTheTriggerWithinTheLastHundredSamples) {
    // Parking, sensitivity 2: 128 counts on every axis.
    BoardI2cChip* chip = Fit("DA280S", 0x27);
    g->SetRecordMode(1);
    EXPECT_TRUE(Logged("triggerX:128, triggerY:128, triggerZ:128"));
    g->Enable();
    // The first evaluation is the 101st sample after Enable.
    EXPECT_TRUE(Feed(chip, 100, -64, 64).empty());
    EXPECT_EQ(Feed(chip, 1, -64, 64), std::vector<int>{APP_MSG_ID_UI_GSENSOR});

    // The window has to start afresh here. If the old samples at 64 still counted, the first -64
    // below would make a spread of 128 and raise an event.
    g->Disable();
    Feed(chip, 1, 0, 0);
    g->Enable();
    // A spread of 127 for two seconds is no impact; the window forgets the first.
    EXPECT_TRUE(Feed(chip, 200, -64, 63).empty());
    EXPECT_TRUE(Feed(chip, 100, 0, 0).empty());
    // The first sample gives a spread of 0 - (-64) = 64, the second 64 - (-64) = 128, which
    // reaches the trigger. Hence one event from two samples.
    EXPECT_EQ(Feed(chip, 2, -64, 64), std::vector<int>{APP_MSG_ID_UI_GSENSOR});
    EXPECT_TRUE(Logged("[EVENT] First(Trig X--) : x:128,y:0,z:0"));
}

TEST_F(Gsensor, ALastingShakeRepeatsEveryThreeSeconds) {
    BoardI2cChip* chip = Fit("BMA253", 0x18);
    g->SetRecordMode(0);
    g->Enable();
    Feed(chip, 100, 0, 0);
    // Seven seconds of shaking: the first event, then one every 3 s.
    std::vector<int> got = Feed(chip, 700, -300, 300);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(CountLogged("[EVENT] First(Trig X--)"), 1);
    EXPECT_EQ(CountLogged("[EVENT] Repeat(Trig X--)"), 2);
    // Once quiet (after the window has let go), the next shake is a first one.
    Feed(chip, 200, 0, 0);
    EXPECT_EQ(Feed(chip, 2, -300, 300).size(), 1u);
    EXPECT_EQ(CountLogged("[EVENT] First(Trig X--)"), 2);
}

TEST_F(Gsensor, NoEventsWhenTheSettingsSwitchThemOff) {
    struct Row {
        int park;
        int setting;  // id
        int value;
    } rows[] = {{0, 46, 0}, {1, 47, 0}, {0, 124, 3}};
    for (const Row& r : rows) {
        // Undoes the previous row's setting, so that each row tests one switch alone.
        MakeDefaultSetting();
        SaveSettingValue(r.setting, r.value);
        BoardI2cChip* chip = Fit("MC3416P", 0x4c);
        g->SetRecordMode(r.park);
        EXPECT_TRUE(Logged("Gsensor Event Disable")) << r.setting;
        g->Enable();
        // A swing of 1000 counts over 300 samples is far past the first evaluation at sample 101,
        // so silence can't come from a weak or short shake.
        EXPECT_TRUE(Feed(chip, 300, -500, 500).empty()) << r.setting;
        TakeLog();
    }
    // Puts the defaults back for whatever runs next in this process.
    MakeDefaultSetting();
}

TEST_F(Gsensor, WakeupProgrammingAndStatusOfTheChipsThatHaveIt) {
    struct Row {
        const char* model;
        int addr;
        Writes armed;  // the writes of the wake-up programming
    } rows[] = {
        {"DA280", 0x26, {{0x20, 0x02}, {0x21, 0x00}, {0x16, 0x07}, {0x28, 0xa4}, {0x19, 0x04}}},
        {"BMA253", 0x18,
         {{0x16, 0x00}, {0x17, 0x00}, {0x18, 0x00}, {0x21, 0x80}, {0x20, 0x02}, {0x25, 0x01}, {0x26, 0x90}, {0x1e, 0x02},
          {0x19, 0x02}, {0x1a, 0x00}, {0x1b, 0x00}, {0x21, 0x00}, {0x16, 0x00}, {0x17, 0x07}, {0x18, 0x00}}},
        {"MC3416P", 0x4c,
         {{0x07, 0x03}, {0x06, 0x0e}, {0x40, 0x0f}, {0x41, 0x00}, {0x42, 0x01}, {0x43, 0x0f}, {0x44, 0x00}, {0x45, 0x01},
          {0x46, 0x0f}, {0x47, 0x00}, {0x48, 0x10}, {0x49, 0x10}, {0x4a, 0x80}, {0x07, 0x01}}},
    };
    for (const Row& r : rows) {
        BoardI2cChip* chip = Fit(r.model, r.addr);
        chip->Shock();
        EXPECT_EQ(g->GetWakeupStatus(), 0) << r.model << ": a shock before the arming wakes nothing";
        // Drops the writes of detection and of the status read above, leaving the arming sequence
        // alone to be compared.
        chip->TakeWrites();
        EXPECT_EQ(g->SetWakeupMode(0), 0);
        EXPECT_EQ(chip->TakeWrites(), r.armed) << r.model;
        EXPECT_EQ(g->GetWakeupStatus(), 0) << r.model;
        // Armed again because a status read can undo the arming: on the MC3416P it sets the chip
        // up anew, as checked below.
        g->SetWakeupMode(0);
        chip->Shock();
        EXPECT_EQ(g->GetWakeupStatus(), 1) << r.model;
        EXPECT_EQ(g->GetWakeupStatus(), 0) << r.model << ": the status is cleared";
        TakeLog();
    }
    // The MC3416P's status read re-checks the chip and sets it up again without its interrupt.
    BoardI2cChip* mc = Fit("MC3416P", 0x4c);
    mc->TakeWrites();
    g->GetWakeupStatus();
    for (const auto& w : mc->TakeWrites()) EXPECT_NE(w.first, 0x09);
    EXPECT_TRUE(Logged("MC3416P(/dev/i2c-3 bus) ID - a0"));

    BoardI2cChip* adxl = Fit("ADXL345", 0x53);
    adxl->TakeWrites();
    g->SetWakeupMode(0);
    // This chip has no wake-up programming: arming writes nothing and the status stays 0.
    EXPECT_TRUE(adxl->TakeWrites().empty());
    EXPECT_EQ(g->GetWakeupStatus(), 0);
}

TEST_F(Gsensor, TheRealThreadSamplesTheDetectedChip) {
    board.Write(kBus, "18 BMA253\n");
    BoardI2cFindChip(kBus, 0x18)->SetAccel(0, 128, 256);
    CGsensor real(2, "Gsensor Driver");
    float x = 0, y = 0, z = 0;
    // y starts at 0 and becomes 128 / 256 = 0.5 once the thread has detected the chip and read a
    // sample, so passing 0.4 proves both.
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            real.GetGValue(&x, &y, &z);
            return y > 0.4f;
        },
        std::chrono::seconds(3)));
    EXPECT_EQ(real.GetChipType(), 4);
    EXPECT_FLOAT_EQ(z, 1.0f);
    // Counted while the driver's thread is known to run, so a finished Stop must leave exactly one
    // fewer.
    const int running = Threads();
    real.Stop();
    // The teardown stops it and ends the process without destroying the
    // drivers: its thread is joined, not left running. (Under emulation the
    // host's thread may outlive the join for a moment.)
    EXPECT_TRUE(bbtest::WaitFor([&] { return Threads() == running - 1; }, std::chrono::seconds(3))) << Threads();
    EXPECT_EQ(real.Enable(), 0);
}

}  // namespace
