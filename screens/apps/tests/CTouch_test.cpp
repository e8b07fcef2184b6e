// The touch reader: samples to touch records (rotation, edge filter, the
// wait after a release, long touches), and one run through real tslib over
// the board's pseudo-terminal.
#include "CTouch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IpcMessage.h"
#include "TestBoard.h"
#include "TouchFeeder.h"
#include "ipcmessage.h"

namespace {

using namespace std::chrono_literals;

// The reader with its sample step open to the test, which plays the worker.
class StepTouch : public CTouch {
public:
    StepTouch() : CTouch(0, "Touch", 320, 480, 480, 320) {}
    void ForceEnable() { enabled_.store(1); }
    // Time stamp t seconds (with fractions), elapsed clock nowMs.
    void Sample(int x, int y, bool pressed, double t, uint64_t nowMs) {
        ts_sample s{};
        s.x = x;
        s.y = y;
        s.pressure = pressed ? 200 : 0;
        s.tv.tv_sec = static_cast<time_t>(t);
        s.tv.tv_usec = static_cast<suseconds_t>((t - static_cast<double>(s.tv.tv_sec)) * 1e6 + 0.5);
        Cycle(s, nowMs);
    }
};

struct Sent {
    int id, x, y, interval;
    bool operator==(const Sent& o) const { return id == o.id && x == o.x && y == o.y && interval == o.interval; }
};
void PrintTo(const Sent& s, std::ostream* os) { *os << s.id << "{" << s.x << "," << s.y << "," << s.interval << "}"; }

std::vector<Sent> Records() {
    std::vector<Sent> out;
    IPCMessage m{};
    while (IPCMessageReceive(&m, IPC_MSG_TYPE_PANELVIEW, 0) == 1) {
        int32_t w[3] = {};
        std::memcpy(w, m.data, sizeof w);
        out.push_back(m.size == 0 ? Sent{m.id, 0, 0, 0} : Sent{m.id, w[0], w[1], w[2]});
    }
    return out;
}

class Touch : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TSLIB_TSDEVICE");
        ASSERT_GT(IPCMessageInit(0, "Panelview"), 0);
    }
    void TearDown() override { IPCMessageDeinit(); }
    bbtest::TestBoard board_;
};

constexpr int kDown = IPC_MSG_ID_PANELVIEW_MOUSE_DOWN, kUp = IPC_MSG_ID_PANELVIEW_MOUSE_UP,
              kRecal = IPC_MSG_ID_PANELVIEW_RE_CALIBRATION;

TEST_F(Touch, ANewReaderDropsEverySampleUntilEnabled) {
    StepTouch t;
    EXPECT_EQ(t.Enable(), 0) << "no device, no worker: already destroyed";
    t.Sample(100, 200, true, 100.0, 1000);
    t.Sample(100, 200, false, 100.3, 1300);
    EXPECT_TRUE(Records().empty());
}

TEST_F(Touch, PressAndReleaseInTheDisplayFrame) {
    StepTouch t;
    t.ForceEnable();
    t.Sample(100, 200, false, 99.0, 900);    // a release while idle: nothing
    t.Sample(310, 200, true, 100.0, 1000);   // display y 10: an edge touch, dropped
    t.Sample(100, 200, true, 100.1, 1010);   // display (200, 220)
    t.Sample(310, 200, true, 100.2, 1020);   // followed to the edge once down
    t.Sample(310, 200, false, 100.4, 1040);  // up 300 ms after the press
    EXPECT_EQ(Records(), (std::vector<Sent>{{kDown, 200, 220, 0}, {kUp, 200, 10, 300}}));
    EXPECT_EQ(t.GetWait(), 1);

    // For 5 s after the release the panel is ignored; the first sample after
    // them clears the wait and counts.
    t.Sample(100, 200, true, 101.0, 1040 + 5000);
    EXPECT_TRUE(Records().empty());
    t.Sample(100, 200, true, 106.0, 1040 + 5001);
    EXPECT_EQ(Records(), (std::vector<Sent>{{kDown, 200, 220, 0}}));
    t.Sample(100, 200, false, 106.5, 6100);
    Records();
    // A cleared wait lets the next touch through at once.
    t.SetWait(0);
    t.Sample(100, 200, true, 107.0, 6110);
    EXPECT_EQ(Records(), (std::vector<Sent>{{kDown, 200, 220, 0}}));
}

TEST_F(Touch, LongRestsInTheMiddleAskForCalibration) {
    StepTouch t;
    t.ForceEnable();
    // Held still in the centre: 2012 once the stamps' seconds differ by 10,
    // then the release with the whole hold and no second 2012.
    t.Sample(160, 240, true, 100.25, 1000);
    for (int s = 101; s <= 109; ++s) t.Sample(160, 240, true, s, 1000);
    EXPECT_EQ(Records(), (std::vector<Sent>{{kDown, 240, 160, 0}}));
    t.Sample(160, 240, true, 110.0, 1000);
    t.Sample(160, 240, true, 111.0, 1000);
    t.Sample(160, 240, false, 112.5, 1000);
    EXPECT_EQ(Records(), (std::vector<Sent>{{kRecal, 0, 0, 0}, {kUp, 240, 160, 12250}}));

    // Sliding out of the centre restarts the hold from that sample.
    t.SetWait(0);
    t.Sample(160, 240, true, 200.0, 1000);
    t.Sample(300, 20, true, 205.0, 1000);  // display (20, 20): outside the centre
    t.Sample(160, 240, true, 214.0, 1000);
    EXPECT_EQ(Records(), (std::vector<Sent>{{kDown, 240, 160, 0}}));
    t.Sample(160, 240, true, 215.5, 1000);
    EXPECT_EQ(Records(), (std::vector<Sent>{{kRecal, 0, 0, 0}}));
    t.Sample(160, 240, false, 216.0, 1000);
    EXPECT_EQ(Records(), (std::vector<Sent>{{kUp, 240, 160, 11000}}));
}

TEST_F(Touch, ReleasesWithStampsThatRunBackStillEndTheTouch) {
    StepTouch t;
    t.ForceEnable();
    testing::internal::CaptureStdout();
    t.Sample(100, 200, true, 100.0, 1000);
    t.Sample(100, 200, false, 99.5, 1010);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Records(), (std::vector<Sent>{{kDown, 200, 220, 0}, {kUp, 200, 220, -500}}));
    EXPECT_NE(out.find("Touch Down/Up time is reversed.(Down:100, Up:99)"), std::string::npos) << out;
}

TEST_F(Touch, CalibratedSamplesFromTslibBecomeTouchRecords) {
    // The linear module applies a pointercal that doubles x.
    board_.Write("/etc/ts.conf", guitest::kTouchLinearConf);
    board_.Write("/mnt/userdata/pointercal", "131072 0 0 0 65536 0 65536 320 480");
    setenv("TSLIB_CONFFILE", board_.Path("/etc/ts.conf").c_str(), 1);
    setenv("TSLIB_CALIBFILE", board_.Path("/mnt/userdata/pointercal").c_str(), 1);
    setenv("TSLIB_TSDEVICE", "/dev/ttyTS0", 1);
    auto t = std::make_unique<CTouch>(0, "Touch", 320, 480, 480, 320);
    ASSERT_EQ(t->Running(), 1);
    ASSERT_EQ(t->Enable(), 1);
    guitest::TouchFeeder feeder;
    ASSERT_TRUE(feeder.Attach("/dev/ttyTS0"));
    ASSERT_TRUE(feeder.Put(true, 50, 200));
    std::vector<Sent> got;
    ASSERT_TRUE(bbtest::WaitFor([&] {
        for (const Sent& s : Records()) got.push_back(s);
        return !got.empty();
    }, 10s));
    EXPECT_EQ(got[0], (Sent{kDown, 200, 220, 0}));
    ASSERT_TRUE(feeder.Put(false, 50, 200));
    ASSERT_TRUE(bbtest::WaitFor([&] {
        for (const Sent& s : Records()) got.push_back(s);
        return got.size() >= 2;
    }, 10s));
    EXPECT_EQ(got[1].id, kUp);
    EXPECT_EQ(t->GetWait(), 1);
    // An idle panel does not hold up the stop: it returns.
    t.reset();
    setenv("TSLIB_TSDEVICE", "", 1);
    unsetenv("TSLIB_CALIBFILE");
}

}  // namespace
