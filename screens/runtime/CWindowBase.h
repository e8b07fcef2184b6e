// A window: a rectangle of the drawing surface with up to 50 components of
// each kind, drawn in a fixed order and look, hit-tested by touch and
// navigated by keys. Used by one thread at a time (the screens' thread).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "GuiComponent.h"
#include "GuiEvent.h"
#include "GuiResource.h"

class CWindowBase {
public:
    CWindowBase(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h, SDL_Surface* surface,
                GuiFontTable fonts);
    ~CWindowBase();
    CWindowBase(const CWindowBase&) = delete;
    CWindowBase& operator=(const CWindowBase&) = delete;

    void Init();
    void Exit();
    // Stores a heap copy of the record; returns the new count, 0 when refused.
    int32_t AddComponent(int32_t kind, const void* record);
    void Draw(int32_t update);
    void DrawComponents(int32_t kind, int32_t update);
    int32_t DrawComponent(int32_t kind, int32_t index, int32_t state, int32_t update);
    void Update(int32_t kind, int32_t componentId, int32_t update);
    void UpdateSelect(int32_t kind, int32_t componentId);
    void UpdateArea();
    // Event id of the touched component, or 0.
    int32_t onMouseEvent(const GuiMouseEvent& event, int32_t update);
    int32_t onKeyEvent(int32_t value, int32_t key);
    void SetHitComponent(int32_t kind, int32_t index);
    void GetHitComponent(int32_t* kind, int32_t* index) const;
    void SetKeyArray(const KeyArrayInfo& info);
    int32_t OutOfFocus(int32_t update);

    int32_t GetId() const { return id_; }
    const char* GetName() const { return name_ != nullptr ? name_ : ""; }
    int32_t ComponentCount(int32_t kind) const;
    // The stored record of a component (null outside the table).
    const void* Component(int32_t kind, int32_t index) const;
    const KeyArrayInfo& KeyArray() const { return keys_; }

private:
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int32_t DrawDefault(int32_t kind, void* record, int32_t state, int32_t update);
    bool CurrentCell(KeyArrayCell* cell) const;
    bool MoveKey(int dv, int dh);

    int32_t id_ = 0;
    char* name_ = nullptr;
    int32_t debug_ = 0;
    char* line_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    GuiFontTable fonts_ = nullptr;
    int32_t hitKind_ = -1;
    int32_t hitIndex_ = -1;
    void* table_[GUI_COMPONENT_KINDS][GUI_COMPONENT_MAX] = {};
    int32_t x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    int32_t count_[GUI_COMPONENT_KINDS] = {};
    KeyArrayInfo keys_{};
};
