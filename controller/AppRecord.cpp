#include "AppRecord.h"

#include "DeviceDrv.h"
#include "appprocess.h"
#include "setting.h"

namespace {

int gBackupResult = 0;

}  // namespace

int AppRecorderKill() {
    KillApp("camwriter", AppIsRunning("camwriter"));
    return 1;
}

int AppSettingBackupLoad(int a, int b) {
    gBackupResult = SettingBackupLoad(a, b);
    return gBackupResult;
}

int AppGetSettingBackupResult() { return gBackupResult; }

int AppDeviceSettingApply() {
    const bool stored = gBackupResult > 0;
    lcdDrv->LcdOn();
    lcdDrv->SetBrightness(stored ? GetLCDBrightnessValue() : GetLCDBrightnessDefaultValue());
    ledDrv->SetSecurityMode(stored ? GetSecurityLedValue(0) : GetSecurityLedDefaultValue(0));
    const int volume = stored ? GetSpeakerVolumeValue() : GetSpeakerDefaultVolumeValue();
    if (volume < 1) {
        speakerDrv->Mute();
    } else {
        speakerDrv->Unmute();
    }
    speakerDrv->SetVolume(volume);
    return 1;
}
