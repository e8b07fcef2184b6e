// The application teardown before a power decision and at the end, and the
// start-up switch that silences the GPS port's echo.
#pragma once

// full 0 (before each power decision): ends the player and an open settings
// session and closes the settings. full 1 (at the end): first stops the
// prompts and joins the IPC App thread, and last joins the CPU-usage thread
// and kills the recorder. Returns 1, or the settings close's result for 0.
int AppDestroy(int full);
// "stty -F /dev/ttyS4 -echo ..." through the shell; returns its result.
int AppGpsEchoOff();
