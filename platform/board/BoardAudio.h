// Host audio of a board root. /etc/asound.conf below the root points ALSA's
// default control at the board codec's model (BoardMixerPlugin.cpp, values in
// /run/mixer) and its default output at a file (/run/audio/pcm.wav). The
// `aplay` stand-in keeps every prompt it is given: a copy in /run/audio and a
// line "<n> <board path>" in /run/audio/played.log, then it takes as long as
// the sound lasts. The `amixer` stand-in is the host's amixer on the root's
// configuration, so it reads back what the system set.
#pragma once

#include <string>

// Writes /etc/asound.conf (the codec plugin is taken from programDir) and
// links the voice prompts built into programDir/voicepack into the program
// folder: the built-in English voice and, as the installed voice pack, /mnt/
// blackbox/other. Files that exist already are kept. False with a reason.
bool BoardAudioInit(const std::string& root, const std::string& programDir, std::string* error);

// The aplay and amixer stand-ins: an exit code, or -1 for any other name.
int BoardAudioStub(const std::string& name, char** argv);

// Host folder of the played copies and their log.
std::string BoardAudioPlayedDir();
