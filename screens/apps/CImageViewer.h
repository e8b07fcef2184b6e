// The picture viewer: the PNG, JPEG and BMP files in the card's top folder,
// one at a time at full size; a tap on the left half shows the previous
// picture, on the right half the next, both wrapping around.
#pragma once

#include "CScreenPage.h"

class CImageViewer : public CScreenPage {
public:
    static constexpr int kMaxImages = 50;
    static constexpr int kPathSize = 64;

    CImageViewer(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CImageViewer() override;

    void Exit() override;
    void Reload() override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    int32_t ImageTotal() const { return total_; }
    int32_t ImageIndex() const { return index_; }
    const char* ImagePath(int i) const { return list_ != nullptr && i >= 0 && i < total_ ? list_[i] : nullptr; }

private:
    void Scan();
    void Show(int index);
    void Message(const char* text, int colour, int fontSlot);

    char (*list_)[kPathSize] = nullptr;
    int32_t total_ = 0;
    int32_t index_ = 0;
};
