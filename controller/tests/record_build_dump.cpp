// Builds the controller's two records on the board root of BB_BOARD_ROOT as
// the controller does (drivers, the loop's reset, the refresh and the
// recorder record's build) and writes them as hex, followed by what the
// settings store and the drivers answered, one "V name value" line each.
// The layout test reads the bytes at the documented offsets.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "AppInfo.h"
#include "AppMonitor.h"
#include "AppRecordInfo.h"
#include "AppScenario.h"
#include "AppShared.h"
#include "AppShell.h"
#include "AppUiThread.h"
#include "BbLog.h"
#include "DeviceDrv.h"
#include "setting.h"
#include "systemmessage.h"

namespace {

void Hex(const char* name, const void* p, size_t n) {
    printf("%s ", name);
    for (size_t i = 0; i < n; ++i) printf("%02x", static_cast<const uint8_t*>(p)[i]);
    printf("\n");
}

void V(const char* name, long long value) { printf("V %s %lld\n", name, value); }

void V4(const char* name, const int* v, int n) {
    for (int i = 0; i < n; ++i) {
        char key[64];
        snprintf(key, sizeof key, "%s.%d", name, i);
        V(key, v[i]);
    }
}

void Quiet(const char*, void*) {}

}  // namespace

int main() {
    BbLogSetSink(Quiet, nullptr);
    SettingSetDebeg(1, "TALO_FHD", "APP-Config");
    SettingLoad(0);
    SystemMessageInit(APP_MSG_KEY, "Mainctl");
    AppSetModelName();
    DeviceDrvInit();
    DeviceDrvTempWaitReady();  // the temperature is an average of ten readings
    // The supply driver has a voltage once its first sample window is full.
    bbtest::WaitFor([] { return batteryDrv->GetVoltage() > 0.0f; }, std::chrono::seconds(3));
    // The card driver's first check runs on its own thread: it is over before
    // the records are printed.
    SD_STATUS_INFO card{};
    bbtest::TakeCardReport(&card);
    AppUiThreadReset();
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        AppGetInfo()->tempOn = 1;
    }
    AppPrintSystemStatus();
    AppInfoUpdate();
    AppRecordInfoUpdate(1, 0);
    MAINCTL_INFO info;
    CAMWRITER_INFO record;
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        info = *AppGetInfo();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        record = camwriterInfo;
    }
    BbLogSetSink(nullptr, nullptr);
    Hex("MAINCTL_INFO", &info, sizeof info);
    Hex("CAMWRITER_INFO", &record, sizeof record);

    CAMWRITER_BITRATE b{};
    GetRecordVideoBitrateValue(&b);
    V("driveFrontBitrate", b.driveFrontBitrate);
    V("parkFrontBitrate", b.parkFrontBitrate);
    V("driveRearBitrate", b.driveRearBitrate);
    V("parkRearBitrate", b.parkRearBitrate);
    for (int ch = 0; ch < 4; ++ch) {
        int r[6] = {}, d[4] = {}, p[4] = {}, gd[2] = {}, gp[2] = {};
        GetCameraResolution(ch, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
        GetDriveFPSValue(ch, &d[0], &d[1], &d[2], &d[3]);
        GetParkFPSValue(ch, &p[0], &p[1], &p[2], &p[3]);
        GetDriveTimelapseGOP_P_Value(ch, &gd[0], &gd[1]);
        GetParkTimelapseGOP_P_Value(ch, &gp[0], &gp[1]);
        char key[32];
        snprintf(key, sizeof key, "resolution%d", ch);
        V4(key, r, 6);
        snprintf(key, sizeof key, "driveFps%d", ch);
        V4(key, d, 4);
        snprintf(key, sizeof key, "parkFps%d", ch);
        V4(key, p, 4);
        snprintf(key, sizeof key, "driveGop%d", ch);
        V4(key, gd, 2);
        snprintf(key, sizeof key, "parkGop%d", ch);
        V4(key, gp, 2);
        snprintf(key, sizeof key, "drivePlayFps%d", ch);
        V(key, GetDriveTimelapsePlayFPSValue(ch));
        snprintf(key, sizeof key, "parkPlayFps%d", ch);
        V(key, GetParkTimelapsePlayFPSValue(ch));
    }
    CAMWRITER_FIXED_SIZE sizes{};
    int32_t durations[CAMWRITER_DURATION_WORDS] = {};
    GetRecordFixedSize(0, 1, &sizes, durations);
    V4("fixed", reinterpret_cast<const int*>(&sizes), 24);
    V4("duration", durations, CAMWRITER_DURATION_WORDS);
    V("timelapseDriveDuration", GetDriveTimelapseDurationValue(durations));
    V("timelapseParkDuration", GetParkTimelapseDurationValue(durations));
    V("timelapseDrive", GetDriveTypeValue());
    V("timelapsePark", GetParkTypeValue());
    CAMWRITER_SD_RATIO ratio[2] = {};
    GetMemorySpaceAssignRatio(0, ratio);
    V4("ratio", reinterpret_cast<const int*>(&ratio[0]), 8);
    const uint8_t* enables = &ratio[0].infEnable;
    for (int i = 0; i < 6; ++i) {
        char key[32];
        snprintf(key, sizeof key, "enable.%d", i);
        V(key, enables[i]);
    }
    V("pipType", GetPIPTypeValue(0));
    V("pipPosition", GetPIPPosValue());
    CAMWRITER_PIP_RECT front{}, rear[3] = {};
    GetPipDefaultPositionValue(0, &front, rear);
    V4("front", reinterpret_cast<const int*>(&front), 9);
    V("speedUnit", GetGpsSpeedTypeValue());
    V("hdrTimer", GetHdrTimer());
    V("hdrAlways", GetHdrAlwaysTime());
    V("frontWdr", GetFrontWDRValue());
    DeviceDrvDeinitAll();
    return 0;
}
