// The pending record stop: the stop type of the stop the recorder has not
// confirmed yet (AppState().pendingStopType, -1 none), and the rules for
// events that would stop again meanwhile. Event loop thread.
#pragma once

// Whether a stop-causing event (its event id) may act while a stop is
// pending: 1 run (the pending stop is then cancelled: pending type 0), 0
// cancel. With no stop pending it runs.
int AppStopDuplicateCheck(int command);
// Lets an ignition change redirect the pending stop's follow-up; the stop
// types of power-offs, resets and their kin are kept.
void AppStopRequestTypeChange(int stopType);
