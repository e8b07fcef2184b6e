/*
 * Moves the dongle from absent to detected, access point started and connected, and tells the
 * controller about the changes. ConnectMonitor first hands waiting requests to Handle; when there
 * are none, Poll does one step for the current state, and a failed step goes through FallBack to
 * the start. ConnectOnce walks the same path a single time with limited tries. The state and the
 * last name result live in gConnect and carry over between runs, while MonitorLocals starts afresh
 * in each monitor run.
 */
#include <cstring>
#include <string>

#include "Connect.h"
#include "ConnectText.h"
#include "IpcMessage.h"
#include "ipcmessage.h"

namespace {

constexpr int kShortPollMs = 1000;
constexpr int kHealthyPollMs = 3000;
constexpr int kOnceTries = 100;
constexpr int kOnceRetryMs = 100;

struct MonitorLocals {
    // Set between a stop and the next start request; the loop then still takes requests but does
    // not poll.
    int stopped = 0;
    int periodMs = kShortPollMs;
    int counter = 0;  // polls modulo 5, for the status line
    int dongle = 0;   // last detection result
    char address[32] = "";
};

// A name from the phone goes into a log line: control characters would
// start lines of their own.
std::string Printable(const char* text, size_t max) {
    std::string s(text, strnlen(text, max));
    for (char& c : s) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // letters of a UTF-8 name would turn into "?".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return s;
}

// A cleared record to the controller: the payload bytes past size stay zero.
void SendToController(int id, const void* data, size_t size) {
    IPCMessage msg;
    memset(&msg, 0, sizeof msg);
    msg.type = IPC_MSG_TYPE_MAINCTL;
    msg.id = id;
    msg.size = static_cast<int32_t>(size);
    // Reports without a payload pass a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) memcpy(msg.data, data, size);
    IPCMessageSend(&msg);
}

void SendNameResult(int matched) {
    ConnectIpcSendApp(matched == 1 ? IPC_MSG_ID_MAINCTL_NETWORK_CONNECT_SUCCESS : IPC_MSG_ID_MAINCTL_NETWORK_CONNECT_FAIL);
}

int CheckName() { return ConnectCheckApName(gConnect.ssid, static_cast<int>(strlen(gConnect.ssid))); }

// Dongle, access point or address lost: everything down, power off.
void FallBack(MonitorLocals* m) {
    // Remembered before the reset, as the report below depends on the state being left.
    const int from = gConnect.state;
    gConnect.state = kConnectNoDongle;
    ConnectApStop();
    if (from == kConnectConnected) {
        // Sent only when the last result was a match; a failed name check has already been
        // reported as a failure.
        if (gConnect.nameResult == 1) ConnectIpcSendApp(IPC_MSG_ID_MAINCTL_NETWORK_CONNECT_FAIL);
        gConnect.nameResult = 0;
    }
    // Poll does not switch the power on again; that takes a start request.
    ConnectPower(0);
    ConnectIpcSendApp(IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_REMOVE);
    m->periodMs = kShortPollMs;
    ConnectSleep(kShortPollMs);
}

void LogReceipt(const IPCMessage& rec) {
    const char* name = IpcMsgName(rec.id);
    if (name == nullptr) {
        ConnectLog(0, "wlanlink ipc msg : %d\n", rec.id);
    } else if (rec.id == IPC_MSG_ID_WLANLINK_CONNECT_RECONFIG) {
        NET_CONFIGURATION cfg{};
        IpcMsgCopy(&cfg, sizeof cfg, rec);
        // Only the name is logged, because the same record also carries the pass phrase.
        ConnectLog(0, "wlanlink ipc msg : %s ssid(%s)\n", name, Printable(cfg.ssid, sizeof cfg.ssid - 1).c_str());
    } else {
        ConnectLog(0, "wlanlink ipc msg : %s\n", name);
    }
}

// Acts on one request; false when the monitor must return.
bool Handle(const IPCMessage& rec, MonitorLocals* m) {
    LogReceipt(rec);
    switch (rec.id) {
        case IPC_MSG_ID_WLANLINK_CONNECT_START:
            m->stopped = 0;
            m->periodMs = kShortPollMs;
            // Going back to the first state makes the next poll look for the dongle anew once the
            // power is on.
            gConnect.state = kConnectNoDongle;
            ConnectPower(1);
            break;
        case IPC_MSG_ID_WLANLINK_CONNECT_STOP:
            ConnectApStop();
            gConnect.state = kConnectNoDongle;
            ConnectPower(0);
            m->stopped = 1;
            // While stopped, the loop sleeps this long between looks for requests, so a start is
            // noticed within about a second even if polling had slowed to three.
            m->periodMs = kShortPollMs;
            break;
        case IPC_MSG_ID_WLANLINK_CONNECT_RECONFIG: {
            NET_CONFIGURATION cfg{};
            IpcMsgCopy(&cfg, sizeof cfg, rec);
            ConnectSaveUserConfig(cfg);
            // Sent whether or not the copy was written: the controller restarts on it.
            ConnectIpcSendApp(IPC_MSG_ID_MAINCTL_NETWORK_WIFI_CONFIG_UPDATE);
            break;
        }
        case IPC_MSG_ID_WLANLINK_EXIT:
            ConnectLog(0, "exit monitor\n");
            // ends the current monitor run only: after the first, ConnectMain goes on to
            // ConnectOnce, after the second it shuts down.
            return false;
        default:
            break;
    }
    return true;
}

void Poll(MonitorLocals* m) {
    // The counter runs 0, 1, 2, 3, 4, 0, so the status line appears on the first poll and then on
    // every fifth.
    if (m->counter == 0) {
        if (m->dongle != 0) {
            ConnectLog(0, "IP:%s, ID:%s\n", m->address, gConnect.nameAnswer);
        } else {
            ConnectLog(0, "POWER:%d\n", 0);
        }
    }
    m->counter = (m->counter + 1) % 5;
    switch (gConnect.state) {
        case kConnectNoDongle:
            m->dongle = ConnectDongleDetect(0);
            if (m->dongle != 0) {
                gConnect.state = kConnectDongle;
                ConnectIpcSendApp(IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_INSERT);
            }
            ConnectSleep(m->periodMs);
            return;
        case kConnectDongle:
            if (ConnectApUp() != 1) return FallBack(m);
            gConnect.state = kConnectApStarted;
            ConnectSleep(m->periodMs);
            return;
        case 2:
        case kConnectApStarted:
            // Cleared before the query, so that a failure does not leave the old address for the
            // status line.
            m->address[0] = '\0';
            if (ConnectGetIpAddress(gConnect.iface, m->address, sizeof m->address) != 1) return FallBack(m);
            gConnect.state = kConnectConnected;
            gConnect.nameResult = CheckName();
            // The first result after connecting is reported whatever it is; later polls report
            // only a change.
            SendNameResult(gConnect.nameResult);
            ConnectSleep(m->periodMs);
            return;
        default: {
            // The name is checked before the dongle. If the dongle is pulled, a name result
            // falling from 1 to 0 is reported here, and FallBack then sends no second failure.
            const int r = CheckName();
            if (r != gConnect.nameResult) {
                gConnect.nameResult = r;
                SendNameResult(r);
            }
            m->dongle = ConnectDongleDetect(0);
            if (m->dongle == 0) return FallBack(m);
            m->address[0] = '\0';
            if (ConnectGetIpAddress(gConnect.iface, m->address, sizeof m->address) == -1) return FallBack(m);
            // Polling slows down only after a full healthy round; FallBack and the start and stop
            // requests return it to one second.
            m->periodMs = kHealthyPollMs;
            ConnectSleep(kHealthyPollMs);
            return;
        }
    }
}

}  // namespace

void ConnectIpcSendApp(int id) { SendToController(id, nullptr, 0); }

void ConnectIpcSendNetworkInfo() {
    SendToController(IPC_MSG_ID_MAINCTL_NETWORK_INFO, &gConnect.streamInfo, sizeof gConnect.streamInfo);
}

int ConnectMonitor() {
    // Set before the loop, as a flag still cleared would end this run at its first check.
    gConnectRun = 1;
    MonitorLocals m;
    ConnectLog(0, "start monitor\n");
    for (;;) {
        if (!gConnectRun) {
            ConnectLog(0, "end monitor\n");
            return 1;
        }
        IPCMessage rec;
        // Every waiting request is taken before the next poll.
        if (IPCMessageReceive(&rec, IPC_MSG_TYPE_CONNECT, 1) > 0) {
            if (!Handle(rec, &m)) return 1;
            continue;
        }
        if (m.stopped) {
            ConnectSleep(m.periodMs);
            continue;
        }
        Poll(&m);
    }
}

void ConnectOnce() {
    int found = 0;
    // At most 100 tries with 100 ms pauses, so about ten seconds for the dongle, and later the
    // same again for the address.
    for (int i = 0; i < kOnceTries && !ConnectSignalled(); ++i) {
        found = ConnectDongleDetect(1);
        if (found != 0) break;
        ConnectSleep(kOnceRetryMs);
    }
    // Cut short by a signal: the program ends without a verdict.
    if (found == 0 && ConnectSignalled()) return;
    if (found == 0) {
        ConnectIpcSendApp(IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_NONE);
        ConnectLog(-1, "WIFI Dongle detect fail.\n");
    } else {
        ConnectIpcSendApp(IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_DETECT);
        // The state set here and below is where the second monitor run picks up: from this one it
        // starts the access point again, from connected it goes straight to the regular checks.
        gConnect.state = kConnectDongle;
        if (ConnectApUp() != 1) {
            ConnectLog(-1, "AP connect fail.\n");
        } else {
            gConnect.state = kConnectApStarted;
            char address[32] = "";
            bool got = false;
            for (int i = 0; i < kOnceTries && !ConnectSignalled() && !got; ++i) {
                got = ConnectGetIpAddress(gConnect.iface, address, sizeof address) == 1;
                if (!got) ConnectSleep(kOnceRetryMs);
            }
            // An address that did arrive is still used after a signal; only an unfinished wait
            // returns without a report.
            if (!got && ConnectSignalled()) return;
            if (!got) {
                ConnectLog(-1, "Can't get IP address.\n");
            } else {
                ConnectLog(0, "IP:%s\n", address);
                gConnect.state = kConnectConnected;
            }
        }
    }
    if (gConnect.state == kConnectConnected) {
        gConnect.nameResult = CheckName();
        SendNameResult(gConnect.nameResult);
    } else {
        gConnect.nameResult = 0;
        ConnectIpcSendApp(IPC_MSG_ID_MAINCTL_NETWORK_CONNECT_FAIL);
    }
}
