/*
 * Calibrates the touch panel: collects raw readings at five crosses, fits a linear mapping from
 * raw to panel coordinates and saves it in the file tslib reads. Reload takes the panel from the
 * touch reader and starts a worker thread, which draws, samples and fits, and begins again at the
 * first cross when the readings are rejected. On success the worker closes the device, stores the
 * app to return to in pendingReturn_ and sends a timer message; onTimerEvent then gives the panel
 * back and switches screens. Exit stops and joins the worker before the panel is released.
 */
#include "CCalibration.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BoardPath.h"
#include "CListSetting.h"
#include "CTouchReader.h"
#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiIpcSend.h"
#include "GuiResource.h"
#include "GuiCommonEvents.h"
#include "GuiDirectDraw.h"
#include "GuiPopup.h"
#include "GuiTouchDevice.h"
#include "IpcMessage.h"
#include "appprocess.h"
#include "timer.h"

namespace {

constexpr int kTimerEnable = 44;   // GUI_TIMER_ID_TOUCH_CALIBRATION_ENABLE
constexpr int kTimerTimeout = 45;  // GUI_TIMER_ID_TOUCH_CALIBRATION_TIMEOUT
constexpr int kMaxSamples = 128;
// Shares of the full scale, rounded down: 4095 / 20 = 204 and 4095 / 5 = 819.
constexpr int kFullScale = 4095, kFivePercent = 204, kTwentyPercent = 819;
const char* const kDefaultCalibFile = "/mnt/userdata/pointercal";
// The raw reading of step k goes to slot kOrder[k].
constexpr int kOrder[5] = {1, 2, 3, 0, 4};

// Stands in for a null log, so CalibrationFit can call log without testing it each time.
void NoLog(void*, int, const char*, ...) {}


}  // namespace

// Reduces the samples of one touch to a middle value per axis, so a few stray readings at press or
// release barely count. Needs at least one sample and leaves the array reordered.
void CalibrationPoint(struct ts_sample* s, int count, int* x, int* y) {
    // With 6 samples m is 3, and the result is the mean of the third and fourth in order.
    const int m = count / 2;
    std::sort(s, s + count, [](const ts_sample& a, const ts_sample& b) { return a.x < b.x; });
    *x = count > 3 ? (s[m - 1].x + s[m].x) / 2 : s[m].x;
    // Sorted afresh by y: the two results may come from different samples.
    std::sort(s, s + count, [](const ts_sample& a, const ts_sample& b) { return a.y < b.y; });
    *y = count > 1 ? (s[m - 1].y + s[m].y) / 2 : s[m].y;
}

// Checks the five readings for plausibility, then fits the mapping by least squares. Returns 1
// with c->a filled, or 0 with c->a left as it was. Slots 0 to 3 are the corners in panel
// coordinates, going round from top left through top right, bottom right and bottom left; slot 4
// is the centre.
int CalibrationFit(CalibrationRecord* c, CalibrationLog log, void* ctx) {
    if (log == nullptr) log = NoLog;
    const int32_t* x = c->x;
    const int32_t* y = c->y;
    // Two corners on the same side should read nearly the same along the axis across it, so these
    // gaps measure how skewed the touches are.
    const int leftGap = std::abs(x[0] - x[3]), rightGap = std::abs(x[1] - x[2]);
    const int topGap = std::abs(y[0] - y[1]), bottomGap = std::abs(y[2] - y[3]);
    const int xDiff = std::abs(leftGap - rightGap), xAvr = (leftGap + rightGap) / 2;
    const int yDiff = std::abs(topGap - bottomGap), yAvr = (topGap + bottomGap) / 2;
    const int cxAvr = (x[0] + x[1] + x[2] + x[3]) / 4, cyAvr = (y[0] + y[1] + y[2] + y[3]) / 4;

    log(ctx, 0, "touch resolution:%d, 5%%:%d\n", kFullScale, kFivePercent);
    for (const char* which : {"old", "new"})
        log(ctx, 0, "%s:(%d,%d),(%d,%d),(%d,%d),(%d,%d),(%d,%d)\n", which, x[0], y[0], x[1], y[1], x[2], y[2], x[3],
            y[3], x[4], y[4]);
    log(ctx, 0, "left gap:%d, right gap:%d, x diff:%d, x avr:%d(%d)\n", leftGap, rightGap, xDiff, xAvr,
        (leftGap + rightGap) / 40);
    log(ctx, 0, "top gap:%d, bottom gap:%d, y diff:%d, y avr:%d(%d)\n", topGap, bottomGap, yDiff, yAvr,
        (topGap + bottomGap) / 40);
    log(ctx, 0, "c x avr:%d, c y avr:%d\n", cxAvr, cyAvr);

    // A reading beyond the panel's 12-bit scale is no touch of this panel,
    // even where the readings around it would pass the checks below.
    for (int i = 0; i < 5; ++i) {
        if (x[i] < 0 || x[i] > kFullScale || y[i] < 0 || y[i] > kFullScale) {
            log(ctx, -1, "ts_calibrate: range error. (%d, %d) > %d\n", x[i], y[i], kFullScale);
            return 0;
        }
    }

    // The average catches skew on both sides, the difference skew on one. Gaps of 300 and 120
    // differ by 180 but average 210, which fails; gaps of 210 and 0 average 105 but differ by 210,
    // which fails too.
    if (xAvr > kFivePercent || xDiff > kFivePercent) {
        log(ctx, -1, "ts_calibrate: x diff error. %d, %d > %d\n", xDiff, xAvr, kFivePercent);
        return 0;
    }
    if (yAvr > kFivePercent || yDiff > kFivePercent) {
        log(ctx, -1, "ts_calibrate: y diff error. %d, %d > %d\n", yDiff, yAvr, kFivePercent);
        return 0;
    }
    // Opposite corners must lie at least a fifth of the scale apart, which rejects touches made in
    // nearly the same place.
    if (std::abs(x[0] - x[1]) < kTwentyPercent || std::abs(x[2] - x[3]) < kTwentyPercent) {
        log(ctx, -1, "ts_calibrate: x gap error. %d, %d < %d\n", std::abs(x[0] - x[1]), std::abs(x[2] - x[3]),
            kTwentyPercent);
        return 0;
    }
    if (std::abs(y[0] - y[3]) < kTwentyPercent || std::abs(y[1] - y[2]) < kTwentyPercent) {
        log(ctx, -1, "ts_calibrate: y gap error. %d, %d < %d\n", std::abs(y[0] - y[3]), std::abs(y[1] - y[2]),
            kTwentyPercent);
        return 0;
    }
    const int lo = 2048 - kFivePercent - 1, hi = 2048 + kFivePercent - 1;  // 1843..2251
    // The centre must be near the middle of the scale and also near the mean of the corners. With
    // a corner mean of 1900, a reading of 2150 lies within lo..hi but fails, being above 1900 +
    // 204 = 2104.
    if (x[4] < lo || x[4] > hi || x[4] < cxAvr - kFivePercent || x[4] > cxAvr + kFivePercent) {
        log(ctx, -1, "ts_calibrate: center x error. %d > %d\n", x[4], cxAvr);
        return 0;
    }
    if (y[4] < lo || y[4] > hi || y[4] < cyAvr - kFivePercent || y[4] > cyAvr + kFivePercent) {
        log(ctx, -1, "ts_calibrate: center y error. %d > %d\n", y[4], cyAvr);
        return 0;
    }
    log(ctx, 0, "ts_calibrate: valid check ok.\n");

    // Single precision, as tslib's calibration utility fits.
    float n = 5, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < 5; ++i) {
        const float fx = static_cast<float>(x[i]), fy = static_cast<float>(y[i]);
        sx += fx;
        sy += fy;
        sxx += fx * fx;
        syy += fy * fy;
        sxy += fx * fy;
    }
    // Determinant of the symmetric 3x3 matrix of the normal equations, with rows (n, sx, sy), (sx,
    // sxx, sxy) and (sy, sxy, syy).
    const float det = n * (sxx * syy - sxy * sxy) + sx * (sxy * sy - sx * syy) + sy * (sx * sxy - sy * sxx);
    log(ctx, 0, "ts_calibrate: determinant : %f\n", static_cast<double>(det));
    // The determinant goes to zero as the points approach a straight line, which fixes no mapping;
    // tested here because the next lines divide by it.
    if (det < 0.1f && det > -0.1f) {
        log(ctx, -1, "ts_calibrate: determinant is too small : %f\n", static_cast<double>(det));
        return 0;
    }
    // p1 to p6 are the distinct elements of the inverse matrix; being symmetric, it needs six
    // rather than nine.
    const float p1 = (sxx * syy - sxy * sxy) / det, p2 = (sxy * sy - sx * syy) / det;
    const float p3 = (sx * sxy - sy * sxx) / det, p4 = (n * syy - sy * sy) / det;
    const float p5 = (sx * sy - n * sxy) / det, p6 = (n * sxx - sx * sx) / det;
    const int32_t* targets[2] = {c->xfb, c->yfb};
    // The raw readings, and so the inverse, serve both axes; just the targets change. Axis 0 fills
    // a[0..2] from xfb, axis 1 fills a[3..5] from yfb.
    for (int axis = 0; axis < 2; ++axis) {
        float z = 0, zx = 0, zy = 0;
        for (int i = 0; i < 5; ++i) {
            const float t = static_cast<float>(targets[axis][i]);
            z += t;
            zx += t * static_cast<float>(x[i]);
            zy += t * static_cast<float>(y[i]);
        }
        // The fit is target = v0 + v1 * raw x + v2 * raw y, so v0 is the offset and the other two
        // are factors.
        const float v0 = p1 * z + p2 * zx + p3 * zy;
        const float v1 = p2 * z + p4 * zx + p5 * zy;
        const float v2 = p3 * z + p5 * zx + p6 * zy;
        log(ctx, 0, "%f %f %f\n", static_cast<double>(v0), static_cast<double>(v1), static_cast<double>(v2));
        // Stored as fixed point with 16 fraction bits: a factor of 0.125 becomes 8192. The cast
        // drops the rest towards zero.
        c->a[axis * 3 + 0] = static_cast<int32_t>(v0 * 65536);
        c->a[axis * 3 + 1] = static_cast<int32_t>(v1 * 65536);
        c->a[axis * 3 + 2] = static_cast<int32_t>(v2 * 65536);
    }
    // The divisor that takes the six values above back to panel units.
    c->a[6] = 65536;
    return 1;
}

CCalibration::CCalibration(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                           TTF_Font** fonts, int32_t panelWidth, int32_t panelHeight, int32_t screenWidth,
                           int32_t screenHeight)
    : id_(id),
      surface_(surface),
      fonts_(fonts),
      panelWidth_(panelWidth),
      panelHeight_(panelHeight),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight) {
    SetNameAndLevel(name, debugVariable);
    GuiTouchSetup();
    // Events are skipped until Reload clears this.
    exit_ = 1;
    Print(0, "%s, ID:%d, Dbg:%d, width:%d, height:%d\n", name_ ? name_ : "", id_, logLevel_, panelWidth_,
          panelHeight_);
    Print(0, "Init\n");
}

CCalibration::~CCalibration() {
    Print(0, "~%s\n", name_ ? name_ : "");
    CCalibration::Exit();
    // Freed after Exit, since Exit and the worker it joins both print with name_.
    bbMemFree(name_);
    name_ = nullptr;
}

void CCalibration::Print(int level, const char* format, ...) {
    // Lower levels are more urgent: an error at -1 still prints when logLevel_ is 0, a detail at 2
    // does not.
    if (!logBuffer_ || level > logLevel_) return;
    va_list ap;
    va_start(ap, format);
    GuiPrintLine("[%s] ", name_, format, ap);
    va_end(ap);
}

// The form of Print that CalibrationFit can call through a plain function pointer, with the object
// passed as ctx. It repeats the body because a variable argument list cannot be handed on to
// another variadic function.
void CCalibration::PrintFrom(void* ctx, int level, const char* format, ...) {
    auto* self = static_cast<CCalibration*>(ctx);
    if (!self->logBuffer_ || level > self->logLevel_) return;
    va_list ap;
    va_start(ap, format);
    GuiPrintLine("[%s] ", self->name_, format, ap);
    va_end(ap);
}

void CCalibration::Init() { Print(0, "Init\n"); }

void CCalibration::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    Print(0, "Reset\n");
    surface_ = surface;
    fonts_ = fonts;
}

void CCalibration::Exit() {
    Print(0, "Exit\n");
    exit_ = 1;
    // 0 is pthread_create's success value and here means a thread that has still to be joined. It
    // goes back to -1 after the join, so a second Exit, such as the destructor's, does not join
    // again.
    if (threadResult_ == 0) {
        // stop_ is set before run_ is cleared: a worker that leaves its sampling loop because of
        // run_ then finds stop_ set after the failed fit and ends instead of starting over.
        stop_.store(1);
        run_.store(0);
        usleep(1000);
        pthread_join(thread_, nullptr);
        threadResult_ = -1;
        Print(2, "thread - destroy\n");
    }
    // Cleared after the join, as a worker just finishing may have stored a value until then. A
    // timer message still queued then finds nothing to do.
    pendingReturn_.store(kNoReturn);
    // The worker has closed the panel: the touch reader may read it again.
    CTouchReaderHold(0);
}

void CCalibration::Reload() {
    returnApp_.store(GuiAppCalibrationReturn());
    firstCalibration_ = BoardAccess(kDefaultCalibFile, F_OK) != 0 ? 1 : 0;
    KillTimer(kTimerTimeout);
    // A worker that ended by itself is joined before anything is drawn, so
    // the drawing surface has one owner at a time.
    if (threadResult_ == 0) {
        Print(0, "pthread_join call, because previous calibration thread did not release resources.\n");
        stop_.store(1);
        pthread_join(thread_, nullptr);
        threadResult_ = -1;
    }
    if (surface_ != nullptr) GuiDrawCalibrationBg(surface_, fonts_, 0, 0, screenWidth_, screenHeight_);
    // These are set before the thread exists. With stop_ left at 1 the worker would end at its
    // first wait, and clearing pendingReturn_ later could wipe out its result.
    run_.store(1);
    stop_.store(0);
    pendingReturn_.store(kNoReturn);
    // The worker reads the panel itself; the touch reader lets go of it.
    CTouchReaderHold(1);
    threadResult_ = pthread_create(&thread_, nullptr, CalibrationThreadMain, this);
    if (threadResult_ == 0)
        Print(0, "thread - create ok : pid - %d, tid - %ld\n", getpid(), static_cast<long>(thread_));
    else
        Print(-1, "thread - create error:%d(%s)\n", threadResult_, strerror(threadResult_));
    appInfo_ = GuiGetAppInfo();
    exit_ = 0;
}

void CCalibration::onKeyEvent(int32_t type, int32_t key) {
    if (exit_ > 0) return Print(-1, "onKeyEvent. Already exit. Skip\n");
    if (type == 223) Print(2, "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d)\n", key);
    else if (type == 224) Print(2, "KEY event : GUI_MSG_ID_UI_KEY_UP(%d)\n", key);
    else Print(-1, "KEY event : Invalid KEY event - %ld\n", static_cast<long>(type));
}

void CCalibration::onTimerEvent(int32_t id) {
    if (exit_ > 0) return Print(-1, "onTimerEvent. Already exit. Skip\n");
    if (id == kTimerEnable) {
        Print(0, "TIMER event : GUI_TIMER_ID_TOUCH_CALIBRATION_ENABLE\n");
    } else if (id == kTimerTimeout) {
        Print(0, "TIMER event : GUI_TIMER_ID_TOUCH_CALIBRATION_TIMEOUT\n");
        // The worker's end arrives as this record: the return switch runs
        // here, on the screens' thread, never beside it on the worker.
        const int32_t app = pendingReturn_.exchange(kNoReturn);
        // The exchange took the value and left kNoReturn behind, so a repeated message cannot
        // switch screens twice.
        if (app != kNoReturn) {
            CTouchReaderHold(0);
            ReturnToCaller(app);
        }
    } else {
        Print(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
    }
}

// Events are just logged here; the calibration touches are read from the device by the worker.
void CCalibration::onMouseEvent(GuiMouseEvent event) {
    if (exit_ > 0) return Print(-1, "onMouseEvent. Already exit. Skip\n");
    if (event.type == 211) Print(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_DOWN(%d, %d)\n", event.x, event.y);
    else if (event.type == 212) Print(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(%d, %d)\n", event.x, event.y);
    else Print(-1, "MOUSE event : Invalid MOUSE event - %ld\n", static_cast<long>(event.type));
}

void CCalibration::onUserEvent(GuiUserEvent event) {
    if (exit_ > 0) return Print(-1, "onUserEvent. Already exit. Skip\n");
    if (const char* name = GuiCommonUserEventName(event.id)) Print(2, "USER event : %s\n", name);
    else Print(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
}

// Plain entry point for pthread_create. The object must outlive the thread, which the destructor
// ensures by joining through Exit.
void* CCalibration::CalibrationThreadMain(void* self) {
    static_cast<CCalibration*>(self)->CalibrationThread();
    return nullptr;
}

// Waits in steps of a millisecond so that a stop is noticed promptly: even the one-second wait
// between open attempts does not hold up the join for long. Returns false once stop_ is set.
bool CCalibration::SleepTurn(int ms) {
    for (int i = 0; i < ms; ++i) {
        if (stop_.load() != 0) return false;
        usleep(1000);
    }
    return stop_.load() == 0;
}

// Empties the queue of waiting readings, so that a touch left over from one cross is not taken as
// the press for the next.
void CCalibration::Discard(struct tsdev* ts) {
    const int fd = ts_fd(ts);
    for (;;) {
        // select overwrites the set and may change the timeout, so both are built anew for each
        // call.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval zero{0, 0};
        // The zero timeout makes this a poll: 0 means the queue is empty, and an error ends the
        // draining as well.
        if (select(fd + 1, &set, nullptr, nullptr, &zero) <= 0) return;
        ts_sample s{};
        if (ts_read_raw(ts, &s, 1) < 0) {
            Print(-1, "ts_read_raw error\n");
            // Leaving on a read error keeps a device that stays readable but fails from looping
            // here forever.
            return;
        }
    }
}

// type follows the progress of a point: 0 when it is first shown, 1 once touched, 2 when its
// reading is taken.
void CCalibration::DrawCross(int x, int y, int type) {
    Print(3, "DrawCross x - %d, y - %d, type - %d\n", x, y, type);
    if (surface_ != nullptr) GuiDrawCalibrationCross(surface_, fonts_, x, y, type);
}

// Body of the worker. Each point passes through samplingState_: 0 draws the cross, 1 waits for a
// press, 2 marks it as touched, and 3 collects samples until release. The device is opened here
// and closed on each way out after a successful open.
void CCalibration::CalibrationThread() {
    Print(0, "start Thread(%d)\n", 270);
    Print(0, "****************************************************\n");
    Print(0, "* Enter Touch Calibration Mode(%d)                 *\n", firstCalibration_);
    Print(0, "****************************************************\n");

    // Without a device there is nothing to read: the open is tried again
    // every second until the screen is left.
    struct tsdev* ts = nullptr;
    while (ts == nullptr) {
        const char* device = std::getenv("TSLIB_TSDEVICE");
        if (device == nullptr) Print(-1, "TSLIB_TSDEVICE env error\n");
        else ts = GuiTouchOpen(device, 1);
        if (ts != nullptr) break;
        Print(-1, "ts device open error\n");
        if (!SleepTurn(1000)) {
            run_.store(0);
            return;
        }
    }
    if (ts_config(ts) != 0) Print(-1, "ts config open error\n");
    Print(0, "xres = %d, yres = %d\n", panelWidth_, panelHeight_);

    const int w = screenWidth_, h = screenHeight_;
    // Crosses in screen coordinates, clockwise from the top left, then the centre. On a 480 by 320
    // screen they are (50,50), (430,50), (430,270), (50,270) and (240,160).
    const int display[5][2] = {{50, 50}, {w - 50, 50}, {w - 50, h - 50}, {50, h - 50}, {w / 2, h / 2}};
    ts_sample samples[kMaxSamples];
    for (;;) {
        // Start (again): all five points.
        turnPeriod_ = 10;
        pointIndex_.store(0);
        samplingState_.store(0);
        // If a stop has come in meanwhile and run_ is 0, the loop below is skipped; the zeroed
        // record fails the fit and the stop_ test after it ends the thread.
        if (stop_.load() == 0) run_.store(1);
        // Fresh for each round, so no reading from a rejected round is left in it.
        CalibrationRecord cal{};
        int count = 0;
        while (run_.load() != 0) {
            if (!SleepTurn(turnPeriod_)) {
                ts_close(ts);
                run_.store(0);
                return;
            }
            const int step = pointIndex_.load();
            // The panel's axes are turned a quarter against the screen, so the first cross, at the
            // screen's top left, is the panel's top right corner: slot 1. CalibrationFit relies on
            // this order.
            const int slot = kOrder[step];
            const int dx = display[step][0], dy = display[step][1];
            switch (samplingState_.load()) {
                case 0:
                    Discard(ts);
                    DrawCross(dx, dy, 0);
                    // The quarter turn in numbers: with a panelWidth_ of 320, the screen point
                    // (430, 50) becomes the panel point (270, 430).
                    cal.xfb[slot] = panelWidth_ - dy;
                    cal.yfb[slot] = dx;
                    samplingState_.store(1);
                    // Polls faster while sampling, so that a short touch still gives several
                    // readings.
                    turnPeriod_ = 1;
                    break;
                case 1:
                    if (ts_read_raw(ts, &samples[0], 1) == 1 && samples[0].pressure > 0) samplingState_.store(2);
                    break;
                case 2:
                    DrawCross(dx, dy, 1);
                    // The reading that detected the press is already in samples[0] and counts as
                    // the first.
                    count = 1;
                    samplingState_.store(3);
                    break;
                default: {
                    ts_sample s{};
                    if (ts_read_raw(ts, &s, 1) != 1) break;
                    if (s.pressure > 0) {
                        // count stops at 127. In a longer touch each new reading replaces
                        // samples[126], so the array cannot overflow.
                        if (count < kMaxSamples - 1) samples[count++] = s;
                        else samples[count - 1] = s;
                        break;
                    }
                    // Zero pressure means release. Its position is used if both coordinates are
                    // above zero; a release reported at 0 would pull the middle value down.
                    if (s.x > 0 && s.y > 0 && count < kMaxSamples - 1) samples[count++] = s;
                    DrawCross(dx, dy, 2);
                    int x = 0, y = 0;
                    CalibrationPoint(samples, count, &x, &y);
                    cal.x[slot] = x;
                    cal.y[slot] = y;
                    Print(0, "[%d/%d]Took %d samples. (%d, %d)\n", slot, step, count, x, y);
                    turnPeriod_ = 10;
                    // The centre is the last point. Ending the loop here also keeps step within
                    // the five entries of kOrder and display.
                    if (step == 4) {
                        run_.store(0);
                    } else {
                        pointIndex_.store(step + 1);
                        samplingState_.store(0);
                    }
                    break;
                }
            }
        }
        Discard(ts);
        run_.store(0);
        // Rejected readings lead back to the first cross; the outer loop goes on until a fit
        // succeeds or the screen is left.
        if (CalibrationFit(&cal, PrintFrom, this) == 1) {
            SaveCalibration(cal);
            break;
        }
        Print(0, "[Error] Invalid Calibration constants: %d %d %d %d %d %d %d\n", cal.a[0], cal.a[1], cal.a[2],
              cal.a[3], cal.a[4], cal.a[5], cal.a[6]);
        Print(-1, "[Error] Invalid Calibration constants: %d %d %d %d %d %d %d\n", cal.a[0], cal.a[1], cal.a[2],
              cal.a[3], cal.a[4], cal.a[5], cal.a[6]);
        Print(-1, "Calibration failed.\n");
        retries_.fetch_add(1);
        if (stop_.load() != 0) {
            ts_close(ts);
            return;
        }
    }
    // Closed before the result is handed over, because the screens' thread lets the touch reader
    // back in as soon as it picks that up.
    ts_close(ts);
    if (surface_ != nullptr) {
        GuiDrawFillRect(surface_, GuiPoint(0, 0), GuiSize(w, h), GuiGetIndexColor(surface_, 1));
        GuiUpdateArea(surface_, 0, 0, w, h, 1);
    }
    Print(2, "end Thread\n");
    // Handed to the screens' thread, which runs the return switch.
    pendingReturn_.store(returnApp_.load(), std::memory_order_release);
    // Sent after the store: a message handled earlier would find kNoReturn, and the return to the
    // caller would be lost.
    GuiIpcSendSelfParam(IPC_MSG_ID_PANELVIEW_TIMER, kTimerTimeout);
}

// Writes the constants as one text line to the file named by TSLIB_CALIBFILE, or to the default
// path without it. Failures are logged and not reported to the worker.
void CCalibration::SaveCalibration(const CalibrationRecord& cal) {
    const char* env = std::getenv("TSLIB_CALIBFILE");
    if (env != nullptr) Print(0, "TSLIB_CALIBFILE - %s\n", env);
    const char* path = env != nullptr ? env : kDefaultCalibFile;
    char line[160];
    // The file wants both factors before the offset for each axis, hence a[1], a[2], a[0] and
    // a[4], a[5], a[3], then the divisor and the panel size. Nine 32-bit numbers and their spaces
    // take at most 107 characters, so the line fits and n is its full length.
    const int n = std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d %d", cal.a[1], cal.a[2], cal.a[0],
                                cal.a[4], cal.a[5], cal.a[3], cal.a[6], panelWidth_, panelHeight_);
    // O_TRUNC keeps the tail of a longer old line from surviving, and O_SYNC makes write wait
    // until the data has reached the storage.
    const int fd = BoardOpen(path, O_RDWR | O_CREAT | O_TRUNC | O_SYNC, 0644);
    if (fd < 0) {
        Print(-1, "[Error] Calibration file open error. error:%d(%s)\n", errno, strerror(errno));
        return;
    }
    Print(0, "[Save] Calibration constants: %d %d %d %d %d %d %d\n", cal.a[0], cal.a[1], cal.a[2], cal.a[3],
          cal.a[4], cal.a[5], cal.a[6]);
    if (write(fd, line, static_cast<size_t>(n)) != n) Print(-1, "[Error] Calibration file write error.\n");
    close(fd);
}

// Runs on the screens' thread. app is the value Reload took from GuiAppCalibrationReturn, carried
// through the worker.
void CCalibration::ReturnToCaller(int32_t app) {
    switch (app) {
        case 1:
            if (CWindowBase* popup = GuiCreateRecordBeginPopup(surface_, fonts_, 0, 0, 480, 320)) {
                popup->Draw(1);
                delete popup;
            }
            // Reached whether or not the popup could be created; the popup is just a notice drawn
            // beforehand.
            GuiAppCalibrationRecordStart();
            break;
        case 6:
            GuiAppCalibrationToSetting();
            // Back on the settings screen's page of the calibration item.
            if (auto* setting = dynamic_cast<CListSetting*>(GuiAppGetScreen(6))) setting->GotoCalibrationList();
            break;
        case 7: GuiAppGotoSimpleFactory(); break;
        case -1: GuiAppCalibrationDone(); break;
        default: Print(-1, "Touch Calibration is finished. but there is no return app. What???\n"); break;
    }
}
