// The per-frame record's values and the driver's rate.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "BoardClock.h"
#include "CUserData.h"
#include "DriverFixture.h"

namespace {

std::mutex gMutex;
std::vector<USERDATA_INFO> gRecords;

// Stores a copy of each record that has the exact record size and silently ignores other sizes.
// The bytes arrive as an untyped pointer, so memcpy moves them into a properly aligned local
// before use. The lock is needed because the driver's thread calls this while the test thread
// counts.
int Collect(const void* record, int n) {
    if (n != sizeof(USERDATA_INFO)) return 0;
    USERDATA_INFO r;
    memcpy(&r, record, sizeof r);
    std::lock_guard<std::mutex> lock(gMutex);
    gRecords.push_back(r);
    return 0;
}

size_t Count() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gRecords.size();
}

class UserData : public DriverFixture {
protected:
    // The record list is global and outlives a test, so it is emptied here; otherwise Count()
    // would start from an earlier test's records.
    void SetUp() override {
        DriverFixture::SetUp();
        std::lock_guard<std::mutex> lock(gMutex);
        gRecords.clear();
    }
};

}  // namespace

TEST_F(UserData, TheRecordTruncatesVoltsAndCapsZ) {
    const struct {
        float z, zSent;
    } zs[] = {{0.0f, 1.0f}, {0.7f, 1.7f}, {1.3f, 2.0f}, {-1.5f, -0.5f}};
    for (const auto& row : zs) {
        USERDATA_SAMPLE s{};
        s.z = row.z;
        const USERDATA_INFO r = CUserData::Pack(s);
        EXPECT_FLOAT_EQ(r.gsensorZ, row.zSent) << row.z;
    }
    USERDATA_SAMPLE s{};
    s.volts = 12.38f;
    s.lowVolts = 11.8f;
    s.temperature = 300;  // low 8 bits
    s.acc = 1;
    s.gpsStatus = 1;
    s.speed = 300.0f;  // low 8 bits of 300
    const USERDATA_INFO r = CUserData::Pack(s);
    // Tenths of a volt, truncated: 12.38 V is 123.8 tenths and becomes 123, where rounding would
    // give 124.
    EXPECT_EQ(r.voltage, 123);
    EXPECT_EQ(r.lowVoltage, 118);
    EXPECT_EQ(r.temperature, 300 & 0xff);
    // With acc and gpsStatus both 1, bits 0 and 2 are set and bit 1 stays clear.
    EXPECT_EQ(r.status, 0b101);
    EXPECT_EQ(r.gpsSpeed, 300 & 0xff);
    EXPECT_EQ(r.size, 54);
}

TEST_F(UserData, TheTimeIsOneReadingOfTheBoardsClockAndNeverStepsBack) {
    // A board clock far from the host's and faster than it.
    setenv("BB_SIM_SPEED", "7", 1);
    BoardClockStart();
    ASSERT_TRUE(BoardSetWallTime(1773475200));
    int64_t last = 0;
    for (int i = 0; i < 3000; ++i) {
        const int64_t before = BoardWallTimeUs();
        // The clock readings before and after bracket the build. If seconds and microseconds came
        // from two readings, a second turning over between them could pair 5 with 0 instead of 5
        // with 999999, putting the record almost a second before the first bracket.
        const USERDATA_INFO r = CUserData::Build();
        const int64_t after = BoardWallTimeUs();
        // Copied out of the packed record before the checks take references.
        const int32_t sec = r.sec, usec = r.usec;
        ASSERT_GE(usec, 0);
        ASSERT_LT(usec, 1000000);
        const int64_t t = static_cast<int64_t>(sec) * 1000000 + usec;
        ASSERT_GE(t, before) << i;
        ASSERT_LE(t, after) << i;
        ASSERT_GE(t, last) << i;
        last = t;
    }
    unsetenv("BB_SIM_SPEED");
}

TEST_F(UserData, TheRateGivesThePeriodAndARateOfZeroOrLessIsOnePerSecond) {
    CUserData u(19, "UserData Driver", false);
    const struct {
        int rate, storedRate, period;
    } rows[] = {{0, 1, 1000}, {-5, 1, 1000}, {20, 20, 50}, {3, 3, 333}, {200, 200, 5}};
    // The period is 1000 divided by the stored rate in whole milliseconds, so a rate of 3 gives
    // 333. Replacing rates of zero or less by 1 also keeps the divisor positive.
    for (const auto& row : rows) {
        u.SetInfo({row.rate, 0});
        EXPECT_EQ(u.Rate(), row.storedRate);
        EXPECT_EQ(u.Period(), row.period);
    }
    EXPECT_TRUE(Logged("SetInfo - rate:1/1000, nightVision:0\n"));
}

TEST_F(UserData, RecordsFlowWhileEnabledAndStopWhenDisabled) {
    CUserData u(19, "UserData Driver");
    u.SetInfo({100, 0});
    u.Cycle();  // disabled: nothing
    u.Enable();
    u.Cycle();  // no callback yet: built and dropped
    u.SetCallback(Collect);
    ASSERT_TRUE(bbtest::WaitFor([] { return Count() >= 5; }, std::chrono::seconds(5)));
    u.Disable();
    // Disabling does not recall a record already being built, so it gets a few 10 ms periods to
    // arrive before the count is taken.
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(30)));
    const size_t stopped = Count();
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(100)));  // room for records that must not come
    EXPECT_LE(Count(), stopped + 1) << "at most the record being built";
    u.Enable();
    // One late record could still follow the count, so more than two extra are required as proof
    // that enabling resumed the flow.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Count() > stopped + 2; }, std::chrono::seconds(5)));
    u.SetInfo({1, 0});  // a long period: the stop still ends the thread in a step
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    u.Destroy();
    // front() has an element here, since the first wait required at least five records and nothing
    // clears the list during the test.
    std::lock_guard<std::mutex> lock(gMutex);
    EXPECT_EQ(gRecords.front().size, 54);
}
