/*
 * Plays sound prompts by running aplay as a child process. Callers push up to three ids with one
 * volume into a bounded queue; the worker thread sleeps on m_cond, takes the head, sets a
 * temporary speaker volume, starts the player and blocks until it ends. m_status carries the state
 * between threads: 0 idle, 2 claimed or starting, 1 playing, and the wait methods poll it.
 * m_queueMutex guards the queue, m_childMutex the process ids that Stop and Destroy use to end a
 * player. Direct plays bypass the queue and block their caller.
 */
#include "CAudio.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "AppVoicePack.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "CBattery.h"
#include "CSpeaker.h"
#include "appprocess.h"

namespace {

uint64_t WallMs() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u;
}

// Shared by every CAudio object in the process; null means the wall clock.
std::atomic<uint64_t (*)()> gWaitClock{nullptr};

uint64_t WaitNow() {
    uint64_t (*clock)() = gWaitClock.load();
    return clock != nullptr ? clock() : WallMs();
}

void SleepMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000u); }

// The parent pid and command name of a process, from /proc.
bool ProcInfo(pid_t pid, pid_t* parent, std::string* comm) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = fopen(path, "re");
    if (f == nullptr) return false;
    char buf[512];
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    // The command name stands in parentheses and may itself hold blanks or parentheses, so it runs
    // from the first "(" to the last ")". From "412 (a) b) S 77" the name is "a) b" and the parent
    // is 77.
    char* open = strchr(buf, '(');
    char* close = strrchr(buf, ')');
    if (open == nullptr || close == nullptr || close < open) return false;
    comm->assign(open + 1, static_cast<size_t>(close - open - 1));
    char state = 0;
    int ppid = 0;
    if (sscanf(close + 1, " %c %d", &state, &ppid) != 2) return false;
    *parent = ppid;
    return true;
}

}  // namespace

CAudio::CAudio(int id, CSpeaker* speaker, const char* name, bool thread)
    : CDriverCommon(id, name, "BB_DEBUG_AUDIO"), m_speaker(speaker), m_withThread(thread) {
    DrvDebug(3, "[QUEUE] Init Start\n");
    // The queue is put in order before Create, because the thread started there looks at it at
    // once.
    Clear();
    DrvDebug(3, "[QUEUE] Init End\n");
    Create();
}

CAudio::~CAudio() {
    DrvDebug(2, "~%s\n", GetName());
    // Comes before Clear, which takes no lock of its own and so relies on the thread having ended.
    Destroy();
    DrvDebug(3, "[QUEUE] Deinit Start\n");
    Clear();
    DrvDebug(3, "[QUEUE] Deinit End\n");
}

int CAudio::Create() {
    m_busy.store(0);
    SetPlayStatusEnable(1);
    if (!m_withThread) return CDriverCommon::Create();
    return StartThread(2, &CAudio::ThreadMain);
}

int CAudio::Destroy() {
    // The thread may wait for a prompt: its player ends with the driver.
    if (ThreadRunning()) {
        // Set before the player is ended: when the thread's wait for the player returns, its loop
        // finds 0 and does not take another prompt.
        m_run.store(0);
        KillApp("aplay", OwnPlayer());
    }
    return CDriverCommon::Destroy();
}

void* CAudio::ThreadMain(void* self) {
    static_cast<CAudio*>(self)->AudioThread();
    return nullptr;
}

void CAudio::AudioThread() {
    DrvDebug(0, "start Thread\n");
    while (m_run.load() != 0) {
        {
            // Until a prompt is queued or the driver stops: the pushes wake it.
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate takes m_queueMutex while m_mutex is held. That fixes the lock order:
            // nothing may take m_mutex while holding m_queueMutex, or the two threads can
            // deadlock.
            m_cond.wait(lock, [this] { return m_run.load() == 0 || IsQueued() != 0; });
        }
        // A stop wins over entries still queued; they are not played.
        if (m_run.load() == 0) break;
        DrvDebug(4, "run Audio Thread\n");
        // While a direct play holds the player the queue waits a period per
        // pass, instead of passes back to back.
        if (m_status.load() != 0 && !StopWait(2)) break;
        PlayNext();
        m_period.store(2);
    }
    DrvDebug(2, "end Thread\n");
}

// Takes one prompt from the queue and blocks until its player has ended. Returns 0 when the player
// is in use, the queue is empty or the entry cannot be played, and 1 once a start was tried, even
// if the spawn failed. An entry taken here is not put back, whatever happens to it.
int CAudio::PlayNext() {
    // A direct play runs on another thread.
    if (m_status.load() != 0) return 0;
    Entry e{};
    Pop(&e, true);
    // Pop claims nothing for such an entry, so m_status needs no reset here.
    if (e.id < 0 || e.volume <= 0) return 0;
    const char* path = AppGetWavPath(e.id);
    struct stat st {};
    if (path == nullptr || BoardStat(path, &st) != 0) {
        // Gives back the claim made by Pop. Left at 2, it would make each later PlayNext return at
        // its first test and keep the stop waits running to their limit.
        m_status.store(0);
        DrvDebug(-1, "File is not exist. ID:%d, volume:%d, path:%s\n", e.id, e.volume,
                 path != nullptr ? path : "(null)");
        return 0;
    }
    m_currentId.store(e.id);
    // The result is kept until the player has ended: a positive value calls for TempMute at the
    // end.
    const int muted = m_speaker != nullptr ? m_speaker->SetTempVolume(e.volume) : 0;
    m_status.store(2);
    if (m_playStatusEnable.load() > 0) m_busy.store(1);
    if (e.id == 1 || e.id == 52) {
        // The power-off prompts go through the shell.
        Shell(path);
    } else {
        const pid_t pid = BoardSpawn({"/usr/bin/aplay", "-twav", path});
        if (pid < 0) {
            DrvDebug(-1, "fork error. pid:%d, error:%d(%s)\n", static_cast<int>(pid), errno, strerror(errno));
            m_status.store(0);
            m_currentId.store(-1);
        } else {
            {
                // Published under the mutex so that Stop or Destroy, running on another thread,
                // can find the player while this one blocks in waitpid.
                std::lock_guard<std::mutex> lock(m_childMutex);
                m_child = pid;
            }
            m_status.store(1);
            DrvDebug(1, "Play : aplay -v -t wav %s\n", path);
            int status = 0;
            // An interrupted wait is repeated; leaving early would report the player as idle while
            // it still runs.
            while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
            }
            {
                // Once reaped, the pid may be given to an unrelated process, so it must not stay
                // on record.
                std::lock_guard<std::mutex> lock(m_childMutex);
                m_child = -1;
            }
            m_status.store(0);
            m_currentId.store(-1);
            DrvDebug(1, "Stop - id:%d, volume:%d\n", e.id, e.volume);
        }
    }
    if (m_playStatusEnable.load() > 0) m_busy.store(0);
    if (muted > 0 && m_speaker != nullptr) m_speaker->TempMute();
    return 1;
}

// Plays one file through a shell and blocks until that shell ends. The caller sets m_currentId
// beforehand; it and m_status are reset here in every case, also when the spawn fails.
void CAudio::Shell(const char* path) {
    m_status.store(1);
    char cmd[320];
    snprintf(cmd, sizeof cmd, "aplay -t wav %s", path);
    const pid_t pid = BoardShellSpawn(cmd);
    if (pid > 0) {
        {
            std::lock_guard<std::mutex> lock(m_childMutex);
            // This is the shell's pid, not necessarily that of aplay, which is why it is kept
            // apart from m_child.
            m_shell = pid;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> lock(m_childMutex);
        m_shell = -1;
    }
    m_status.store(0);
    m_currentId.store(-1);
}

// Finds the pid of the aplay this object started, or -1. A directly spawned player is known by its
// pid; for a shell, either the shell itself has become aplay or /proc is searched for its child of
// that name. m_childMutex is held throughout, so the thread waiting for the shell cannot clear
// m_shell during the search.
pid_t CAudio::OwnPlayer() {
    std::lock_guard<std::mutex> lock(m_childMutex);
    if (m_child > 0) return m_child;
    if (m_shell <= 0) return -1;
    pid_t parent = 0;
    std::string comm;
    // A shell may run aplay in its own place.
    if (ProcInfo(m_shell, &parent, &comm) && comm == "aplay") return m_shell;
    DIR* d = opendir("/proc");
    if (d == nullptr) return -1;
    pid_t found = -1;
    while (dirent* ent = readdir(d)) {
        char* end = nullptr;
        const long pid = strtol(ent->d_name, &end, 10);
        // Keeps only the entries of /proc that are plain numbers; names such as "self" are no
        // processes of their own.
        if (end == ent->d_name || *end != '\0' || pid <= 0) continue;
        // The name alone would also match another program's aplay, so the parent has to be this
        // driver's shell.
        if (ProcInfo(static_cast<pid_t>(pid), &parent, &comm) && parent == m_shell && comm == "aplay") {
            found = static_cast<pid_t>(pid);
            break;
        }
    }
    closedir(d);
    return found;
}

int CAudio::Play(AUDIO_PLAY_INFO info) {
    Call("Play(%d,%d,%d,%d)", info.id[0], info.id[1], info.id[2], info.volume);
    return Push(info);
}

// Puts the ids ahead of the waiting ones, but does not interrupt a prompt that is already playing.
int CAudio::HighPriorityPlay(AUDIO_PLAY_INFO info) {
    Call("HighPriorityPlay(%d,%d,%d,%d)", info.id[0], info.id[1], info.id[2], info.volume);
    return HighPriorityPush(info);
}

int CAudio::PlayDelete(AUDIO_PLAY_INFO info) { return Delete(info.id[0], info.volume); }

int CAudio::PlayDeleteAll(AUDIO_PLAY_INFO info) {
    Call("PlayDeleteAll(%d)", info.id[0]);
    return DeleteAll(info.id[0], info.volume);
}

int CAudio::PlayDeleteRange(AUDIO_PLAY_INFO from, AUDIO_PLAY_INFO to) { return DeleteRange(from.id[0], to.id[0]); }

int CAudio::Stop() {
    Call("Stop()");
    DrvDebug(3, "[QUEUE] Clear Start\n");
    {
        // The queue is emptied before the player is ended; in the other order the thread could go
        // straight on to the next queued prompt.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        Clear();
    }
    DrvDebug(3, "[QUEUE] Clear End\n");
    // Only the player this driver started: never another program's aplay.
    KillApp("aplay", OwnPlayer());
    DrvDebug(0, "Play Stopped\n");
    return 1;
}

int CAudio::GetStatus() { return m_status.load(); }

int CAudio::GetCurrentID() { return m_currentId.load(); }

int CAudio::IsQueued() { return GetQueueCount() > 0 ? 1 : 0; }

int CAudio::GetQueueCount() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_top;
}

int CAudio::QueueDump() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_top == 0) DrvDebug(0, "[QUEUE] empty\n");
    for (int i = 0; i < m_top; ++i) {
        DrvDebug(0, "[QUEUE] [%d/%d]th id:%d, volume:%d\n", i + 1, m_top, m_queue[i].id, m_queue[i].volume);
    }
    return 1;
}

// Zero pins m_busy at 1, since the other places that change it do so only for a positive value. A
// positive value releases it at once only if nothing is queued or playing; otherwise the end of a
// play does. A negative value leaves m_busy as it is.
int CAudio::SetPlayStatusEnable(int value) {
    Call("SetPlayStatusEnable(%d)", value);
    m_playStatusEnable.store(value);
    if (value == 0) {
        m_busy.store(1);
    } else if (GetQueueCount() == 0 && m_status.load() == 0 && m_busy.load() != 0 && value > 0) {
        m_busy.store(0);
    }
    return value;
}

int CAudio::SetPowerOff(int flag) {
    Call("SetPowerOff(%d)", flag);
    m_powerOff.store(flag);
    return flag;
}

void CAudio::SetBusy() {
    if (m_playStatusEnable.load() > 0) m_busy.store(1);
}

void CAudio::ClearBusy() {
    if (m_playStatusEnable.load() > 0) m_busy.store(0);
}

int CAudio::Push(const AUDIO_PLAY_INFO& info) {
    const int top = PushLocked(info);
    // Called after PushLocked has released m_queueMutex, as the lock order demands.
    WakeThread();
    return top;
}

int CAudio::PushLocked(const AUDIO_PLAY_INFO& info) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    DrvDebug(3, "[QUEUE] Push Start\n");
    for (int k = 0; k < 3; ++k) {
        // An id of -1 marks an unused place in the request.
        if (info.id[k] == -1) continue;
        // The oldest entry makes room, so an overflow costs the prompt that has waited longest.
        // The test runs per id, so one request can push out up to three entries.
        if (m_top == AUDIO_QUEUE_MAX) {
            RemoveAt(0);
            DrvDebug(-1, "[QUEUE] Queue Overflow - top:%d, id:%d, volume:%d\n", m_top, info.id[0], info.volume);
        }
        m_queue[m_top++] = Entry{info.id[k], {-1, -1}, info.volume};
        DrvDebug(3, "[QUEUE] Push - top:%d, id:%d, volume:%d\n", m_top, info.id[k], info.volume);
    }
    return m_top;
}

int CAudio::HighPriorityPush(const AUDIO_PLAY_INFO& info) {
    const int top = HighPriorityPushLocked(info);
    WakeThread();
    return top;
}

// Taken and let go once the queue's own lock is free: a waiter that has just
// found the queue empty is then inside its wait and sees the notify.
void CAudio::WakeThread() {
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_cond.notify_all();
}

int CAudio::HighPriorityPushLocked(const AUDIO_PLAY_INFO& info) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    DrvDebug(3, "[QUEUE] HighPriorityPush Start\n");
    // Runs from the last id to the first, because each one goes to the front: ids 5, 6, 7 are
    // inserted as 7, 6, 5 and play as 5, 6, 7.
    for (int k = 2; k >= 0; --k) {
        if (info.id[k] == -1) continue;
        // The entry at the last place falls off a full queue.
        for (int i = AUDIO_QUEUE_MAX - 1; i > 0; --i) m_queue[i] = m_queue[i - 1];
        m_queue[0] = Entry{info.id[k], {-1, -1}, info.volume};
        // On a full queue the count stays, as one entry fell off the end.
        if (m_top < AUDIO_QUEUE_MAX) ++m_top;
        DrvDebug(3, "[QUEUE] HighPriorityPush - top:%d, id:%d, volume:%d\n", m_top, info.id[k], info.volume);
    }
    return m_top;
}

// Moves the head into out and, with claim, marks the player as starting. From an empty queue out
// comes back with id -1, which PlayNext takes as nothing to do.
void CAudio::Pop(Entry* out, bool claim) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    *out = Entry{-1, {-1, -1}, 0};
    DrvDebug(4, "[QUEUE] Pop Start\n");
    if (m_top == 0) {
        DrvDebug(4, "[QUEUE] Pop End\n");
        return;
    }
    *out = m_queue[0];
    RemoveAt(0);
    // Starting from here, before the queue looks empty: a wait never sees
    // the queue drained and the player idle while a taken prompt is still
    // to start. An entry that is not played (no id, no volume) claims nothing.
    if (claim && out->id >= 0 && out->volume > 0) m_status.store(2);
    DrvDebug(4, "[QUEUE] Pop - top:%d, id:%d, volume:%d\n", m_top, out->id, out->volume);
}

// Under the queue mutex: entries behind index move down, the freed last
// place is cleared.
void CAudio::RemoveAt(int index) {
    for (int i = index; i < AUDIO_QUEUE_MAX - 1; ++i) m_queue[i] = m_queue[i + 1];
    m_queue[AUDIO_QUEUE_MAX - 1] = Entry{-1, {-1, -1}, 0};
    if (m_top > 0) --m_top;
}

// Takes no lock: Stop holds m_queueMutex around it, while the constructor and destructor call it
// without.
void CAudio::Clear() {
    for (Entry& e : m_queue) e = Entry{-1, {-1, -1}, 0};
    m_top = 0;
}

// Under the queue mutex: logs the start, and for an empty queue the end
// (the caller then returns -1); else removes the entries match takes (only
// the first with firstOnly), examining a place again once an entry moved in.
bool CAudio::RemoveWhere(const char* what, const std::function<bool(int)>& match, bool firstOnly) {
    DrvDebug(3, "[QUEUE] %s Start. top:%d\n", what, m_top);
    if (m_top == 0) {
        DrvDebug(3, "[QUEUE] %s End\n", what);
        return false;
    }
    // The index stays put after a removal. Removing id 5 from 5, 5, 8 takes place 0 twice, then
    // moves past 8; stepping on each time would leave the second 5 behind.
    for (int i = 0; i < m_top;) {
        if (!match(m_queue[i].id)) {
            ++i;
            continue;
        }
        RemoveAt(i);
        if (firstOnly) break;
    }
    return true;
}

// Removes the first entry with this id. The result is -1 only for an empty queue; an id that is
// not found still gives 1. The volume is just logged and plays no part in the match.
int CAudio::Delete(int id, int volume) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (!RemoveWhere(
            "Delete", [id](int q) { return q == id; }, true))
        return -1;
    DrvDebug(3, "[QUEUE] Delete - top:%d, id:%d, volume:%d\n", m_top, id, volume);
    return 1;
}

int CAudio::DeleteAll(int id, int volume) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (!RemoveWhere(
            "Delete All", [id](int q) { return q == id; }, false))
        return -1;
    DrvDebug(3, "[QUEUE] Delete All - top:%d, id:%d, volume:%d\n", m_top, id, volume);
    return 1;
}

int CAudio::DeleteRange(int from, int to) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    // Both ends belong to the range: from 3 to 5 removes 3, 4 and 5.
    if (!RemoveWhere(
            "DeleteRange", [from, to](int q) { return q >= from && q <= to; }, false))
        return -1;
    DrvDebug(3, "[QUEUE] DeleteRange - top:%d, id:%d~%d\n", m_top, from, to);
    return 1;
}

// Polls every stepMs until the condition holds, giving 1, or until limitMs has passed, giving 0.
// The time is looked at only after a sleep, so the limit can be overrun by about one step.
int CAudio::Wait(const char* what, int stepMs, int limitMs, CBattery* battery, bool forPlay) {
    DrvDebug(0, "%s. Top:%d, Status:%d\n", what, GetQueueCount(), m_status.load());
    const uint64_t start = WaitNow();
    for (;;) {
        // The order of the two reads matters. Pop sets the status while it still holds the queue
        // lock, so after a count of 0 the claim is visible; reading the status first could catch
        // 0, then miss the prompt being taken.
        if (forPlay ? m_status.load() == 1 : (GetQueueCount() == 0 && m_status.load() == 0)) break;
        // Loss of DC ends the wait with the same result 1 as a finished one, so the caller cannot
        // tell them apart.
        if (battery != nullptr && battery->GetDC() <= 0) break;
        SleepMs(stepMs);
        DrvDebug(4, "run Audio Wait\n");
        const uint64_t now = WaitNow();
        // A clock that has not moved past the start never times out.
        if (now > start && now - start >= static_cast<uint64_t>(limitMs)) {
            DrvDebug(-1, forPlay ? "Wait Play...time out.\n" : "Wait Stop...time out.\n");
            DrvDebug(0, forPlay ? "Wait Play. Play Started(%d)\n" : "Wait End. Play Stopped(%d)\n", 0);
            return 0;
        }
    }
    DrvDebug(0, forPlay ? "Wait Play. Play Started(%d)\n" : "Wait End. Play Stopped(%d)\n", 1);
    return 1;
}

int CAudio::WaitStop() { return Wait("Wait Stop", 100, 30000, nullptr, false); }

int CAudio::WaitStopFast() { return Wait("Wait Stop", 10, 30000, nullptr, false); }

int CAudio::WaitStopDC(CBattery* battery) {
    // Without a battery object there is no wait at all, and the player may still be running on
    // return.
    if (battery == nullptr) {
        DrvDebug(0, "Wait End. Play Stopped(%d)\n", 1);
        return 1;
    }
    return Wait("Wait Stop", 100, 30000, battery, false);
}

// Waits for status 1; a prompt that is only claimed, status 2, does not count as playing yet.
int CAudio::WaitPlay() { return Wait("Wait Play", 10, 200, nullptr, true); }

int CAudio::PlayAll(int volume) {
    for (int id = 0; id <= 126; ++id) {
        Push(AUDIO_PLAY_INFO{{id, -1, -1}, volume});
        // The result is not used: after a time-out of 30 seconds the next id is queued all the
        // same.
        WaitStop();
    }
    return 1;
}

// Plays the first id on the calling thread, past the queue, and returns when the shell has ended.
// Other ids in the request are ignored. The result is 0 on every path, so it does not tell whether
// anything was played.
int CAudio::DirectPlay(AUDIO_PLAY_INFO info) {
    if (m_status.load() != 0) return 0;
    const int id = info.id[0];
    DrvDebug(0, "DirectPlay ID:%d\n", id);
    const char* path = id >= 0 ? AppGetWavPath(id) : nullptr;
    struct stat st {};
    if (id < 0 || info.volume <= 0) {
        DrvDebug(-1, "Invalid Audio ID:%d\n", id);
    } else if (path == nullptr || BoardStat(path, &st) != 0) {
        DrvDebug(-1, "File is not exist. ID:%d, volume:%d, path:%s\n", id, info.volume,
                 path != nullptr ? path : "(null)");
    } else {
        m_currentId.store(id);
        const int muted = m_speaker != nullptr ? m_speaker->SetTempVolume(info.volume) : 0;
        SetBusy();
        Shell(path);
        ClearBusy();
        if (muted > 0 && m_speaker != nullptr) m_speaker->TempMute();
    }
    DrvDebug(0, "DirectPlay End\n");
    return 0;
}

// Accepts id 1 alone and, unlike DirectPlay, leaves the speaker volume as it is and does not look
// whether the file exists.
int CAudio::DirectPlay2(int id) {
    if (m_status.load() != 0 || id != 1) return 0;
    const char* path = AppGetWavPath(1);
    DrvDebug(0, "DirectPlay2 ID: %d, %s\n", 1, path != nullptr ? path : "(null)");
    if (path != nullptr) {
        m_currentId.store(1);
        SetBusy();
        Shell(path);
        ClearBusy();
    }
    DrvDebug(0, "DirectPlay2 End\n");
    return 0;
}

void CAudio::SetWaitClock(uint64_t (*clock)()) { gWaitClock.store(clock); }
