/*
 * Gives the event handlers short locked reads and edits of the shared record, plus small helpers
 * for timers, event texts and the exit command.
 */
#include "AppRecordState.h"

#include <cstring>
#include <mutex>

#include "AppShared.h"
#include "AppUiThread.h"
#include "timer.h"

MAINCTL_INFO AppRecordStateGet() {
    std::lock_guard<std::mutex> lock(AppInfoLock());
    return *AppGetInfo();
}

// The mutex is not recursive, so an edit that calls AppRecordStateGet would lock it twice.
void AppRecordStateEdit(const std::function<void(MAINCTL_INFO&)>& edit) {
    std::lock_guard<std::mutex> lock(AppInfoLock());
    edit(*AppGetInfo());
}

void AppRecordStateClear() {
    AppRecordStateEdit([](MAINCTL_INFO& i) {
        i.recordStatus = 0;
        i.eventStatus = 0;
        i.snapshotStatus = 0;
        i.adasStatus = 0;
    });
}

void AppKillTimers(std::initializer_list<int> ids) {
    for (int id : ids) KillTimer(id);
}

bool AppMsgText(const SystemMessage& msg, char* buf, size_t size) {
    memset(buf, 0, size);
    if (msg.data == nullptr || msg.param2 <= 0 || size == 0) return true;
    const auto* text = static_cast<const char*>(msg.data);
    const size_t len = strnlen(text, static_cast<size_t>(msg.param2));
    // One byte stays for the terminator: with size 8, a 10-byte text keeps 7 and gives false.
    const size_t kept = len < size - 1 ? len : size - 1;
    memcpy(buf, text, kept);
    return kept == len;
}

int AppExitWith(AppExitCommand* exit, int command, int subtype) {
    exit->command = command;
    exit->subtype = subtype;
    return 1;
}
