#include "AppParkEvent.h"

#include "AppDebug.h"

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
