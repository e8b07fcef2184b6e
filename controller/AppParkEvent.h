// The parking event record: the G-sensor and motion events counted while
// parked, kept on the card in "parkevent.txt" (CONFIG of card 0, 128 bytes:
// park start, G-sensor count, motion count, time of saving, one line each,
// zero-padded) across power-offs and sleeps, and announced on the return to
// driving. Event loop thread. A damaged record reads as no events.
#pragma once

// Writes the record before a power-off or sleep while parked (the park start
// of an earlier save is kept); clears it in drive mode. 1 when written.
int AppParkEventSave();
// Starts a parking period: fill 1 keeps counting from the record, 0 reports
// its counts through MAINCTL_INFO and clears it. 1 when it held a count above 0.
int AppParkEventLoad(int fill);
// Ends the parking period: end time, the 90-second rule, counts into
// MAINCTL_INFO, record deleted.
int AppParkEventCount();
// Posts the park event notification when allowed and clears the counts and
// times; 1 when it posted.
int AppParkEventNotiWithoutGUI();
// Creates the record as 128 zero bytes: 1, or 0 when it cannot.
int AppParkEventFileCreate(const char* path);
// Seconds from park start to park end, 0 when not positive.
int AppGetParkDuration();
// Logs the local time of the card-ready start ("PowerOn Time - ...").
void AppLogPowerOnTime();
