// The drive and GPS histories and the bookmarks for the phone. The history
// downloads answer their refusal; the download itself is not available yet.
#include "IpcMessage.h"
#include "RecordNet.h"
#include "RecordNetLocal.h"

namespace {

bool Refused() {
    if (NetRecordState().load() == 0) return false;
    NET_TRACE(1, "Recording Now! Stop recording first!\n");
    return true;
}

int History(const char* what) {
    if (!NetWaitRecordState(0, 30)) return -1;
    NET_TRACE(1, "%s download is not available\n", what);
    return -1;
}

}  // namespace

int getdriverecord(void*) { return History("drive history"); }

int getgpsrecord(void*) { return History("GPS history"); }

int deldrvrecdbrange(void* ctx) {
    if (Refused()) return -1;
    int start = 0, end = 0;
    if (!NetInt(ctx, "start", &start)) {
        NET_TRACE(1, "No 'start' value given!\n");
        return -1;
    }
    if (!NetInt(ctx, "end", &end)) {
        NET_TRACE(1, "No 'end' value given!\n");
        return -1;
    }
    NET_TRACE(2, "del drive db range(start : %d, end : %d\n", start, end);
    return 0;
}

int setbookmark(void* ctx) {
    if (Refused()) return -1;
    char name[128], path[128];
    if (!NetStr(ctx, "name", name)) {
        NET_TRACE(1, "No 'name' value given!\n");
        return -1;
    }
    if (!NetStr(ctx, "path", path)) {
        NET_TRACE(1, "No 'path' value given!\n");
        return -1;
    }
    // Nothing of the request has a field of its own in the record.
    const BOOKMARK_INFO mark{};
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_BOOKMARK_START, sizeof mark, &mark);
    return 0;
}

int getbookmarkstat(void* ctx) {
    if (Refused()) return 0;
    NetJson j;
    j.Int("wholefiles", 0);
    j.Int("bookmarks", 0);
    j.Int("wholesize", 0);
    j.Int("bookmarksize", 0);
    j.Int("done", 0);
    j.Int("cancel", 0);
    return j.Answer(ctx);
}

int bookmarkcancel(void*) {
    Refused();
    return 0;
}
