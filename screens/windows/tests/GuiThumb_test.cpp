// The thumbnail cache over the recorder's thumbnail store on the card:
// fetched once per slot and path, broken or missing thumbnails kept black
// and not fetched again, copied into 3- and 4-byte pixel buffers; and the
// play list's thumbnail grid drawn from it.
#include "GuiThumb.h"

#include <memory>
#include <string>
#include <vector>

#include "GuiWindows.h"
#include "WindowsFixture.h"
#include "qenbb_avi.h"
#include "thumb.h"

using wintest::ImagePx;

namespace {

const char* const kGood = "/mnt/mmc/INF/20260304_090507_INF_1.avi";
const char* const kOther = "/mnt/mmc/EVENT/20260304_091007_EVT_1.avi";
const char* const kCut = "/mnt/mmc/INF/20260304_092007_INF_1.avi";
const char* const kJunk = "/mnt/mmc/PARK/20260304_093007_PRK_1.avi";
const char* const kMissing = "/mnt/mmc/USER/20260304_094007_USR_1.avi";

class Thumbs : public wintest::Fixture {
protected:
    void SetUp() override {
        wintest::Fixture::SetUp();
        // A red picture, so the byte order shows on the surface.
        std::vector<uint8_t> row(160 * 3);
        for (int x = 0; x < 160; ++x) row[x * 3] = 250, row[x * 3 + 1] = 10, row[x * 3 + 2] = 10;
        Store(kGood, QenJpegEncode(160, 90, 90, [&](int) { return row.data(); }));
        Store(kOther, QenJpegTestPicture(320, 180, 1, 80));
        std::vector<uint8_t> cut = QenJpegTestPicture(320, 180, 0, 80);
        cut.resize(cut.size() / 2);
        Store(kCut, cut);
        Store(kJunk, std::vector<uint8_t>(500, 0x5A));
    }
    void TearDown() override {
        ThumbDeInit();
        wintest::Fixture::TearDown();
    }
    static void Store(const char* path, const std::vector<uint8_t>& jpeg) {
        void* db = thumb_db_open(0);
        const THUMB_DB_ENTRY e{path, 0, 0, jpeg.data(), static_cast<int32_t>(jpeg.size())};
        ASSERT_EQ(thumb_db_insert(db, &e), 0) << path;
    }
    // Fetches (good or failed) seen in the cache's log while running f.
    template <typename F>
    static int Fetches(F f, std::string* log = nullptr) {
        testing::internal::CaptureStdout();
        f();
        const std::string out = testing::internal::GetCapturedStdout();
        if (log != nullptr) *log = out;
        int n = 0;
        for (const char* key : {"GetThumbList OK. index", "GetThumbList Error. index:"}) {
            for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) ++n;
        }
        return n;
    }
    // The slot's picture copied into a 120 x 64 buffer of 4-byte pixels
    // pre-filled with fill.
    static std::vector<uint32_t> Copy(int slot, uint32_t fill = 0xEEEEEEEEu) {
        std::vector<uint32_t> px(120 * 64, fill);
        CopyThumb2FB(px.data(), 120, 64, 4, 0, 0, slot);
        return px;
    }
};

TEST_F(Thumbs, FetchedOncePerSlotAndPath) {
    ThumbInit(6, 120, 64);
    EXPECT_EQ(Fetches([] { EXPECT_EQ(GetThumbList(0, kGood), 1); }), 1);
    EXPECT_EQ(Fetches([] { EXPECT_EQ(GetThumbList(0, kGood), 1); }), 0) << "the same path again";
    EXPECT_EQ(Fetches([] { EXPECT_EQ(GetThumbList(0, kOther), 1); }), 1) << "another path";
    EXPECT_EQ(Fetches([] { GetThumbList(1, kOther); }), 1) << "another slot";
    ThumbClear();
    EXPECT_EQ(Fetches([] { GetThumbList(0, kOther); }), 1) << "after a clear";
}

TEST_F(Thumbs, BrokenAndMissingThumbnailsStayBlackAndAreNotFetchedAgain) {
    ThumbInit(6, 120, 64);
    for (const char* path : {kCut, kJunk, kMissing}) {
        std::string log;
        EXPECT_EQ(Fetches([&] { EXPECT_EQ(GetThumbList(2, path), 1); }, &log), 1) << path;
        EXPECT_NE(log.find(std::string("GetThumbList Error. index:2, path:") + path), std::string::npos) << log;
        const std::vector<uint32_t> px = Copy(2);
        for (size_t i = 0; i < px.size(); i += 97) ASSERT_EQ(px[i], 0xEE000000u) << path << " pixel " << i;
        EXPECT_EQ(Fetches([&] { GetThumbList(2, path); }), 0) << path;
    }
}

TEST_F(Thumbs, CopiesKeepTheFourthByteAndStayInsideTheTarget) {
    ThumbInit(6, 120, 64);
    GetThumbList(0, kGood);
    const std::vector<uint32_t> px = Copy(0);
    // B, G, R bytes of a red picture, the fourth byte kept.
    const uint32_t p = px[64 * 60 + 30];
    EXPECT_EQ(p >> 24, 0xEEu);
    EXPECT_GT((p >> 16) & 0xFF, 200u) << std::hex << p;
    EXPECT_LT(p & 0xFF, 60u) << std::hex << p;
    // Placed near the corner of a small buffer: only what fits is written.
    std::vector<uint8_t> small(50 * 40 * 3 + 16, 0x77);
    CopyThumb2FB(small.data(), 50, 40, 3, 20, 30, 0);
    EXPECT_EQ(small[(30 * 50 + 20) * 3 + 2], small[(39 * 50 + 49) * 3 + 2]) << "both inside: the same red";
    EXPECT_GT(small[(30 * 50 + 20) * 3 + 2], 200);
    EXPECT_EQ(small[(29 * 50 + 49) * 3], 0x77) << "above the place";
    for (size_t i = 50 * 40 * 3; i < small.size(); ++i) EXPECT_EQ(small[i], 0x77) << "past the buffer";
    // The crop: a part placed at the origin.
    std::vector<uint8_t> crop(10 * 10 * 3, 0x77);
    CropThumb2FB(crop.data(), 10, 10, 3, 0, 0, 110, 60, 10, 10, 0);
    EXPECT_GT(crop[2], 200) << "inside the picture";
    EXPECT_EQ(crop[(5 * 10 + 0) * 3 + 2], 0x77) << "rows past the picture's height are skipped";
    // Slot indexes outside the cache copy nothing.
    EXPECT_EQ(Copy(6)[0], 0xEEEEEEEEu);
    EXPECT_EQ(Copy(-1)[0], 0xEEEEEEEEu);
}

TEST_F(Thumbs, CallsOutsideTheSetUpOnlyLog) {
    std::string log;
    Fetches(
        [] {
            ThumbDeInit();
            EXPECT_EQ(GetThumbList(0, kGood), -1);
            std::vector<uint32_t> px(4, 1);
            CopyThumb2FB(px.data(), 2, 2, 4, 0, 0, 0);
            EXPECT_EQ(px[0], 1u);
        },
        &log);
    EXPECT_NE(log.find("ThumbDeInit. thumlibst is not initialized."), std::string::npos);
    EXPECT_NE(log.find("GetThumbList. thumlibst is not initialized."), std::string::npos);
    ThumbInit(2, 120, 64);
    Fetches([] { ThumbInit(6, 120, 64); }, &log);
    EXPECT_NE(log.find("ThumbInit. Already thumlibst is initialized."), std::string::npos);
    EXPECT_EQ(GetThumbList(5, kGood), -1) << "the first set-up, two slots, holds";
    EXPECT_EQ(GetThumbList(1, nullptr), -1);
    EXPECT_EQ(GetThumbList(1, ""), -1);
    EXPECT_EQ(GetThumbList(-1, kGood), -1);
}

TEST_F(Thumbs, PlayListGridFetchesEachCellOnceAndShowsABrokenOneBlack) {
    PlayListInfo* p = GuiGetPlayListInfo();
    GuiClearPlayListInfo();
    p->listType = 1, p->totalNum = 3, p->currNum = 1, p->pageMax = 6, p->listSelectIndex = 0;
    const char* const page[3] = {kGood, kCut, kOther};
    ThumbInit(6, 120, 64);
    std::unique_ptr<CWindowBase> w(GuiCreatePlayListWindow(draw_, fonts_, 0, 0, 480, 320, 1));
    // What the play list does for each drawing of its page.
    auto show = [&] {
        for (int k = 0; k < 3; ++k) p->thumbStatus[k] = GetThumbList(k, page[k]) == 1 ? 1 : 2;
        w->Draw(0);
    };
    EXPECT_EQ(Fetches(show), 3);
    EXPECT_EQ(Fetches(show), 0) << "the same page again";
    Save("thumb_grid");
    // Cell 0 (selected, red picture) centred in its cell; the cell's focus
    // look around it.
    const uint32_t red = Px(6 + 64, 40 + 50);
    EXPECT_GT((red >> 16) & 0xFF, 200u) << std::hex << red;
    EXPECT_EQ(Px(8, 42), ImagePx(60));
    // Cell 1 (cut short): black in the middle of the normal cell.
    EXPECT_EQ(Px(141 + 64, 40 + 50) & 0xFFFFFF, 0u);
    EXPECT_EQ(Px(143, 42), ImagePx(59));
    // Cell 3 holds no file: its normal picture, no thumbnail.
    EXPECT_EQ(Px(6 + 64, 145 + 50), ImagePx(59));
}

}  // namespace
