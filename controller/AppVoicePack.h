// The voice prompts' wave files and the voice pack: prompt ids to the files
// of the selected voice, the pack uploaded to the card and installed into
// /mnt/blackbox/other, and the version reported to the phone. Main thread,
// except AppGetWavPath (audio thread) and AppGetVoicePackVersion (IPC App
// thread), which only read.
#pragma once

#include <cstddef>

// Path of the prompt's file: the built-in English voice when the language
// setting is 1, else the installed voice pack; null for an id without a file.
const char* AppGetWavPath(int id);
// The same from one table: builtIn 1 the built-in voice, 0 the voice pack.
const char* AppWavPathOf(int builtIn, int id);
// Voice pack archives in the card root: every one but the uploaded path is
// deleted; returns how many equal it (0 or 1) with its name in name.
int AppVoickPackFind(char* name, size_t size, const char* uploaded);
// Installs the uploaded archive: 0 installed (prompt 125), 1 nothing
// installed (prompt 126). A refused or failed archive leaves the installed
// pack as it was.
int AppVoicePackUpdate(const char* uploaded);
// At most 15 characters of the version in use into dst (16 bytes):
// language 0 the built-in voice's, any other the pack's; "2025.1.1" when
// there is none.
void AppGetVoicePackVersion(char* dst, int language);
