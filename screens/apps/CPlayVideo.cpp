/*
 * Plays the file numbered currNum in the shared play list record and moves on to its neighbours,
 * covering videos and snapshots. Touches become requests to the player, whose answers arrive as
 * user events and drive the next step. A stop is two-sided: StopRequest notes a cause, and
 * ActOnCause carries it out once the player has stopped, ended or failed. Timers guard against a
 * player that doesn't answer and feed the same error path. playerReady, busy_ and stopCause_
 * decide which requests are accepted, so they must change together with the events. The controls
 * are an overlay that hides after 10 s.
 */
#include "CPlayVideo.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "FileList.h"
#include "GuiApp.h"
#include "GuiIpcSend.h"
#include "GuiPopup.h"
#include "GuiWindows.h"
#include "GuiUiThread.h"
#include "IpcMessage.h"
#include "setting.h"
#include "timer.h"

namespace {

// The kReq values are requests to the player, while the group from kBg on names window components
// for Redraw. 2106 is the play button in OnComponentEvent as well as the component redrawn when
// playStatus changes.
enum : int32_t {
    kTimerExit = 15,
    kTimerInfo = 16,
    kTimerStartError = 17,
    kTimerStopError = 18,
    kTimerHeartBeat = 19,
    kTimerPopup = 20,
    kReqPlay = 368,
    kReqPause = 369,
    kReqResume = 370,
    kReqStop = 371,
    kReqFF = 372,
    kReqRew = 375,
    kReqZoom = 379,
    kReqPipType = 381,
    kBg = 2101,
    kInfo = 2100,
    kProgress = 2102,
    kPlayPause = 2106,
    kZoomBg = 2117,
};

// Channel whose size a zoom layout uses, by pipType (4: none of the four).
int32_t EnterChannel(int32_t p) {
    // Entry p - 1 belongs to layout p, so layout 7 uses channel 2 and layout 10 channel 3; values
    // outside 1 to 13 fall back to channel 0.
    static const int32_t kTable[13] = {1, 0, 1, 0, 1, 2, 2, 1, 0, 3, 4, 0, 1};
    return p >= 1 && p <= 13 ? kTable[p - 1] : 0;
}
// Agrees with EnterChannel for layouts 0 to 13 but gives 4 for unknown ones. ChannelSize has no
// size for channel 4, and so ZoomStep refuses them.
int32_t StepChannel(int32_t p) {
    switch (p) {
        case 0: case 2: case 4: case 9: case 12: return 0;
        case 1: case 3: case 5: case 8: case 13: return 1;
        case 6: case 7: return 2;
        case 10: return 3;
        default: return 4;
    }
}
// Maps a layout to the one that stands for its channel while zooming: channels 0 to 4 become 2, 3,
// 7, 10 and 11. The groups must match those of StepChannel, or the size would belong to a
// different channel than the picture.
int32_t ZoomPip(int32_t p) {
    switch (p) {
        case 0: case 2: case 4: case 9: case 12: return 2;
        case 1: case 3: case 5: case 8: case 13: return 3;
        case 6: case 7: return 7;
        case 10: return 10;
        default: return 11;
    }
}

}  // namespace

CPlayVideo::CPlayVideo(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                       TTF_Font** fonts)
    : CScreenKit(id, name, debugVariable, surface, fonts) {}

CPlayVideo::~CPlayVideo() { CPlayVideo::Exit(); }

void CPlayVideo::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    CPlainScreen::Reset(surface, fonts);
    DeleteWindow(main_);
    DeleteWindow(more_);
}

void CPlayVideo::Exit() {
    Log(0, "Exit\n");
    exit_ = 1;
    for (int32_t t : {kTimerExit, kTimerInfo, kTimerStartError, kTimerStopError, kTimerHeartBeat}) KillTimer(t);
    DeleteWindow(main_);
    DeleteWindow(more_);
}

// Returns view, zoom and speed to their starting values before the play request, since PlayRequest
// copies them from the record. A change of file within the screen goes through NextFile or
// NextSnapshot instead and keeps more of this state.
void CPlayVideo::Reload() {
    list_ = GuiGetPlayListInfo();
    player_ = GuiGetPlayerInfo();
    PlayListInfo& l = *list_;
    l.pipPos = GetPIPPosValue();
    l.pipType = 2;
    zoomMode_ = 0;
    moreShown_ = 0;
    stopCause_ = 0;
    busy_ = 0;
    l.zoomPip = 2;
    l.zoomStep = 0;
    l.zoomX = l.zoomY = 0;
    l.zoomSw = l.zoomDw = l.outputW = 480;
    l.zoomSh = l.zoomDh = l.outputH = 320;
    l.playSpeed = 1;
    l.playStatus = 1;
    l.totalTime = l.playTime = 0;
    l.playerReady = 0;
    KillTimer(kTimerStartError);
    KillTimer(kTimerStopError);
    KillTimer(kTimerHeartBeat);
    PlayRequest(true);
    // A snapshot has no end that would lead on, so it gets a 60 s limit; a running video has none
    // until it is paused.
    if (Snapshot()) StartTimer(kTimerExit, 60000);
    else KillTimer(kTimerExit);
    PlayVideoOn();
    exit_ = 0;
}

// Collects the file and the current view settings into one request. From here the player must
// answer within 15 s, with event 395 for a start or 401 for an error; otherwise the start timer
// raises the error itself. Stop and heartbeat timers of the previous file are dropped so they
// can't hit the new one.
void CPlayVideo::PlayRequest(bool first) {
    PlayListInfo& l = *list_;
    char path[128] = {};
    GetPlayListFilePath(l.currNum, path);
    std::snprintf(l.currPath, sizeof l.currPath, "%s", path);
    GetPlayListTM(l.currNum, &l.currTime);
    int type = 0;
    GetPlayListType(l.currNum, &type);
    l.currType = type;
    PlayerInfo info;
    std::memset(&info, 0, sizeof info);
    // One byte less than the field is copied, so the zero set by memset remains as the end of the
    // string.
    std::memcpy(info.filePath[0], l.currPath, sizeof info.filePath[0] - 1);  // board paths are short
    info.playFileType = Snapshot() ? 1 : 0;
    info.playSpeed = l.playSpeed;
    info.pipPos = l.pipPos;
    info.pipType = l.pipType;
    info.zoomStep = l.zoomStep;
    info.pip = l.zoomPip;
    info.x = l.zoomX;
    info.y = l.zoomY;
    info.sw = l.zoomSw;
    info.sh = l.zoomSh;
    info.dw = l.zoomDw;
    info.dh = l.zoomDh;
    info.lw = l.outputW;
    info.lh = l.outputH;
    // -1 marks the first play after Reload; a change of file or a replay sends 0.
    info.playStatus = first ? -1 : 0;
    Log(0, "Play:%s, Type:%d, playSpeed:%d, zoomStep:%d, pipPos:%d, pipType:%d, m_guiPlayer->playChNum:%d\n",
        l.currPath, l.currType, l.playSpeed, l.zoomStep, l.pipPos, l.pipType, l.chNum);
    StartTimer(kTimerStartError, 15000);
    KillTimer(kTimerStopError);
    KillTimer(kTimerHeartBeat);
    Log(0, "%s ------> Play Request.\n", name_);
    GuiUiPlayCommand(kReqPlay, info);
    // Touches are dropped in onMouseEvent until the start or error event clears this.
    busy_ = 1;
    l.playStatus = 1;
}

// The window variant is a sum: 0 video, 1 zoomed video, 2 snapshot, 3 zoomed snapshot. zoomMode_
// therefore has to be set before the call. With draw false the window is built but overlay_ and
// its 10 s timer stay as they are.
void CPlayVideo::PlayVideoOn(bool draw) {
    DeleteWindow(main_);
    main_ = GuiCreatePlayVideoWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3],
                                     zoomMode_ + (Snapshot() ? 2 : 0));
    if (!draw) return;
    main_->Draw(1);
    StartTimer(kTimerInfo, 10000);
    overlay_ = 1;
    deleteShown_ = 0;
}

// Wipes the overlay from the screen but keeps main_, with overlay_ at 0 recording that it isn't
// visible. The area is filled with pixel value 0 when a picture should be kept and the player is
// ready, and otherwise with colour 1.
void CPlayVideo::PlayVideoOff(int32_t keepVideo) {
    Log(0, "PlayVideoOff\n");
    moreShown_ = 0;
    DeleteWindow(more_);
    if (keepVideo > 0 && list_->playerReady) FillPixel(area_[0], area_[1], area_[2], area_[3], 0);
    else FillColour(area_[0], area_[1], area_[2], area_[3], 1);
    PushAll();
    KillTimer(kTimerInfo);
    overlay_ = 0;
}

void CPlayVideo::Redraw(int32_t kind, int32_t component) {
    if (main_ != nullptr) main_->Update(kind, component, 1);
}

// One stop can be pending at a time, and its cause says what follows it. The return value is 0
// when the request is refused, because another is pending or playback hasn't been reported ready,
// and callers then leave the screen as it is. If no answer comes in 5 s, the stop timer raises an
// error event, which still carries out the cause.
int CPlayVideo::StopRequest(int32_t cause) {
    if (stopCause_ != 0) {
        Log(-1, "[Error] Already Stop is requested(%d). New request is cancel.\n", stopCause_);
        return 0;
    }
    if (list_->playerReady == 0) {
        Log(-1, "[Error] Player don't start yet. Wait play(%d)\n", cause);
        return 0;
    }
    stopCause_ = cause;
    StartTimer(kTimerStopError, 5000);
    Log(0, "%s ------> Stop Request. Cause - %d\n", name_, cause);
    GuiUiCommand(kReqStop);
    return 1;
}

void CPlayVideo::StopAndHide(int32_t cause) {
    if (StopRequest(cause) == 0) return;
    KillTimer(kTimerInfo);
    PlayVideoOff(1);
}

void CPlayVideo::ToList() {
    Exit();
    GuiAppChange(4);
}

// Leaves for the list, by way of a stop if something is playing. Causes 1 (video) and 6 (snapshot)
// both end in ToList. With playStatus 0 and no other cause pending there is nothing to wait for,
// and the list opens at once.
void CPlayVideo::StopForExit() {
    const int32_t cause = Snapshot() ? 6 : 1;
    if (list_->playStatus != 0) {
        if (list_->playerReady == 0 && stopCause_ == 0) {
            // Nothing plays that a stop could end (the player failed or has
            // not started): a stop request would be refused for ever.
            Log(-1, "Player is not playing. Goto list.\n");
            return ToList();
        }
        if (StopRequest(cause) == 0) return;
        KillTimer(kTimerInfo);
        if (overlay_) PlayVideoOff(0);
    } else if (stopCause_ == 0 || stopCause_ == 1 || stopCause_ == 6) {
        Log(-1, "Already player is stopped. Goto list.\n");
        ToList();
    } else {
        Log(-1, "Already request stop. but player is not stoppped yet. wait stop.(stop cause will be chaned for "
                "exit).\n");
        // A pending cause, such as 2 for the next file, is replaced, so that the list opens when
        // the stop is dealt with.
        stopCause_ = cause;
    }
}

// Carries out what was to follow the stop. 2 and 3 step to the next or previous video and 7 and 8
// to the next or previous snapshot, 4 and 9 delete, and 5 and 10 move on after a lost heartbeat.
void CPlayVideo::ActOnCause() {
    const int32_t cause = stopCause_;
    // Cleared before acting, because the calls below may lead to a new stop request, which a
    // leftover cause would refuse.
    stopCause_ = 0;
    const PlayListInfo& l = *list_;
    switch (cause) {
        case 1:
        case 6: ToList(); break;
        case 2: NextFile(1); break;
        case 3: NextFile(-1); break;
        case 4:
        case 9: Delete(); break;
        case 5:
            // Moves on in the direction of play: after rewinding, the previous file is next. At
            // either end of the list the screen closes instead of wrapping round.
            if (l.playSpeed >= 0) {
                if (l.currNum < l.totalNum) NextFile(1);
                else StopForExit();
            } else if (l.currNum > 1) {
                NextFile(-1);
            } else {
                StopForExit();
            }
            break;
        case 7: NextSnapshot(1); break;
        case 8: NextSnapshot(-1); break;
        case 10:
            if (l.currNum < l.totalNum) NextSnapshot(1);
            else StopForExit();
            break;
        default: Log(-1, "[Error] Invalid stop cause:%d\n", cause);
    }
}

// Steps around the ends: with 5 files, 5 goes on to 1 and 1 goes back to 5. The callers that react
// to an end or a failure test for the ends first and so don't wrap.
static int32_t Wrap(int32_t n, int32_t dir, int32_t total) {
    if (dir > 0) return n + 1 > total ? 1 : n + 1;
    return n - 1 < 1 ? total : n - 1;
}

// Starts the neighbouring video at normal speed and in normal size. The visible controls are kept
// and refreshed in part; if they are hidden or were the zoom controls, a new window is built.
void CPlayVideo::NextFile(int32_t dir) {
    PlayListInfo& l = *list_;
    l.playSpeed = 1;
    l.currNum = Wrap(l.currNum, dir, l.totalNum);
    l.totalTime = l.playTime = 0;
    l.playerReady = 0;
    KillTimer(kTimerExit);
    if (zoomMode_) {
        // No zoom request is sent, since the play request below carries the reset values. Clearing
        // overlay_ then makes PlayVideoOn replace the zoom controls.
        ZoomExit(false);
        overlay_ = 0;
    }
    if (main_ != nullptr) main_->Draw(1);
    // Must be read before PlayRequest, which sets playStatus to 1 and would hide that the button
    // needs a redraw.
    const bool wasPlaying = l.playStatus == 1;
    PlayRequest(false);
    if (overlay_) {
        StartTimer(kTimerInfo, 10000);
        if (!wasPlaying) Redraw(COMPONENT_TYPE_IMAGE, kPlayPause);
        l.playStatus = 1;
        Redraw(COMPONENT_TYPE_IMAGE, kBg);
        Redraw(COMPONENT_TYPE_STRING, kInfo);
        Redraw(COMPONENT_TYPE_IMAGE, kProgress);
    } else {
        PlayVideoOn();
    }
}

// Works like NextFile but leaves zoomMode_ and the speed alone. With visible controls the 60 s
// limit starts afresh, so paging through pictures doesn't run into it.
void CPlayVideo::NextSnapshot(int32_t dir) {
    PlayListInfo& l = *list_;
    l.playerReady = 0;
    l.currNum = Wrap(l.currNum, dir, l.totalNum);
    if (main_ != nullptr) main_->Draw(1);
    PlayRequest(false);
    if (overlay_) {
        StartTimer(kTimerInfo, 10000);
        StartTimer(kTimerExit, 60000);
        Redraw(COMPONENT_TYPE_IMAGE, kBg);
        Redraw(COMPONENT_TYPE_STRING, kInfo);
    } else {
        // The window is prepared without drawing; the start event draws it through PlayVideoOn
        // once the picture is reported.
        PlayVideoOn(false);
    }
}

// Runs from ActOnCause, after the player has let go of the file. If the deletion fails, the same
// file is played again.
void CPlayVideo::Delete() {
    PlayListInfo& l = *list_;
    moreShown_ = 0;
    deleteShown_ = 0;
    if (DeletePlayListFile(l.currNum) == 0) {
        Log(-1, Snapshot() ? "[Error] DeleteCapture. delete error\n" : "[Error] DeleteVideo. delete error\n");
        PlayVideoOn();
        PlayRequest(false);
        if (Snapshot()) StartTimer(kTimerExit, 60000);
        return;
    }
    l.totalNum -= 1;
    // The last item of the list was removed, or the list is now empty. Deleting 5 of 5 leaves
    // currNum at 4, and cause 1 lets StopForExit go to the list when the player is stopped.
    if (l.totalNum == 0 || l.totalNum < l.currNum) {
        l.currNum = l.totalNum;
        stopCause_ = 1;
        StopForExit();
        return;
    }
    // The files behind the deleted one move up, and the step below adds one again. Deleting 3 of 5
    // gives 2 here and then 3, which is the former file 4.
    l.currNum -= 1;
    const bool snapshot = Snapshot();
    PlayVideoOn();
    if (snapshot) NextSnapshot(1);
    else NextFile(1);
}

// The popup takes the place of main_, so the usual touch path serves it. overlay_ is set so that a
// touch reaches the popup instead of bringing up the controls, and deleteShown_ keeps a touch
// beside its buttons from closing it.
void CPlayVideo::DeleteQuestion() {
    moreShown_ = 0;
    deleteShown_ = 1;
    KillTimer(kTimerInfo);
    overlay_ = 1;
    DeleteWindow(more_);
    DeleteWindow(main_);
    main_ = GuiCreateDeletePopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]);
    main_->Draw(1);
}

// Accepted when the player is ready and playing. playStatus changes at once, ahead of the
// confirming event 396, so a second press is refused. The heartbeat timer keeps running during the
// pause, which means event 382 has to keep arriving or a stop is requested after 4 s.
void CPlayVideo::Pause() {
    PlayListInfo& l = *list_;
    if (l.playerReady == 0) return Log(-1, "[Error] Pause error. wait player resoponse.\n");
    if (l.playStatus != 1) return Log(-1, "[Error] Pause error. Not palyed\n");
    l.playStatus = 2;
    StartTimer(kTimerExit, 60000);
    StartTimer(kTimerHeartBeat, 4000);
    Log(0, "%s ------> Pause Request.\n", name_);
    GuiUiCommand(kReqPause);
    Redraw(COMPONENT_TYPE_IMAGE, kPlayPause);
}

void CPlayVideo::Resume() {
    PlayListInfo& l = *list_;
    if (l.playerReady == 0) return Log(-1, "[Error] Resume error. wait player resoponse.\n");
    if (l.playStatus != 2) return Log(-1, "[Error] Resume error. Not paused\n");
    l.playStatus = 1;
    // Undoes the idle limit set by Pause, which would otherwise end the video while it plays.
    KillTimer(kTimerExit);
    StartTimer(kTimerHeartBeat, 4000);
    if (l.playSpeed == 1) {
        Log(0, "%s ------> Resume Request.\n", name_);
        GuiUiCommand(kReqResume);
    } else {
        Log(0, "%s ------> Resume Request. Speed is not 1x. Force set 1. run FF command.\n", name_);
        // A plain resume would go on at the old winding speed, so speed 1 is sent through the fast
        // forward request instead.
        l.playSpeed = 1;
        GuiUiParamCommand(kReqFF, 1);
    }
    Redraw(COMPONENT_TYPE_IMAGE, kPlayPause);
}

void CPlayVideo::Wind(int32_t speed, const char* what, int32_t request) {
    PlayListInfo& l = *list_;
    if (l.playerReady == 0) return Log(-1, "[Error] %s error. wait player resoponse.\n", what);
    if (l.playStatus == 0) return Log(-1, "[Error] %s error. video is stopped.\n", what);
    // Works as a switch between winding and normal speed, not between two directions: while
    // running at 10, REW gives 1, and REW again gives -10.
    l.playSpeed = l.playSpeed == 1 ? speed : 1;
    Log(0, "%s ------> %s %d Request.\n", name_, what, l.playSpeed);
    GuiUiParamCommand(request, l.playSpeed);
}

// The rectangle 420, 180, 60, 90 appears in the creation, in the erasing and, as limits, in the
// hit test of onMouseEvent, and these have to agree.
void CPlayVideo::MoreMenu(bool on) {
    if (on) {
        moreShown_ = 1;
        DeleteWindow(more_);
        more_ = GuiCreatePlayMoreMenu(surface_, fonts_, 420, 180, 60, 90);
        more_->Draw(1);
        return;
    }
    if (!moreShown_) return;
    moreShown_ = 0;
    DeleteWindow(more_);
    // Pixels of three bytes have no alpha to clear, so colour 13 is painted over the menu; other
    // formats get pixel value 0.
    if (surface_ != nullptr && surface_->format->BytesPerPixel == 3) FillColour(420, 180, 60, 90, 13);
    else FillPixel(420, 180, 60, 90, 0);
    Push(420, 180, 60, 90);
}

void CPlayVideo::ChannelSize(int32_t c, int32_t* w, int32_t* h) const {
    // The block keeps four channels; a layout of a fifth has no size.
    *w = c >= 0 && c < 4 ? list_->width[c] : 0;
    *h = c >= 0 && c < 4 ? list_->height[c] : 0;
}

// Works out a scaled picture size and the offset of a centred 480 x 320 view into it. For a 1920 x
// 1080 channel, step 1 lies halfway between screen and source: 1200 x 700 with offset 360, 190.
// Step 2 is the source size with offset 720, 380. Step 0 sets the offset to 0 and passes the
// source size.
void CPlayVideo::StepValues(int32_t step, int32_t w, int32_t h) {
    PlayListInfo& l = *list_;
    if (step == 1) {
        l.zoomX = (w - 480) / 4;
        l.zoomY = (h - 320) / 4;
        l.zoomDw = (w - 480) / 2 + 480;
        l.zoomDh = (h - 320) / 2 + 320;
    } else if (step == 2) {
        l.zoomX = (w - 480) / 2;
        l.zoomY = (h - 320) / 2;
        l.zoomDw = w;
        l.zoomDh = h;
    } else {
        l.zoomX = l.zoomY = 0;
        l.zoomDw = w;
        l.zoomDh = h;
    }
}

void CPlayVideo::ZoomRequest() {
    const PlayListInfo& l = *list_;
    // The values are told apart by their position, so the order here is part of the request.
    const int32_t v[PLAYER_ZOOM_WORDS] = {l.zoomStep, l.zoomPip, l.zoomX,  l.zoomY,   l.zoomSw,
                                          l.zoomSh,   l.zoomDw,  l.zoomDh, l.outputW, l.outputH};
    GuiUiZoomCommand(kReqZoom, v);
}

// Switches to the zoom controls, at step 0 from the zoom button or step 2 from the original size
// button. The channel size has to be known first, because StepValues derives the offset from it,
// and zoomMode_ has to be set before PlayVideoOn picks the window.
void CPlayVideo::ZoomEnter(int32_t type) {
    PlayListInfo& l = *list_;
    if (l.playerReady == 0) return Log(-1, "[Error] ZoomModeEnter error. wait player resoponse.\n");
    ChannelSize(EnterChannel(l.pipType), &l.zoomSw, &l.zoomSh);
    l.outputW = 480;
    l.outputH = 320;
    zoomMode_ = 1;
    l.zoomStep = type < 3 ? type : 0;
    l.zoomPip = ZoomPip(l.pipType);
    StepValues(l.zoomStep, l.zoomSw, l.zoomSh);
    Log(0, "%s ------> Zoom Enter %d Request.\n", name_, type);
    ZoomRequest();
    PlayVideoOn();
}

void CPlayVideo::ZoomStep(int32_t command) {
    PlayListInfo& l = *list_;
    if (l.playerReady == 0) return Log(-1, "[Error] ZoomStep error. wait player resoponse.\n");
    int32_t w = 0, h = 0;
    ChannelSize(StepChannel(l.pipType), &w, &h);
    // The sizes come from the player's report, so a channel it gave no size for can't be zoomed.
    if (w == 0 || h == 0)
        return Log(-1, "[Error] ZoomStep size error. step:%d, pip:%d, w:%d, h:%d\n", l.zoomStep, l.pipType, w, h);
    // The steps run in a ring: zooming in goes 0, 1, 2 and back to 0, and zooming out from 0 goes
    // to 2, then 1.
    static const int32_t kIn[3] = {1, 2, 0}, kOut[3] = {2, 0, 1};
    const int32_t cur = l.zoomStep >= 0 && l.zoomStep < 3 ? l.zoomStep : 0;
    int32_t step = cur;
    if (command == 1) step = kIn[cur];
    else if (command == 2) step = kOut[cur];
    else if (command == 0) {
        if (cur == 0) return Log(-1, "[Error] ZoomStep size error. Set ZOOM_INIT. Already step is 1:1\n");
        step = 0;
    } else {
        return Log(-1, "[Error] ZoomStep size error. Invalid Zoom command:%d\n", command);
    }
    l.zoomStep = step;
    l.zoomSw = w;
    l.zoomSh = h;
    l.outputW = 480;
    l.outputH = 320;
    StepValues(step, w, h);
    Log(0, "%s ------> Zoom %d Request.(x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d)\n", name_, step, l.zoomX, l.zoomY, l.zoomSw,
        l.zoomSh, l.zoomDw, l.zoomDh);
    Redraw(COMPONENT_TYPE_IMAGE, kZoomBg);
    Redraw(COMPONENT_TYPE_STRING, kInfo);
    ZoomRequest();
}

// Shifts the view by 48 pixels and sends the whole zoom state again. Each direction has two ids,
// one from the video controls (212x) and one from the snapshot controls (221x). A move at the edge
// is logged and sends nothing.
void CPlayVideo::ZoomMove(int32_t id) {
    PlayListInfo& l = *list_;
    if (l.zoomStep == 0)
        return Log(-1, "[Error] ZoomModeMove step error(%d).1X don't support zoom(%d).\n", l.zoomStep, id);
    if (l.zoomSw == 0 || l.zoomSh == 0)
        return Log(-1, "[Error] ZoomModeMove size error. step:%d, pip:%d, w:%d, h:%d\n", l.zoomStep, l.pipType,
                   l.zoomSw, l.zoomSh);
    Log(0, "ZoomModeMove step:%d,width:%d,height:%d, offset x:%d,y:%d,dw:%d,dh:%d\n", l.zoomStep, l.zoomSw, l.zoomSh,
        l.zoomX, l.zoomY, l.zoomDw, l.zoomDh);
    const int32_t sw = l.zoomSw, sh = l.zoomSh, ow = l.outputW, oh = l.outputH;
    int32_t& x = l.zoomX;
    int32_t& y = l.zoomY;
    if (id == 2125 || id == 2213) {
        if (sw <= x + ow) return Log(0, "ZoomModeMove left direction error(%d). y is bottom.\n", x);
        // The last move is shortened to end at the edge: with a width of 1920 and a view of 480, x
        // = 1400 goes to 1440 instead of 1448.
        x = sw > x + 48 + ow ? x + 48 : sw - ow;
    } else if (id == 2124 || id == 2212) {
        if (x <= 0) return Log(0, "ZoomModeMove right direction error(%d). y is top.\n", x);
        x = x > 48 ? x - 48 : 0;
    } else if (id == 2122 || id == 2210) {
        if (sh <= y + oh) return Log(0, "ZoomModeMove down direction error(%d). x is right.\n", y);
        y = sh > y + 48 + oh ? y + 48 : sh - oh;
    } else if (id == 2123 || id == 2211) {
        if (y <= 0) return Log(0, "ZoomModeMove up direction error(%d). x is left.\n", y);
        y = y > 48 ? y - 48 : 0;
    } else {
        return Log(-1, "[Error] ZoomModeMove direction error(%d).\n", id);
    }
    Log(0, "%s ------> Zoom %d Request.(x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d)\n", name_, l.zoomStep, l.zoomX, l.zoomY,
        l.zoomSw, l.zoomSh, l.zoomDw, l.zoomDh);
    ZoomRequest();
    Redraw(COMPONENT_TYPE_IMAGE, kZoomBg);
    Redraw(COMPONENT_TYPE_STRING, kInfo);
}

// Resets the zoom values in the record. With request false it stops there, for callers whose play
// request will carry the values; with true it tells the player and brings back the normal
// controls.
void CPlayVideo::ZoomExit(bool request) {
    PlayListInfo& l = *list_;
    ChannelSize(EnterChannel(l.pipType), &l.zoomSw, &l.zoomSh);
    l.outputW = 480;
    l.outputH = 320;
    zoomMode_ = 0;
    l.zoomStep = 0;
    l.zoomPip = ZoomPip(l.pipType);
    l.zoomDw = l.zoomSw;
    l.zoomDh = l.zoomSh;
    l.zoomX = l.zoomY = 0;
    if (!request) return Log(0, "%s ------> Zoom Exit.\n", name_);
    Log(0, "%s ------> Zoom Exit 1X Request.\n", name_);
    ZoomRequest();
    PlayVideoOn();
}

// Asks for the next channel layout, which needs at least two channels.
void CPlayVideo::PipChange() {
    PlayListInfo& l = *list_;
    if (l.playerReady == 0) return Log(-1, "[Error] PIPTypeChange error. wait player resoponse.\n");
    if (l.chNum <= 1) return Log(-1, "[Error] PIPTypeChange error. channel is not 2(%d)\n", l.chNum);
    // The round depends on the number of channels: with two it alternates between 2 and 3, with
    // three it goes 2, 3, 7, and with four or more 2, 3, 7, 10. Other layouts join it at 2 or 3.
    switch (l.pipType) {
        case 0: case 2: case 4: case 9: case 12: l.pipType = 3; break;
        case 3: l.pipType = l.chNum == 2 ? 2 : 7; break;
        case 7: l.pipType = l.chNum > 3 ? 10 : 2; break;
        case 1: case 5: case 6: case 8: case 10: case 11: case 13: l.pipType = 2; break;
        default: break;
    }
    // The change counts as playing again, so the pause button state and the idle limit of a pause
    // are undone.
    if (l.playStatus != 1) {
        l.playStatus = 1;
        KillTimer(kTimerExit);
        Redraw(COMPONENT_TYPE_IMAGE, kPlayPause);
    }
    l.playSpeed = 1;
    l.totalTime = l.playTime = 0;
    l.zoomStep = 0;
    // The sizes are left at zero until event 404 brings the player's own values through
    // TakeReport.
    l.zoomX = l.zoomY = l.zoomSw = l.zoomSh = l.zoomDw = l.zoomDh = 0;
    l.outputW = 480;
    l.outputH = 320;
    Log(0, "%s ------> pipType %d Request.(ch:%d)\n", name_, l.pipType, l.chNum);
    GuiUiParamCommand(kReqPipType, l.pipType);
    Redraw(COMPONENT_TYPE_IMAGE, kBg);
    Redraw(COMPONENT_TYPE_STRING, kInfo);
    l.playerReady = 0;
}

// Takes over what the player really uses, replacing the values that were requested. The zoom
// methods depend on the channel sizes copied here. currNum, totalNum and playerReady belong to
// this screen and are not touched.
void CPlayVideo::TakeReport() {
    PlayListInfo& l = *list_;
    const PlayerInfo& p = *player_;
    l.playStatus = p.playStatus;
    l.playSpeed = p.playSpeed;
    l.chNum = p.chNum;
    l.pipPos = p.pipPos;
    l.pipType = p.pipType;
    l.zoomStep = p.zoomStep;
    l.zoomPip = p.pip;
    l.zoomX = p.x;
    l.zoomY = p.y;
    l.zoomSw = p.sw;
    l.zoomSh = p.sh;
    l.zoomDw = p.dw;
    l.zoomDh = p.dh;
    l.outputW = p.lw;
    l.outputH = p.lh;
    l.playTime = p.playTime;
    l.totalTime = p.totalTime;
    for (int i = 0; i < 4; ++i) {
        l.width[i] = p.width[i];
        l.height[i] = p.height[i];
    }
}

void CPlayVideo::LogReport(const char* what) {
    const PlayListInfo& l = *list_;
    Log(0, "Player Response is %s. status:%d,speed:%d,ch:%d,pipPos:%d,pipType:%d.zoom:%d,time:%d/%d,Num:%d/%d\n",
        what, l.playStatus, l.playSpeed, l.chNum, l.pipPos, l.pipType, l.zoomStep, l.playTime, l.totalTime, l.currNum,
        l.totalNum);
    for (int i = 0; i < 4; ++i) Log(0, "CH[%d]=%d X %d\n", i, l.width[i], l.height[i]);
}

void CPlayVideo::OnComponentEvent(int32_t id) {
    PlayListInfo& l = *list_;
    const bool snapshot = Snapshot();
    switch (id) {
        case 2101: Log(1, "Event : PLAY_VIDEO_ID_BG\n"); break;
        case 2103:
        case 2201:
            Log(1, "Event : %s\n", id == 2103 ? "PLAY_VIDEO_ID_BACK" : "PLAY_SNAPSHOT_ID_BACK");
            // Back leaves the zoom first; a second press then leaves the player.
            if (zoomMode_) ZoomExit(true);
            else StopForExit();
            break;
        case 2104: Log(1, "Event : PLAY_VIDEO_ID_PREV\n"); StopAndHide(3); break;
        case 2110: Log(1, "Event : PLAY_VIDEO_ID_NEXT\n"); StopAndHide(2); break;
        case 2202: Log(1, "Event : PLAY_SNAPSHOT_ID_PREV\n"); StopAndHide(8); break;
        case 2203: Log(1, "Event : PLAY_SNAPSHOT_ID_NEXT\n"); StopAndHide(7); break;
        case 2105: Log(1, "Event : PLAY_VIDEO_ID_REW(Up)\n"); Wind(-10, "REW", kReqRew); break;
        case 2109: Log(1, "Event : PLAY_VIDEO_ID_FF(Up)\n"); Wind(10, "FF", kReqFF); break;
        case 2106: Log(1, "Event : PLAY_VIDEO_ID_PLAY\n"); Resume(); break;
        case 2107: Log(1, "Event : PLAY_VIDEO_ID_PAUSE\n"); Pause(); break;
        case 2111:
            Log(1, "Event : PLAY_VIDEO_ID_CH(%d)\n", l.chNum);
            MoreMenu(false);
            PipChange();
            l.playerReady = 1;
            break;
        case 2112: Log(1, "Event : PLAY_VIDEO_ID_GOTO_ZOOM\n"); MoreMenu(false); ZoomEnter(0); break;
        case 2113:
            Log(1, "Event : PLAY_VIDEO_ID_GOTO_ZOOM_ORIGINAL\n");
            // Ignored near the end of the video, when no more than 1000 units of play time remain;
            // the menu then stays open.
            if (l.playerReady && l.playTime + 1000 < l.totalTime) {
                MoreMenu(false);
                ZoomEnter(2);
            }
            break;
        case 2114:
            Log(1, "Event : PLAY_VIDEO_ID_DELETE\n");
            Pause();
            DeleteQuestion();
            // Started here too, because Pause returns early for a video that is already paused and
            // then starts no timer.
            StartTimer(kTimerExit, 60000);
            break;
        case 2204:
            Log(1, "Event : PLAY_SNAPSHOT_ID_DELETE\n");
            DeleteQuestion();
            StartTimer(kTimerExit, 60000);
            break;
        case 2115: Log(1, "Event : PLAY_VIDEO_ID_MORE(%d)\n", moreShown_); MoreMenu(!moreShown_); break;
        case 2117: Log(1, "Event : PLAY_VIDEO_ID_ZOOM_BG\n"); ZoomExit(true); break;
        case 2118: case 2120: case 2206: case 2208: Log(1, "Event : PLAY_VIDEO_ID_ZOOM_IN\n"); ZoomStep(1); break;
        case 2119: case 2207: Log(1, "Event : PLAY_VIDEO_ID_ZOOM_INIT\n"); ZoomStep(0); break;
        case 2121: case 2209: Log(1, "Event : PLAY_VIDEO_ID_ZOOM_OUT\n"); ZoomStep(2); break;
        case 2122: case 2123: case 2124: case 2125: case 2210: case 2211: case 2212: case 2213:
            Log(1, "Event : PLAY_VIDEO_ID_ZOOM_MOVE(%d)\n", id);
            ZoomMove(id);
            break;
        case 2127: Log(1, "Event : PLAY_VIDEO_ID_ZOOM_CAPTURE\n"); break;
        case 2205: Log(1, "Event : PLAY_SNAPSHOT_ID_GOTO_ZOOM\n"); ZoomEnter(0); break;
        case 402:
            Log(1, "Event : DELETE_POPUP_ID_YES\n");
            KillTimer(kTimerExit);
            DeleteWindow(main_);
            main_ = GuiCreateDeleteWaitPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]);
            main_->Draw(1);
            // The file is deleted later, when the stop is reported and ActOnCause finds 4 or 9.
            // The waiting popup stays up until then.
            StopRequest(snapshot ? 9 : 4);
            break;
        case 403:
            Log(1, "Event : DELETE_POPUP_ID_NO\n");
            KillTimer(kTimerExit);
            PlayVideoOn();
            if (snapshot) StartTimer(kTimerExit, 60000);
            else Resume();
            break;
        default: Log(-1, "Event ID Error - %d event\n", id);
    }
}

// While the controls are hidden, a release does no more than bring them up, so a touch can't hit
// an invisible button. With controls shown, the release goes to the small menu first and then to
// the main window.
void CPlayVideo::onMouseEvent(GuiMouseEvent event) {
    if (Inactive("onMouseEvent")) return;
    if (busy_) return Log(0, "player is in processing. Skip\n");
    if (!LogMouse(event)) return;
    const bool inMore = moreShown_ && more_ != nullptr && event.x >= 420 && event.x <= 480 && event.y >= 180 &&
                        event.y <= 270;
    if (event.type == 211) {
        if (!overlay_) return Log(0, "Play Info is disappeared. mouse down skip.\n");
        CWindowBase* w = inMore ? more_ : main_;
        if (w != nullptr) w->onMouseEvent(event, 1);
        return;
    }
    // Touches extend the idle limit for snapshots and for videos that aren't playing; a playing
    // video must not get one.
    if (Snapshot() || list_->playStatus != 1) StartTimer(kTimerExit, 60000);
    if (!overlay_) {
        Log(0, "Show Play Info\n");
        // The controls stay hidden while a stop is pending, since the next step will change the
        // window anyway.
        if (stopCause_ != 0) Log(0, "Stop requested now. Protect Ui Update.\n");
        else PlayVideoOn();
        return;
    }
    StartTimer(kTimerInfo, 10000);
    int32_t id = 0;
    if (moreShown_ && more_ != nullptr) id = more_->onMouseEvent(event, 1);
    if (id == 0 && main_ != nullptr) id = main_->onMouseEvent(event, 1);
    if (id <= 0) {
        // A touch beside the buttons hides the controls, but the delete question has to be
        // answered.
        if (!deleteShown_) {
            Log(0, "Disappear Play Info\n");
            PlayVideoOff(1);
        }
        return;
    }
    OnComponentEvent(id);
}

void CPlayVideo::onTimerEvent(int32_t id) {
    if (Inactive("onTimerEvent")) return;
    switch (id) {
        case kTimerExit:
            Log(1, "TIMER event : GUI_TIMER_ID_PLAY_EXIT\n");
            StopForExit();
            break;
        case kTimerInfo:
            KillTimer(id);
            Log(1, "TIMER event : GUI_TIMER_ID_PLAY_INFO_DISAPPEAR(%d)\n", overlay_);
            PlayVideoOff(1);
            break;
        case kTimerStartError: {
            KillTimer(id);
            Log(-1, "TIMER event : GUI_TIMER_ID_PLAY_START_ERROR\n");
            // The player never reported a start: nothing plays, so the file
            // counts as failed and the screen moves on as on a play error.
            GuiUserEvent e{401, {}};
            // The error event copies this value into the record, so it must show a stopped player
            // before the call.
            player_->playStatus = 0;
            onUserEvent(e);
            break;
        }
        case kTimerStopError: {
            KillTimer(id);
            Log(-1, "TIMER event : GUI_TIMER_ID_PLAY_STOP_ERROR\n");
            // stopCause_ is still set, so the error path carries out the requested step as if the
            // stop had been confirmed.
            GuiUserEvent e{401, {}};
            onUserEvent(e);
            break;
        }
        case kTimerHeartBeat:
            KillTimer(id);
            Log(-1, "TIMER event : GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR\n");
            // No sign of life for 4 s: the player is asked to stop, and cause 5 or 10 then leads
            // to the next file. Should the stop go unanswered too, its own timer takes over.
            StopRequest(Snapshot() ? 10 : 5);
            break;
        case kTimerPopup:
            KillTimer(id);
            Log(1, "TIMER event : GUI_TIMER_ID_PLAY_POPUP\n");
            if (overlay_) PlayVideoOff(1);
            PlayVideoOn();
            Resume();
            break;
        default: Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
    }
}

void CPlayVideo::onUserEvent(GuiUserEvent event) {
    if (Inactive("onUserEvent")) return;
    PlayListInfo& l = *list_;
    const PlayerInfo& p = *player_;
    // These three watch over a running request or playback and must end with it, or a late one
    // would act on the next file.
    auto killPlayTimers = [] {
        KillTimer(kTimerStartError);
        KillTimer(kTimerStopError);
        KillTimer(kTimerHeartBeat);
    };
    switch (event.id) {
        case 382:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_UPDATE(%d) %d/%d\n", p.playStatus, p.playTime, p.totalTime);
            StartTimer(kTimerHeartBeat, 4000);
            // During a pause the update counts as a sign of life but leaves speed and time
            // unchanged.
            if (l.playStatus == 1) {
                l.playSpeed = p.playSpeed;
                l.playTime = p.playTime;
                l.totalTime = p.totalTime;
                if (overlay_) {
                    Redraw(COMPONENT_TYPE_STRING, kInfo);
                    Redraw(COMPONENT_TYPE_IMAGE, kProgress);
                }
            }
            break;
        case 387:
            Log(0, "USER event : GUI_MSG_ID_UI_EXIT_PLAY\n");
            killPlayTimers();
            GuiIpcSendPlayer(IPC_MSG_ID_CLIPVIEW_STOP);
            break;
        case 395:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_START\n");
            KillTimer(kTimerStartError);
            // A still picture gets no heartbeat watch, which would otherwise stop it after 4 s
            // without updates.
            if (Snapshot()) KillTimer(kTimerHeartBeat);
            else StartTimer(kTimerHeartBeat, 4000);
            // The report is taken before drawing, so that the controls appear with the player's
            // values.
            TakeReport();
            l.playerReady = 1;
            if (!overlay_) PlayVideoOn();
            else if (main_ != nullptr) main_->Draw(1);
            LogReport("play");
            busy_ = 0;
            break;
        case 396:
        case 397:
            Log(0, "USER event : %s\n", event.id == 396 ? "GUI_MSG_ID_UI_PLAYER_PLAY_PAUSED"
                                                         : "GUI_MSG_ID_UI_PLAYER_PLAY_RESUME");
            l.playTime = p.playTime;
            l.totalTime = p.totalTime;
            l.playStatus = event.id == 396 ? 2 : 1;
            if (overlay_) Redraw(COMPONENT_TYPE_IMAGE, kPlayPause);
            break;
        case 398:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_STOP. cause - %d\n", stopCause_);
            // Set before ActOnCause, because StopForExit reads it to tell whether it can go
            // straight to the list.
            l.playStatus = 0;
            killPlayTimers();
            l.totalTime = p.totalTime;
            l.playTime = p.playTime;
            ActOnCause();
            break;
        case 399:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_END_OF_FILE\n");
            killPlayTimers();
            // Sets the time to the full length, so the progress bar ends complete even if the last
            // update came earlier.
            l.playTime = l.totalTime;
            l.playStatus = p.playStatus;
            l.playerReady = 0;
            if (overlay_) {
                Redraw(COMPONENT_TYPE_STRING, kInfo);
                Redraw(COMPONENT_TYPE_IMAGE, kProgress);
            }
            Log(0, "Player EOS. Num:%d/%d, wait:%d, status:%d, %d/%d\n", l.currNum, l.totalNum, stopCause_,
                l.playStatus, l.playTime, l.totalTime);
            // A stop requested just before the end is answered by this event too; its cause goes
            // before the usual step to the next file.
            if (stopCause_ != 0) {
                Log(0, "Player meet EOS. Ui reqeust stop. but player goto EOS.\n");
                ActOnCause();
            } else if (l.currNum < l.totalNum) {
                NextFile(1);
            } else {
                // With playerReady at 0 and no cause pending, this opens the list without sending
                // a stop to a player that has finished.
                StopForExit();
            }
            break;
        case 400:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_BEGINING_OF_FILE\n");
            killPlayTimers();
            if (stopCause_ != 0) {
                Log(0, "Player meet begining of file. Ui reqeust stop. but player goto begining.\n");
                ActOnCause();
            } else if (l.currNum > 1) {
                // Rewinding past the start continues with the previous file, which NextFile plays
                // forward at normal speed.
                NextFile(-1);
            } else {
                StopForExit();
            }
            break;
        case 401:
            Log(-1, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_ERROR - %d\n", p.errorStatus);
            Log(0, "Player Response is error(%d). Goto Next. Num:%d/%d\n", p.errorStatus, l.currNum, l.totalNum);
            killPlayTimers();
            l.playStatus = p.playStatus;
            l.playerReady = 0;
            // Released even though the start failed, or touches would stay blocked; a following
            // PlayRequest sets it again.
            busy_ = 0;
            if (stopCause_ != 0) {
                Log(0, "Player Response is error. Ui reqeust stop. but player is error.\n");
                ActOnCause();
            } else if (Snapshot()) {
                // Failures move towards the end of the list without wrapping, so a run of
                // unplayable files ends in the list and not in a loop.
                if (l.currNum < l.totalNum) NextSnapshot(1);
                else StopForExit();
            } else if (l.playSpeed < 0) {
                if (l.currNum > 1) NextFile(-1);
                else StopForExit();
            } else if (l.currNum < l.totalNum) {
                NextFile(1);
            } else {
                StopForExit();
            }
            break;
        // The answer to a channel layout change: the new sizes replace the zeros left by
        // PipChange, and zooming works again.
        case 404:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_STOP. cause - %d\n", stopCause_);
            TakeReport();
            l.playerReady = 1;
            if (main_ != nullptr) main_->Draw(1);
            LogReport("ch change");
            break;
        case 405: Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_CAPTURE_SUCCESS\n"); break;
        case 406: Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_CAPTURE_FAIL\n"); break;
        default:
            if (!LogStandardUser(event.id))
                Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
    }
}
