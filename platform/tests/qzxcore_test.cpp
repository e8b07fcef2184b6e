#include "qzxcore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "BbLog.h"
#include "TestBoard.h"

namespace {

void Collect(const char* text, void* ctx) { *static_cast<std::string*>(ctx) += text; }

}  // namespace

TEST(QzxTrace, FailuresShowByDefaultAndProgressFromLevelOne) {
    std::string out;
    BbLogSetSink(Collect, &out);
    unsetenv("BB_DEBUG_TRACEDEFAULT");
    QZX_Trace("tracedefault", 1, "unit", 1, "f", "failed %d\n", 7);
    QZX_Trace("tracedefault", 2, "unit", 2, "f", "progress\n");
    setenv("BB_DEBUG_TRACEMORE", "1", 1);
    QZX_Trace("tracemore", 2, "unit", 3, "f", "progress %s\n", "shown");
    setenv("BB_DEBUG_TRACEQUIET", "-1", 1);
    QZX_Trace("tracequiet", 1, "unit", 4, "f", "hidden\n");
    QZX_Traces("%s[%s]%s\n", "<", "banner", ">");
    BbLogSetSink(nullptr, nullptr);
    EXPECT_EQ(out, "[tracedefault] failed 7\n[tracemore] progress shown\n<[banner]>\n");
}

TEST(QzxWriteFile, ReplacesTheWholeContentOrLeavesTheOldOne) {
    bbtest::TestBoard board;
    board.Write("/mnt/mmc/report.txt", "an older and longer text\n");
    ASSERT_EQ(write_file("/mnt/mmc/report.txt", "new\n", 4), 1);
    EXPECT_EQ(board.Read("/mnt/mmc/report.txt"), "new\n");
    EXPECT_EQ(write_file("/mnt/mmc/no/such/folder/report.txt", "x", 1), 0);
    ASSERT_EQ(mkdir(board.Path("/mnt/mmc/taken").c_str(), 0755), 0);
    EXPECT_EQ(write_file("/mnt/mmc/taken", "x", 1), 0);
    struct stat st {};
    EXPECT_NE(stat(board.Path("/mnt/mmc/taken.tmp").c_str(), &st), 0);
}
