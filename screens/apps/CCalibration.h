// The touch calibration screen: five crosses, raw tslib samples read on a
// worker thread, plausibility checks and the least-squares fit of tslib's
// linear module, saved as its "pointercal" file. The screen's own event
// operations only log.
#pragma once

#include <pthread.h>
#include <tslib.h>

#include <atomic>
#include <cstdint>

#include "CApplicationBase.h"

// The worker's record, in the layout of tslib's calibration utility: raw x,
// expected panel x, raw y, expected panel y per slot, and the result.
struct CalibrationRecord {
    int32_t x[5], xfb[5], y[5], yfb[5], a[7];
};

// The checks and the fit over slots 0-3 (panel corners) and 4 (centre).
// Returns 1 with a[] filled, 0 when the readings are implausible or the fit
// is degenerate. log prints at a level (may be null).
using CalibrationLog = void (*)(void* ctx, int level, const char* format, ...);
int CalibrationFit(CalibrationRecord* cal, CalibrationLog log, void* ctx);
// The point of count samples (at least 1): x and y each from the middle of
// the sorted values. Sorts the samples.
void CalibrationPoint(struct ts_sample* samples, int count, int* x, int* y);

class CCalibration : public CApplicationBase {
public:
    CCalibration(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts,
                 int32_t panelWidth, int32_t panelHeight, int32_t screenWidth, int32_t screenHeight);
    ~CCalibration() override;

    int32_t GetId() override { return id_; }
    const char* GetName() override { return name_; }
    void Init() override;
    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Exit() override;
    void Update() override {}
    void Reload() override;
    void onKeyEvent(int32_t type, int32_t key) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void SetReturnApp(int32_t app) { returnApp_.store(app); }

    // What the worker is at (tests and logs): the cross being sampled, its
    // sampling state, and whether a worker runs.
    int32_t PointIndex() const { return pointIndex_.load(); }
    int32_t SamplingState() const { return samplingState_.load(); }
    int32_t Running() const { return run_.load(); }
    int32_t FirstCalibration() const { return firstCalibration_; }
    // How many times all five points were refused and asked again.
    int32_t Retries() const { return retries_.load(); }

private:
    static void* CalibrationThreadMain(void* self);
    void CalibrationThread();
    // Sleeps ms in 1 ms steps; false as soon as a stop is asked for.
    bool SleepTurn(int ms);
    void Discard(struct tsdev* ts);
    void DrawCross(int x, int y, int type);
    void SaveCalibration(const CalibrationRecord& cal);
    void ReturnToCaller(int32_t app);
    // The screen's log without the shared buffer: the worker and the screens'
    // thread both log.
    void Print(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    static void PrintFrom(void* ctx, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    int32_t exit_ = 1;
    int32_t id_ = 0;
    SDL_Surface* surface_ = nullptr;
    TTF_Font** fonts_ = nullptr;
    int32_t panelWidth_, panelHeight_, screenWidth_, screenHeight_;
    std::atomic<int32_t> pointIndex_{0};
    std::atomic<int32_t> samplingState_{0};
    int32_t turnPeriod_ = 10;
    int32_t firstCalibration_ = 0;
    int32_t threadResult_ = -1;
    pthread_t thread_{};
    // 1 while the worker samples; the worker clears it itself when done.
    std::atomic<int32_t> run_{0};
    // Set by Exit: the worker ends at its next turn whatever it is doing.
    std::atomic<int32_t> stop_{0};
    std::atomic<int32_t> retries_{0};
    std::atomic<int32_t> returnApp_{0};
    // The return the worker finished with, run on the screens' thread; the
    // release store follows all of the worker's drawing.
    std::atomic<int32_t> pendingReturn_{kNoReturn};
    void* appInfo_ = nullptr;
    static constexpr int32_t kNoReturn = -100;
};
