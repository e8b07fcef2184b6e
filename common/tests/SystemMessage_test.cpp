/*
 * Pins chosen event values and the split of ids into named, silent and unknown.
 */
#include "SystemMessage.h"

#include <gtest/gtest.h>

TEST(AppEvents, SharedHandlersCarrySuffixesInValueOrder) {
    EXPECT_EQ(APP_MSG_ID_SYSTEM_RESET, 101);
    EXPECT_EQ(APP_MSG_ID_SYSTEM_POWER_OFF, 102);
    EXPECT_EQ(APP_MSG_ID_SYSTEM_SD_INSERT, 200);
    EXPECT_EQ(APP_MSG_ID_UI_TIMER, 223);
    // Events of one family keep separate ids: the first has no suffix and the next ones count on
    // from _2.
    EXPECT_EQ(APP_MSG_ID_UI_DRIVE_START, 261);
    EXPECT_EQ(APP_MSG_ID_UI_DRIVE_START_2, 262);
    EXPECT_EQ(APP_MSG_ID_UI_DRIVE_START_3, 263);
    EXPECT_EQ(APP_MSG_ID_UI_EXIT_SETTING_2, 346);
    EXPECT_EQ(APP_MSG_ID_UI_ENCODING_ERROR_2, 398);
    EXPECT_EQ(APP_MSG_ID_UI_ADAS_REGION_SAVE, 1013);
}

TEST(AppEvents, KnownSilentAndUnknown) {
    int named = 0;
    for (int id = 0; id < 2000; ++id) named += AppMsgName(id) != nullptr ? 1 : 0;
    // The total catches a row added or lost anywhere below 2000.
    EXPECT_EQ(named, 244);
    for (int id : {247, 307, 328, 329, 330, 405, 415, 417, 418}) {
        EXPECT_TRUE(AppMsgIsSilent(id)) << id;
        EXPECT_TRUE(AppMsgIsKnown(id)) << id;
        EXPECT_EQ(AppMsgName(id), nullptr);
    }
    // Near misses such as 103, right after the named 102, must not resolve to a neighbour.
    for (int id : {100, 103, 219, 220, 304, 411, 465, 470, 1004, 1014}) {
        EXPECT_FALSE(AppMsgIsKnown(id)) << id;
    }
}
