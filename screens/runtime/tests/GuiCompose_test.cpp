// The compositors' pixel rules, one table, and the image family's checks.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "BoardPng.h"
#include "GuiApi.h"
#include "GuiTestSurface.h"
#include "TestBoard.h"

using guitest::Argb;
using guitest::Px;
using guitest::SetPx;

namespace {

// Draws tiny images of known pixels onto small surfaces and compares the result pixel by pixel,
// with the return value and the text on standard output where a call can refuse. A parameterised
// test runs one pixel through each compositor, and the tests after it cover placement, bounds
// checks, raw copies and loading. Tests that use surfaces call SdlScreen first and free what they
// made. The colour key is set through GuiSetColorKey before the cases that depend on it; its own
// alpha is 255, so a skipped key pixel cannot be explained by transparency.
constexpr uint32_t kKey = 0xFF010203;

// Each value stands for one call with fixed flags in the switch of OnePixel, so a new value needs
// a case there. Keep and Take differ in the sixth argument: 1 leaves the target's alpha, -1 writes
// the source's.
enum class Op { kImageDefault, kImageCopy, kImageBlendKeep, kImageBlendTake, kTextBlend, kTextRaw, kWhole };

// The three pixels are written as alpha, red, green, blue from the top byte down. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct RuleCase {
    const char* name;
    Op op;
    uint32_t src, dst, want;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of RuleCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class ComposeRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ComposeRule, OnePixel) {
    guitest::SdlScreen();
    GuiSetColorKey(nullptr, kKey);
    const RuleCase& c = GetParam();
    SDL_Surface* src = Argb(1, 1, c.src);
    // The one source pixel goes to the middle of a 3 x 3 target. The pixels around it have a value
    // of their own, so a write to a wrong place shows up at the corners.
    SDL_Surface* dst = Argb(3, 3, 0x11223344);
    SetPx(dst, 1, 1, c.dst);
    const SDL_Rect r{0, 0, 1, 1};
    switch (c.op) {
        case Op::kImageDefault: GuiComposeImageDefault(src, &r, dst, GuiPoint(1, 1)); break;
        case Op::kImageCopy: GuiComposeImage(src, &r, dst, GuiPoint(1, 1), 1, 0, 0); break;
        case Op::kImageBlendKeep: GuiComposeImage(src, &r, dst, GuiPoint(1, 1), 0, 1, 0); break;
        case Op::kImageBlendTake: GuiComposeImage(src, &r, dst, GuiPoint(1, 1), 0, -1, 0); break;
        case Op::kTextBlend: GuiComposeText(src, &r, dst, GuiPoint(1, 1), 0, 0); break;
        case Op::kTextRaw: GuiComposeText(src, &r, dst, GuiPoint(1, 1), 1, 0); break;
        case Op::kWhole: GuiComposeWholeImage(src, dst, GuiPoint(1, 1), 0); break;
    }
    EXPECT_EQ(Px(dst, 1, 1), c.want) << std::hex << Px(dst, 1, 1);
    EXPECT_EQ(Px(dst, 0, 0), 0x11223344u) << "neighbours untouched";
    EXPECT_EQ(Px(dst, 2, 2), 0x11223344u);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// Copying skips key and alpha-0 pixels but takes any other pixel whole, even a translucent one.
// Blending skips the same two, and raw text skips nothing, so alpha 0 overwrites the target. The
// blend_full case guards the top of the range: a plain division by 256 would turn 255 * 255 into
// 254 instead of 255.
INSTANTIATE_TEST_SUITE_P(
    Rules, ComposeRule,
    ::testing::Values(RuleCase{"copy_opaque", Op::kImageCopy, 0xFF102030, 0x80C8C8C8, 0xFF102030},
                      RuleCase{"copy_translucent_whole", Op::kImageCopy, 0x40102030, 0x80C8C8C8, 0x40102030},
                      RuleCase{"copy_skips_alpha0", Op::kImageCopy, 0x00FFFFFF, 0x80C8C8C8, 0x80C8C8C8},
                      RuleCase{"copy_skips_key", Op::kImageCopy, kKey, 0x80C8C8C8, 0x80C8C8C8},
                      RuleCase{"blend_mode0_is_copy", Op::kImageDefault, 0x80000000, 0x80C8C8C8, 0x80000000},
                      // 0 over 200 at alpha 128 gives 100; the target's alpha stays.
                      RuleCase{"blend_half", Op::kImageBlendKeep, 0x80000000, 0x33C8C8C8, 0x33646464},
                      // 255 over 0 at alpha 255 gives 255.
                      RuleCase{"blend_full", Op::kImageBlendKeep, 0xFFFFFFFF, 0x10000000, 0x10FFFFFF},
                      RuleCase{"blend_takes_alpha", Op::kImageBlendTake, 0x80000000, 0x33C8C8C8, 0x80646464},
                      RuleCase{"blend_skips_key", Op::kImageBlendKeep, kKey, 0x33C8C8C8, 0x33C8C8C8},
                      RuleCase{"blend_skips_alpha0", Op::kImageBlendTake, 0x00000000, 0x33C8C8C8, 0x33C8C8C8},
                      RuleCase{"text_blend_keeps_alpha", Op::kTextBlend, 0x80000000, 0xFFC8C8C8, 0xFF646464},
                      RuleCase{"text_raw_copies_transparent", Op::kTextRaw, 0x00000000, 0xFFC8C8C8, 0x00000000},
                      RuleCase{"whole_skips_key", Op::kWhole, kKey, 0xFFC8C8C8, 0xFFC8C8C8},
                      RuleCase{"whole_copies", Op::kWhole, 0x7F010101, 0xFFC8C8C8, 0x7F010101}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

TEST(Compose, PlacesOutsideTheTargetAreSkippedAndRotationPlaces) {
    guitest::SdlScreen();
    SDL_Surface* src = Argb(3, 2, 0xFF0000FF);
    SDL_Surface* dst = Argb(4, 4, 0);
    // Half the source lies left of and above the target.
    GuiComposeImage(src, nullptr, dst, GuiPoint(-2, -1), 1, 0, 0);
    // The null rectangle means the whole 3 x 2 source. Placed at (-2, -1), only its column 2 of
    // row 1 falls on the target, at (0, 0), so the neighbours to the right and below stay 0. The
    // compositor clips here, where the region members in the next test refuse.
    EXPECT_EQ(Px(dst, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Px(dst, 1, 0), 0u);
    EXPECT_EQ(Px(dst, 0, 1), 0u);
    SDL_FillRect(dst, nullptr, 0);
    // 180 degrees: logical (0, 0) lands on the physical (W-1, H-1).
    SDL_Surface* dot = Argb(1, 1, 0xFFABCDEF);
    GuiComposeImage(dot, nullptr, dst, GuiPoint(0, 0), 1, 0, 180);
    // With a 4 x 4 target, 4 - 1 - 0 is 3 in both directions. The two turns below start from (1,
    // 0) because 90 and 270 degrees then land on different pixels, (3, 1) and (0, 2).
    EXPECT_EQ(Px(dst, 3, 3), 0xFFABCDEFu);
    GuiComposeImage(dot, nullptr, dst, GuiPoint(1, 0), 1, 0, 90);  // (W-1-Y, X) = (3, 1)
    EXPECT_EQ(Px(dst, 3, 1), 0xFFABCDEFu);
    GuiComposeImage(dot, nullptr, dst, GuiPoint(1, 0), 1, 0, 45);  // any other: 270 -> (Y, H-1-X) = (0, 2)
    EXPECT_EQ(Px(dst, 0, 2), 0xFFABCDEFu);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SDL_FreeSurface(dot);
}

TEST(Compose, RegionMembersRefuseBadRectanglesWithTheirMessages) {
    guitest::SdlScreen();
    SDL_Surface* img = Argb(4, 4, 0xFF00FF00);
    SDL_Surface* dst = Argb(8, 8, 0);
    const SDL_Rect whole{0, 0, 4, 4};
    // From 2, a width of 4 reaches 6, past the image's 4. The rectangle overlaps the image, yet
    // the call must refuse it as a whole and not draw the part that fits.
    const SDL_Rect outside{2, 2, 4, 4};
    // The call is stored and not made at once, so that it runs inside the capture of standard
    // output. The lambdas hold references, so the surfaces and rectangles must outlive the table.
    struct Row {
        const char* what;
        std::function<int()> draw;
        const char* message;
    } rows[] = {
        {"size differs", [&] { return GuiIndirectDrawRegionImage(dst, GuiPoint(0, 0), GuiSize(3, 4), img, &whole); },
         "GuiIndirectDrawRegionImage - Source/Dest Rect error. sw:4,sh:4,dw:3,dh:4"},
        {"source leaves image",
         [&] { return GuiIndirectDrawRegionImage(dst, GuiPoint(0, 0), GuiSize(4, 4), img, &outside); },
         "GuiIndirectDrawRegionImage - Source Rect error. x:2,y:2,w:4,h:4"},
        {"target leaves surface",
         [&] { return GuiIndirectDrawRegionImage(dst, GuiPoint(6, 0), GuiSize(4, 4), img, &whole); },
         "GuiIndirectDrawRegionImage - Dest Rect error. x:6,y:0,w:4,h:4"},
        {"rotate target leaves surface", [&] { return GuiDirectRotateDrawImage(dst, GuiPoint(5, 5), 0, img, 1); },
         "GuiDirectRotateDrawImage - Rect error. x:5,y:5,w:4,h:4"},
        {"raw region size differs",
         [&] {
             return GuiDirectRotateDrawRegionImage(dst, GuiPoint(0, 0), GuiSize(2, 2), img, GuiPoint(0, 0),
                                                   GuiSize(3, 3));
         },
         "GuiDirectRotateDrawRegionImage - Source/Dest Rect error. sw:3,sh:3,dw:2,dh:2"},
        {"null image", [&] { return GuiDrawImage(dst, 0, 0, nullptr); }, "GuiDrawImage - Null image surfae"},
        {"null target", [&] { return GuiIndirectDrawImage(nullptr, 0, 0, img); },
         "GuiIndirectDrawImage - Null surface"},
    };
    for (const Row& r : rows) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(r.draw(), 0) << r.what;
        // The message may stand anywhere in the output, so a prefix is allowed, but its words and
        // numbers must match to the letter. The numbers show which rectangle was refused: for x 6
        // and width 4, the right edge of 10 lies beyond the target's 8.
        EXPECT_NE(testing::internal::GetCapturedStdout().find(r.message), std::string::npos) << r.what;
        // All rows share one target that starts as 0 and must stay so. A row that drew something
        // would make the rows after it fail too, so the first failure is the one to look at.
        EXPECT_TRUE(guitest::Changed(dst, 0).Empty()) << r.what;
    }
    // A negative source origin draws nothing and says nothing.
    testing::internal::CaptureStdout();
    // This refusal returns 0 like the others but prints no line, so the return value is the only
    // sign of it.
    EXPECT_EQ(GuiDirectRotateDrawRegionImage(dst, 0, GuiSize(2, 2), img, GuiPoint(-1, 0), GuiSize(2, 2)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The raw region copy puts the source rectangle where asked.
    SetPx(img, 1, 2, 0xFF123456);
    EXPECT_EQ(GuiDirectRotateDrawRegionImage(dst, GuiPoint(5, 6), GuiSize(2, 2), img, GuiPoint(1, 2), GuiSize(2, 2)),
              2);
    EXPECT_EQ(Px(dst, 5, 6), 0xFF123456u);
    // The image has no pixel of value 0, so every copied pixel counts as changed. The leftmost one
    // at column 5 shows that nothing was written left of the asked place.
    EXPECT_EQ(guitest::Changed(dst, 0).x0, 5);
    SDL_FreeSurface(img);
    SDL_FreeSurface(dst);
}

TEST(Compose, CopyBufferRefusesASmallerTargetAndCopiesRows) {
    uint32_t src[4 * 3], dst[5 * 4] = {};
    // Each source pixel carries its own index, so a value found in the target tells where it came
    // from.
    for (int i = 0; i < 12; ++i) src[i] = 0xFF000000u | static_cast<uint32_t>(i);
    const SDL_Rect s{1, 1, 2, 2}, small{0, 0, 1, 2}, big{2, 1, 3, 3};
    testing::internal::CaptureStdout();
    // The pitches are in bytes: 16 for four pixels of the source, 20 for five of the target. The
    // target rectangle is 1 wide and the source 2, so the call refuses and must leave the whole
    // buffer at 0.
    EXPECT_EQ(GuiCopyBuffer(src, &s, 16, dst, &small, 20), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[GuiCopyBuffer][3697] Parameter is wrong!\n");
    for (uint32_t v : dst) EXPECT_EQ(v, 0u);
    EXPECT_EQ(GuiCopyBuffer(src, &s, 16, dst, &big, 20), 1);
    // A larger target is accepted, and the source goes to its top left corner. Source (1, 1),
    // index 5, lands on (2, 1), index 7, and source (2, 2), index 10, lands on (3, 2), index 13.
    EXPECT_EQ(dst[1 * 5 + 2], src[1 * 4 + 1]);
    EXPECT_EQ(dst[2 * 5 + 3], src[2 * 4 + 2]);
    EXPECT_EQ(dst[1 * 5 + 4], 0u) << "only the source's width is copied";
}

// A PNG's colour-key pixel and its transparent pixel are never drawn; its
// opaque pixels land as they are, through the real loader.
TEST(Compose, PngKeyAndTransparentPixelsAreNotDrawn) {
    guitest::SdlScreen();
    bbtest::TestBoard board;
    const uint32_t pix[3] = {0xFF010203, 0x00FFFFFF, 0xFF405060};  // B,G,R,A bytes little-endian
    ASSERT_TRUE(
        BoardWritePng(board.Path("/mnt/mmc/k.png"), reinterpret_cast<const uint8_t*>(pix), 3, 1, 12, true, nullptr));
    GuiSetColorKey(nullptr, kKey);
    // The loader takes the board path and finds the file below the board root by itself, while the
    // writer above needed the host path from board.Path.
    SDL_Surface* img = GuiLoadImage("/mnt/mmc/k.png");
    ASSERT_NE(img, nullptr);
    SDL_Surface* dst = Argb(3, 1, 0xFF777777);
    // The result is 3 although two of the three pixels were skipped, so it does not count the
    // pixels drawn.
    EXPECT_EQ(GuiDrawImage(dst, 0, 0, img), 3);
    EXPECT_EQ(Px(dst, 0, 0), 0xFF777777u);
    EXPECT_EQ(Px(dst, 1, 0), 0xFF777777u);
    EXPECT_EQ(Px(dst, 2, 0), 0xFF405060u);
    // An image from GuiLoadImage goes back through GuiFreeSurface, while a surface made by the
    // test is freed with SDL directly.
    GuiFreeSurface(img);
    SDL_FreeSurface(dst);
}

TEST(Compose, MissingOrBrokenImagesLoadAsNothingWithTheirLine) {
    guitest::SdlScreen();
    bbtest::TestBoard board;
    // The text begins with the eight-byte PNG signature and then breaks off into plain words. The
    // file passes as a PNG by its start and fails only in decoding, a later failure than the
    // missing file's, yet both must give null and the same kind of line.
    board.Write("/mnt/mmc/broken.png", "\x89PNG\r\n\x1a\nnot really");
    for (const char* path : {"/mnt/mmc/none.png", "/mnt/mmc/broken.png"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(GuiLoadImage(path), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        // A search backwards from position 0 can only match at the start, so this checks that the
        // output begins with the prefix.
        EXPECT_EQ(out.rfind("IMG_Load: ", 0), 0u) << out;
        EXPECT_NE(out.find(path), std::string::npos) << out;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(GuiLoadImage(""), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "IMG_Load path NULL\n");
}

}  // namespace

namespace {

// The "Rotate" members place without rotating: raw rows copy every pixel, the
// SDL-blit ones use the image's own alpha.
TEST(Compose, RawRowsCopyEverythingAndTheBlitBlends) {
    guitest::SdlScreen();
    SDL_Surface* dst = Argb(6, 4, 0xFF808080);
    const uint32_t dump[4] = {0x00000000, 0xFF010203, 0x80FFFFFF, 0xFF00FF00};  // 2 x 2
    // No pitch is given, so the rows of the dump follow each other without a gap: the fourth value
    // is column 1 of row 1 and lands on (2, 2).
    EXPECT_EQ(GuiDirectRotateDrawDump(dst, GuiPoint(1, 1), GuiSize(2, 2), dump, 1), 2);
    EXPECT_EQ(Px(dst, 1, 1), 0x00000000u) << "transparent copied too";
    EXPECT_EQ(Px(dst, 2, 1), 0xFF010203u) << "the key copied too";
    EXPECT_EQ(Px(dst, 2, 2), 0xFF00FF00u);
    EXPECT_EQ(Px(dst, 3, 1), 0xFF808080u);
    // A full-width dump goes in one block.
    const uint32_t row[6] = {1, 2, 3, 4, 5, 6};
    // The result is the width: 6 for a 6 x 1 block, which the 2 x 2 block above could not tell
    // from the height.
    EXPECT_EQ(GuiDirectRotateDrawDump(dst, GuiPoint(0, 3), GuiSize(6, 1), row, 0), 6);
    EXPECT_EQ(Px(dst, 5, 3), 6u);

    SDL_Surface* img = Argb(1, 1, 0x80000000);  // black at half alpha
    // SDL blends by the alpha of each pixel only while SDL_SRCALPHA is set on the source;
    // otherwise the black would replace the grey. The 255 has no effect on an image with an alpha
    // channel.
    SDL_SetAlpha(img, SDL_SRCALPHA, 255);
    EXPECT_EQ(GuiIndirectRotateDrawImage(dst, GuiPoint(4, 0), 0, img), 1);
    // Only the lowest byte, blue, is taken. Black at 128 of 255 over grey 128 leaves about 64, and
    // the limits of 63 and 65 leave room for SDL's rounding.
    const uint32_t blended = Px(dst, 4, 0) & 0xFF;
    EXPECT_GE(blended, 0x3Fu);
    EXPECT_LE(blended, 0x41u) << "SDL's blend of half black over grey";
    testing::internal::CaptureStdout();
    // Column 6 is the first one past a target 6 wide, so even a single pixel does not fit. The
    // blit member refuses this itself, with its line, where SDL alone would clip it silently.
    EXPECT_EQ(GuiIndirectRotateDrawImage(dst, GuiPoint(6, 0), 0, img), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[GuiApi] GuiIndirectRotateDrawImage - Rect error. x:6,y:0,w:1,h:1\n");
    SDL_FreeSurface(img);
    SDL_FreeSurface(dst);
}

}  // namespace
