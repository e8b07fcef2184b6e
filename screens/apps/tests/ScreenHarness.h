// The screens of panelview in the test process on a board root of their
// own: the real registry, drawing surface and fonts, virtual "Gui" timers,
// the IPC queue of panelview pumped into the IPC Gui Thread's dispatch, and
// the screens' requests taken off their queue as the Gui Ui Thread would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "IpcMessage.h"
#include "MainctlInfo.h"
#include "TestBoard.h"

namespace screentest {

struct Request {
    int32_t id, p1, p2;
    bool operator==(const Request& o) const { return id == o.id && p1 == o.p1 && p2 == o.p2; }
};
std::string ToString(const std::vector<Request>& r);

class Harness {
public:
    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    bbtest::TestBoard& Board() { return board_; }
    // A controller record with the status block (or none) as panelview gets it.
    void Controller(int32_t id, const MAINCTL_INFO* info = nullptr);
    void Record(int32_t id, const std::vector<int32_t>& words = {});
    void Touch(int32_t x, int32_t y);
    // Delivers what waits on panelview's queue (timer expiries, self posts).
    void Pump();
    // Moves the virtual clock, delivering the expiries in order.
    void Advance(int64_t ms);
    // The requests sent since the last call; forward: also handle them as the
    // Gui Ui Thread does (records to the controller and the player).
    std::vector<Request> Requests(bool forward = false);
    std::vector<int32_t> RequestIds(bool forward = false);
    // Lets the real recorder write drive clips of ms each onto the card until
    // at least count are done; returns their board paths, oldest first.
    std::vector<std::string> RecordDrive(int count, int32_t ms);
    // Pumps until cond holds (real time, for the player's reports).
    bool PumpUntil(const std::function<bool()>& cond, int ms = 10000);
    // Writes the frame buffer as a PNG below the test pictures folder.
    std::string Picture(const std::string& name);

private:
    bbtest::TestBoard board_;
};

}  // namespace screentest
