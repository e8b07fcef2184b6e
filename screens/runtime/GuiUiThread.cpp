#include "GuiUiThread.h"

#include <unistd.h>

#include "GuiIpcSend.h"
#include "GuiLog.h"
#include "GuiStatusInfo.h"
#include "IpcMessage.h"
#include "appprocess.h"
#include "systemmessage.h"

namespace {
std::atomic<int32_t> gRun{0};
}  // namespace

std::atomic<int32_t>& GuiUiThreadRunFlag() { return gRun; }

void GuiUiCommandHandle(const SystemMessage& msg) {
    // No request has a translation in this build: each is logged and dropped.
    GuiLog(-1, "gui Ui msg : Unknown msg - %ld\n", static_cast<long>(msg.id));
    bbMemFree(msg.data);
}

void* GuiUiThread(void*) {
    GuiLog(0, "run Gui Ui Thread\n");
    GuiClearPlayListInfo();
    while (gRun.load() != 0) {
        SystemMessage msg{};
        // Waits for a request; a stop wakes it.
        if (SystemMessageReceiveBlocked(&msg, GUI_MSG_TYPE_UI) < 1) {
            usleep(10000);
            continue;
        }
        GuiUiCommandHandle(msg);
    }
    GuiLog(0, "stop Gui Ui Thread\n");
    return nullptr;
}

void GuiTimerCallback(int id) { GuiIpcSendSelfParam(IPC_MSG_ID_PANELVIEW_TIMER, id); }
