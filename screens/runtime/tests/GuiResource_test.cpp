// Colours, texts by language, font slots and every image of the tables,
// loaded from a board root made by `boardctl init`.
#include "GuiResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GuiApi.h"
#include "GuiPlaceholder.h"
#include "GuiStatusInfo.h"
#include "GuiTestSurface.h"
#include "TestBoard.h"
#include "setting.h"

namespace {

// Stops at the first zero unit, so the text must be terminated and not null. The copy matters
// because a later lookup may overwrite the buffer that t points to.
std::u16string U16(const Uint16* t) {
    std::u16string s;
    for (; *t != 0; ++t) s.push_back(static_cast<char16_t>(*t));
    return s;
}

// board_ is a member, so the board root exists before SetUp runs and stays until after the test
// body. SetUp then puts the settings at their defaults, so a language chosen by one test is set
// again for the next.
class Resource : public ::testing::Test {
protected:
    void SetUp() override {
        SettingSetDebeg(0, "TALO_FHD", "Gui-Config");
        MakeDefaultSetting();
    }
    bbtest::TestBoard board_;
};

TEST_F(Resource, TextsFollowTheLanguageSetting) {
    ASSERT_EQ(SetLanguageTypeValue(1), 1);
    EXPECT_EQ(U16(GuiGetIndexString(0)), u"Front");
    // One English buffer: the first pointer shows the second text.
    const Uint16* first = GuiGetIndexString(0);
    GuiGetIndexString(284);
    EXPECT_EQ(U16(first), u"Caution!, ahead");
    // Values 0 and 2 both select Korean. No reload comes between the setter and the lookup, so the
    // change has to show at once.
    for (int lang : {0, 2}) {
        ASSERT_EQ(SetLanguageTypeValue(lang), 1);
        EXPECT_EQ(U16(GuiGetIndexString(0)), u"전방") << lang;
        EXPECT_EQ(U16(GuiGetIndexString(236)), u"") << "a Korean message needing fewer lines";
    }
    // Ids just outside the table give an empty string rather than null, which is why U16 can read
    // the result. The language is still 2 from the loop above.
    for (int bad : {-1, 285}) EXPECT_EQ(U16(GuiGetIndexString(bad)), u"") << bad;
}

TEST_F(Resource, FontSlotsAndColours) {
    // 14, 20 and 24 points map to slots 0, 2 and 3; the other five sizes, smaller and larger
    // alike, share slot 1.
    const std::pair<int, int> slots[] = {{12, 1}, {14, 0}, {15, 1}, {18, 1}, {20, 2}, {22, 1}, {24, 3}, {30, 1}};
    for (auto [points, slot] : slots) EXPECT_EQ(GuiGetFontIndex(points), slot) << points;
    // Slot 4 is one past the last and falls back to 16 with a message, while slot 3 is valid and
    // silent, so exactly one line is expected.
    testing::internal::CaptureStdout();
    EXPECT_EQ(GuiGetFontSize(4), 16);
    EXPECT_EQ(GuiGetFontSize(3), 24);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Resource Error] Invalid font index:4\n");

    SDL_Color c;
    GuiGetIndexRGB(&c, 38);
    EXPECT_EQ(std::make_tuple(c.r, c.g, c.b, c.unused), std::make_tuple(83, 85, 88, 0));
    // c still holds 83, 85, 88 from the call before, so reading black here shows that index 44
    // writes the colour instead of leaving it untouched.
    GuiGetIndexRGB(&c, 44);
    EXPECT_EQ(std::make_tuple(c.r, c.g, c.b), std::make_tuple(0, 0, 0));
    guitest::SdlScreen();
    // The surface only supplies a pixel format: its masks put alpha on top, then red, green and
    // blue, so the expected values read as 0xAARRGGBB.
    SDL_Surface* s = guitest::Argb(1, 1);
    EXPECT_EQ(GuiGetIndexColor(s, GUI_COLOR_KEY_INDEX), 0xFF010203u);
    EXPECT_EQ(GuiGetIndexColor(s, 2), 0xFFFF0000u);
    SDL_FreeSurface(s);
    EXPECT_EQ(GuiGetIndexImagePath(355), nullptr);
}

// Every image id loads from the board root, in its own colour and size.
TEST_F(Resource, EveryImageOfTheTablesLoads) {
    guitest::SdlScreen();
    // Captures over the whole loop, so a message printed while loading any id fails the check
    // after it.
    testing::internal::CaptureStdout();
    for (int id = 0; id < GUI_IMAGE_COUNT; ++id) {
        SDL_Surface* img = GuiLoadImage(GuiGetIndexImagePath(id));
        // Must stop the test on null, because the next lines read the image's fields.
        ASSERT_NE(img, nullptr) << id;
        const GuiPlaceholderSize size = GuiPlaceholderSizeOf(id);
        EXPECT_EQ(img->w, size.w) << id;
        EXPECT_EQ(img->h, size.h) << id;
        const uint32_t rgb = GuiPlaceholderColor(GuiPlaceholderFirstId(id));
        // Placeholder colours hold red in the low byte and blue in the third, the reverse of the
        // surface pixel, so the two are swapped and alpha is set. For example 0x030201 becomes
        // 0xFF010203.
        const uint32_t want = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        EXPECT_EQ(guitest::Px(img, img->w / 2, img->h / 2), want) << id;
        GuiFreeSurface(img);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Distinct files have distinct colours, none of them the colour key.
    for (int a = 0; a < GUI_IMAGE_COUNT; ++a) {
        // 0x030201 is red 1, green 2, blue 3, the same colour that GUI_COLOR_KEY_INDEX gives as
        // 0xFF010203 above.
        EXPECT_NE(GuiPlaceholderColor(a), 0x030201u);
        // Starting at a + 1 compares each pair once. The check runs over ids, not files, so the
        // colour function may not repeat a value even for ids that share an image.
        for (int b = a + 1; b < GUI_IMAGE_COUNT; ++b) EXPECT_NE(GuiPlaceholderColor(a), GuiPlaceholderColor(b));
    }
}

// Relative luminance of an sRGB colour, as for a contrast ratio.
double Luminance(int r, int g, int b) {
    // Undoes the sRGB gamma: a straight line near black and a power curve above it. The weights
    // below add up to 1, so black gives 0 and white gives 1.
    auto lin = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

// The texts the layouts draw over placeholder images read in a screen dump:
// every pair of an image and a text colour drawn over it keeps a contrast of
// at least 3 to 1 (the sizes are 14 points and more).
TEST_F(Resource, TextsReadOnThePlaceholdersUnderThem) {
    struct Pair {
        int image, colour;
        const char* where;
    };
    // The pairs are listed by hand, so a layout that draws a text colour over another image needs
    // its own row here to be checked.
    const Pair pairs[] = {
        {55, 24, "play list header"},       {56, 25, "play list row"},        {57, 26, "play list selected row"},
        {172, 35, "settings title bar"},    {173, 36, "settings list title"}, {173, 37, "settings list value"},
        {176, 36, "settings value row"},    {177, 37, "settings chosen row"}, {179, 36, "integrity row name"},
        {179, 37, "integrity row OK"},      {311, 41, "popup title"},         {311, 42, "popup line"},
        {312, 43, "popup yes"},             {314, 43, "popup no"},            {316, 43, "popup OK"},
        {339, 41, "event box label"},       {339, 42, "event box value"},     {340, 0, "caution box"},
        {211, 42, "information lines"},     {221, 43, "initialization"},      {221, 42, "information lines"},
        {223, 43, "exit"},                  {244, 1, "speed labels"},         {346, 41, "upgrade title"},
        {346, 42, "upgrade lines"},         {38, 22, "settings main"},        {156, 22, "recording button"},
        {26, 0, "live menu button"},        {39, 0, "main menu button"},
    };
    for (const Pair& p : pairs) {
        const uint32_t rgb = GuiPlaceholderColor(GuiPlaceholderFirstId(p.image));
        SDL_Color c;
        GuiGetIndexRGB(&c, p.colour);
        // The 0.05 on both sides is the contrast ratio's allowance for stray light and keeps the
        // divisor above zero: white on black gives 1.05 / 0.05 = 21. Red is taken from the low
        // byte, as in the placeholder colours.
        const double a = Luminance(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF) + 0.05;
        const double t = Luminance(c.r, c.g, c.b) + 0.05;
        // Dividing the larger by the smaller makes the ratio the same for light text on dark and
        // dark text on light.
        EXPECT_GE(std::max(a, t) / std::min(a, t), 3.0) << p.where << ": image " << p.image << ", colour " << p.colour;
    }
}

TEST_F(Resource, StatusBlocksStartEmpty) {
    const PlayListInfo* p = GuiGetPlayListInfo();
    EXPECT_EQ(p->totalNum, 0);
    EXPECT_EQ(p->pageMax, 0);
    EXPECT_EQ(p->rowName[5][0], '\0');
    EXPECT_EQ(GuiGetSettingListInfo()->currentMenu.itemCount, 0);
    for (const KSIntegrityRow& r : GuiGetKSIntegrityInfo()->row) EXPECT_EQ(r.name[0] + r.status, 0);
    // Sets a field first so that the clear has something to undo; the block was already zero.
    GuiGetPlayListInfo()->totalNum = 9;
    GuiClearPlayListInfo();
    EXPECT_EQ(GuiGetPlayListInfo()->totalNum, 0);
}

}  // namespace
