// Recording control: the recorder process, the settings the devices need at
// start, and the record commands to the recorder. App Ui thread.
#pragma once

// Ends camwriter. Returns 1.
int AppRecorderKill();
// SettingBackupLoad, keeping its result: above 0 means stored settings exist.
int AppSettingBackupLoad(int a, int b);
int AppGetSettingBackupResult();
// LCD, security LED and speaker from the settings, or from their defaults
// when no stored settings were found. Returns 1.
int AppDeviceSettingApply();
