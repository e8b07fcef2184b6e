// Recording control: the recorder process, the settings the devices need at
// start, and the record commands to the recorder, each sent with the whole
// camwriterInfo. App Ui thread (the event loop) only.
#pragma once

// Starts camwriter when it does not run (and arms the per-frame feed for it);
// a running player is told to reset first. Returns 1.
int AppRecorderRun();
// Ends camwriter. Returns 1.
int AppRecorderKill();
// SettingBackupLoad, keeping its result: above 0 means stored settings exist.
int AppSettingBackupLoad(int a, int b);
int AppGetSettingBackupResult();
// LCD, security LED and speaker from the settings, or from their defaults
// when no stored settings were found. Returns 1.
int AppDeviceSettingApply();
// Loads the settings (init < 1: from the card; else from the card when it is
// ready, nothing in the sleep cycle), chooses the record mode from the
// ignition and applies what the devices need. Marks the settings loaded.
// Returns the settings store's load code (0 when nothing was loaded).
int AppRecordSettingLoad(int init);
// Rebuilds camwriterInfo and sends the start command (startType 0: 4001,
// else the drive or park start of the record mode); arms the start and alive
// watches. mute > 0 suppresses the start prompt. The caller sets the record
// mode and status first. Returns 1.
int AppRecordStart(int startType, int mute);
// Asks the recorder to stop; stopType decides the command and, once the
// recorder confirms, the follow-up. audio plays the stop prompt. Returns 0
// (and sends nothing) while another stop is pending, else 1.
int AppRecordStop(int lcd, int audio, int notification, int stopType);
// Starts an event recording of kind 1 G-sensor, 2 motion, 3 manual, 5 and 6
// G-sensor and manual over a running event; other kinds send nothing.
// Returns 1.
int AppEventStart(int kind);
// Live view only: starts the recorder when needed and sends the live start.
int AppRecordLiveStart();
// The live-only picture layout: direction > 0 front large, else rear large.
int AppRecordLiveChange(int direction);
// Picture-in-picture tests: key 108 type change, 104 position change.
int AppRecordPipTest(int key);
// LED status mode 6 while parking, 5 while driving. Returns 1.
int AppRecordLedMode();
// Asked when a power-off is due: 1 when it becomes sleep (the recorder is
// told to enter sleep), 0 power off. Stop type 8 (supply cut) never sleeps.
int AppSleepOffCheck(int stopType);
// The per-frame sensor feed to the recorder: the user-data driver gets the
// callback, rate records per second and the night-vision byte, and is
// enabled.
void AppRecordUserDataEnable(int rate);
