/*
 * Plays the controller's side of the recorder's message queue and supplies the services, log
 * capture and records that the tests share. A peer builds raw queue messages itself to send, and
 * Poll appends what arrived to a log that is never shortened, so a test can note Size() before an
 * action and look only from there. TakeReports instead drains the reports through the message
 * service of the same process. The record builders start from SmallInfo, and TwoChannels changes
 * only what a rear camera adds.
 */
#include "ControllerPeer.h"

#include <dirent.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "BbLog.h"
#include "RecordKxr.h"
#include "RecordLog.h"
#include "SystemMessage.h"
#include "ipcmessage.h"
#include "systemmessage.h"

namespace rectest {

namespace {

// The form msgsnd and msgrcv need: a long for the type, then the bytes. The 808 bytes are id and
// size, 4 each, and up to 800 of data.
struct Wire {
    long mtype;
    uint8_t text[808];
};

}  // namespace

ControllerPeer::ControllerPeer(int key) {
    qid_ = msgget(key, IPC_CREAT | 0600);
    if (qid_ < 0) throw std::runtime_error("msgget");
}

void ControllerPeer::Send(int id, const void* data, int size) {
    Wire w{};
    w.mtype = 4000;
    int32_t head[2] = {id, size};
    memcpy(w.text, head, sizeof head);
    // The head keeps the size as given while the copy is bounded. A size of 5000 is announced as
    // 5000 but copies 800 bytes; a negative size copies none.
    if (data != nullptr && size > 0) memcpy(w.text + 8, data, std::min(size, 800));
    // Each message goes out at its full 808 bytes, zero-filled behind the data. IPC_NOWAIT makes a
    // full queue throw instead of hanging the test.
    if (msgsnd(qid_, &w, sizeof w.text, IPC_NOWAIT) != 0) throw std::runtime_error("msgsnd");
}

void ControllerPeer::Poll(int type) {
    Wire w;
    for (;;) {
        // MSG_NOERROR cuts a message that is too long; without it the call would fail and leave
        // the message in the queue. The length n leaves out the type, so below 8 there is no whole
        // head, or, at -1, no message.
        ssize_t n = msgrcv(qid_, &w, sizeof w.text, type, IPC_NOWAIT | MSG_NOERROR);
        if (n < 8) return;
        IPCMessage m{};
        m.type = static_cast<int32_t>(w.mtype);
        // IPCMessage keeps its type in 4 bytes where the queue uses a long, so the type is set
        // apart and the rest copied behind it. Bytes that did not arrive stay zero.
        memcpy(reinterpret_cast<uint8_t*>(&m) + 4, w.text, static_cast<size_t>(n));
        log_.push_back(m);
    }
}

int ControllerPeer::WaitFor(int id, std::chrono::milliseconds timeout, size_t from) {
    const auto end = std::chrono::steady_clock::now() + bbtest::Deadline(timeout);
    for (;;) {
        // Polls and searches before looking at the clock, so even a timeout of zero finds a report
        // that is already there.
        Poll();
        for (size_t i = from; i < log_.size(); ++i) {
            if (log_[i].id == id) return static_cast<int>(i);
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<int> ControllerPeer::Ids(size_t from, bool withAlive) const {
    std::vector<int> ids;
    for (size_t i = from; i < log_.size(); ++i) {
        if (withAlive || log_[i].id != IPC_MSG_ID_MAINCTL_ENCODING_ALIVE) ids.push_back(log_[i].id);
    }
    return ids;
}

CAMWRITER_INFO ControllerPeer::InfoOf(size_t index) const {
    CAMWRITER_INFO info{};
    // An index outside the log gives a record of zeros. That covers a -1 from WaitFor, which
    // becomes the largest size_t.
    if (index < log_.size()) IpcMsgCopy(&info, sizeof info, log_[index]);
    return info;
}

// The member board_ is built before this body runs, so both services open with the board in place.
// The destructor closes them in reverse order before the board goes.
RecorderServices::RecorderServices() {
    IPCMessageInit(0, "Camwriter");
    SystemMessageInit(RECORD_MSG_KEY, "Camwriter");
}

RecorderServices::~RecorderServices() {
    SystemMessageRemove();
    IPCMessageDeinit();
}

LogCapture::LogCapture() {
    setenv("BB_DEBUG_RECORD", "4", 1);
    setenv("BB_DEBUG_RECORD_KXR", "4", 1);
    BbLogSetSink(Sink, this);
    RecordLogInit();
    RECORD_KXR_LogInit();
}

// Takes the sink away before the mutex and the text are destroyed, as it holds a pointer to this
// object.
LogCapture::~LogCapture() { BbLogSetSink(nullptr, nullptr); }

void LogCapture::Sink(const char* text, void* self) {
    auto* me = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> lock(me->mutex_);
    me->text_ += text;
}

std::string LogCapture::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

std::vector<IPCMessage> TakeReports() {
    std::vector<IPCMessage> out;
    IPCMessage m;
    while (IPCMessageReceive(&m, IPC_MSG_TYPE_MAINCTL, 0) > 0) out.push_back(m);
    return out;
}

std::vector<int> IdsOf(const std::vector<IPCMessage>& reports) {
    std::vector<int> ids;
    for (const IPCMessage& m : reports) ids.push_back(m.id);
    return ids;
}

std::string NameOf(const IPCMessage& report) {
    // The text need not end in a null: it stops at the first null or at size, and a negative size
    // counts as 0.
    return std::string(reinterpret_cast<const char*>(report.data), strnlen(reinterpret_cast<const char*>(report.data),
                                                                           static_cast<size_t>(std::max(report.size, 0))));
}

struct tm TmOf(int year, int mon, int day, int hour, int min, int sec) {
    // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. With
    // tm_isdst at -1, mktime works out daylight saving itself.
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = -1;
    return t;
}

CAMWRITER_INFO SmallInfo() {
    CAMWRITER_INFO r{};
    r.recordMode = 0;
    r.recordStatus = -1;
    for (int i = 0; i < 3; ++i) r.rearResolution[i] = -1;
    for (int ch = 0; ch < 4; ++ch) {
        r.fps.driveCapFPS[ch] = r.fps.parkCapFPS[ch] = 10;
        r.fps.driveEncFPS[ch] = r.fps.parkEncFPS[ch] = 1;
        r.timelapse.timelapseDriveCapFPS[ch] = r.timelapse.timelapseParkCapFPS[ch] = 2;
        r.timelapse.timelapseDriveEncFPS[ch] = r.timelapse.timelapseParkEncFPS[ch] = 1;
        r.timelapse.timelapseDrivePlayFPS[ch] = r.timelapse.timelapseParkPlayFPS[ch] = 10;
        r.resolution.captureWidth[ch] = r.resolution.driveEncWidth[ch] = r.resolution.parkEncWidth[ch] = 320;
        r.resolution.captureHeight[ch] = r.resolution.driveEncHeight[ch] = r.resolution.parkEncHeight[ch] = 240;
    }
    r.timelapse.timelapseParkDuration = 2;
    r.bitrate.driveFrontBitrate = r.bitrate.parkFrontBitrate = 200000;
    r.bitrate.driveRearBitrate = r.bitrate.parkRearBitrate = 160000;
    r.durationDrive = 1000;
    r.durationEvent[0] = 500;
    r.durationEvent[1] = 1000;
    r.durationPark[1] = 1000;
    r.durationUser[1] = 1000;
    r.userDataRate = 20;
    CAMWRITER_SD_RATIO& sd = r.sdRatio[0];
    sd.ratioDrive = 60;
    sd.ratioPark = 20;
    sd.ratioEvent = 20;
    sd.numManual = 10;
    sd.infEnable = sd.evtEnable = sd.parkEnable = sd.userEnable = 1;
    r.pip.front = CAMWRITER_PIP_RECT{0, 0, 480, 320, 1, 0, 1, 0, 0};
    r.micVolume = 80;
    return r;
}

CAMWRITER_INFO TwoChannels() {
    CAMWRITER_INFO r = SmallInfo();
    r.rearTotal = 1;
    r.rearConnect[0] = 1;
    r.rearIndex[0] = 1;
    r.rearResolution[0] = 160;
    // Only channel 1 is made smaller; channels 2 and 3 keep the front camera's values from
    // SmallInfo, as rearTotal is 1.
    r.resolution.captureWidth[1] = r.resolution.driveEncWidth[1] = r.resolution.parkEncWidth[1] = 160;
    r.resolution.captureHeight[1] = r.resolution.driveEncHeight[1] = r.resolution.parkEncHeight[1] = 120;
    r.fps.driveCapFPS[1] = r.fps.parkCapFPS[1] = 5;
    return r;
}

void MountSecondCard(const bbtest::TestBoard& board) {
    std::string mounts = board.Read("/proc/mounts");
    mounts += "/dev/mmcblk1p1 /mnt/mmc1 vfat rw,relatime 0 0\n";
    board.Write("/proc/mounts", mounts);
    // 32768 blocks of 32768 bytes make the 1 GiB.
    board.Write("/run/volumes/mmcblk1p1.vol", "fstype=vfat\nro=0\nbsize=32768\nblocks=32768\nbfree=auto\n");
}

std::vector<std::string> FilesIn(const std::string& hostDir, const std::string& suffix) {
    std::vector<std::string> out;
    DIR* d = opendir(hostDir.c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // The length is compared first because the subtraction would wrap for a name shorter than
        // the ending. For "a.avi" and ".avi" the comparison starts at 1.
        if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.push_back(n);
        }
    }
    closedir(d);
    // readdir gives no fixed order, so the names are sorted to let tests compare whole lists.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace rectest
