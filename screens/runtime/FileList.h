// The recording file catalogue of the screens: its life cycle.
#pragma once

// Prepares the catalogue; returns 1.
int FileListInit();
void FileListDeinit();
