// The parking time-out (App timer 19): how long parking recording runs
// before the unit powers off or goes to sleep. Event loop thread.
#pragma once

// mode 1 (parking) arms it from the settings unless it is armed already;
// any other mode disarms it.
void AppParkTimeOutSet(int mode);
// After a settings change: re-arms when the park-off time differs from
// previous (the setting before the change).
void AppParkTimeOutUpdate(int mode, int previous);
void AppParkTimeOutDisable();
