#include "AppParkEvent.h"

#include "AppDebug.h"
#include "appprocess.h"

// Until the record is built nothing is kept on the card: there is nothing to
// load, count or announce.
int AppParkEventSave() {
    APP_LOG(3, "Park Event is none. skip save.\n");
    return 0;
}

int AppParkEventLoad(int fill) {
    (void)fill;
    APP_LOG(3, "Park Event File is not exist.\n");
    return 0;
}

int AppParkEventCount() { return 0; }

int AppParkEventNotiWithoutGUI() { return 0; }

void AppLogPowerOnTime() {
    struct tm t {};
    Clock_GetSystemTimeTM(&t);
    APP_LOG(0, "PowerOn Time - %04d/%02d/%02d - %02d:%02d:%02d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
            t.tm_hour, t.tm_min, t.tm_sec);
}
