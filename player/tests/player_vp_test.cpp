// The engine layer against the host engine: the display records and their
// order per layout, the media record, the zoom rectangle, the thumbnail
// request's size check, and the refusals without an engine.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "BbLog.h"
#include "TestBoard.h"
#include "PlayerInfo.h"
#include "player_vp.h"

namespace {

// Collects log text for as long as it lives. The sink is a plain function with a pointer beside
// it, so Sink gets the object back from self, and the destructor has to unset it or later log
// lines would go to a dead object. The mutex is there because a line may be logged from another
// thread than the test's. The text adds up, so Has also finds lines of earlier calls.
struct Log {
    std::mutex mu;
    std::string text;
    static void Sink(const char* t, void* self) {
        auto* me = static_cast<Log*>(self);
        std::lock_guard<std::mutex> lock(me->mu);
        me->text += t;
    }
    Log() { BbLogSetSink(Sink, this); }
    ~Log() { BbLogSetSink(nullptr, nullptr); }
    bool Has(const char* s) {
        std::lock_guard<std::mutex> lock(mu);
        return text.find(s) != std::string::npos;
    }
};

// The board is a member, so it is built before SetUp and goes after TearDown: the engine is
// created and destroyed while the board exists.
class PlayerVp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(PLAYER_VP_Init(), 1); }
    void TearDown() override { PLAYER_VP_DeInit(); }
    // Copies out the display calls noted by the host engine; 16 places are ample for the 5 calls
    // of the longest case.
    std::vector<QENPLAYER_HOST_DISPLAY_CALL> Calls() {
        QENPLAYER_HOST_DISPLAY_CALL c[16];
        const int n = QENPLAYER_HostDisplayCalls(PLAYER_VP_Handle(), c, 16);
        return std::vector<QENPLAYER_HOST_DISPLAY_CALL>(c, c + n);
    }
    bbtest::TestBoard board;
};

// F the whole display, S its upper right quarter, Z an all-zero record.
enum Place { F, S, Z };

// One expected engine call. topmost is the flag noted with the call, top the stacking value inside
// the record: for (2, 0) channel 1 comes first with topmost 1 and top 2, then channel 0 with 0 and
// 1.
struct Expected {
    int channel;
    int topmost;
    Place place;
    int top;
    int enable;
};

struct LayoutCase {
    int chNum;
    int pipType;
    std::vector<Expected> calls;
};

const LayoutCase kLayouts[] = {
    {2, 0, {{1, 1, S, 2, 1}, {0, 0, F, 1, 1}}},
    {2, 20, {{1, 1, S, 2, 1}, {0, 0, F, 1, 1}}},  // outside 1..13: as 0
    {2, 1, {{0, 1, S, 2, 1}, {1, 0, F, 1, 1}}},
    {2, 8, {{1, 1, F, 2, 1}, {0, 0, S, 1, 1}}},
    {1, 9, {{0, 1, F, 2, 1}}},
    {0, 2, {{0, 1, Z, 0, 0}}},
    // The topmost entry is a channel the media lacks: a zero record first.
    {2, 7, {{2, 1, Z, 0, 0}, {0, 0, F, 1, 1}, {1, 0, F, 2, 1}}},
    {3, 2, {{0, 1, F, 3, 1}, {1, 0, F, 1, 1}, {2, 0, F, 2, 1}}},
    {4, 3, {{1, 1, F, 4, 1}, {0, 0, F, 1, 1}, {2, 0, F, 2, 0}, {3, 0, F, 3, 0}}},
    // Duplicate tops: the first highest is the topmost; all are as large.
    {5, 10, {{3, 1, F, 5, 1}, {0, 0, F, 1, 1}, {1, 0, F, 4, 1}, {2, 0, F, 3, 1}, {4, 0, F, 3, 1}}},
    {5, 7, {{2, 1, F, 5, 1}, {0, 0, F, 1, 1}, {1, 0, F, 2, 1}, {3, 0, F, 3, 0}, {4, 0, F, 2, 0}}},
};

TEST_F(PlayerVp, DisplayRecordsInTheirOrderPerLayout) {
    for (const LayoutCase& lc : kLayouts) {
        SCOPED_TRACE("chNum " + std::to_string(lc.chNum) + " pipType " + std::to_string(lc.pipType));
        // Drops the calls of the case before; the size check below counts those of one SetDisplay.
        PLAYER_VP_Reset();
        EXPECT_EQ(PLAYER_VP_SetDisplay(lc.chNum, lc.pipType), 1);
        const auto calls = Calls();
        ASSERT_EQ(calls.size(), lc.calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            const Expected& e = lc.calls[i];
            const QENPLAYER_DISPLAY_DEV& r = calls[i].record;
            EXPECT_EQ(calls[i].channel, e.channel) << i;
            EXPECT_EQ(calls[i].topmost, e.topmost) << i;
            // The whole record has to be zero, display size and channel field included: for (2, 7)
            // the call names channel 2 while its record says 0.
            if (e.place == Z) {
                const QENPLAYER_DISPLAY_DEV zero{};
                EXPECT_EQ(memcmp(&r, &zero, sizeof r), 0) << i;
                continue;
            }
            EXPECT_EQ(r.dispWidth, 480);
            EXPECT_EQ(r.dispHeight, 320);
            EXPECT_EQ(r.startx, e.place == S ? 240 : 0) << i;
            EXPECT_EQ(r.starty, 0);
            EXPECT_EQ(r.width, e.place == S ? 240 : 480) << i;
            EXPECT_EQ(r.height, e.place == S ? 160 : 320) << i;
            EXPECT_EQ(r.top, e.top) << i;
            EXPECT_EQ(r.enable, e.enable) << i;
            EXPECT_EQ(r.channel, e.channel);
        }
    }
}

TEST_F(PlayerVp, MediaRecordSlotsAndCount) {
    Log log;
    QENPLAYER_MEDIA m{};
    EXPECT_EQ(PLAYER_VP_SetMedia("/mnt/mmc/INF/a.avi", "", nullptr, nullptr, 1, 0), 0);
    ASSERT_TRUE(QENPLAYER_HostMedia(PLAYER_VP_Handle(), &m));
    // With a single file each slot repeats its path; the empty and the null paths count as none.
    for (auto& p : m.path) EXPECT_STREQ(p, "/mnt/mmc/INF/a.avi");
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.multidec, 0);
    EXPECT_EQ(m.still, 0);

    EXPECT_EQ(PLAYER_VP_SetMedia("/a.avi", "/b.avi", nullptr, nullptr, 2, 0), 0);
    ASSERT_TRUE(QENPLAYER_HostMedia(PLAYER_VP_Handle(), &m));
    EXPECT_STREQ(m.path[0], "/a.avi");
    EXPECT_STREQ(m.path[1], "/b.avi");
    // From two files on, the slots past the given paths stay empty instead of repeating the first,
    // and multidec turns 1.
    for (int i = 2; i < 5; ++i) EXPECT_STREQ(m.path[i], "");
    EXPECT_EQ(m.multidec, 1);

    // A count of 7 is logged and cut to 5, and the call still succeeds.
    EXPECT_EQ(PLAYER_VP_SetMedia("/a.avi", "/b.avi", "/c.avi", "/d.avi", 7, 0), 0);
    EXPECT_TRUE(log.Has("filenum(7) is over than QENPLAYER_MAX_TRACK(5)"));
    ASSERT_TRUE(QENPLAYER_HostMedia(PLAYER_VP_Handle(), &m));
    EXPECT_EQ(m.count, 5);

    EXPECT_EQ(PLAYER_VP_SetMedia("/p.jpg", nullptr, nullptr, nullptr, 1, 1), 0);
    ASSERT_TRUE(QENPLAYER_HostMedia(PLAYER_VP_Handle(), &m));
    // Read by its byte offset, so that the flag's place in the record is pinned along with its
    // value.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&m)[332], 1);
}

// The same rectangle is sent twice, differing in the first word alone. With step 0 the engine gets
// an empty rectangle; with step 1 it gets words 2 and 3 as x and y and words 8 and 9 as width and
// height.
TEST_F(PlayerVp, ZoomRectangleOnlyWithAStep) {
    QENPLAYER_ZOOM z{};
    const int32_t off[PLAYER_ZOOM_WORDS] = {0, 2, 10, 20, 480, 320, 480, 320, 240, 160};
    EXPECT_EQ(PLAYER_VP_Zoom(off), 1);
    ASSERT_TRUE(QENPLAYER_HostZoom(PLAYER_VP_Handle(), &z));
    EXPECT_EQ(z.x | z.y | z.w | z.h, 0);
    const int32_t on[PLAYER_ZOOM_WORDS] = {1, 2, 10, 20, 480, 320, 480, 320, 240, 160};
    EXPECT_EQ(PLAYER_VP_Zoom(on), 1);
    ASSERT_TRUE(QENPLAYER_HostZoom(PLAYER_VP_Handle(), &z));
    EXPECT_EQ(z.x, 10);
    EXPECT_EQ(z.y, 20);
    EXPECT_EQ(z.w, 240);
    EXPECT_EQ(z.h, 160);
}

// A wrong size is refused with a log line and a null request without reaching for its bytes; both
// give 0.
TEST_F(PlayerVp, ThumbnailRequestMustBe184Bytes) {
    Log log;
    std::vector<uint8_t> req(380, 0);
    EXPECT_EQ(PLAYER_VP_GetThumbnail(req.data(), 380), 0);
    EXPECT_TRUE(log.Has("PLAYER_VP_GetThumbnail: Invalid argsize (380)"));
    EXPECT_EQ(PLAYER_VP_GetThumbnail(nullptr, 184), 0);
    // The right size reaches the engine, which has nothing playing.
    EXPECT_EQ(PLAYER_VP_GetThumbnail(req.data(), 184), 0);
}

// Stands outside the fixture, whose SetUp insists on a working engine.
TEST(PlayerVpNoEngine, EveryCallRefusedWithoutAHandle) {
    bbtest::TestBoard board;
    // Has to be in place before Init, which then fails to create the engine.
    board.Write("/run/qenplayer/init_fail", "1");
    Log log;
    EXPECT_EQ(PLAYER_VP_Init(), 0);
    EXPECT_TRUE(log.Has("Player create failed, will be destroy"));
    int32_t ch = 0, w[4] = {}, h[4] = {}, t = 0;
    // The refusal value differs per call: -1 from those that pass on engine results, 0 from those
    // that answer 1 on success.
    EXPECT_EQ(PLAYER_VP_SetMedia("/a.avi", nullptr, nullptr, nullptr, 1, 0), -1);
    EXPECT_EQ(PLAYER_VP_GetMediaInfo(1, &ch, w, h, &t), 0);
    EXPECT_EQ(PLAYER_VP_Play(1, 2, 1), -1);
    EXPECT_EQ(PLAYER_VP_GetPos(&t), -1);
    EXPECT_TRUE(log.Has("No player handle!"));
    // Ending the layer without an engine still counts as success.
    EXPECT_EQ(PLAYER_VP_DeInit(), 1);
}

}  // namespace
