/*
 * Checks the contract that CDriverCommon gives its drivers: the debug level, the enable switch,
 * the stop and the two kinds of wait. A small driver counts the cycles it works, and a log sink
 * collects the lines printed by it and by its thread. Create starts the thread but leaves the
 * driver disabled, so a test calls Enable before it expects cycles, and Destroy is final.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <unistd.h>
#include <mutex>
#include <string>
#include <vector>

#include "BbLog.h"
#include "CDriverCommon.h"
#include "TestBoard.h"

namespace {

// Guards gLines, since Sink can run on a driver's thread while the test takes the lines.
std::mutex gMutex;
std::vector<std::string> gLines;

void Sink(const char* text, void*) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.emplace_back(text);
}

std::vector<std::string> TakeLines() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<std::string> out;
    out.swap(gLines);
    return out;
}

// A driver whose thread counts the cycles it works.
class CCounter : public CDriverCommon {
public:
    explicit CCounter(bool deadline) : CDriverCommon(9, "Counter Driver", "BB_DEBUG_COUNTER"), deadline_(deadline) {}
    // The thread uses deadline_ and cycles, so it has to be over before these members are
    // destroyed; the base destructor would run too late.
    ~CCounter() override { Destroy(); }
    int Create() override { return StartThread(period, &CCounter::Main); }
    void SetPeriod(int ms) { m_period.store(ms); }
    std::atomic<int> cycles{0};
    int period = 5000;

private:
    static void* Main(void* self) {
        auto* d = static_cast<CCounter*>(self);
        // Either wait returns false once the driver is stopped, which ends the loop; disabling
        // only skips the count.
        while (d->deadline_ ? d->DeadlineWait() : d->PeriodWait()) {
            if (d->IsEnable() != 0) ++d->cycles;
        }
        d->DrvDebug(2, "end Thread\n");
        return nullptr;
    }
    const bool deadline_;
};

class DriverContract : public ::testing::Test {
protected:
    void SetUp() override { BbLogSetSink(Sink, nullptr); }
    void TearDown() override {
        BbLogSetSink(nullptr, nullptr);
        unsetenv("BB_DEBUG_COUNTER");
    }
    bbtest::TestBoard board;
};

TEST_F(DriverContract, DebugLevelFromTheDriversVariable) {
    struct Case {
        const char* env;
        int level;
        bool printed;
    };
    // A line is printed when its level is not above the variable's value; unset and garbage act as
    // 0 in these rows, so level 1 stays silent.
    const Case cases[] = {{nullptr, 0, true}, {nullptr, 1, false}, {"3", 3, true}, {"3", 4, false},
                          {"garbage", 1, false}, {"0", -1, true}};
    for (const Case& c : cases) {
        if (c.env != nullptr) {
            setenv("BB_DEBUG_COUNTER", c.env, 1);
        } else {
            unsetenv("BB_DEBUG_COUNTER");
        }
        CCounter d(false);
        // Drops the line the constructor printed, so that what follows holds the DrvDebug line
        // alone.
        TakeLines();
        d.DrvDebug(c.level, "line %d\n", c.level);
        const std::vector<std::string> lines = TakeLines();
        if (c.printed) {
            EXPECT_EQ(lines, std::vector<std::string>{"[Counter Driver] line " + std::to_string(c.level) + "\n"})
                << (c.env ? c.env : "unset") << " " << c.level;
        } else {
            EXPECT_TRUE(lines.empty()) << (c.env ? c.env : "unset") << " " << c.level;
        }
    }
    unsetenv("BB_DEBUG_COUNTER");
    TakeLines();
    CCounter d(false);
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"[Counter Driver] Counter Driver, ID:9, Dbg:0\n"});
}

TEST_F(DriverContract, EnableDisableAndDestroyOfTheWorkerThread) {
    setenv("BB_DEBUG_COUNTER", "2", 1);
    CCounter d(false);
    d.period = 10;
    EXPECT_EQ(d.Create(), 1);
    EXPECT_EQ(d.IsEnable(), 0);
    EXPECT_EQ(d.Enable(), 1);
    EXPECT_EQ(d.IsEnable(), 1);
    // The thread works only while enabled, and keeps polling while disabled.
    EXPECT_TRUE(bbtest::WaitFor([&] { return d.cycles.load() > 0; }, std::chrono::seconds(10)));
    d.Disable();
    // A period four times the wait below: the stop ends the wait at once.
    d.SetPeriod(static_cast<int>(bbtest::Deadline(std::chrono::seconds(20)).count()));
    usleep(50 * 1000);  // room for the thread to begin the long wait
    const int frozen = d.cycles.load();
    EXPECT_TRUE(bbtest::EndsWithin([&] { d.Destroy(); }, std::chrono::seconds(5)));
    // One cycle may already have passed its enable check when the count was read.
    EXPECT_LE(d.cycles.load(), frozen + 1);
    TakeLines();
    EXPECT_EQ(d.Enable(), 0);
    EXPECT_EQ(d.Disable(), 0);
    d.Destroy();
    // Two lines for the two refused calls; the second Destroy adds none.
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"[Counter Driver] thread enable error - already destroy\n",
                                                     "[Counter Driver] thread disable error - already destroy\n"}));
    EXPECT_EQ(d.IsEnable(), 0);
}

TEST_F(DriverContract, DeadlineWaitKeepsThePeriod) {
    CCounter d(true);
    d.period = 20;
    d.Create();
    d.Enable();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(bbtest::WaitFor([&] { return d.cycles.load() >= 10; }, std::chrono::seconds(10)));
    // The first wait may be partly over when Enable is called, so just nine full periods, 180 ms,
    // are certain; 170 leaves a margin.
    const auto took = std::chrono::steady_clock::now() - t0;
    d.Destroy();
    // Ten cycles of 20 ms, each measured from the end of the previous wait.
    EXPECT_GE(took, std::chrono::milliseconds(170));
}

}  // namespace
