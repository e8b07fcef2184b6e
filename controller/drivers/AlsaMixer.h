// The codec's levels through ALSA's simple mixer: one process-wide mixer
// handle, opened on first use and closed by every failure so the next call
// opens it again. Every entry point is serialised by one lock (the speaker is
// set from the event loop and from the audio prompt thread). On a host the
// mixer is the board root's codec (/etc/asound.conf below the root).
//
// Results: 0 success, 1 type not handled (null handle for the line switch),
// 2 snd_mixer_open, 3 attach, 4 selem_register, 5 load failed, 6 control not
// found, 7 control cannot be set, 8 set failed.
#pragma once

#include <alsa/asoundlib.h>

// Volume types of AlsaMixerVolume.
constexpr int ALSA_MIXER_MIC = 0;
constexpr int ALSA_MIXER_SPEAKER = 2;

int AlsaMixerOpen();
// Prints the close line, closes and clears the handle.
void AlsaMixerClose();
// type 0 the microphone capture chain, 2 the speaker; level 0-100, 0 mutes.
int AlsaMixerVolume(int type, int level);
int AlsaMixerSetLevel(int type, int level);
// direction non-zero: a playback switch, else a capture switch.
int AlsaMixerSwitch(int direction, const char* name, int on);
int AlsaMixerLineSwitch(snd_mixer_t* handle, int on);
// Runs "amixer <name of id> <value>" through the shell; id 0, 1 or 2.
// Returns 0.
int AmixerCommand(int id, long value);
// The mixer handle (null while closed), for tests.
snd_mixer_t* AlsaMixerHandle();
