// wlanlink: runs the Wi-Fi dongle as the phone application's access point.
// It reads the network configuration once, reports the stream parameters,
// loads the dongle's modules and then polls the dongle, the interface
// address and the network name, switching the dongle's power on the
// controller's requests (type 9000) and reporting to the controller (type
// 1000). Everything runs on the program's one thread.
#pragma once

#include <csignal>
#include <cstddef>

#include "PhoneRecords.h"

struct BbGpio;

// Configuration texts kept as read, in the order the user copy is written.
enum ConnectKey {
    kConnectInterface,
    kConnectDriver,
    kConnectApDriver,
    kConnectIp,
    kConnectPort,
    kConnectStreamIp,
    kConnectStreamMnt,
    kConnectStreamPort,
    kConnectStreamVideo,
    kConnectStreamEnc,
    kConnectStreamWidth,
    kConnectStreamHeight,
    kConnectStreamBitrate,
    kConnectStreamFps,
    kConnectUuid,
    kConnectApip,
    kConnectAuthMode,
    kConnectEncrypType,
    kConnectKeyCount
};

constexpr int kConnectTextMax = 127;
constexpr int kConnectLogLine = 2048;
constexpr int kConnectPowerGpio = 195;

// Connection states; 2 and 4 are never set.
enum ConnectStateValue {
    kConnectNoDongle = 0,
    kConnectDongle = 1,
    kConnectApStarted = 3,
    kConnectConnected = 5,
};

// The process state, one instance for the whole run.
struct ConnectProcess {
    char iface[64];
    int state;
    int apRunning;    // the access point's start command has run
    int dhcpRunning;  // the station address client has been started
    BbGpio* power;    // line 195, taken on the first switch
    int nameResult;   // last network name check: 1 matched
    char text[kConnectKeyCount][kConnectTextMax + 1];
    char ssid[kConnectTextMax + 1];    // stored quoted
    char wpapsk[kConnectTextMax + 1];  // stored quoted; never logged
    int macSuffix;                     // the access point's name carries the MAC digits
    STREAM_INFO streamInfo;
    char nameAnswer[kConnectTextMax + 1];  // last answer of the name check, quoted
    char* logLine;
};

extern ConnectProcess gConnect;
// Cleared by the signal handler; read at the top of every monitor loop.
extern volatile sig_atomic_t gConnectRun;

// Logging: "[WIFI] " and the text when level is at most BB_DEBUG_WIFI (-1
// always); a line holds at most 2,047 characters. Nothing before ConnectLogInit.
void ConnectLogInit();
void ConnectLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Start-up step 4: state 0, texts, MAC flag and STREAM_INFO cleared; the
// interface name "ra0".
void ConnectReset();

// Network configuration. ConnectLoadConfig: 0 when no copy exists, else 1.
int ConnectLoadConfig();
// Writes the user copy with a new name and pass phrase: 1, or -1 on failure
// or when either value is refused (control characters, a name of more than 32
// bytes or with a double quote, a pass phrase of other than 8 to 63 printable
// characters); a refused record leaves the copy as it was.
int ConnectSaveUserConfig(const NET_CONFIGURATION& config);
// Lowest and highest radio channel of the next access point start.
void ConnectChannelRange(int* lowest, int* highest);

// Devices.
int ConnectDongleDetect(int verbose);
int ConnectGetIpAddress(const char* iface, char* text, size_t textSize);
int ConnectGetMacAddress(char* text, int length);
int ConnectCheckApName(const char* name, int length);
void ConnectLoadDrivers();
void ConnectPower(int on);

// The access point and the station address client.
int ConnectApUp();
int ConnectApStart();
void ConnectApStop();
void ConnectDhcpStart();
void ConnectDhcpStop();

// Reports to the controller.
void ConnectIpcSendApp(int id);
void ConnectIpcSendNetworkInfo();

// The monitor loop: returns 1 on 9004 or when the run flag was cleared.
int ConnectMonitor();
// The one-shot connection between the two monitor runs.
void ConnectOnce();

// Pauses of the monitor; a signal cuts them short. Returns false when cut.
bool ConnectSleep(int ms);
// Tests replace the clock: hook(ms, ctx) is called instead of pausing.
using ConnectSleepHook = void (*)(int ms, void* ctx);
void ConnectSetSleepHook(ConnectSleepHook hook, void* ctx);
// A signal has asked the program to end.
bool ConnectSignalled();

// The signal handler, installed for SIGINT, SIGTERM, SIGABRT and SIGSEGV.
void ConnectSignalHandler(int sig);
void ConnectInstallSignals();
// The whole program: start-up, the monitor runs and the end; returns 0.
int ConnectMain();
