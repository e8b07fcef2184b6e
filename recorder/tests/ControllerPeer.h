// A peer that plays the controller for the recorder's tests: it speaks to the
// System V queue of a test board directly (receiver type 1000 in, 4000 out)
// and keeps every report it took, in order.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CamwriterInfo.h"
#include "IpcMessage.h"
#include "TestBoard.h"

namespace rectest {

class ControllerPeer {
public:
    explicit ControllerPeer(int key);
    // Sends {4000, id, size, data}; size may lie about the data (bad input),
    // so data must hold min(size, 800) bytes.
    void Send(int id, const void* data, int size);
    void SendInfo(int id, const CAMWRITER_INFO& info) { Send(id, &info, sizeof info); }
    // Takes what has arrived for type 1000 (or another type) into the log.
    void Poll(int type = 1000);
    // Waits until a report with that id is in the log after position from;
    // returns its index or -1.
    int WaitFor(int id, std::chrono::milliseconds timeout, size_t from = 0);
    // Reports other than the alive report, from position from.
    std::vector<int> Ids(size_t from = 0, bool withAlive = false) const;
    const std::vector<IPCMessage>& Log() const { return log_; }
    size_t Size() const { return log_.size(); }
    CAMWRITER_INFO InfoOf(size_t index) const;

private:
    int qid_ = -1;
    std::vector<IPCMessage> log_;
};

// The recorder's services in this process, on a board of its own: the
// message service and the recorder's system-message queue, for tests that
// call the record layer directly.
class RecorderServices {
public:
    RecorderServices();
    ~RecorderServices();
    const bbtest::TestBoard& Board() const { return board_; }

private:
    bbtest::TestBoard board_;
};

// What the recorder's loggers print while it lives (both are switched on,
// up to level 4).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string Text() const;
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    static void Sink(const char* text, void* self);
    mutable std::mutex mutex_;
    std::string text_;
};

// The reports sent to the controller (type 1000) in this process so far.
std::vector<IPCMessage> TakeReports();
std::vector<int> IdsOf(const std::vector<IPCMessage>& reports);
// The text of a report that carries a file name.
std::string NameOf(const IPCMessage& report);

// A calendar moment as struct tm (year and month as written, no DST known).
struct tm TmOf(int year, int mon, int day, int hour, int min, int sec);

// A small, valid information record: front camera only, 320x240 at 10 frames
// a second, 1-second clips, 200 kbit/s, card 1 with every kind enabled.
CAMWRITER_INFO SmallInfo();
// Mounts a second card (/dev/mmcblk1p1 on /mnt/mmc1, vfat, 1 GiB) in the
// board's volume model.
void MountSecondCard(const bbtest::TestBoard& board);
// SmallInfo with one rear camera: 160x120 at 5 frames a second.
CAMWRITER_INFO TwoChannels();
// Files of a board folder with that ending.
std::vector<std::string> FilesIn(const std::string& hostDir, const std::string& suffix);

}  // namespace rectest
