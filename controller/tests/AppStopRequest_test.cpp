// What a pending record stop lets through.
#include <gtest/gtest.h>

#include "AppScenario.h"
#include "AppStopRequest.h"
#include "AppUiThread.h"

namespace {

// A result of 1 lets the command run and 0 drops it. Letting it through also clears a real pending
// type to 0: with 14 pending, 222 returns 1 and leaves 0, while 230 returns 0 and leaves 14. A
// pending -1 or 0 stays as it is.
TEST(StopDuplicateCheck, ThePendingStopsClassDecidesOverTheCommand) {
    struct Row {
        int pending;
        int command;
        int runs;
        int pendingAfter;
    };
    const Row rows[] = {
        {-1, 230, 1, -1}, {0, 222, 1, 0},                     // none
        {8, 201, 0, 8},   {16, 222, 0, 16}, {20, 240, 0, 20},  // power-off: nothing more
        {14, 230, 0, 14}, {14, 201, 0, 14}, {14, 222, 1, 0},  {14, 235, 1, 0},  // temperature off
        {9, 230, 1, 0},   {9, 201, 0, 9},   {26, 240, 1, 0},  {10, 397, 0, 10},  // reset
        {7, 201, 1, 0},   {7, 398, 1, 0},   {7, 240, 1, 0},   {2, 230, 1, 0},    // etc.
        {7, 338, 0, 7},   {31, 446, 0, 31},
    };
    bbtest::AppScenario s;
    for (const Row& r : rows) {
        // The check may clear the pending type, so each row sets its own start value and does not
        // depend on the row before.
        AppState().pendingStopType = r.pending;
        EXPECT_EQ(AppStopDuplicateCheck(r.command), r.runs) << r.pending << "/" << r.command;
        EXPECT_EQ(AppState().pendingStopType, r.pendingAfter) << r.pending << "/" << r.command;
    }
}

// Type 7 is asked for over each pending type: 17 is replaced and becomes 7, 18 is kept.
TEST(StopRequestTypeChange, PowerOffsResetsAndTheirKinKeepTheirType) {
    struct Row {
        int pending;
        int after;  // with 7 asked
    };
    const Row rows[] = {{-1, 7}, {0, 7},  {2, 7},  {3, 7},  {7, 7},   {8, 8},   {9, 9},   {16, 16}, {17, 7},
                        {18, 18}, {22, 22}, {23, 7}, {25, 7}, {26, 26}, {30, 30}, {31, 7}, {32, 32}, {35, 7}};
    bbtest::AppScenario s;
    for (const Row& r : rows) {
        AppState().pendingStopType = r.pending;
        AppStopRequestTypeChange(7);
        EXPECT_EQ(AppState().pendingStopType, r.after) << r.pending;
    }
}

}  // namespace
