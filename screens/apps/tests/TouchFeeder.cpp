/*
 * Feeds touch samples to the program under test: Attach tries for up to ten seconds to open the
 * port, then Put and Tap write packets into the descriptor it keeps.
 */
#include "TouchFeeder.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "BoardSerial.h"
#include "BoardTouch.h"
#include "TestBoard.h"

namespace guitest {

const char* const kTouchRawConf = "module_raw waveshare len=6\n";
const char* const kTouchLinearConf = "module_raw waveshare len=6\nmodule linear\n";

TouchFeeder::~TouchFeeder() {
    if (fd_ >= 0) close(fd_);
}

bool TouchFeeder::Attach(const char* port) {
    std::string why;
    return bbtest::WaitFor([&] { return (fd_ = BoardSerialAttach(port, &why)) >= 0; }, std::chrono::seconds(10));
}

bool TouchFeeder::Put(bool pressed, int x, int y, int count) {
    const auto p = BoardTouchPacket(pressed, x, y);
    std::vector<unsigned char> all;
    for (int i = 0; i < count; ++i) all.insert(all.end(), p.begin(), p.end());
    // All count copies go out in one write, so a short write is a failure, as is a call before
    // Attach while fd_ is -1.
    return fd_ >= 0 && write(fd_, all.data(), all.size()) == static_cast<ssize_t>(all.size());
}

bool TouchFeeder::Tap(int x, int y, int count, int rx, int ry) { return Put(true, x, y, count) && Put(false, rx, ry); }

}  // namespace guitest
