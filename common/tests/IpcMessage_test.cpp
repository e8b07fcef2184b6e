/*
 * Checks the message id table and the two payload copy helpers. The table tests go from value to
 * name and back, over chosen anchors, over gaps and over the whole range 0 to 9999. The copy tests
 * pass messages whose size is negative, fitting or too large, and look at what reaches the target
 * and what stays untouched.
 */
#include "IpcMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(IpcMessageTable, HoldsEveryNameOnceAtItsValue) {
    EXPECT_EQ(IpcMsgIdCount(), 488);
    struct Anchor {
        int value;
        const char* name;
    };
    // Values are spelled as numbers, not through the enum, so a renumbered id fails here instead
    // of changing both sides of the comparison.
    const Anchor anchors[] = {
        {1000, "IPC_MSG_ID_MAINCTL_START"},          {1215, "IPC_MSG_ID_MAINCTL_NETWORK_SIGNAL"},
        {1219, "IPC_MSG_ID_MAINCTL_BITRATE_MODE_ON"}, {1235, "IPC_MSG_ID_MAINCTL_PARK_DELAY_CANCEL"},
        {2061, "IPC_MSG_ID_PANELVIEW_SIGNAL_END"},    {2066, "IPC_MSG_ID_PANELVIEW_EXIT_PLAY"},
        {2118, "IPC_MSG_ID_PANELVIEW_EXIT_SLEEP"},    {3031, "IPC_MSG_ID_CLIPVIEW_CB_VTRACK"},
        {4054, "IPC_MSG_ID_CAMWRITER_ENCODING_ISP_SET"}, {4066, "IPC_MSG_ID_CAMWRITER_TEST_REC_CHANGE"},
        {4067, "IPC_MSG_ID_PANELVIEW_LCD_ON_OFF_TEST"}, {4068, "IPC_MSG_ID_CAMWRITER_TEST_AUDIO_DUMP"},
        {4072, "IPC_MSG_ID_CAMWRITER_EXIT_SLEEP"},    {5002, "IPC_MSG_ID_WIFI_DATA_SEND"},
        {6001, "IPC_MSG_ID_RTEST_TIMER"},             {7000, "IPC_MSG_ID_HTTPD_SETPASSWD"},
        {7014, "IPC_MSG_ID_HTTPD_RECSTOPPED"},        {8000, "IPC_MSG_ID_STREAMER_STARTLIVE"},
        {9005, "IPC_MSG_ID_MAINCTL_FISHEYE_MOVE_POINT_SAVE"}, {9008, "IPC_MSG_ID_CAMWRITER_FISHEYE_SETTING"},
        {9009, "IPC_MSG_ID_MAX"},
    };
    for (const Anchor& a : anchors) {
        ASSERT_NE(IpcMsgName(a.value), nullptr) << a.value;
        EXPECT_STREQ(IpcMsgName(a.value), a.name);
        EXPECT_EQ(IpcMsgIdByName(a.name), a.value);
    }
    EXPECT_EQ(IPC_MSG_ID_MAX, 9009);
    EXPECT_EQ(IPC_MSG_ID_HTTPD_SETPASSWD, IPC_MSG_TYPE_HTTPD);
}

TEST(IpcMessageTable, HolesNameNothing) {
    // Gaps within and past the runs, such as 1216 to 1218 between 1215 and 1219; a lookup that
    // settled for the nearest row would fail.
    for (int id : {1216, 1217, 1218, 1236, 2062, 2063, 2064, 2065, 2119, 3032, 4073, 5003, 7015, 8005, 9010, 0, -1}) {
        EXPECT_EQ(IpcMsgName(id), nullptr) << id;
    }
    EXPECT_EQ(IpcMsgIdByName("IPC_MSG_ID_NO_SUCH"), -1);
    EXPECT_EQ(IpcMsgIdByName(nullptr), -1);
}

TEST(IpcMessageTable, NameValueRoundTripForEveryRow) {
    int named = 0;
    for (int v = 0; v < 10000; ++v) {
        const char* n = IpcMsgName(v);
        if (n == nullptr) continue;
        ++named;
        EXPECT_EQ(IpcMsgIdByName(n), v) << n;
    }
    // Equal to IpcMsgIdCount, so no row lies outside the scanned range or shares its value with
    // another.
    EXPECT_EQ(named, 488);
}

TEST(IpcMessageTable, NineReceiverTypes) {
    std::vector<int> types;
    for (int t = 0; t <= 10000; ++t) {
        if (IpcMsgIsType(t)) types.push_back(t);
    }
    EXPECT_EQ(types, (std::vector<int>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));
    EXPECT_STREQ(IpcMsgTypeName(9000), "IPC_MSG_TYPE_CONNECT");
}

struct CopyCase {
    int size;
    size_t target;
    int copied;
};

class IpcCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(IpcCopy, CopiesTheSmallestAndLeavesTheRest) {
    const CopyCase c = GetParam();
    IPCMessage m{};
    // The pattern runs from 1 to 251 and repeats, so no source byte is zero and neighbours differ.
    for (int i = 0; i < IPC_MSG_DATA_MAX; ++i) m.data[i] = static_cast<uint8_t>(i % 251 + 1);
    m.size = c.size;
    // The 16 bytes past the target keep 0xEE only if the copy respects the target's size.
    std::vector<uint8_t> dst(c.target + 16, 0xEE);
    EXPECT_EQ(IpcMsgCopy(dst.data(), c.target, m), c.copied);
    for (int i = 0; i < c.copied; ++i) ASSERT_EQ(dst[static_cast<size_t>(i)], m.data[i]);
    for (size_t i = static_cast<size_t>(c.copied); i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE) << i;
}

// The result is the least of size, target and the 800-byte payload, and 0 for a negative size: 900
// into 1000 gives 800, 5000 into 380 gives 380. The INT32 limits catch a size converted to
// unsigned before it is clamped.
INSTANTIATE_TEST_SUITE_P(Sizes, IpcCopy,
                         ::testing::Values(CopyCase{-5, 4, 0}, CopyCase{0, 776, 0}, CopyCase{2, 4, 2},
                                           CopyCase{4, 4, 4}, CopyCase{776, 4, 4}, CopyCase{776, 776, 776},
                                           CopyCase{800, 776, 776}, CopyCase{900, 800, 800},
                                           CopyCase{900, 1000, 800}, CopyCase{5000, 380, 380},
                                           CopyCase{INT32_MIN, 800, 0}, CopyCase{INT32_MAX, 1000, 800}));

TEST(IpcCopyText, UnterminatedNameIsCutAndTerminated) {
    IPCMessage m{};
    memset(m.data, 'A', sizeof m.data);  // no NUL anywhere
    m.size = 900;
    char name[64];
    memset(name, 'x', sizeof name);
    // A 64-byte buffer holds 63 characters and the NUL, which the returned count leaves out.
    EXPECT_EQ(IpcMsgCopyText(name, sizeof name, m), 63);
    EXPECT_EQ(name[63], '\0');
    EXPECT_EQ(std::string(name), std::string(63, 'A'));

    // An empty message still has to write the terminator, or the text of the previous copy would
    // remain in name.
    m.size = 0;
    EXPECT_EQ(IpcMsgCopyText(name, sizeof name, m), 0);
    EXPECT_EQ(name[0], '\0');
}
