/*
 * Records one front and one rear clip with the recorder program, keeps them for the life of the
 * test process, and gives each test board its own copies. The recording happens on the first call
 * that needs a clip path, normally from the PlayBoard constructor, so that first test pays for it.
 * ScreenPeer then talks to the player over a System V message queue, logging what it receives and
 * handing it out in order. Pixel and ShowsColour check the picture by reading the frame buffer
 * file against the known bar colours.
 */
#include "PlaybackFixture.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "ControllerPeer.h"

namespace playtest {

namespace {

using namespace std::chrono_literals;

// The text holds an 8-byte head (id, then payload size) and up to 800 bytes of payload. The queue
// calls take the size of text alone, without mtype.
struct Wire {
    long mtype;
    uint8_t text[808];
};

struct Clips {
    std::string dir, front, rear;
    Clips() {
        char tmpl[] = "/tmp/bbclips.XXXXXX";
        if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
        dir = tmpl;
        // The recorder's clips, fast: 8 s clips at 40 times real time.
        bbtest::TestBoard rec;
        rectest::ControllerPeer peer(rec.IpcKey());
        CAMWRITER_INFO info = rectest::TwoChannels();
        info.durationDrive = kClipMs;
        {
            bbtest::TestProcess cw({bbtest::ProgramDir() + "/camwriter"}, rec.Env({{"BB_SIM_SPEED", "40"}}));
            peer.SendInfo(4001, info);
            if (peer.WaitFor(IPC_MSG_ID_MAINCTL_ENCODING_STARTED, 10s) < 0) throw std::runtime_error("no recording");
            int at = -1;
            // With at = -1 the first search starts at index 0; the second starts just past the
            // first match, so one report cannot count twice.
            for (int n = 0; n < 2; ++n) {
                at = peer.WaitFor(IPC_MSG_ID_MAINCTL_ENCODING_INF_REC_DONE, 20s, static_cast<size_t>(at + 1));
                if (at < 0) throw std::runtime_error("no clip");
            }
            // Taken before the stop request, so only messages that arrive after it can satisfy the
            // wait.
            const size_t mark = peer.Size();
            peer.SendInfo(4002, info);
            peer.WaitFor(IPC_MSG_ID_MAINCTL_ENCODING_STOPPED, 10s, mark);
        }
        const std::string inf = rec.Path("/mnt/mmc/INF");
        for (const std::string& c : rectest::FilesIn(inf, ".avi")) {
            // Only the first INF_1 file and the first INF_2 file are kept; other names and later
            // clips are skipped.
            std::string* slot = c.find("INF_1") != std::string::npos ? &front : &rear;
            if (c.find("INF_1") == std::string::npos && c.find("INF_2") == std::string::npos) continue;
            if (!slot->empty()) continue;
            *slot = dir + "/" + c;
            if (system(("cp '" + inf + "/" + c + "' '" + *slot + "'").c_str()) != 0) throw std::runtime_error("cp");
        }
        if (front.empty() || rear.empty()) throw std::runtime_error("clips missing");
    }
    ~Clips() {
        if (system(("rm -rf '" + dir + "'").c_str()) != 0) return;
    }
};

const Clips& TheClips() {
    static Clips clips;
    return clips;
}

// Bars of the recording engine's test picture, R,G,B.
const int kBars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                         {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};

}  // namespace

const std::string& FrontClipHost() { return TheClips().front; }
const std::string& RearClipHost() { return TheClips().rear; }

ScreenPeer::ScreenPeer(int key) {
    // Opens the queue or creates it if absent, so either side may start first.
    qid_ = msgget(key, IPC_CREAT | 0600);
    if (qid_ < 0) throw std::runtime_error("msgget");
}

// The head carries size unchanged while at most 800 bytes are copied, so a test can send a false
// size: 5000 goes out as 5000 with 800 bytes behind it. A full queue throws instead of blocking.
void ScreenPeer::Send(int id, const void* data, int size) {
    Wire w{};
    w.mtype = IPC_MSG_TYPE_CLIPVIEW;
    const int32_t head[2] = {id, size};
    memcpy(w.text, head, sizeof head);
    if (data != nullptr && size > 0) memcpy(w.text + 8, data, static_cast<size_t>(std::min(size, 800)));
    if (msgsnd(qid_, &w, sizeof w.text, IPC_NOWAIT) != 0) throw std::runtime_error("msgsnd");
}

void ScreenPeer::Poll() {
    Wire w;
    for (;;) {
        const ssize_t n = msgrcv(qid_, &w, sizeof w.text, IPC_MSG_TYPE_PANELVIEW, IPC_NOWAIT | MSG_NOERROR);
        // Also ends the loop when the queue is empty, since msgrcv then returns -1.
        if (n < 8) return;
        Report r;
        int32_t size = 0;
        memcpy(&r.id, w.text, 4);
        memcpy(&size, w.text + 4, 4);
        // A negative size copies nothing and leaves info zeroed; a large one is cut to the record.
        memcpy(&r.info, w.text + 8, std::min<size_t>(sizeof r.info, static_cast<size_t>(std::max(size, 0))));
        log_.push_back(r);
    }
}

// Reports passed over are consumed: after a wait for a start, an earlier update cannot be returned
// by a later wait, though it stays in the log. The queue is read before the clock is checked, so
// even a zero timeout looks once.
Report ScreenPeer::WaitFor(int id, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + bbtest::Deadline(timeout);
    for (;;) {
        Poll();
        while (next_ < log_.size()) {
            const Report& r = log_[next_++];
            if (r.id == id) return r;
        }
        if (std::chrono::steady_clock::now() >= end) return Report{};
        std::this_thread::sleep_for(5ms);
    }
}

PlayerInfo Request(const std::vector<std::string>& paths, int speed, int pipType) {
    PlayerInfo r{};
    for (size_t i = 0; i < paths.size() && i < 4; ++i) snprintf(r.filePath[i], 64, "%s", paths[i].c_str());
    r.playSpeed = speed;
    r.pipPos = 1;
    r.pipType = pipType;
    r.pip = 2;
    r.sw = r.dw = r.lw = 480;
    r.sh = r.dh = r.lh = 320;
    const std::string& first = paths.empty() ? std::string() : paths[0];
    // Only the first path decides the type, ignoring case: "a.JPG" gives 1, a bare ".jpg" gives 0.
    r.playFileType = first.size() > 4 && strcasecmp(first.c_str() + first.size() - 4, ".jpg") == 0 ? 1 : 0;
    return r;
}

PlayBoard::PlayBoard() {
    const std::string inf = board.Path("/mnt/mmc/INF");
    const std::string cmd = "mkdir -p '" + inf + "' && cp '" + FrontClipHost() + "' '" + board.Path(kFront) +
                            "' && cp '" + RearClipHost() + "' '" + board.Path(kRear) + "'";
    if (system(cmd.c_str()) != 0) throw std::runtime_error("clips not copied");
    // The frame buffer, when the board root has none of its own yet.
    const std::string fb = board.Path("/dev/fb0");
    if (access(fb.c_str(), F_OK) != 0) {
        std::ofstream(fb, std::ios::binary) << std::string(480 * 320 * 4, '\0');
    }
}

std::unique_ptr<bbtest::TestProcess> PlayBoard::Start(const std::vector<std::string>& args,
                                                      const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> e = {{"PLAY_TRACE", "1"}, {"BB_DEBUG_PLAYER", "1"}};
    // The caller's values replace the defaults of the same name.
    for (const auto& kv : env) e[kv.first] = kv.second;
    std::vector<std::string> argv = {bbtest::ProgramDir() + "/clipview"};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<bbtest::TestProcess>(argv, board.Env(e));
}

void PlayBoard::Pixel(int x, int y, int bgr[3]) const {
    std::ifstream f(board.Path("/dev/fb0"), std::ios::binary);
    // Four bytes per pixel, 480 pixels per row: (10, 2) is at (2 * 480 + 10) * 4 = 3880. A failed
    // read leaves zeros, which look black.
    f.seekg((static_cast<std::streamoff>(y) * 480 + x) * 4);
    unsigned char p[4] = {};
    f.read(reinterpret_cast<char*>(p), 4);
    for (int i = 0; i < 3; ++i) bgr[i] = p[i];
}

void BarColour(int k, int ch, int rgb[3]) {
    // Each channel's bars are shifted by one: bar 7 of channel 1 has the colour of bar 0 of
    // channel 0.
    for (int i = 0; i < 3; ++i) rgb[i] = kBars[(k + ch) % 8][i];
}

bool ShowsColour(const PlayBoard& b, int x, int y, const int rgb[3]) {
    int bgr[3];
    b.Pixel(x, y, bgr);
    for (int i = 0; i < 3; ++i) {
        // The buffer is B,G,R and rgb is R,G,B, hence 2 - i. Bar components are 16 or 235, so a
        // tolerance of 24 cannot confuse two bars.
        if (std::abs(bgr[2 - i] - rgb[i]) > 24) return false;
    }
    return true;
}

}  // namespace playtest
