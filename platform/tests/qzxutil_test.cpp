#include "qzxutil.h"

#include <gtest/gtest.h>

TEST(CpuUsage, PercentOfTheIntervalFromTwoSamples) {
    QZXUTIL_CPU_USAGE s{};
    // 1000 ticks: user+nice 300, system+irq+softirq 100, idle+iowait 600.
    ASSERT_TRUE(QzxCpuUsageFromStat("cpu  100 0 50 1000 0 0 0 0 0 0\n", "cpu  350 50 140 1590 10 5 5 0 0 0\n", &s));
    EXPECT_STREQ(s.name, "cpu");
    EXPECT_EQ(s.user, 30);
    EXPECT_EQ(s.system, 10);
    EXPECT_EQ(s.total, 40);
    EXPECT_FALSE(QzxCpuUsageFromStat("garbage", "cpu 1 2 3 4", &s));
    EXPECT_FALSE(QzxCpuUsageFromStat("cpu 9 9 9 9", "cpu 1 1 1 1", &s));  // counters went back
}

TEST(CpuUsage, ReaderOnTheLiveCounters) {
    QZXUTIL_CPU_READER* r = QZXUTIL_UsageCpuOpen();
    ASSERT_NE(r, nullptr);
    QZXUTIL_CPU_USAGE s{};
    EXPECT_EQ(QZXUTIL_UsageCpuGet(r, &s), 1);
    EXPECT_GE(s.total, 0);
    EXPECT_LE(s.total, 100);
    QZXUTIL_UsageCpuClose(r);
    EXPECT_EQ(QZXUTIL_UsageCpuGet(nullptr, &s), -1);
}
