#include "AppFactory.h"

#include "AppDebug.h"

// Until the factory mode is built its start only says so.
void AppFactoryStart() { APP_LOG(-1, "AppFactoryStart: no factory mode in this build\n"); }
