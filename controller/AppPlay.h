// Voice prompts of the controller: the gate in front of the audio prompt
// driver, prompts at the speaker's volume, and waiting for or stopping them.
// Prompt ids 0 to 126 index the wave files of the selected language.
#pragma once

// The gate: skipped while the quick power-off runs, and, once the settings
// are loaded, unless both the speaker volume and the voice guidance are
// above 0 (or a volume test forces it). priority > 0 plays ahead of the
// queue. Returns 1 when queued, 0 when skipped.
int AppPlayWav(int id, int a, int b, int volume, int priority);
// At the speaker's current volume; a volume of 0 plays nothing (returns 0).
int AppPlayVoice(int id, int priority);
// Up to three prompts in a row (-1 none).
int AppPlayVoice3(int id1, int id2, int id3, int priority);
// Waits until the prompts are done (at most 30 s; 10 ms polls for the fast
// form); mute then mutes the speaker. Return 1.
int AppPlayStopWait(int mute);
int AppPowerOffPlayStopWait(int mute);
// Clears the queue and stops the prompt that plays. Returns 1.
int AppPlayStopNoWait(int mute);
// Removes every queued entry of prompt id.
int AppPlayDeleteAll(int id);
