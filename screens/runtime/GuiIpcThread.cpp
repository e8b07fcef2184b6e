#include "GuiIpcThread.h"

#include <unistd.h>

#include <cstdint>

#include "GuiApp.h"
#include "GuiLog.h"
#include "ipcmessage.h"

namespace {
std::atomic<int32_t> gRun{0};
}  // namespace

std::atomic<int32_t>& GuiIpcThreadRunFlag() { return gRun; }

void GuiIpcApplyStartMode(int32_t mode) {
    MAINCTL_INFO* info = GuiGetAppInfo();
    switch (mode) {
        case 0: GuiAppChangeLoadParam(0, 1, 0); break;
        case 1: GuiAppChangeLoadParam(0, 1, 1); break;
        case 2: GuiAppChangeLoad(0, 2); break;
        case 3: GuiAppChangeLoad(0, 3); break;
        case 4: GuiAppChange(2); break;
        case 5:
        case 6:
            info->recordMode = mode == 5 ? 0 : 1;
            info->recordStatus = 1;
            GuiAppChange(1);
            break;
        case 7:
            GuiAppSetPlayList(0);
            GuiAppChange(4);
            break;
        case 8: GuiAppChange(6); break;
        case 9: GuiAppChangeLoad(0, 4); break;
        case 10: GuiAppChangeLoad(0, 7); break;
        case 11: GuiAppChangeLoad(0, 5); break;
        case 12: GuiAppChangeLoadParam(0, 8, 0); break;
        case 13: GuiAppChangeLoad(0, 12); break;
        case 14: GuiAppChangeLoad(0, 9); break;
        case 15: GuiAppChangeLoad(0, 21); break;
        case 16: GuiAppChangeLoad(0, 23); break;
        case 18: GuiAppChangeLoad(0, 25); break;
        case 21: GuiAppChange(8); break;
        case 17:
        case 19:
        case 20:
        case 22:
        case 23:
            // The summary, popup and image tours draw windows of the screens'
            // own code, which this build does not carry.
            GuiLog(-1, "start mode %d: no tour in this build\n", mode);
            break;
        case 24:
        case 25:
        case 26: break;
        default: GuiAppChangeLoad(0, 1); break;
    }
}

void GuiIpcDispatch(const IPCMessage& msg) {
    if (GuiAppGetActiveId() == -1) {
        GuiLog(-1, "[ERROR] gui ipc msg : App ID is None. Skip msg - %ld\n", static_cast<long>(msg.id));
        return;
    }
    GuiLog(-1, "gui ipc msg : Unknown msg - %ld\n", static_cast<long>(msg.id));
}

void* GuiIpcThread(void* arg) {
    const int32_t mode = static_cast<int32_t>(reinterpret_cast<intptr_t>(arg));
    GuiLog(0, "run IPC Gui Thread : %d\n", mode);
    GuiIpcApplyStartMode(mode);
    while (gRun.load() != 0) {
        IPCMessage msg;
        // Waits for a record; a stop wakes it.
        if (IPCMessageReceiveBlocked(&msg, IPC_MSG_TYPE_PANELVIEW) < 1) {
            usleep(10000);
            continue;
        }
        GuiIpcDispatch(msg);
    }
    GuiLog(0, "stop IPC Gui Thread\n");
    return nullptr;
}
