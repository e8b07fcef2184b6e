/*
 * Runs the system status printer against a made-up /proc/meminfo and compares both the log lines
 * and the stored figures. The fixture routes the log into a vector for the length of each test, so
 * a test writes the file, calls the printer and then searches the captured lines. Temperature and
 * voltage come from the shared application info, which is set under its lock before the call.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "AppDebug.h"
#include "AppMonitor.h"
#include "AppShared.h"
#include "BoardPath.h"
#include "TestBoard.h"

namespace {

class SystemStatus : public ::testing::Test {
protected:
    void SetUp() override { BbLogSetSink(&SystemStatus::Sink, this); }
    // The sink holds a pointer to this fixture, so it must be taken out before the fixture is
    // destroyed.
    void TearDown() override { BbLogSetSink(nullptr, nullptr); }
    static void Sink(const char* text, void* ctx) { static_cast<SystemStatus*>(ctx)->lines.emplace_back(text); }
    bool Logged(const std::string& text) const {
        for (const std::string& l : lines) {
            // The whole line has to match after the "[APP] " prefix, including a final newline
            // where the message has one.
            if (l == "[APP] " + text) return true;
        }
        return false;
    }
    bbtest::TestBoard board;
    std::vector<std::string> lines;
};

TEST_F(SystemStatus, UsedTotalAndCmaFromMeminfo) {
    // CmaTotal stands here three times, and the expected 64M is 65536 / 1024, so neither the early
    // 1 kB line nor the late 99999 kB line may count.
    board.Write("/proc/meminfo",
                "MemTotal:         249380 kB\nMemFree:          101220 kB\nCmaTotal:         1 kB\n"
                "Buffers:            4096 kB\nCached:            60416 kB\nSwapCached:            0 kB\n"
                "Active:            1000 kB\nCmaTotal:          65536 kB\nCmaFree:           32768 kB\n"
                "CmaTotal:          99999 kB\n");
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        AppGetInfo()->temperature = 45;
        AppGetInfo()->voltageLevel = 12.6f;
    }
    EXPECT_EQ(AppPrintSystemStatus(), 1);
    // (249380 - 101220) / 1024 - 4096 / 1024 - 60416 / 1024, each division cut.
    EXPECT_TRUE(Logged("MEM: 81M/243M 33% (CMA 32M/64M)"));
    EXPECT_TRUE(Logged("Temp:045 'C. Volt:12.6 V\n"));
    const AppSystemStatus s = AppGetSystemStatus();
    // The stored figures are the same whole megabytes as the printed ones: 249380 / 1024 is cut to
    // 243, and 144 - 4 - 59 gives 81.
    EXPECT_EQ(s.memUsedMB, 81);
    EXPECT_EQ(s.memTotalMB, 243);
}

TEST_F(SystemStatus, MissingOrLateFiguresLeaveTheStartValues) {
    BoardUnlink("/proc/meminfo");
    AppPrintSystemStatus();
    EXPECT_TRUE(Logged("use_mem:0\n"));
    EXPECT_TRUE(Logged("MEM: total mem error:0\n"));
    EXPECT_EQ(AppGetSystemStatus().memTotalMB, 0);

    // Only the first 45 lines are read.
    std::string text;
    for (int i = 0; i < 45; ++i) text += "Filler:   1 kB\n";
    // MemTotal becomes the 46th line, one past the limit, so the total stays 0 and the error line
    // is logged.
    text += "MemTotal:  249380 kB\n";
    board.Write("/proc/meminfo", text);
    // The first half logged the same error text, which would satisfy the last check if it were
    // kept.
    lines.clear();
    AppPrintSystemStatus();
    EXPECT_TRUE(Logged("MEM: total mem error:0\n"));
}

}  // namespace
