#include <vector>

#include "BbArgs.h"
#include "ipcmessage.h"
#include "msgprobe.h"

int main(int argc, char** argv) {
    if (const int wrong = BbArgNone("msgprobe", argc, argv)) return wrong;
    PROBE_INFO("start!!\n");
    std::vector<ProbeEntry> entries;
    if (!ReadXml(&entries)) {
        PROBE_ERROR("ReadXml is failed!\n");
        return 255;
    }
    int qid = -1;
    if (!IpcInit(IPCMessageKey(), &qid)) {
        PROBE_ERROR("%d ipc msg queue open error!\n", qid);
    } else {
        SendLoop(qid, entries);
    }
    // The queue is left in place for the programs that use it.
    PROBE_INFO("end!!\n");
    return 0;
}
