// Screenshots of the frame buffer as BMP files, and the CAPTURE tour of a
// running panelview, each file read back by ImageMagick.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BoardScreen.h"
#include "GuiLog.h"
#include "GuiPlaceholder.h"
#include "GuiResource.h"
#include "GuiScreenShot.h"
#include "TestBoard.h"

namespace {

using namespace std::chrono_literals;

// A folder that cannot be opened gives an empty list, the same as a folder without screenshots.
std::vector<std::string> Bmps(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".bmp") == 0) out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    // readdir returns names in no fixed order. The tour test takes files[0] as the first step, so
    // it relies on names that sort by time.
    std::sort(out.begin(), out.end());
    return out;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Reads a little-endian value, as BMP headers store them: bytes 36 00 00 00 (hex) give 54. The top
// byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24 would
// not fit an int. The caller makes sure that at + 3 is inside the buffer.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(ScreenShot, WritesTheFrameBufferBottomUp) {
    bbtest::TestBoard board;
    ScreenShot();  // no folder yet: nothing is written
    EXPECT_TRUE(Bmps(board.Path("/mnt/mmc/SCREENSHOT")).empty());

    ASSERT_EQ(mkdir(board.Path("/mnt/mmc/SCREENSHOT").c_str(), 0755), 0);
    std::vector<uint8_t> fb(kBoardFbBytes, 0);
    fb[0] = 1, fb[1] = 2, fb[2] = 3;  // top-left; the fourth byte is padding here
    // Offset of the bottom row: the full stride of each row above it, not just its visible pixels.
    const size_t last = static_cast<size_t>(kBoardFbStride) * (kBoardFbHeight - 1);
    fb[last + 0] = 10, fb[last + 1] = 20, fb[last + 2] = 30;  // bottom-left B, G, R
    // The temporary stream is closed at the end of this statement, so the whole frame is on disk
    // before ScreenShot reads it.
    std::ofstream(board.Path("/dev/fb0"), std::ios::binary).write(reinterpret_cast<const char*>(fb.data()),
                                                                   static_cast<std::streamsize>(fb.size()));
    // The level is taken from the environment by GuiDebugInit, so it is called after setting the
    // variable and again after removing it; otherwise later tests in this process would keep the
    // extra output.
    setenv("BB_DEBUG_GUI", "3", 1);
    GuiDebugInit();
    testing::internal::CaptureStdout();
    ScreenShot();
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("BB_DEBUG_GUI");
    GuiDebugInit();
    // Both headers, field by field: the two sizes and all sixteen fields.
    size_t lines = 0;
    // Visits each "[GUI] " tag and counts those followed by "bmp" or "sizeof". The tag is 6
    // characters long, hence at + 6; other debug lines are not counted.
    for (size_t at = out.find("[GUI] "); at != std::string::npos; at = out.find("[GUI] ", at + 1))
        lines += out.compare(at + 6, 3, "bmp") == 0 || out.compare(at + 6, 6, "sizeof") == 0;
    EXPECT_EQ(lines, 18u) << out;
    for (const char* field : {"bmpFileHdr.bfOffBits   - 54\n", "bmpInfoHdr.biPlanes \t   - 1\n",
                              "bmpInfoHdr.biBitCount\t   - 24\n", "sizeof(BITMAPINFOHEADER)   - 40\n",
                              "bmpInfoHdr.biClrImportant  - 0\n"})
        EXPECT_NE(out.find(field), std::string::npos) << field << out;
    const std::vector<std::string> files = Bmps(board.Path("/mnt/mmc/SCREENSHOT"));
    ASSERT_EQ(files.size(), 1u);
    const std::vector<uint8_t> bmp = ReadAll(files[0]);
    // 460800 bytes. A row is 480 * 3 = 1440 bytes, already a multiple of 4, so the BMP needs no
    // row padding and the file is 460854 bytes in all.
    const uint32_t image = 480 * 320 * 3;
    ASSERT_EQ(bmp.size(), 54u + image);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Header offsets: 2 is the file size, 10 the start of the pixels, 18 the width, 22 the height
    // and 34 the image size. A positive height means that rows are stored bottom up.
    EXPECT_EQ(U32(bmp, 2), 54 + image);
    EXPECT_EQ(U32(bmp, 10), 54u);
    EXPECT_EQ(U32(bmp, 18), 480u);
    EXPECT_EQ(U32(bmp, 22), 320u);
    EXPECT_EQ(U32(bmp, 34), image);
    // The first row of the file is the screen's bottom row.
    EXPECT_EQ(bmp[54], 10);
    EXPECT_EQ(bmp[55], 20);
    EXPECT_EQ(bmp[56], 30);
    // The screen's top row is the last in the file: 54 + 319 * 1440 = 459414.
    const size_t top = 54 + static_cast<size_t>(319) * 480 * 3;
    EXPECT_EQ(bmp[top], 1);
    EXPECT_EQ(bmp[top + 1], 2);
    EXPECT_EQ(bmp[top + 2], 3);
    // This byte is the blue of the second pixel. It follows directly because the frame buffer's
    // fourth byte is dropped on the way to 24 bits.
    EXPECT_EQ(bmp[top + 3], 0) << "a black pixel stays black";
    std::string id;
    ASSERT_EQ(bbtest::RunCapture("identify " + files[0], &id), 0) << id;
    EXPECT_NE(id.find(" BMP"), std::string::npos) << id;
    EXPECT_NE(id.find("480x320"), std::string::npos) << id;
}

TEST(ScreenShot, TheCaptureTourSavesEachStep) {
    bbtest::TestBoard board;
    bbtest::TestProcess p({bbtest::ProgramDir() + "/panelview", "-s", "CAPTURE"},
                          board.Env({{"BB_SIM_SPEED", "50"}}));
    // The files are listed only after this line has appeared, so the tour's shots are already
    // there. No folder is made here, so the running program has to provide it.
    ASSERT_TRUE(p.WaitOutput("Popup Display End\n", 30s)) << p.Output();
    const std::vector<std::string> files = Bmps(board.Path("/mnt/mmc/SCREENSHOT"));
    EXPECT_GE(files.size(), 7u) << p.Output();  // two steps within one millisecond share a name
    SDL_Color c;
    GuiGetIndexRGB(&c, 1);
    for (const std::string& f : files) {
        std::string id;
        ASSERT_EQ(bbtest::RunCapture("identify " + f, &id), 0) << id;
        EXPECT_NE(id.find("480x320"), std::string::npos) << id;
    }
    ASSERT_FALSE(files.empty());
    // The first step fills the screen with colour 1.
    const std::vector<uint8_t> first = ReadAll(files[0]);
    ASSERT_GT(first.size(), 60u);
    // Bytes 54 to 56 are the bottom-left pixel in the file's blue, green, red order.
    EXPECT_EQ(first[54], c.b);
    EXPECT_EQ(first[55], c.g);
    EXPECT_EQ(first[56], c.r);
    EXPECT_NE(p.Output().find("Screenshot save ok"), std::string::npos);
    // The three camera popups show the popup background (top-left pixel,
    // the last row of the file).
    const uint32_t bg = GuiPlaceholderColor(311);
    int popups = 0;
    for (const std::string& f : files) {
        const std::vector<uint8_t> b = ReadAll(f);
        const size_t top = 54 + static_cast<size_t>(319) * 480 * 3;
        if (b.size() < top + 3) continue;
        // Adds 1 when all three bytes match. The placeholder colour has blue in its third byte
        // while the file stores blue first, so the shifts run from 16 down to 0.
        popups += b[top] == ((bg >> 16) & 0xFF) && b[top + 1] == ((bg >> 8) & 0xFF) && b[top + 2] == (bg & 0xFF);
    }
    EXPECT_GE(popups, 2) << "two steps within one millisecond share a name";
    p.Signal(SIGTERM);
    // SIGTERM has to end the program within the time limit, and the status expected then is 1, not
    // 0.
    EXPECT_EQ(p.Wait(10s), 1);
}

}  // namespace
