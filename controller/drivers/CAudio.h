// Audio prompt driver (id 0): queues voice prompts and plays them one by one.
// Stand-in until the driver is built: a prompt counts as played the moment it
// is queued, so the queue is always empty.
#pragma once

#include <cstdint>

#include "CDriverCommon.h"

class CSpeaker;

// Up to three prompt ids (-1 none) played in a row at one volume (0-100).
struct AUDIO_PLAY_INFO {
    int32_t id[3];
    int32_t volume;
};
static_assert(sizeof(AUDIO_PLAY_INFO) == 16, "three ids and a volume");

class CAudio : public CDriverCommon {
public:
    CAudio(int id, CSpeaker* speaker, const char* name);
    ~CAudio() override;

    // At the end of the queue; returns the queue count.
    int Play(AUDIO_PLAY_INFO info);
    // Ahead of the queue; returns the queue count.
    int HighPriorityPlay(AUDIO_PLAY_INFO info);
    // Clears the queue and stops the prompt that plays.
    int Stop();
    // Wait until the queue is empty and idle: 1 done, 0 time-out.
    int WaitStop();
    int WaitStopFast();
    // Removes every queued entry of info's first id.
    int PlayDeleteAll(AUDIO_PLAY_INFO info);
    int SetPlayStatusEnable(int value);
    int SetPowerOff(int flag);
    int GetStatus();
    int GetCurrentID();
    int IsQueued();
};
