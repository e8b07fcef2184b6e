#include "CWatchdog.h"

CWatchdog::CWatchdog(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_WATCHDOG") { Create(); }

CWatchdog::~CWatchdog() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

void CWatchdog::RefreshStop() { Call("RefreshStop()"); }

void CWatchdog::RefreshStart() { Call("RefreshStart()"); }

void CWatchdog::SetInterval(int interval) { Call("SetInterval(%d)", interval); }

void CWatchdog::DisableExternal() { Call("DisableExternal()"); }

void CWatchdog::ForceExternal() { Call("ForceExternal()"); }
