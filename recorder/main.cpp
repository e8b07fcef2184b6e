// camwriter: the recorder. The steps of its start-up, in order.
#include "RecordInit.h"
#include "RecordIpc.h"
#include "RecordLog.h"
#include "SystemMessage.h"
#include "ipcmessage.h"
#include "qzxcore.h"
#include "systemmessage.h"
#include "timer.h"

int main(int argc, char** argv) {
    // A wrong command line is refused before anything is opened.
    if (const int wrong = RecordCheckOptions(argc, argv)) return wrong;
    RecordLogInit();
    QZX_TraceInit(0);
    QZX_TraceSet(QZX_GetEnv("QZX_TRACE"));
    QZX_TraceColor(1);
    RecordPrintBanner();
    const RecordOptions opt = RecordParseOptions(argc, argv);
    // Help ends here, before the signals, message queues and timer are set up, so only the trace
    // and the log need giving back.
    if (opt.help) {
        QZX_TraceDeinit();
        RecordLogFree();
        return 0;
    }
    RecordSignalHandler();
    IPCMessageInit(0, "Camwriter");
    SystemMessageInit(RECORD_MSG_KEY, "Camwriter");
    TimerInit("Record", 7, RecordTimerCallback);
    KillAllTimer();
    // Only a result of 0 enters the main loop. Any other result skips it and takes the same
    // closing steps as a normal end, so the exit code is 0 either way.
    if (RecordInit(opt.waitMode, opt.recordMode, opt.rearFlags, opt.timelapsePark, opt.factory) == 0) {
        RecordMainLoop();
    }
    RecordShutdown(0, 0);
    RecordPrintClosingBanner();
    RecordSignalReset();
    QZX_TraceDeinit();
    RecordLogFree();
    return 0;
}
