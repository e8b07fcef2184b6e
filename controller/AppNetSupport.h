// Phone-application and network support of the controller: the device
// configuration record NetDevice read from, compared with and applied to the
// settings store, the phone's factory reset, the Wi-Fi configuration files,
// the network ready status for the HTTP server, the events that carry a file
// or a configuration, and Wi-Fi on and off. The event loop's thread, except
// the two posting functions (IPC App thread).
#pragma once

#include "PhoneRecords.h"

// Posts the event with a copy of the path and its NUL, param2 the size of
// both (no payload for null).
int AppPostFileEvent(int id, const char* path);
// Posts the event with a 184-byte copy of the device configuration record
// and one zero byte behind it (no payload for null).
int AppPostNetConfigEvent(int id, const void* record);

// Delete "/mnt/userdata/network_ap.cfg" or "/mnt/userdata/network_ap_channel.cfg":
// 0 when there is none, else 1.
int AppNetConfigDelete();
int AppNetChannelDelete();
// Default settings with the time zone and the language kept; 1 when the bit
// rate or the memory assignment changed (the card must be formatted).
int AppFactoryReset();

// Fills the record from the settings store. Returns 1.
int AppGetNetDeviceConfig(NetDevice* record);
// 0 when no given field (0 or more; a non-empty time) differs from the
// settings, else the class of the first difference: 3 bit rate, 4 memory
// assignment, 2 HDR, 1 any other.
int AppVerifyNetDeviceConfig(const NetDevice* record);
// Applies every given field; saves when the card is ready. Returns 1.
int AppSetNetDeviceConfig(const NetDevice* record);

// Saves the settings to the card (SettingSave(1)) only while the card in
// slot 0 is ready; otherwise they stay marked changed. 1 when saved.
int AppSettingSaveWhenReady();

// Wakes the phone request that waits for a status (7009 to the HTTP server).
void AppNetReadyStatus(int status);
// on 1: Wi-Fi on, else off; audio > 0 plays its prompt; gui > 0 clears the
// Wi-Fi state first (off). 1 when switched, 0 when it already was.
int AppWifiOnOff(int on, int audio, int gui);
void* AppNetStub(void* p);
