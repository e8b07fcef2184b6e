// Audio prompt driver (id 0): a queue of 20 voice prompts that its thread
// plays one after the other with `aplay`, each at its own speaker level.
// The controller's threads push, delete, stop and wait; the audio thread pops
// and plays. The queue is guarded by its mutex; the status words are atomic.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <mutex>

#include "CDriverCommon.h"

class CBattery;
class CSpeaker;

// Up to three prompt ids (-1 none) played in a row at one volume (0-100).
struct AUDIO_PLAY_INFO {
    int32_t id[3];
    int32_t volume;
};
static_assert(sizeof(AUDIO_PLAY_INFO) == 16, "three ids and a volume");

constexpr int AUDIO_QUEUE_MAX = 20;

class CAudio : public CDriverCommon {
public:
    // thread false leaves the audio thread out: a test plays the queue with PlayNext.
    CAudio(int id, CSpeaker* speaker, const char* name, bool thread = true);
    ~CAudio() override;

    int Create() override;
    int Destroy() override;

    // At the end of the queue (a full queue drops its oldest entry); returns
    // the queue count.
    int Play(AUDIO_PLAY_INFO info);
    // At the head, in the record's own order (a full queue drops its newest).
    int HighPriorityPlay(AUDIO_PLAY_INFO info);
    // Remove the first queued entry of the first id, every entry of it, or
    // every entry from the first id of from to that of to.
    int PlayDelete(AUDIO_PLAY_INFO info);
    int PlayDeleteAll(AUDIO_PLAY_INFO info);
    int PlayDeleteRange(AUDIO_PLAY_INFO from, AUDIO_PLAY_INFO to);
    // Clears the queue and ends the aplay this driver started. Returns 1.
    int Stop();
    // 0 idle, 1 playing, 2 starting.
    int GetStatus();
    int GetCurrentID();
    int IsQueued();
    int GetQueueCount();
    int QueueDump();
    int SetPlayStatusEnable(int value);
    int SetPowerOff(int flag);
    void SetBusy();
    void ClearBusy();
    int GetBusy() const { return m_busy.load(); }
    // Until the queue is empty and nothing plays: 1, or 0 after 30 s
    // (100 ms polls; 10 ms for the fast form; the DC form ends at once when
    // the supply is gone or no battery driver is given).
    int WaitStop();
    int WaitStopFast();
    int WaitStopDC(CBattery* battery);
    // Until a prompt plays: 1, or 0 after 200 ms.
    int WaitPlay();
    // Every prompt 0 to 126 in turn at that volume. Returns 1.
    int PlayAll(int volume);
    // One prompt at once on the caller's thread (through the shell).
    int DirectPlay(AUDIO_PLAY_INFO info);
    int DirectPlay2(int id);

    // One pass of the audio thread: the next entry played to its end.
    // Returns 1 when a prompt was played.
    int PlayNext();
    // Replaces the wall clock (ms) of the waits, for tests; null restores it.
    static void SetWaitClock(uint64_t (*clock)());

private:
    struct Entry {
        int32_t id;
        int32_t reserved[2];
        int32_t volume;
    };
    static void* ThreadMain(void* self);
    void AudioThread();
    int Push(const AUDIO_PLAY_INFO& info);
    int HighPriorityPush(const AUDIO_PLAY_INFO& info);
    int PushLocked(const AUDIO_PLAY_INFO& info);
    int HighPriorityPushLocked(const AUDIO_PLAY_INFO& info);
    // Wakes the prompt thread after a push.
    void WakeThread();
    // claim: the audio thread takes the entry to play it (status 2 at once).
    void Pop(Entry* out, bool claim);
    int Delete(int id, int volume);
    int DeleteAll(int id, int volume);
    int DeleteRange(int from, int to);
    void RemoveAt(int index);
    bool RemoveWhere(const char* what, const std::function<bool(int)>& match, bool firstOnly);
    void Clear();
    int Wait(const char* what, int stepMs, int limitMs, CBattery* battery, bool forPlay);
    // The aplay this driver runs now, or -1: its own child, or the one the
    // shell it started runs.
    pid_t OwnPlayer();
    // Plays path through the shell and waits (the power-off prompts, direct plays).
    void Shell(const char* path);

    CSpeaker* m_speaker;
    bool m_withThread;
    std::mutex m_queueMutex;
    Entry m_queue[AUDIO_QUEUE_MAX];
    int m_top = 0;
    std::atomic<int> m_status{0};
    std::atomic<int> m_currentId{-1};
    std::atomic<int> m_playStatusEnable{1};
    std::atomic<int> m_busy{0};
    std::atomic<int> m_powerOff{0};
    std::mutex m_childMutex;
    pid_t m_child = -1;
    pid_t m_shell = -1;
};
