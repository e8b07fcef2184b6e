// Factory mode: the production-line start that "factory.txt" on the card
// asks for instead of recording, and the fixed-size probe, which finds the
// size of a folder's first reserve or finished recording. Event loop thread.
#pragma once

#include <cstdint>

// All protections off, full volume, the factory LED pattern, and the
// recorder started in its factory configuration.
void AppFactoryStart();
// card 0 "/mnt/mmc", above 0 "/mnt/mmc1"; kind 1 "INF", 2 "EVENT", 3 "PARK",
// 4 "USER". 1 with *size the size of the folder's first file ending in
// ".SYS" or ".avi", 0 otherwise (*size 0).
int AppFixedSizeProbe(int card, int kind, int64_t* size);
// Clears the fixed-size selector of the recorder information record.
int AppFixedSizeReset();
int AppFactoryStub();
void AppFactoryStub2(void** pointer, int* value);
