// A stand-in for the recorder in tests of the controller: run from a test's
// board root under the name camwriter, it answers the controller's commands
// the way camwriter does (started, stopped, event clips closed a moment
// later, an alive report every second) without recording anything, and
// prints each command it takes as "[STANDIN] command <id> mode <record mode>".
// A power-off stop is answered and ends it, as it ends camwriter.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CamwriterInfo.h"
#include "IpcMessage.h"
#include "ipcmessage.h"

namespace {

std::atomic<bool> gRun{true};

void Stop(int) { gRun = false; }

void Send(int id, const void* data, int size) {
    IPCMessage m;
    memset(&m, 0, sizeof m);
    m.type = IPC_MSG_TYPE_MAINCTL;
    m.id = id;
    m.size = size;
    if (data != nullptr && size > 0) memcpy(m.data, data, static_cast<size_t>(size));
    IPCMessageSend(&m);
}

struct OpenClip {
    int report;
    std::chrono::steady_clock::time_point due;
};

int StartedReport(int command) {
    switch (command) {
        case IPC_MSG_ID_CAMWRITER_ENCODING_START: return IPC_MSG_ID_MAINCTL_ENCODING_STARTED;
        case IPC_MSG_ID_CAMWRITER_ENCODING_DRIVE_START: return IPC_MSG_ID_MAINCTL_ENCODING_DRIVE_STARTED;
        case IPC_MSG_ID_CAMWRITER_ENCODING_PARK_START: return IPC_MSG_ID_MAINCTL_ENCODING_PARK_STARTED;
        default: return 0;
    }
}

}  // namespace

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGTERM, Stop);
    signal(SIGINT, Stop);
    if (IPCMessageInit(0, "Camwriter") != 1) return 1;
    std::vector<OpenClip> clips;
    auto nextAlive = std::chrono::steady_clock::now();
    int clipNumber = 0;
    while (gRun) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextAlive) {
            const uint32_t alive[4] = {1, 1, 0, 0};
            Send(IPC_MSG_ID_MAINCTL_ENCODING_ALIVE, alive, sizeof alive);
            nextAlive = now + std::chrono::seconds(1);
        }
        for (auto it = clips.begin(); it != clips.end();) {
            if (now < it->due) {
                ++it;
                continue;
            }
            char name[64];
            snprintf(name, sizeof name, "/mnt/mmc/EVENT/20250101_0000%02d_EVT_1.avi", clipNumber++ % 60);
            Send(it->report, name, static_cast<int>(strlen(name) + 1));
            it = clips.erase(it);
        }
        // The alive reports and the clips' ends are due on their own time,
        // so the stand-in looks for commands between them.
        IPCMessage m;
        if (IPCMessageReceive(&m, IPC_MSG_TYPE_CAMWRITER, 1) != 1) {
            usleep(10 * 1000);
            continue;
        }
        CAMWRITER_INFO info{};
        memcpy(&info, m.data, static_cast<size_t>(m.size) < sizeof info ? static_cast<size_t>(m.size) : sizeof info);
        printf("[STANDIN] command %d mode %d\n", m.id, info.recordMode);
        const int size = m.size;
        if (const int report = StartedReport(m.id)) {
            Send(report, m.data, size);
        } else if (m.id == IPC_MSG_ID_CAMWRITER_ENCODING_STOP || m.id == IPC_MSG_ID_CAMWRITER_ENCODING_SLEEP_STOP) {
            Send(IPC_MSG_ID_MAINCTL_ENCODING_STOPPED, m.data, size);
        } else if (m.id == IPC_MSG_ID_CAMWRITER_ENCODING_POWEROFF_STOP) {
            Send(IPC_MSG_ID_MAINCTL_ENCODING_STOPPED, m.data, size);
            break;
        } else if (m.id == IPC_MSG_ID_CAMWRITER_ENCODING_GSENSOR ||
                   m.id == IPC_MSG_ID_CAMWRITER_ENCODING_HIGH_PRIORITY_GSENSOR) {
            Send(IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STARTED, m.data, size);
            clips.push_back({IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STOPPED, now + std::chrono::milliseconds(500)});
        }
    }
    printf("[STANDIN] end\n");
    IPCMessageDeinit();
    return 0;
}
