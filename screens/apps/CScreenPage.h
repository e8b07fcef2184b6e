// The common part of the screens drawn without a window: the fields every
// screen places first and the standard shape of the event operations, which
// a screen calls for whatever it does not handle itself.
#pragma once

#include <cstdint>

#include "CApplicationBase.h"

class CScreenPage : public CApplicationBase {
public:
    // Reads the debug variable, copies the name and logs the construction;
    // the screen is inactive (exit flag 1) until its Reload.
    CScreenPage(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CScreenPage() override;

    int32_t GetId() override { return id_; }
    const char* GetName() override { return name_; }
    void Init() override { Log(0, "Init\n"); }
    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Update() override {}
    int32_t ExitFlag() const { return exit_; }

protected:
    // The exit-flag test: true (after the log line) when the screen is not
    // active.
    bool Exited(const char* operation);
    // The same for the pages whose input counts only once enabled: also
    // true (after "Not Enable") while enable is 0. A user event names its id.
    bool Refused(const char* operation, int32_t enable, int32_t id = -1);
    void LogKey(int32_t type, int32_t key);
    void LogMouse(const GuiMouseEvent& event, int upLevel = 2);
    void LogUser(int32_t id);
    void LogTimer(int32_t id);
    // Frees the name: the screen's destructor calls it after its own Exit.
    void ReleaseName();

    int32_t exit_ = 1;
    int32_t id_ = 0;
    SDL_Surface* surface_ = nullptr;
    TTF_Font** fonts_ = nullptr;
    int32_t area_[4] = {0, 0, 480, 320};
};
