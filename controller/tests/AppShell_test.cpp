/*
 * Checks helpers that work without a running event loop: finding the program's folder from
 * argv[0], the ring of recent timestamps, the start options and the repair of the sunrise and
 * sunset hours. Most tests walk a table of inputs and expected results. The path, start type,
 * upgrade flag and settings are global state, so a test resets them before a row or orders its
 * rows around them. Tests that touch files build a board root of their own first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "AppShell.h"
#include "TestBoard.h"
#include "TimestampQueue.h"
#include "setting.h"

namespace {

struct CurrPathCase {
    const char* argv0;
    const char* dir;
};

// A leading "./" is replaced by the working directory, and an absolute path is cut at its last
// slash, which leaves "" for "/mainctl". A bare name says nothing about the folder and gives the
// fixed board path, the one result that ends in a slash. Other relative paths such as
// "bin/mainctl" stay relative.
TEST(AppCurrPath, DirectoryFromArgvZero) {
    const std::string cwd = "/home/unit";
    const CurrPathCase cases[] = {
        {"./mainctl", "/home/unit"},
        {"./bin/mainctl", "/home/unit/bin"},
        {"/mnt/blackbox/bin/mainctl", "/mnt/blackbox/bin"},
        {"/mainctl", ""},
        {"mainctl", "/mnt/blackbox/bin/"},
        {"bin/mainctl", "bin"},
        // Not "<cwd>./up": the parent of the working directory.
        {"../up/mainctl", "/home/unit/../up"},
    };
    for (const CurrPathCase& c : cases) EXPECT_EQ(AppCurrPathOf(c.argv0, cwd), c.dir) << c.argv0;
}

// The board root is a prefix that exists only on the host, so it must be stripped before the path
// is kept.
TEST(AppCurrPath, HostPathBelowTheBoardRootIsKeptAsItsBoardPath) {
    bbtest::TestBoard board;
    AppSetCurrPath((board.Root() + "/mnt/blackbox/bin/mainctl").c_str());
    EXPECT_STREQ(AppGetCurrPath(), "/mnt/blackbox/bin");
}

// The ring holds three entries and a push into a full one drops the oldest: after 10, 20, 30 and
// 40 the count is 3 and 20 comes out first.
TEST(TimestampQueue, KeepsTheNewestThreeInOrder) {
    TIMESTAMP_QUEUE q;
    TimestampQueueInit(&q);
    EXPECT_EQ(q.tail, -1);
    EXPECT_EQ(TimestampQueueIsEmpty(&q), 1);
    // A value no push uses, to show that a failed pop leaves the output untouched.
    int32_t v = -7;
    testing::internal::CaptureStdout();
    EXPECT_EQ(TimestampQueuePop(&q, &v), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Queue is empty. Cannot dequeue timestamp.\n");
    EXPECT_EQ(v, -7);
    for (int32_t t : {10, 20, 30, 40}) TimestampQueuePush(&q, t);
    EXPECT_EQ(q.count, 3);
    for (int32_t want : {20, 30, 40}) {
        ASSERT_EQ(TimestampQueuePop(&q, &v), 1);
        EXPECT_EQ(v, want);
    }
    EXPECT_EQ(TimestampQueueIsEmpty(&q), 1);
    // After wrapping around, the ring still hands out in arrival order.
    TimestampQueuePush(&q, 50);
    TimestampQueuePush(&q, 60);
    ASSERT_EQ(TimestampQueuePop(&q, &v), 1);
    EXPECT_EQ(v, 50);
    TimestampQueuePush(&q, 70);
    TimestampQueuePush(&q, 80);
    // 60 is still waiting when 70 and 80 fill the ring, so this push drops 60, and 70 is the next
    // to come out.
    TimestampQueuePush(&q, 90);
    for (int32_t want : {70, 80, 90}) {
        ASSERT_EQ(TimestampQueuePop(&q, &v), 1);
        EXPECT_EQ(v, want);
    }
}

}  // namespace

namespace {

// One command line without the program name, and the state expected after parsing. An empty
// printed text means that nothing at all may be printed.
struct OptionCase {
    std::vector<const char*> args;
    int result;
    int startType;
    int upgrade;
    const char* printed;
};

// Values are case-sensitive, so "play" is ignored like an unknown option and parsing still returns
// 1. -h returns 0 at once, so the "-s PLAY" behind it leaves the start type at 0.
TEST(AppOptions, StartModesAndTheUsage) {
    const OptionCase cases[] = {
        {{}, 1, 0, 0, "blackbox normal mode.\n"},
        {{"-s", "PLAY"}, 1, 1, 0, "blackbox player mode.\n"},
        {{"-s", "IMAGE"}, 1, 2, 0, "blackbox image viewer mode.\n"},
        {{"-s", "play"}, 1, 0, 0, ""},
        {{"-x"}, 1, 0, 0, ""},
        {{"-h", "-s", "PLAY"}, 0, 0, 0, "Usage: ./mainctl [OPTION]\n"},
        // Last: the upgrade flag has no way back.
        {{"-s", "UPGRADE"}, 1, 0, 1, "blackbox upgrade mode.\n"},
    };
    for (const OptionCase& c : cases) {
        // A start mode of 1 or more starts the recorder: here its program is missing.
        bbtest::TestBoard board;
        unlink(board.Path("/mnt/blackbox/bin/camwriter").c_str());
        // The start type is global and would otherwise carry over from the row before.
        AppSetStartType(0);
        std::vector<char*> argv = {const_cast<char*>("mainctl")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        // argv ends with a null pointer as for a real main, and the count passed below leaves it
        // out.
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        const int r = AppParseOptions(static_cast<int>(argv.size()) - 1, argv.data());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, c.result) << out;
        EXPECT_EQ(AppGetStartType(), c.startType) << out;
        EXPECT_EQ(AppGetUpgradeMode(), c.upgrade) << out;
        if (*c.printed != '\0') {
            EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "") << c.args.size();
        }
    }
}

}  // namespace

namespace {

// Equal hours count as wrong too, so 12-12 is repaired like 20-19. A repair puts both hours back
// to the defaults of settings 40 and 41, not just one of them; 6-19 is left alone.
TEST(AppHdrTimeCheck, SunriseNotBeforeSunsetGoesBackToTheDefaults) {
    struct Case {
        int sunrise, sunset;
        int repaired;
    };
    const Case cases[] = {{20, 19, 1}, {12, 12, 1}, {6, 19, 0}};
    for (const Case& c : cases) {
        bbtest::TestBoard board;
        SettingTestReset();
        SetSunriseTIme(c.sunrise);
        SetSunsetTIme(c.sunset);
        // Clears the flag after the setters, so that a set flag below can come only from the
        // check.
        ClearSettingUpdate();
        EXPECT_EQ(AppHdrTimeCheck(), c.repaired) << c.sunrise << "-" << c.sunset;
        EXPECT_EQ(GetSunriseTIme(), c.repaired ? GetSettingDefaultValue(40) : c.sunrise);
        EXPECT_EQ(GetSunsetTIme(), c.repaired ? GetSettingDefaultValue(41) : c.sunset);
        EXPECT_EQ(IsSettingUpdate(), c.repaired);
        // Without a ready card nothing is written.
        EXPECT_NE(access(board.Path(SettingStorePath(1)).c_str(), F_OK), 0);
    }
}

}  // namespace
