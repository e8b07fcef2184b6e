#include "CTouchReader.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "BoardPath.h"
#include "CTouch.h"
#include "GuiLog.h"

namespace {

// The panel's calibrated frame is portrait under the landscape display.
constexpr int kPanelWidth = 320, kPanelHeight = 480, kDisplayWidth = 480, kDisplayHeight = 320;
constexpr char kHostDevice[] = "/dev/ttyTS0";
constexpr char kDefaultCalibFile[] = "/mnt/userdata/pointercal";

std::mutex gMutex;
CTouch* gReader = nullptr;
bool gWanted = false;
bool gHeld = false;

void OpenLocked() {
    if (gReader != nullptr || !gWanted || gHeld) return;
    const char* calib = std::getenv("TSLIB_CALIBFILE");
    if (calib == nullptr) calib = kDefaultCalibFile;
    // Uncalibrated samples would land anywhere on the display.
    if (BoardAccess(calib, R_OK) != 0) {
        GuiLog(-1, "touch reader: no calibration file %s, no touch\n", calib);
        return;
    }
    auto* reader = new CTouch(0, "Touch", kPanelWidth, kPanelHeight, kDisplayWidth, kDisplayHeight);
    if (reader->Running() == 0) {
        GuiLog(-1, "touch reader: no touch device, no touch\n");
        delete reader;
        return;
    }
    reader->Enable();
    gReader = reader;
}

void CloseLocked() {
    delete gReader;
    gReader = nullptr;
}

}  // namespace

void CTouchReaderStart() {
    if (BoardIsHost()) {
        // What the board's start script sets: tslib reads the calibration
        // file itself, so on a host it must be the board root's.
        setenv("TSLIB_TSDEVICE", kHostDevice, 0);
        setenv("TSLIB_CALIBFILE", BoardPath(kDefaultCalibFile).c_str(), 0);
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gWanted = true;
    OpenLocked();
}

void CTouchReaderStop() {
    std::lock_guard<std::mutex> lock(gMutex);
    gWanted = false;
    CloseLocked();
}

void CTouchReaderHold(int held) {
    std::lock_guard<std::mutex> lock(gMutex);
    gHeld = held != 0;
    if (gHeld) CloseLocked();
    else OpenLocked();
}
