// Test side of the touch panel: the far end of the pseudo-terminal that the
// program under test opened as its touch device, fed with the raw module's
// packets (tslib's waveshare format: 0xaa, pressed, x and y big-endian).
#pragma once

#include <string>

namespace guitest {

// The raw module the board root's tslib configuration names, and the same
// with tslib's linear module after it.
extern const char* const kTouchRawConf;
extern const char* const kTouchLinearConf;

class TouchFeeder {
public:
    TouchFeeder() = default;
    ~TouchFeeder();
    TouchFeeder(const TouchFeeder&) = delete;
    TouchFeeder& operator=(const TouchFeeder&) = delete;

    // Waits until a program of this board has made the port, then attaches.
    bool Attach(const char* port);
    // One sample: pressed (pressure 1) or released (pressure 0) at raw x, y.
    bool Put(bool pressed, int x, int y, int count = 1);
    // A press of count samples, then the release at rx, ry.
    bool Tap(int x, int y, int count, int rx, int ry);

private:
    int fd_ = -1;
};

}  // namespace guitest
