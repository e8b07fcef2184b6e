// The parking event record: the G-sensor and motion events counted while
// parked, kept on the card across power-offs and announced on the return to
// driving. Event loop thread.
#pragma once

// Writes or clears the card's record before a power-off.
int AppParkEventSave();
// fill 1 keeps counting from the record, 0 reports and clears it. 1 when the
// record held a count above 0.
int AppParkEventLoad(int fill);
// Ends the parking period: end time, counts into MAINCTL_INFO, record deleted.
int AppParkEventCount();
// Posts the park event notification when allowed; 1 when it posted.
int AppParkEventNotiWithoutGUI();
// Logs the local time of the card-ready start ("PowerOn Time - ...").
void AppLogPowerOnTime();
