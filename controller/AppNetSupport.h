// Phone-application and network support of the controller: the events that
// carry a file or a device configuration from the phone.
#pragma once

// Posts the event with a copy of the path (no payload for a null path).
int AppPostFileEvent(int id, const char* path);
// Posts the event with a 184-byte copy of the device configuration record
// (no payload for null).
int AppPostNetConfigEvent(int id, const void* record);
// Wi-Fi on (1) or off: audio plays the prompt, gui tells the screens. 1 when
// switched, 0 when it already was in that state.
int AppWifiOnOff(int on, int audio, int gui);
