// The play list (screen 4): the recordings of one folder kind, page by
// page, as text rows or thumbnails; a chosen row is played on screen 5.
#pragma once

#include "GuiStatusInfo.h"
#include "ScreenKit.h"

class CPlayList : public CScreenKit {
public:
    CPlayList(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CPlayList() override;

    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Exit() override;
    void Reload() override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // Scans card 0 and, with two cards inserted, card 1 into the catalogue.
    static void ScanCards();
    // The action of a component event id of the window (up: a release, at
    // the touch's x and y).
    void OnComponentEvent(int32_t id, bool up, int32_t x = 0, int32_t y = 0);
    CWindowBase* Window() const { return window_; }
    int32_t DecoderStarted() const { return decoderStarted_; }

private:
    void ReadFolder(int32_t kind, int32_t first);
    void PageFill();
    void PlayListOn();
    void ThumbRequest();
    void ThumbLoaded();
    void GotoPlayVideo(int32_t kind, int32_t id, int32_t up);
    void ListMove(int32_t id);
    void ViewChange(int32_t id);
    void RecordStart();

    PlayListInfo* info_ = nullptr;
    CWindowBase* window_ = nullptr;
    int32_t popupType_ = -1;
    int32_t decoderStarted_ = 0;
    int32_t thumbRunning_ = 0;
};
