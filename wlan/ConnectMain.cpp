#include <cstdio>
#include <cstring>

#include "Connect.h"
#include "bbgpio.h"
#include "ipcmessage.h"

ConnectProcess gConnect{};

void ConnectReset() {
    char* const logLine = gConnect.logLine;
    BbGpio* const power = gConnect.power;
    memset(&gConnect, 0, sizeof gConnect);
    snprintf(gConnect.iface, sizeof gConnect.iface, "%s", "ra0");
    gConnect.state = kConnectNoDongle;
    gConnect.macSuffix = 1;
    gConnect.logLine = logLine;
    gConnect.power = power;
}

int ConnectMain() {
    snprintf(gConnect.iface, sizeof gConnect.iface, "%s", "ra0");
    ConnectInstallSignals();
    IPCMessageInit(0, "wlanlink");
    ConnectReset();
    ConnectLogInit();
    if (ConnectLoadConfig() == 0) {
        // The power line is left as the controller set it.
        ConnectLog(-1, "Can't open config file\n");
        ConnectIpcSendApp(IPC_MSG_ID_MAINCTL_NETWORK_CONNECT_FAIL);
        IPCMessageDeinit();
        return 0;
    }
    ConnectIpcSendNetworkInfo();
    ConnectLoadDrivers();
    ConnectMonitor();
    // A signal ends the program here rather than after the one-shot connection
    // and a second monitor run that only a request nobody sends would end.
    if (!ConnectSignalled()) {
        ConnectOnce();
        if (!ConnectSignalled()) ConnectMonitor();
    }
    ConnectApStop();
    if (gConnect.power != nullptr) {
        bbGpioDeinit(gConnect.power);
        gConnect.power = nullptr;
    }
    printf("\n-----------------\n End Of wlanlink \n------------------\n\n");
    fflush(stdout);
    IPCMessageDeinit();
    return 0;
}
