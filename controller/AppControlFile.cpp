#include "AppControlFile.h"

#include "AppDebug.h"

// Until the control files are read none of them has an effect.
void AppControlFileCheck() { APP_LOG(3, "AppControlFileCheck: no control file read\n"); }
