/*
 * The display setters only log their call, Disable also clears the enable flag, and IsLcdOff's
 * fixed 0 makes CLog's temperature line print "LCD(on)".
 */
#include "CLcd.h"

#include <unistd.h>

CLcd::CLcd(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_LCD") {}

CLcd::~CLcd() {
    DrvDebug(2, "~%s\n", GetName());
    if (m_fd >= 0) close(m_fd);
}

int CLcd::Disable() {
    m_enable.store(0);
    Call("Disable()");
    DrvDebug(-1, "disable\n");
    return 1;
}

int CLcd::IsLcdOff() { return 0; }

void CLcd::LcdOn() { Call("LcdOn()"); }

void CLcd::LcdOff() { Call("LcdOff()"); }

void CLcd::SetBrightness(int level) { Call("SetBrightness(%d)", level); }
