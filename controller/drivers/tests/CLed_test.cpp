/*
 * Tests the LED driver by the levels and dimming values it leaves on the simulated board. Most
 * tests run without a thread and call Cycle themselves, each call standing for 100 ms, so blink
 * steps and flash lengths are counted exactly. The last test lets the driver's own thread run and
 * takes the timing from the board's journal.
 */
#include "CLed.h"

#include <chrono>
#include <string>
#include <vector>

#include "DriverFixture.h"

namespace {

class Led : public DriverFixture {
protected:
    // Levels of the microphone, recording and Wi-Fi LEDs as the board shows them.
    std::string Levels() {
        std::string s;
        // The order fixes how the patterns below read: "100" is microphone on, recording and Wi-Fi
        // off. The first character of the file is the level.
        for (int gpio : {204, 205, 203}) s += board.Read("/sys/class/gpio/gpio" + std::to_string(gpio) + "/value")[0];
        return s;
    }
    std::string Dimming() {
        std::string v = board.Read("/sys/devices/platform/led_dimming/mode");
        while (!v.empty() && v.back() == '\n') v.pop_back();
        return v;
    }
    // n cycles of 100 ms.
    void Run(CLed& led, int n) {
        for (int i = 0; i < n; ++i) led.Cycle();
    }
};

TEST_F(Led, EachModeShowsItsPatternAtEveryBlinkStep) {
    struct Row {
        int mode, mic, wifi, park;
        const char* first;   // after the first 500 ms
        const char* second;  // after the next 500 ms
    };
    const Row rows[] = {
        {5, 1, 0, 0, "110", "110"},  {5, 0, 1, 0, "011", "011"},  {6, 1, 1, 1, "101", "101"},
        {8, 1, 0, 1, "100", "110"},  {12, 0, 1, 0, "001", "011"}, {20, 0, 1, 0, "001", "111"},
        {22, 1, 1, 0, "000", "111"}, {26, 0, 0, 0, "000", "011"}, {2, 0, 0, 0, "000", "111"},
        {28, 0, 0, 0, "011", "100"}, {0, 1, 1, 0, "000", "000"},  {4, 1, 1, 0, "000", "000"},
        {3, 0, 0, 0, "111", "111"},  {18, 1, 1, 0, "100", "100"}, {31, 0, 0, 0, "100", "100"},
    };
    for (const Row& r : rows) {
        // A new driver for each row, so the blink step counts from zero and no status carries
        // over.
        CLed led(5, "Led Driver", false);
        led.Enable();
        led.CycleStart();
        led.SetMicStatus(r.mic);
        led.SetWifiStatus(r.wifi);
        led.SetRecordMode(r.park);
        led.SetStatusMode(r.mode);
        EXPECT_EQ(Levels(), "111") << "all on from the start";
        // A step takes five cycles. Four change nothing, the fifth shows the first pattern and the
        // tenth the second.
        Run(led, 4);
        EXPECT_EQ(Levels(), "111") << "mode " << r.mode << ": nothing before the step";
        Run(led, 1);
        EXPECT_EQ(Levels(), r.first) << "mode " << r.mode;
        Run(led, 5);
        EXPECT_EQ(Levels(), r.second) << "mode " << r.mode;
    }
}

TEST_F(Led, AnEventWhileParkedFlashesTheSecurityLedForThreeSeconds) {
    CLed led(5, "Led Driver", false);
    led.Enable();
    led.SetSecurityMode(1);
    EXPECT_EQ(Dimming(), "5");
    led.CycleStart();
    led.SetRecordMode(1);
    led.SetStatusMode(8);
    Run(led, 5);
    EXPECT_EQ(Dimming(), "10");
    // The flash begins in cycle 5. Cycle 33 is still within it and cycle 34, the thirtieth
    // counting the first, ends it: 30 * 100 ms = 3 s.
    Run(led, 28);
    EXPECT_EQ(Dimming(), "10") << "within 3 s of the flash";
    Run(led, 1);
    EXPECT_EQ(Dimming(), "5");
    Run(led, 20);
    // The event mode is still set here, so holding it doesn't start another flash.
    EXPECT_EQ(Dimming(), "5") << "one flash per event";

    // Driving: an event mode leaves the security LED alone.
    led.SetRecordMode(0);
    led.SetStatusMode(8);
    // Counts the writes instead of reading the level, so even a brief flash would be noticed.
    const int before = Journaled("led_dimming/mode 10");
    Run(led, 20);
    EXPECT_EQ(Journaled("led_dimming/mode 10"), before);

    // Security mode 0 shows 7 and the LED keeps it; 255 shows 10 steadily.
    led.SetSecurityMode(0);
    EXPECT_EQ(Dimming(), "7");
    led.SetRecordMode(1);
    Run(led, 20);
    EXPECT_EQ(Dimming(), "7");
    led.SetSecurityMode(255);
    led.SetStatusMode(5);
    // 4 s, longer than a flash, so a 10 that was just a flash would have dropped back by now.
    Run(led, 40);
    EXPECT_EQ(Dimming(), "10");
}

TEST_F(Led, TheThreadBlinksEveryHalfSecondAndSwitchesOffAtTheEnd) {
    std::vector<long> times;
    std::vector<std::string> values;
    {
        CLed led(5, "Led Driver");
        led.Enable();
        led.SetStatusMode(6);
        // The LEDs start all on, so all off shows that the thread has completed a step in mode 6.
        ASSERT_TRUE(bbtest::WaitFor([&] { return Levels() == "000"; }, std::chrono::milliseconds(2000)));
        // Journal entries before this point belong to mode 6 and must not be counted as blinks.
        const size_t mark = board.Journal().size();
        led.SetStatusMode(22);
        ASSERT_TRUE(bbtest::WaitFor(
            [&] {
                // The condition is polled repeatedly and scans from mark each time, so the results
                // of the last pass must go first.
                times.clear();
                values.clear();
                const auto j = board.Journal();
                for (size_t i = mark; i < j.size(); ++i) {
                    const size_t at = j[i].find(" gpio 205 ");
                    if (at == std::string::npos) continue;
                    // An entry starts with its time in milliseconds, where stol stops at the first
                    // non-digit. The value follows the 10 characters of " gpio 205 ".
                    times.push_back(std::stol(j[i]));
                    values.push_back(j[i].substr(at + 10));
                }
                return times.size() >= 4;
            },
            std::chrono::milliseconds(5000)));
    }
    // The driver has gone out of scope, so its thread has ended and no later blink can change the
    // levels.
    EXPECT_EQ(Levels(), "000") << "switched off when the thread ends";
    // A step is five of the thread's 100 ms periods: never sooner than that
    // (a loaded host only makes it later; the steps themselves are counted in
    // cycles above).
    for (size_t i = 1; i < times.size(); ++i) {
        // 50 ms below the nominal 500 ms, to allow for jitter between two entries.
        EXPECT_GE(times[i] - times[i - 1], 450) << i;
        EXPECT_NE(values[i], values[i - 1]) << "on and off in turn, " << i;
    }
}

}  // namespace
