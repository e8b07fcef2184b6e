// panelview's test start modes that show this library's drawings: the
// park-event summary ("EVENT") and the deleted-file result ("KS") reach the
// frame buffer.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BoardScreen.h"
#include "GuiPlaceholder.h"
#include "TestBoard.h"

namespace {

using namespace std::chrono_literals;

// The frame buffer shows a placeholder image's colour at x, y.
bool Shows(const bbtest::TestBoard& board, int x, int y, int image) {
    // The file is read again on each call, as another process draws into it. A file still too
    // short for the pixel counts as not shown yet, so the caller's wait goes on.
    std::ifstream f(board.Path("/dev/fb0"), std::ios::binary);
    std::vector<uint8_t> fb((std::istreambuf_iterator<char>(f)), {});
    const size_t at = static_cast<size_t>(y) * kBoardFbStride + static_cast<size_t>(x) * 4;
    if (fb.size() < at + 4) return false;
    const uint32_t rgb = GuiPlaceholderColor(GuiPlaceholderFirstId(image));
    // The frame buffer holds the red byte first, then green and blue.
    return fb[at] == ((rgb >> 16) & 0xFF) && fb[at + 1] == ((rgb >> 8) & 0xFF) && fb[at + 2] == (rgb & 0xFF);
}

// Runs the real program on a test board of its own for each mode and judges it by the frame buffer
// alone. Picture 311 is the popup background in both; the other spots tell the two apart.
TEST(StartModes, ParkEventSummaryAndIntegrityResultReachTheDisplay) {
    struct Case {
        const char* mode;
        std::vector<std::pair<std::pair<int, int>, int>> spots;
    };
    const Case cases[] = {{"EVENT", {{{2, 2}, 311}, {{38, 71}, 339}}},
                          {"KS", {{{2, 2}, 311}, {{196, 72}, 327}, {{16, 226}, 316}}}};
    for (const Case& c : cases) {
        bbtest::TestBoard board;
        bbtest::TestProcess p({bbtest::ProgramDir() + "/panelview", "-s", c.mode}, board.Env());
        for (const auto& s : c.spots) {
            // The program draws in its own time, so each spot is polled for up to ten seconds.
            EXPECT_TRUE(bbtest::WaitFor([&] { return Shows(board, s.first.first, s.first.second, s.second); }, 10s))
                << c.mode << ": image " << s.second << "\n"
                << p.Output();
        }
        EXPECT_EQ(p.Output().find("no such window"), std::string::npos);
        p.Signal(SIGTERM);
        // Ending by SIGTERM is expected to give exit status 1, not 0.
        EXPECT_EQ(p.Wait(10s), 1);
    }
}

}  // namespace
