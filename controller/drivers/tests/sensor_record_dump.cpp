// Builds one USERDATA_INFO as the user-data driver does, from the drivers of
// DeviceDrvInit on the board root of BB_BOARD_ROOT after the GPS driver has
// taken a fix from two sentences, and prints it and the GPS driver's
// GPS_RMC_INFO as hex. The layout test reads them back at their offsets.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BbLog.h"
#include "CUserData.h"
#include "DeviceDrv.h"
#include "SystemMessage.h"
#include "TestBoard.h"
#include "systemmessage.h"

namespace {

void Hex(const char* name, const void* p, size_t n) {
    printf("%s ", name);
    for (size_t i = 0; i < n; ++i) printf("%02x", static_cast<const uint8_t*>(p)[i]);
    printf("\n");
}

void Quiet(const char*, void*) {}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: sensor_record_dump GSA RMC\n");
        return 2;
    }
    BbLogSetSink(Quiet, nullptr);
    SystemMessageInit(APP_MSG_KEY, "Mainctl");
    DeviceDrvInit();
    DeviceDrvTempWaitReady();
    bbtest::WaitFor([] { return batteryDrv->GetVoltage() > 0.0f; }, std::chrono::seconds(3));
    CGps* gps = gpsDrv;
    gps->SetPower(1);
    for (const char* s : {argv[1], argv[2]}) {
        const std::string line = std::string(s) + "\r\n";
        gps->Chunk(1, line.data(), static_cast<int>(line.size()));
    }
    const USERDATA_INFO u = CUserData::Build();
    const GPS_RMC_INFO r = gps->GetRMC();
    DeviceDrvDeinitAll();
    SystemMessageRemove();
    BbLogSetSink(nullptr, nullptr);
    Hex("USERDATA_INFO", &u, sizeof u);
    Hex("GPS_RMC_INFO", &r, sizeof r);
    return 0;
}
