// The playback screen (screen 5): plays the play list's current file through
// the player, with an overlay of controls, pause, winding, next and previous
// file, zoom, picture-in-picture and delete. Every change of file stops the
// player first; the pending stop cause says what follows the stop.
#pragma once

#include "GuiStatusInfo.h"
#include "PlayerInfo.h"
#include "ScreenKit.h"

class CPlayVideo : public CScreenKit {
public:
    CPlayVideo(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CPlayVideo() override;

    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Exit() override;
    void Reload() override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void OnComponentEvent(int32_t id);
    int32_t StopCause() const { return stopCause_; }
    bool OverlayShown() const { return overlay_ != 0; }
    bool Busy() const { return busy_ != 0; }
    int32_t ZoomMode() const { return zoomMode_; }

private:
    bool Snapshot() const { return list_->currType == 5; }
    void PlayRequest(bool first);
    void PlayVideoOn(bool draw = true);
    void PlayVideoOff(int32_t keepVideo);
    void Redraw(int32_t kind, int32_t component);
    int StopRequest(int32_t cause);
    void StopForExit();
    void StopAndHide(int32_t cause);
    void ActOnCause();
    void NextFile(int32_t dir);
    void NextSnapshot(int32_t dir);
    void Delete();
    void DeleteQuestion();
    void Pause();
    void Resume();
    void Wind(int32_t speed, const char* what, int32_t request);
    void MoreMenu(bool on);
    void ChannelSize(int32_t c, int32_t* w, int32_t* h) const;
    void StepValues(int32_t step, int32_t w, int32_t h);
    void ZoomRequest();
    void ZoomEnter(int32_t type);
    void ZoomStep(int32_t command);
    void ZoomMove(int32_t id);
    void ZoomExit(bool request);
    void PipChange();
    void TakeReport();
    void LogReport(const char* what);
    void ToList();

    PlayListInfo* list_ = nullptr;
    PlayerInfo* player_ = nullptr;
    int32_t zoomMode_ = 0;
    int32_t moreShown_ = 0;
    int32_t stopCause_ = 0;
    int32_t overlay_ = 0;
    int32_t deleteShown_ = 0;
    CWindowBase* main_ = nullptr;
    CWindowBase* more_ = nullptr;
    uint8_t busy_ = 0;
};
