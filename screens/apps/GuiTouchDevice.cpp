#include "GuiTouchDevice.h"

#include <fcntl.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "BoardPath.h"
#include "BoardSerial.h"

namespace {

int OpenPort(const char* path, int flags, void*) {
    const int fd = BoardSerialOpen(path);
    if (fd >= 0 && (flags & O_NONBLOCK) != 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void ClosePort(int fd, void*) { BoardSerialClose(fd); }

}  // namespace

void GuiTouchSetup() {
    static std::once_flag once;
    std::call_once(once, [] {
        ts_open_restricted = OpenPort;
        ts_close_restricted = ClosePort;
        // tslib reads its configuration itself; on a host it must be the
        // board root's, not the machine's.
        if (BoardIsHost() && std::getenv("TSLIB_CONFFILE") == nullptr)
            setenv("TSLIB_CONFFILE", BoardPath("/etc/ts.conf").c_str(), 1);
    });
}

struct tsdev* GuiTouchOpen(const char* device, int nonblock) {
    GuiTouchSetup();
    return ts_open(device, nonblock);
}
