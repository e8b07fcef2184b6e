// MAINCTL_INFO, the controller's state block: the once-a-second refresh of
// its sensor part. The record itself and its lock are in AppShared.h.
#pragma once

// Refreshes the rear cameras, GPS, supply, G-sensor, temperature, memory and
// CPU figures (and in factory mode the raw readings and the clock chip's
// time) and feeds the drive and GPS history. App Ui thread.
void AppInfoUpdate();
