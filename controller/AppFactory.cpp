/*
 * Brings the unit up for a factory test instead of normal recording, and measures one file of a
 * card folder. The start resets the shared state and switches the voltage and temperature events
 * off, then sets up sound, LEDs, the recorder and the G-sensor; the driver objects must exist
 * before it is called. The probe and the selector reset work independently of it.
 */
#include "AppFactory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "AppDebug.h"
#include "AppInfo.h"
#include "AppPlay.h"
#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppShared.h"
#include "AppShell.h"
#include "BoardPath.h"
#include "DeviceDrv.h"
#include "setting.h"

void AppFactoryStart() {
    const int acc = batteryDrv->GetACC();
    // An ACC reading below 1 gives recordMode 1 (parking), otherwise 0 (driving); the G-sensor is
    // given the same value below.
    const int mode = acc < 1 ? 1 : 0;
    AppRecordStateEdit([mode](MAINCTL_INFO& i) {
        i.sdStatus = 1;
        i.recordMode = mode;
        i.recordStatus = 0;
        i.eventStatus = 0;
        i.adasStatus = 0;
    });
    batteryDrv->SetLowVoltageEvent(0);
    tempDrv->SetHighTempEvent(0);
    rearcamDrv->Enable();
    AppRecordSettingLoad(1);
    CSpeaker* speaker = speakerDrv;
    speaker->Unmute();
    speaker->SetVolume(GetSpeakerMaxVolume());
    CMic* mic = micDrv;
    mic->Unmute();
    mic->SetVolume(100);
    ledDrv->SetSecurityMode(3);
    ledDrv->SetStatusMode(28);
    AppPlayVoice(50, 0);
    AppInfoUpdate();
    AppRunCamwriterFactory();
    tempDrv->Enable();
    CGsensor* g = gsensorDrv;
    g->SetRecordMode(mode);
    g->Enable();
}

int AppFixedSizeProbe(int card, int kind, int64_t* size) {
    // Set first, so that each failing return leaves 0.
    if (size != nullptr) *size = 0;
    static const char* const kFolders[] = {"INF", "EVENT", "PARK", "USER"};
    if (kind < 1 || kind > 4) {
        APP_LOG(-1, "type error - %d\n", kind);
        return 0;
    }
    const std::string folder = std::string(card > 0 ? "/mnt/mmc1" : "/mnt/mmc") + "/" + kFolders[kind - 1];
    if (BoardAccess(folder.c_str(), F_OK) != 0) {
        APP_LOG(-1, "folder  - %s is not exist.\n", folder.c_str());
        return 0;
    }
    APP_LOG(1, "folder  - %s\n", folder.c_str());
    DIR* dir = BoardOpendir(folder.c_str());
    if (dir == nullptr) {
        APP_LOG(-1, "folder open error - %s\n", folder.c_str());
        return 0;
    }
    int found = 0;
    // Entries come in directory order, not sorted, so the match need not be the oldest file or the
    // lowest name.
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        if (BoardStat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            APP_LOG(3, "%s/%s subfolder skip\n", folder.c_str(), e->d_name);
            continue;
        }
        APP_LOG(3, "insert - %s\n", e->d_name);
        const char* dot = strrchr(e->d_name, '.');
        // The part after the last dot is compared with case: "a.avi" and "a.SYS" match, "a.AVI"
        // and "a.avi.tmp" do not.
        if (dot == nullptr || (strcmp(dot + 1, "SYS") != 0 && strcmp(dot + 1, "avi") != 0)) continue;
        // A failed stat above still lets the name through; here such a file is passed over and the
        // search goes on.
        if (BoardStat(path.c_str(), &st) != 0) continue;
        if (size != nullptr) *size = st.st_size;
        APP_LOG(0, "fixed size = %d bytes\n", static_cast<int>(st.st_size));
        found = 1;
        break;
    }
    closedir(dir);
    return found;
}

int AppFixedSizeReset() {
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    // Changes the controller's copy; no message goes to the recorder from here.
    camwriterInfo.fixedSizeMode = 0;
    return 0;
}

int AppFactoryStub() { return 0; }

void AppFactoryStub2(void** pointer, int* value) {
    (void)pointer;
    (void)value;
}
