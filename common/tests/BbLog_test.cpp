/*
 * Tests the tagged log through a replaced sink, so the printed text lands in a vector. The tests
 * share gTestLog, whose level outlasts a single test, so those that print set the level first.
 */
#include "BbLog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

BB_LOG_TAG(gTestLog, "[TEST] ", "BB_DEBUG_LOGTEST");

void Collect(const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(text); }

// Holds the sink for the object's lifetime. The destructor resets it before lines is destroyed, so
// no later print writes into a dead vector.
class LogCapture {
public:
    LogCapture() { BbLogSetSink(Collect, &lines); }
    ~LogCapture() { BbLogSetSink(nullptr, nullptr); }
    std::vector<std::string> lines;
};

}  // namespace

TEST(BbLog, LevelFromItsVariable) {
    struct Case {
        const char* env;  // nullptr: unset
        int level;
    };
    // Unset, empty and non-numeric text fall back to level 0.
    for (const Case& c : {Case{nullptr, 0}, Case{"3", 3}, Case{"-1", -1}, Case{"junk", 0}, Case{"", 0}}) {
        if (c.env == nullptr) {
            unsetenv("BB_DEBUG_LOGTEST");
        } else {
            setenv("BB_DEBUG_LOGTEST", c.env, 1);
        }
        BbLogInit(gTestLog);
        EXPECT_EQ(BbLogLevel(gTestLog), c.level) << (c.env ? c.env : "unset");
    }
    unsetenv("BB_DEBUG_LOGTEST");
}

TEST(BbLog, PrintsTagAndTextUpToItsLevelAndMinusOneAlways) {
    LogCapture cap;
    BbLogSetLevel(gTestLog, 1);
    BbLogPrint(gTestLog, 0, "zero %d\n", 0);
    BbLogPrint(gTestLog, 1, "one\n");
    BbLogPrint(gTestLog, 2, "two\n");
    BbLogSetLevel(gTestLog, -1);
    BbLogPrint(gTestLog, -1, "always");
    BbLogPrint(gTestLog, 0, "hidden\n");
    EXPECT_EQ(cap.lines, (std::vector<std::string>{"[TEST] zero 0\n", "[TEST] one\n", "[TEST] always"}));
}

TEST(BbLog, LongTextIsCutNotOverrun) {
    LogCapture cap;
    BbLogSetLevel(gTestLog, 0);
    std::string big(5000, 'x');
    BbLogPrint(gTestLog, 0, "%s", big.c_str());
    ASSERT_EQ(cap.lines.size(), 1u);
    // The limit comes to 2,111 characters: 7 of tag, then 2,104 of the 5,000 x's.
    EXPECT_EQ(cap.lines[0].size(), 2048u + 64u - 1u);  // a tag and a line of 2,047 characters fit
    EXPECT_EQ(cap.lines[0].compare(0, 7, "[TEST] "), 0);
}
