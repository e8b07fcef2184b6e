/*
 * Checks which trace messages reach the log, and that writing a file either replaces all of it or
 * reports failure. The trace tests lead the log into a string through a sink, send messages of
 * known levels and compare what arrived once the sink is off again. What shows depends on a
 * BB_DEBUG_ variable for each module and on a filter that overrides it until the trace is shut
 * down. The write test works under a board root, so its /mnt/mmc paths land in a folder of the
 * host.
 */
#include "qzxcore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "BbLog.h"
#include "TestBoard.h"

namespace {

// The context is a std::string that has to live for as long as the sink is set, which is why the
// tests take the sink off before it goes out of scope.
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

TEST(QzxTrace, TheFilterDecidesForTheModulesItNames) {
    // Module names with a hyphen have no BB_DEBUG_ variable a shell can set.
    setenv("BB_DEBUG_FILTERQUIET", "-1", 1);
    setenv("BB_DEBUG_FILTERLOUD", "3", 1);
    // A module the filter names follows it instead of its variable: "filterquiet:1" shows level 1
    // despite the -1. Under "grab-test:0;*:2" the named entry holds although the star comes later,
    // and a bare name opens both levels.
    const struct {
        const char* filter;
        const char* expect;  // the levels that show, per module: "grab-test quiet loud other"
    } rows[] = {
        {nullptr, "1 - 12 1"},
        {"", "1 - 12 1"},
        {"grab-test:2", "12 - 12 1"},
        {"grab-test:2,filterquiet:1", "12 1 12 1"},
        {"*:2", "12 12 12 12"},
        {"*:1 filterloud", "1 1 12 1"},
        {"grab-test:0;*:2", "- 12 12 12"},
        {"grab-test", "12 - 12 1"},
        {"grab-test:x,filterloud:-1", "1 - 12 1"},  // unreadable entries are left out
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filter != nullptr ? row.filter : "(null)");
        ASSERT_EQ(QZX_TraceSet(row.filter), 0);
        std::string got;
        for (const char* module : {"grab-test", "filterquiet", "filterloud", "filterother"}) {
            std::string out;
            BbLogSetSink(Collect, &out);
            QZX_Trace(module, 1, "unit", 1, "f", "1");
            QZX_Trace(module, 2, "unit", 2, "f", "2");
            BbLogSetSink(nullptr, nullptr);
            std::string levels;
            const std::string tag = std::string("[") + module + "] ";
            for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1))
                levels += out[at + tag.size()];
            got += (got.empty() ? "" : " ") + (levels.empty() ? std::string("-") : levels);
        }
        EXPECT_EQ(got, row.expect);
    }
    QZX_TraceDeinit();
    std::string out;
    BbLogSetSink(Collect, &out);
    QZX_Trace("grab-test", 2, "unit", 1, "f", "gone\n");
    BbLogSetSink(nullptr, nullptr);
    EXPECT_EQ(out, "") << "the filter ends with the trace";
    unsetenv("BB_DEBUG_FILTERQUIET");
    unsetenv("BB_DEBUG_FILTERLOUD");
}

TEST(QzxWriteFile, ReplacesTheWholeContentOrLeavesTheOldOne) {
    bbtest::TestBoard board;
    board.Write("/mnt/mmc/report.txt", "an older and longer text\n");
    // The new text is shorter than the old one, so any leftover tail would show.
    ASSERT_EQ(write_file("/mnt/mmc/report.txt", "new\n", 4), 1);
    EXPECT_EQ(board.Read("/mnt/mmc/report.txt"), "new\n");
    EXPECT_EQ(write_file("/mnt/mmc/no/such/folder/report.txt", "x", 1), 0);
    // A folder in the target's place makes the write fail, and no taken.tmp may stay behind.
    ASSERT_EQ(mkdir(board.Path("/mnt/mmc/taken").c_str(), 0755), 0);
    EXPECT_EQ(write_file("/mnt/mmc/taken", "x", 1), 0);
    struct stat st {};
    EXPECT_NE(stat(board.Path("/mnt/mmc/taken.tmp").c_str(), &st), 0);
}
