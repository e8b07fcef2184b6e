// The key driver polled one cycle at a time against the board root's key
// lines: press lengths around each threshold, the joint format press, repeat
// keys, switches, ADC keys and keys without a line.
#include "CKey.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "BoardPath.h"
#include "DriverFixture.h"

namespace {

using Words = std::vector<std::pair<int, int>>;  // event id, key word

constexpr int kUp = APP_MSG_ID_UI_KEY_UP;
constexpr int kDown = APP_MSG_ID_UI_KEY_DOWN;

// Fields not set here are zero, so keyType is 0, a plain button, unless a test changes it. The
// value -1 stands for no line.
KEY_INFO Button(int value, int gpio, int repeat = 0) {
    KEY_INFO k{};
    k.keyValue = value;
    k.keyGpio = gpio;
    k.keyGpio2 = -1;
    k.keyRepeat = repeat;
    return k;
}

// The unit's three buttons, as the driver manager gives them.
const std::vector<KEY_INFO> kUnitKeys = {Button(2, 200), Button(8, 199), Button(16, 201)};

class Keys : public DriverFixture {
protected:
    // The lines are active low: a pressed key reads 0, a released one 1.
    void Line(int gpio, bool pressed) {
        board.Write("/sys/class/gpio/gpio" + std::to_string(gpio) + "/value", pressed ? "0\n" : "1\n");
    }
    // polls cycles with the lines held as given.
    void Hold(CKey& k, const std::vector<int>& gpios, int polls) {
        for (int g : gpios) Line(g, true);
        for (int i = 0; i < polls; ++i) k.Cycle();
        // The lines are let go without another poll, so the caller's next Cycle is the first to
        // see the release.
        for (int g : gpios) Line(g, false);
    }
    // Empties the queue as it reads, so each call returns what was posted since the last one.
    Words Posted() {
        Words out;
        SystemMessage m{};
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) == 1) out.emplace_back(m.id, m.param1);
        return out;
    }
};

struct Press {
    const char* name;
    std::vector<int> gpios;
    int polls;          // polls seen pressed
    Words whileHeld;    // posted while held
    Words onRelease;    // posted by the first released poll
};

// Found by GoogleTest through overload lookup, so a failure names the row instead of dumping its
// bytes.
void PrintTo(const Press& p, std::ostream* os) { *os << p.name; }

class PressTiming : public Keys, public ::testing::WithParamInterface<Press> {};

TEST_P(PressTiming, PostsTheWordOfItsLength) {
    const Press& p = GetParam();
    CKey k(4, "Key Driver", nullptr, static_cast<int>(kUnitKeys.size()), kUnitKeys.data(), false);
    // Discards anything queued before the press.
    Posted();
    Hold(k, p.gpios, p.polls);
    EXPECT_EQ(Posted(), p.whileHeld);
    k.Cycle();
    EXPECT_EQ(Posted(), p.onRelease);
    k.Cycle();
    EXPECT_TRUE(Posted().empty()) << "a release is reported once";
}

// A poll stands for 100 ms, so the long press threshold of 2000 ms is 20 polls. A word is the kind
// of press plus the key value: 0x1000000 for short, 0x2000000 for long, so key 16 held long gives
// 0x2000010. Keys 8 and 16 held together give one long word with the value 0x20 in place of their
// own, but released early each reports its own short press.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PressTiming,
    ::testing::Values(Press{"NeverPressed", {}, 0, {}, {}},
                      Press{"OnePoll", {200}, 1, {}, {{kUp, 0x1000002}}},
                      Press{"JustShort", {200}, 19, {}, {{kUp, 0x1000002}}},
                      // 2000 ms reached, released before the next poll could post the long press.
                      Press{"ReleasedAtTheThreshold", {200}, 20, {}, {{kUp, 0x2000002}}},
                      Press{"LongPostedWhileHeld", {200}, 21, {{kUp, 0x2000002}}, {}},
                      Press{"HeldOnAndOn", {201}, 60, {{kUp, 0x2000010}}, {}},
                      Press{"MicShort", {199}, 5, {}, {{kUp, 0x1000008}}},
                      Press{"FormatPair", {199, 201}, 21, {{kUp, 0x2000020}}, {}},
                      Press{"FormatPairLongerStillOnce", {199, 201}, 40, {{kUp, 0x2000020}}, {}},
                      Press{"PairReleasedShort", {199, 201}, 3, {}, {{kUp, 0x1000008}, {kUp, 0x1000010}}}),
    [](const ::testing::TestParamInfo<Press>& i) { return std::string(i.param.name); });

TEST_F(Keys, ARepeatKeyTicksEvery600msAfterItsLongPressAndReportsItsRelease) {
    const KEY_INFO table[] = {Button(4, 200, 1)};
    CKey k(4, "Key Driver", nullptr, 1, table, false);
    Line(200, true);
    Words held;
    std::vector<int> tickPolls;
    // The long press comes first, then a tick every six polls from poll 27. The next would fall on
    // poll 51, so the loop ends with exactly four.
    for (int poll = 1; poll <= 50; ++poll) {
        k.Cycle();
        for (const auto& w : Posted()) {
            held.push_back(w);
            if (w.second == 0x4000004) tickPolls.push_back(poll);
        }
    }
    ASSERT_FALSE(held.empty());
    // A repeat key reports its long press as key down, where the plain buttons above use key up.
    EXPECT_EQ(held.front(), std::make_pair(kDown, 0x2000004));
    EXPECT_EQ(tickPolls, (std::vector<int>{27, 33, 39, 45}));
    Line(200, false);
    k.Cycle();
    // The release has its own kind, 0x8000000, and comes as key up, which ends the run of ticks
    // for the receiver.
    EXPECT_EQ(Posted(), (Words{{kUp, 0x8000004}}));
}

TEST_F(Keys, ASlideSwitchReportsEachTimeItReachesItsPosition) {
    KEY_INFO table[] = {Button(64, 200)};
    table[0].keyType = 1;
    CKey k(4, "Key Driver", nullptr, 1, table, false);
    Hold(k, {200}, 5);
    // Five polls in position give one word, of the long kind at once, without waiting for the 2000
    // ms.
    EXPECT_EQ(Posted(), (Words{{kUp, 0x2000040}}));
    k.Cycle();
    Hold(k, {200}, 1);
    // Also shows that leaving the position posted nothing, as the queue has not been read since.
    EXPECT_EQ(Posted(), (Words{{kUp, 0x2000040}}));
}

TEST_F(Keys, AnAdcKeyIsPressedInsideItsRange) {
    KEY_INFO table[] = {Button(32, -1)};
    table[0].keyType = 3;
    table[0].keyAdcMin = 100;
    table[0].keyAdcMax = 200;
    CKey k(4, "Key Driver", nullptr, 1, table, false);
    // One step outside either end of the range 100 to 200.
    for (const char* outside : {"99\n", "201\n"}) {
        board.Write("/sys/devices/platform/gpadc_iio/gp3data", outside);
        for (int i = 0; i < 5; ++i) k.Cycle();
    }
    board.Write("/sys/devices/platform/gpadc_iio/gp3data", "200\n");
    for (int i = 0; i < 5; ++i) k.Cycle();
    // Covers both parts: readings outside are no press, and the press at 200, the inclusive upper
    // end, is not reported until it ends.
    EXPECT_TRUE(Posted().empty());
    board.Write("/sys/devices/platform/gpadc_iio/gp3data", "0\n");
    k.Cycle();
    EXPECT_EQ(Posted(), (Words{{kUp, 0x1000020}}));
}

TEST_F(Keys, PullUpsAreSetInOrderAndAKeyWithoutItsLineReadsReleased) {
    // The files go first, since a directory must be empty to be removed.
    BoardUnlink("/sys/class/gpio/gpio200/value");
    BoardUnlink("/sys/class/gpio/gpio200/direction");
    BoardRmdir("/sys/class/gpio/gpio200");
    CKey k(4, "Key Driver", nullptr, static_cast<int>(kUnitKeys.size()), kUnitKeys.data(), false);
    std::vector<std::string> pulls;
    for (const std::string& l : board.Journal()) {
        const size_t at = l.find("sh echo PG");
        // Skips the "sh " in front of the command.
        if (at != std::string::npos) pulls.push_back(l.substr(at + 3));
    }
    // A port has 32 pins, so PG7 is 6 * 32 + 7 = gpio 199. The pull-ups thus go by pin, not in the
    // table's order, where 200 comes first. For each pin, the selection must precede the write to
    // pull.
    EXPECT_EQ(pulls, (std::vector<std::string>{"echo PG7 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin",
                                               "echo PG7 1 > /sys/kernel/debug/sunxi_pinctrl/pull",
                                               "echo PG8 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin",
                                               "echo PG8 1 > /sys/kernel/debug/sunxi_pinctrl/pull",
                                               "echo PG9 > /sys/kernel/debug/sunxi_pinctrl/sunxi_pin",
                                               "echo PG9 1 > /sys/kernel/debug/sunxi_pinctrl/pull"}));
    EXPECT_EQ(k.ReadKey(0), 1);
    // Longer than the 20 polls of a long press, so a missing line taken as pressed would have
    // posted a word.
    for (int i = 0; i < 30; ++i) k.Cycle();
    EXPECT_TRUE(Posted().empty());
}

TEST_F(Keys, TheTableIsCappedAndAnEmptyTableRefusesToRun) {
    std::vector<KEY_INFO> many(12, Button(2, 200));
    CKey big(4, "Key Driver", nullptr, 12, many.data(), false);
    // Twelve entries are offered; those beyond the table's size are dropped and the driver still
    // works with the rest.
    EXPECT_EQ(big.GetKeyCount(), kKeyTableRows);
    EXPECT_TRUE(Logged("Key Overflow. Set Default Max:10"));
    CKey none(4, "Key Driver", nullptr, 0, nullptr);
    EXPECT_TRUE(Logged("Key Drv Disable. Max:0"));
    EXPECT_EQ(none.Enable(), 0);
    EXPECT_TRUE(Logged("thread enable error"));
}

TEST_F(Keys, TheThreadPostsAPressWhileEnabled) {
    setenv("BB_DEBUG_KEY", "2", 1);
    CKey k(4, "Key Driver", nullptr, static_cast<int>(kUnitKeys.size()), kUnitKeys.data());
    // Removed right after construction, so later tests don't inherit the log level.
    unsetenv("BB_DEBUG_KEY");
    EXPECT_TRUE(WaitLogged("[Key Driver] start Thread\n"));
    EXPECT_EQ(k.Enable(), 1);
    Posted();
    Line(200, true);
    // About three polls: long enough for the thread to see the press, far below the 2000 ms of a
    // long one.
    usleep(350 * 1000);
    Line(200, false);
    Words got;
    bbtest::WaitFor(
        [&] {
            got = Posted();
            return !got.empty();
        },
        std::chrono::seconds(5));
    EXPECT_EQ(got, (Words{{kUp, 0x1000002}}));
    // Ends the thread before its closing log line is looked for.
    k.Destroy();
    EXPECT_TRUE(Logged("[Key Driver] end Thread\n"));
}

}  // namespace
