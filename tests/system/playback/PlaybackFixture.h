// Playback tests: clips recorded once by camwriter (front 320x240 at 10
// frames a second, rear 160x120 at 5, 8 s each), copied onto each test's
// board card; clipview run in that board root; a peer that plays the screen
// program on the queue (sends type 3000, takes the reports of type 2000).
#pragma once

#include <chrono>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IpcMessage.h"
#include "PlayerInfo.h"
#include "TestBoard.h"

namespace playtest {

constexpr int kFrontW = 320, kFrontH = 240, kFrontFrames = 80;
constexpr int kRearW = 160, kRearH = 120, kRearFrames = 40;
constexpr int kClipMs = 8000;
constexpr const char* kFront = "/mnt/mmc/INF/front.avi";
constexpr const char* kRear = "/mnt/mmc/INF/rear.avi";

// Host paths of the recorded clips (made on first use).
const std::string& FrontClipHost();
const std::string& RearClipHost();

struct Report {
    int id = 0;
    PlayerInfo info{};
};

class ScreenPeer {
public:
    explicit ScreenPeer(int key);
    void Send(int id, const void* data, int size);
    void SendInt(int id, int32_t v) { Send(id, &v, sizeof v); }
    void Play(const PlayerInfo& request) { Send(IPC_MSG_ID_CLIPVIEW_PLAY, &request, sizeof request); }
    // The next report with that id (skipping others), or id 0 on time-out.
    Report WaitFor(int id, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Every report taken so far.
    const std::vector<Report>& Log() const { return log_; }
    size_t Mark() const { return next_; }
    void Poll();

private:
    int qid_ = -1;
    std::vector<Report> log_;
    size_t next_ = 0;  // first report WaitFor has not handed out
};

// A play request as the screens build it: one to four paths.
PlayerInfo Request(const std::vector<std::string>& paths, int speed = 1, int pipType = 2);

// A board with the clips on its card and the frame buffer file.
class PlayBoard {
public:
    PlayBoard();
    bbtest::TestBoard board;
    std::unique_ptr<bbtest::TestProcess> Start(const std::vector<std::string>& args = {},
                                               const std::map<std::string, std::string>& env = {});
    // B,G,R of the frame buffer at (x, y).
    void Pixel(int x, int y, int bgr[3]) const;
};

// The test picture's bar colour (R,G,B) of bar k of channel ch.
void BarColour(int k, int ch, int rgb[3]);
// Whether the frame buffer at (x, y) shows that colour (JPEG-close).
bool ShowsColour(const PlayBoard& b, int x, int y, const int rgb[3]);

}  // namespace playtest
