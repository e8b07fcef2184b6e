/*
 * Feeds fixed samples to the CPU usage, H.26x parameter-set and Base64 helpers and compares the
 * exact results, so each expected table doubles as a description of the output format. The tests
 * share no state and can run in any order. Only the live-counter test depends on the machine, and
 * it therefore checks bounds instead of values.
 */
#include "qzxutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

TEST(CpuUsage, PercentOfTheIntervalFromTwoSamples) {
    QZXUTIL_CPU_USAGE s{};
    // 1000 ticks: user+nice 300, system+irq+softirq 100, idle+iowait 600.
    ASSERT_TRUE(QzxCpuUsageFromStat("cpu  100 0 50 1000 0 0 0 0 0 0\n", "cpu  350 50 140 1590 10 5 5 0 0 0\n", &s));
    // The user share is (250 + 50) / 1000 and the system share (90 + 5 + 5) / 1000; the total is
    // their sum, with idle and iowait counted only in the divisor.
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
    // One call after the open must already succeed, however short the interval is; the load is
    // unknown, so only the range 0 to 100 can be checked.
    EXPECT_EQ(QZXUTIL_UsageCpuGet(r, &s), 1);
    EXPECT_GE(s.total, 0);
    EXPECT_LE(s.total, 100);
    QZXUTIL_UsageCpuClose(r);
    EXPECT_EQ(QZXUTIL_UsageCpuGet(nullptr, &s), -1);
}

TEST(H26xParameterSets, EmulationPreventionBytesRemovedInPlace) {
    struct Case {
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{0x00, 0x00, 0x03, 0x01, 0x42}, {0x00, 0x00, 0x01, 0x42}},
        {{0x40, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00}, {0x40, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {{0x00, 0x03, 0x00, 0x00, 0x00, 0x03}, {0x00, 0x03, 0x00, 0x00, 0x00}},
        {{0x01, 0x03, 0x03}, {0x01, 0x03, 0x03}},
    };
    // len goes in as the input size and comes out as the shortened size, while the return value is
    // the number of bytes dropped. The second case drops two bytes, 8 to 6, so the count of zeros
    // must restart after each removal. A 3 behind a single zero stays, and one at the very end
    // behind two zeros goes.
    for (auto& c : cases) {
        std::vector<uint8_t> b = c.in;
        int len = static_cast<int>(b.size());
        EXPECT_EQ(QZXUtil_H26xRemoveEPB(b.data(), &len), static_cast<int>(c.in.size() - c.out.size()));
        b.resize(static_cast<size_t>(len));
        EXPECT_EQ(b, c.out);
    }
}

TEST(H26xParameterSets, AvcRecordTakesTheSpsProfileOrTheFallback) {
    // The two start codes differ in length, four bytes and then three, and neither may end up in
    // the record.
    const uint8_t withSps[] = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x0B, 0xAC, 0, 0, 1, 0x68, 0xEB, 0xE3};
    const uint8_t ppsOnly[] = {0, 0, 0, 1, 0x68, 0xEB, 0xE3};
    const UTIL_H264_DEFAULT fallback{66, 0, 48, 4};
    uint8_t out[64];
    int len = 0;
    ASSERT_EQ(UtilConvH264InfoFromStartCode(withSps, sizeof withSps, out, &len, &fallback), 0);
    // Bytes 1 to 3 repeat the three SPS bytes after its header. 0xFF ends in the length size minus
    // one, 3 for four-byte lengths; 0xE1 ends in the SPS count, 1. Each set follows a big-endian
    // 16-bit length, here 5 and 3.
    EXPECT_EQ(std::vector<uint8_t>(out, out + len),
              (std::vector<uint8_t>{1, 0x64, 0x00, 0x0B, 0xFF, 0xE1, 0, 5, 0x67, 0x64, 0x00, 0x0B, 0xAC, 1, 0, 3, 0x68,
                                    0xEB, 0xE3}));
    len = 0;
    ASSERT_EQ(UtilConvH264InfoFromStartCode(ppsOnly, sizeof ppsOnly, out, &len, &fallback), 0);
    // Without an SPS the first three fallback values fill bytes 1 to 3, and the count byte becomes
    // 0xE0, meaning no SPS.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 66, 0, 48, 0xFF, 0xE0}));
    // The type is the low five bits: 0x65 & 0x1F is 5, a slice, so there is no parameter set to
    // build a record from.
    const uint8_t none[] = {0, 0, 0, 1, 0x65, 0x88};
    EXPECT_EQ(UtilConvH264InfoFromStartCode(none, sizeof none, out, &len, &fallback), -1);
}

TEST(Base64, TheStandardAlphabetWithPadding) {
    const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},   {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& v : vectors) {
        // Starting at 99 shows that the length is written even for empty input, where it must
        // become 0 and the text must still be a non-null string. The last vector needs unsigned
        // bytes: ff fe fd splits into 63, 63, 59, 61, which is "//79".
        size_t length = 99;
        char* text = b64_encode(reinterpret_cast<const unsigned char*>(v.first), strlen(v.first), &length);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, v.second);
        EXPECT_EQ(length, strlen(v.second));
        free(text);
    }
    EXPECT_EQ(b64_encode(nullptr, 3, nullptr), nullptr);
}
