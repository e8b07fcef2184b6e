// Play control: the status record, play requests, speed and the timer
// steps, pause, resume, stop, fast play, seek, zoom, layout, end of stream
// and capture.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BoardPath.h"
#include "IpcMessage.h"
#include "Player.h"
#include "appprocess.h"
#include "player_vp.h"
#include "timer.h"

namespace {

// The one status record. PlayerGetInfo hands out its address, so holders of that pointer see each
// change made here at once.
PlayerInfo gStatus;
// Static copies of the requested paths, so the pointers given to the engine stay valid after
// PlayerPlay returns. An empty string marks an unused place.
char gPaths[4][64];
int gFileCount = 0;
// Set to 1 once END_OF_FILE went out. PlayerPlay does not reset it; PlayerClearEndOfFile and
// PlayerInit do.
int gEndOfFile = 0;

constexpr int kStopped = 0;
constexpr int kPlaying = 1;
constexpr int kPaused = 2;

bool IsStill() { return gStatus.playFileType != 0; }

void KillAll() {
    KillTimer(PLAYER_TIMER_ID_UPDATE);
    KillTimer(PLAYER_TIMER_ID_FF);
    KillTimer(PLAYER_TIMER_ID_REW);
}

// A play request may only name regular files on a card: the resolved path
// lies below a card folder.
enum class PathCheck { kOk, kMissing, kOffCard };

// Compares resolved paths, so neither ".." nor a symbolic link can lead off the card: a link on
// the card to a file elsewhere gives kOffCard. A directory or device counts as missing.
PathCheck CheckPath(const char* boardPath) {
    char real[PATH_MAX];
    struct stat st {};
    const std::string host = BoardPath(boardPath);
    if (realpath(host.c_str(), real) == nullptr || stat(real, &st) != 0 || !S_ISREG(st.st_mode)) {
        return PathCheck::kMissing;
    }
    const std::string file = real;
    for (const char* root : kPlayerCardRoots) {
        char rootReal[PATH_MAX];
        // A card folder that does not resolve is skipped, and the other one can still match.
        if (realpath(BoardPath(root).c_str(), rootReal) == nullptr) continue;
        // The closing slash keeps a neighbour such as "/mnt/mmcx/a" from matching "/mnt/mmc".
        const std::string prefix = std::string(rootReal) + "/";
        if (file.compare(0, prefix.size(), prefix) == 0) return PathCheck::kOk;
    }
    return PathCheck::kOffCard;
}

// Picks the record's pip value from the layout and the number of channels, falling back to 2 when
// there are too few: pipType 10 gives 10 with four channels but 2 with three.
int ZoomPip(int pipType, int chNum) {
    switch (pipType) {
        case 1:
        case 3: return chNum >= 2 ? 3 : 2;
        case 5:
        case 8: return chNum >= 3 ? 3 : 2;
        case 6:
        case 7: return chNum >= 3 ? 7 : 2;
        case 10: return chNum >= 4 ? 10 : 2;
        case 11: return chNum >= 5 ? 11 : 2;
        case 13: return chNum >= 5 ? 3 : 2;
        default: return 2;
    }
}

// When the engine has no position, the last known playTime stays.
void ReadPosition() {
    int32_t pos = 0;
    if (PLAYER_VP_GetPos(&pos) == 0) gStatus.playTime = pos;
}

// Fast play or seek: the shared refusals, the resume of a pause.
bool FastPlayAllowed(const char* what, int n) {
    if (IsStill()) {
        PlayerLog(-1, "[ERROR] play file is not video. cant't %s.\n", what);
        return false;
    }
    if (gStatus.playStatus == kStopped) {
        PlayerLog(-1, "[ERROR] Video Play status is already stop. cant't %s.\n", what);
        return false;
    }
    PlayerLog(0, "%s(%d).\n", what, n);
    if (gStatus.playStatus == kPaused) {
        PlayerResume();
        PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_PLAY_RESUME);
    }
    return true;
}

}  // namespace

PlayerInfo* PlayerGetInfo() { return &gStatus; }

// Clears everything left from an earlier run before the engine starts; the engine's own result is
// returned.
int PlayerInit() {
    memset(&gStatus, 0, sizeof gStatus);
    memset(gPaths, 0, sizeof gPaths);
    gFileCount = 0;
    gEndOfFile = 0;
    snprintf(gStatus.version, sizeof gStatus.version, "%d.%d%d", 0, 2, 0);
    return PLAYER_VP_Init();
}

void PlayerDestroy() {
    // The IPC thread is joined first, so nothing else works on the record or the engine while both
    // are shut down. The stop has to come before the engine's DeInit.
    if (PlayerIpcRunning()) {
        PlayerIpcStop();
        PlayerLog(0, "IPC Player Destroy\n");
    }
    PlayerStop();
    PLAYER_VP_DeInit();
}

// Works in three stages: check and copy all four paths, take the request's settings into the
// record with bad values replaced, then hand the files to the engine. Failures leave playStatus
// stopped, with errorStatus 1 for the paths and 2 for the engine.
int PlayerPlay(const PlayerInfo& request) {
    PlayerInfo r = request;
    gFileCount = 0;
    bool refused = false;
    for (int i = 0; i < 4; ++i) {
        // The field may be filled to its end without a terminator, so its length is bounded and
        // the text copied to a terminated buffer.
        const size_t len = strnlen(r.filePath[i], sizeof r.filePath[i]);
        if (len == 0) {
            memset(gPaths[i], 0, sizeof gPaths[i]);
            continue;
        }
        char path[64];
        snprintf(path, sizeof path, "%.*s", static_cast<int>(len), r.filePath[i]);
        switch (CheckPath(path)) {
            case PathCheck::kOk: break;
            case PathCheck::kMissing:
                PlayerLog(-1, "[ERROR] %s No such file!\n", path);
                // The loop goes on after a refusal, so one request logs every bad path it names.
                refused = true;
                break;
            case PathCheck::kOffCard:
                PlayerLog(-1, "[ERROR] %s is not on a card!\n", path);
                refused = true;
                break;
        }
        memcpy(gPaths[i], path, sizeof path);
        ++gFileCount;
    }
    // The first path is required. One bad path refuses the whole request, even when the others are
    // fine.
    if (gPaths[0][0] == '\0' || refused) {
        if (gStatus.playStatus != kStopped) {
            // The record says stopped: so is the picture that played.
            KillAll();
            PLAYER_VP_Stop();
        }
        gStatus.playStatus = kStopped;
        gStatus.errorStatus = 1;
        return 0;
    }
    // Only a new video is turned away while something plays or is paused, and it counts as
    // success. A still goes on and replaces what is shown.
    if (r.playFileType == 0 && gStatus.playStatus != kStopped) {
        PlayerLog(-1, "[ERROR] already playing status (type:%d, stat:%d). Stop first!\n", gStatus.playFileType,
                  gStatus.playStatus);
        return 1;
    }
    gStatus.playFileType = r.playFileType;
    // Out of range means normal speed: 8 becomes 1, while 0 and negative speeds down to -4 are
    // kept.
    gStatus.playSpeed = (r.playSpeed >= -4 && r.playSpeed <= 4) ? r.playSpeed : 1;
    // Copies a block of consecutive int32 fields beginning at zoomStep, so their order and
    // PLAYER_ZOOM_WORDS must match in PlayerInfo.
    memcpy(&gStatus.zoomStep, &r.zoomStep, PLAYER_ZOOM_WORDS * sizeof(int32_t));
    if (gStatus.zoomStep < 0 || gStatus.zoomStep > 2) gStatus.zoomStep = 0;
    gStatus.pip = 2;
    gStatus.pipPos = (r.pipPos >= 0 && r.pipPos <= 3) ? r.pipPos : 1;
    gStatus.pipType = (r.pipType >= 0 && r.pipType <= 13) ? r.pipType : 2;
    gStatus.playStatus = kPlaying;
    gStatus.errorStatus = 0;

    if (IsStill()) {
        gStatus.pipType = 2;
        gStatus.playTime = 0;
        gStatus.totalTime = 0;
        gStatus.playSpeed = 1;
        gStatus.chNum = 1;
        PLAYER_VP_SetMedia(gPaths[0], nullptr, nullptr, nullptr, gFileCount, 1);
        const int rc = PLAYER_VP_Play(1, 2, 1);
        if (rc != 0) {
            PlayerLog(-1, "PLAYER_VP_Play (%s) error\n", gPaths[0]);
            gStatus.playStatus = kStopped;
            gStatus.errorStatus = 2;
        }
        // A still has no progress to report, and timers of a video it replaced must not go on
        // ticking.
        KillAll();
        return rc == 0 ? 1 : 0;
    }

    PLAYER_VP_SetMedia(gPaths[0], gPaths[1], gPaths[2], gPaths[3], gFileCount, 0);
    if (PLAYER_VP_GetMediaInfo(gFileCount, &gStatus.chNum, gStatus.width, gStatus.height, &gStatus.totalTime) != 1) {
        PlayerLog(-1, "VP Init error\n");
        gStatus.playStatus = kStopped;
        gStatus.errorStatus = 2;
        return 0;
    }
    // Needs the channel count that PLAYER_VP_GetMediaInfo has just filled in; until here pip held
    // the plain 2.
    gStatus.pip = ZoomPip(gStatus.pipType, gStatus.chNum);
    if (gStatus.zoomStep >= 1) PlayerZoom();
    const int rc = PLAYER_VP_Play(gStatus.chNum, gStatus.pipType, gStatus.zoomStep < 1 ? 1 : 0);
    // A play without any channel counts as failed even when the engine reports success.
    if (rc != 0 || gStatus.chNum == 0) {
        PlayerLog(-1, "PLAYER_VP_Play error. ret:%d, chNum:%d\n", rc, gStatus.chNum);
        gStatus.playStatus = kStopped;
        gStatus.errorStatus = 2;
        return 0;
    }
    int32_t v = 0;
    if (PLAYER_VP_GetLen(&v) == 0) {
        gStatus.totalTime = v;
    } else {
        gStatus.totalTime = 0;
        PlayerLog(-1, "PLAYER_VP_GetLen error. totalTime:%d\n", gStatus.totalTime);
    }
    if (PLAYER_VP_GetPos(&v) == 0) {
        gStatus.playTime = v;
    } else {
        gStatus.playTime = 0;
        PlayerLog(-1, "PLAYER_VP_GetPos error. playTime:%d\n", gStatus.playTime);
    }
    // Backward play starts 1000 before the end: a total of 60000 seeks to 59000. A recording of
    // 1000 or less has no room for that and plays normally.
    if (gStatus.playSpeed < 1) {
        if (gStatus.totalTime > 1000) {
            gStatus.playTime = gStatus.totalTime - 1000;
            PlayerLog(0, "Rewind play. speed:%d, time:%d/%d\n", gStatus.playSpeed, gStatus.playTime, gStatus.totalTime);
            PlayerSeek(gStatus.playTime);
        } else {
            gStatus.playSpeed = 1;
        }
    }
    // Comes last because it arms the timer that matches the speed finally settled on.
    PlayerSpeedSet(gStatus.playSpeed);
    return 1;
}

// Leaves exactly one of the three timers armed: progress for -1 to 1, forward from 2 up, backward
// from -2 down. It does not store the speed, so callers keep gStatus.playSpeed in step themselves.
void PlayerSpeedSet(int speed) {
    PlayerLog(0, "speed set:%d\n", speed);
    if (speed >= -1 && speed <= 1) {
        StartTimer(PLAYER_TIMER_ID_UPDATE, 1000);
        // Has to be asked before the kills below, which would erase the answer.
        if (IsTimerStart(PLAYER_TIMER_ID_FF) > 0 || IsTimerStart(PLAYER_TIMER_ID_REW) > 0) {
            printf("[%s] Keep normal playing \33[33m(FF or REW was canceled)\33[0m\n", "clipview");
            fflush(stdout);
        }
        KillTimer(PLAYER_TIMER_ID_FF);
        KillTimer(PLAYER_TIMER_ID_REW);
        ReadPosition();
        PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    } else if (speed >= 2) {
        KillTimer(PLAYER_TIMER_ID_UPDATE);
        KillTimer(PLAYER_TIMER_ID_REW);
        StartTimer(PLAYER_TIMER_ID_FF, 500);
    } else {
        KillTimer(PLAYER_TIMER_ID_UPDATE);
        KillTimer(PLAYER_TIMER_ID_FF);
        StartTimer(PLAYER_TIMER_ID_REW, 500);
    }
}

namespace {

void BackToNormal() {
    gStatus.playSpeed = 1;
    StartTimer(PLAYER_TIMER_ID_UPDATE, 1000);
    KillTimer(PLAYER_TIMER_ID_FF);
    KillTimer(PLAYER_TIMER_ID_REW);
}

// Ends a single fast step. playSpeed is already 1 when the update goes out, so the screens read
// normal speed with the new position. Without a position no update is sent, but normal play still
// returns.
void StepDone() {
    int32_t pos = 0;
    if (PLAYER_VP_GetPos(&pos) == 0) {
        gStatus.playTime = pos;
        gStatus.playSpeed = 1;
        PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
    }
    BackToNormal();
}

}  // namespace

// Serves one tick. A forward or backward tick makes one jump of playSpeed x 1000 and then returns
// to normal play through StepDone, so speed 4 at 10000 asks for a jump of 4000 and the next jump
// needs a new request.
void PlayerTimerTick(int id) {
    // Any int32 speed: the step and the position it leads to are 64 bits.
    const int64_t step = static_cast<int64_t>(gStatus.playSpeed) * 1000;
    switch (id) {
        case PLAYER_TIMER_ID_UPDATE:
            // The position does not move in a pause, so the record is sent again without asking
            // the engine.
            if (gStatus.playStatus == kPaused) {
                PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
            } else if (gStatus.playStatus == kPlaying) {
                int32_t pos = 0;
                if (PLAYER_VP_GetPos(&pos) == 0) {
                    gStatus.playTime = pos;
                    PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
                }
            }
            PlayerLog(3, "speed : %d, %02d/%02d\n", gStatus.playSpeed, gStatus.playTime, gStatus.totalTime);
            break;
        case PLAYER_TIMER_ID_FF:
            PlayerLog(3, "FF speed : %d, %02d/%02d\n", gStatus.playSpeed, gStatus.playTime, gStatus.totalTime);
            // A step whose timer fired just before a stop finds nothing to move.
            if (gStatus.playStatus == kStopped) break;
            // Landing exactly on the end counts as the end: 58000 at speed 2 of 60000 stops here.
            if (int64_t{gStatus.playTime} + step >= gStatus.totalTime) {
                PlayerLog(-1, "ipc msg : PLAYER_TIMER_ID_FF. play time is over total time.\n");
                KillAll();
                // Stops before the message, so the screens find a stopped record when they react
                // to it.
                PlayerStop();
                // Shares the flag with PlayerEndOfStream, so whichever sees the end first sends
                // the only message.
                if (gEndOfFile == 0) {
                    PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE);
                    gEndOfFile = 1;
                }
                break;
            }
            KillTimer(PLAYER_TIMER_ID_FF);
            KillTimer(PLAYER_TIMER_ID_REW);
            PLAYER_VP_FF(1, step, 0);
            StepDone();
            break;
        case PLAYER_TIMER_ID_REW:
            PlayerLog(3, "REW speed : %d, %02d/%02d\n", gStatus.playSpeed, gStatus.playTime, gStatus.totalTime);
            if (gStatus.playStatus == kStopped) break;
            // The step is negative here: 3000 at speed -4 would reach -1000, so play goes on from
            // 0 instead.
            if (int64_t{gStatus.playTime} + step <= 0) {
                PlayerLog(-1, "ipc msg : PLAYER_TIMER_ID_REW. play time is zero.\n");
                gStatus.playTime = 0;
                KillTimer(PLAYER_TIMER_ID_FF);
                KillTimer(PLAYER_TIMER_ID_REW);
                PLAYER_VP_Seek(0);
                gStatus.playSpeed = 1;
                PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_UPDATE);
                BackToNormal();
                break;
            }
            KillTimer(PLAYER_TIMER_ID_REW);
            KillTimer(PLAYER_TIMER_ID_FF);
            // The direction is in the call itself, so the engine gets the size of the step: -4000
            // becomes 4000.
            PLAYER_VP_Rewind(1, step < 0 ? -step : step, 0);
            StepDone();
            break;
        default: PlayerLog(-1, "ipc msg : Not used TIMER event : %ld\n", static_cast<long>(id)); break;
    }
}

void PlayerPause() {
    if (IsStill()) {
        PlayerLog(-1, "[ERROR] play file is not video. cant't Pause.\n");
        return;
    }
    if (gStatus.playStatus != kPlaying) {
        PlayerLog(-1, "[ERROR] Video Play status is not play. cant't pause.\n");
        return;
    }
    PlayerLog(0, "pause.\n");
    gStatus.playStatus = kPaused;
    // Progress ticks go on during a pause and keep the screens supplied with the record.
    StartTimer(PLAYER_TIMER_ID_UPDATE, 1000);
    KillTimer(PLAYER_TIMER_ID_FF);
    KillTimer(PLAYER_TIMER_ID_REW);
    PLAYER_VP_Pause();
}

void PlayerResume() {
    if (IsStill()) {
        PlayerLog(-1, "[ERROR] play file is not video. cant't Resume.\n");
        return;
    }
    if (gStatus.playStatus != kPaused) {
        PlayerLog(-1, "[ERROR] Video Play status is not pause. cant't resume.\n");
        return;
    }
    PlayerLog(0, "resume.\n");
    gStatus.playStatus = kPlaying;
    // Re-arms the timer for the speed kept in the record, since the pause killed the fast ones.
    PlayerSpeedSet(gStatus.playSpeed);
    PLAYER_VP_Resume();
}

void PlayerStop() {
    if (gStatus.playStatus == kStopped) {
        PlayerLog(-1, "Playing was already stopped\n");
        return;
    }
    PlayerLog(0, "stop ++\n");
    // The times are cleared with the status, so a stopped record reads 0 of 0. A caller that needs
    // the old values must take them before stopping.
    gStatus.totalTime = 0;
    gStatus.playTime = 0;
    gStatus.playStatus = kStopped;
    KillAll();
    PLAYER_VP_Stop();
    PlayerLog(0, "stop --\n");
}

// The speed comes from the record's playSpeed, which has to be set before this call; n goes to the
// log only.
void PlayerFF(int n) {
    if (FastPlayAllowed("FF", n) && gStatus.playStatus == kPlaying) PlayerSpeedSet(gStatus.playSpeed);
}

void PlayerRew(int n) {
    if (FastPlayAllowed("REW", n) && gStatus.playStatus == kPlaying) PlayerSpeedSet(gStatus.playSpeed);
}

// The position is passed on as given, without a check against totalTime.
void PlayerSeek(int position) {
    if (FastPlayAllowed("SEEK", position) && gStatus.playStatus == kPlaying) PLAYER_VP_Seek(position);
}

void PlayerZoom() {
    const PlayerInfo& s = gStatus;
    PlayerLog(0, "zoom ch:%d,step:%d,pip:%d,x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d,fw:%d,fh:%d,rw:%d,rh:%d\n", s.chNum,
              s.zoomStep, s.pip, s.x, s.y, s.sw, s.sh, s.dw, s.dh, s.width[0], s.height[0], s.width[1], s.height[1]);
    // Hands over the address of the first zoom field, the start of the block that PlayerPlay
    // copied.
    PLAYER_VP_Zoom(&gStatus.zoomStep);
}

void PlayerPipType(int chNum, int pip) {
    PlayerLog(0, "pipType chnum:%d, pip:%d\n", chNum, pip);
    PLAYER_VP_SetDisplay(chNum, pip);
    if (gStatus.playStatus == kPaused) {
        // The record then says playing: the picture plays too, or a later
        // RESUME would be refused with the engine still paused.
        gStatus.playStatus = kPlaying;
        PLAYER_VP_Resume();
    }
}

// May follow a stop: PlayerStop then only logs, and the flag decides whether the message is still
// due.
void PlayerEndOfStream() {
    PlayerStop();
    if (gEndOfFile == 0) {
        PlayerIpcSendGui(IPC_MSG_ID_PANELVIEW_PLAYER_END_OF_FILE);
        gEndOfFile = 1;
    }
}

// Needed before a new play, or its end would go unreported.
void PlayerClearEndOfFile() { gEndOfFile = 0; }

int PlayerEndOfFileSent() { return gEndOfFile; }

void PlayerCapture(const char* path) {
    PlayerLog(0, "Capture: %s\n", path);
    const int rc = PLAYER_VP_Capture(path);
    PlayerIpcSendGui(rc == 0 ? IPC_MSG_ID_PANELVIEW_PLAYER_CAPTURE_SUCCESS : IPC_MSG_ID_PANELVIEW_PLAYER_CAPTURE_FAIL);
}

// Polls every 250 ms until the position reaches the target. The target is capped, so 300 waits for
// 300 but 5000 only for 1000. The result is 0 for reached, timed out and failed alike.
int WaitStartPlay(int ms) {
    if (ms <= 0) return 0;
    const int target = ms < 1000 ? ms : 1000;
    const uint64_t start = Clock_GetSystemElapseMSEC();
    for (;;) {
        int32_t pos = 0;
        const int timeout = static_cast<int>(Clock_GetSystemElapseMSEC() - start);
        if (PLAYER_VP_GetPos(&pos) != 0) {
            PlayerLog(0, "WaitStartPlay. GetPos Error.(%d/%d, timeout:%d)\n", pos, target, timeout);
            return 0;
        }
        PlayerLog(0, "WaitStartPlay. GetPos %d/%d, timeout:%d\n", pos, target, timeout);
        // The elapsed time ends the wait after about 2000 ms when the position stands still, as in
        // a pause.
        if (pos >= target || timeout >= 2000) return 0;
        struct timespec ts = {0, 250 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}
