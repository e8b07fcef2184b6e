#include "CLcd.h"

CLcd::CLcd(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_LCD") {}

CLcd::~CLcd() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CLcd::IsLcdOff() { return 0; }

void CLcd::LcdOn() { Call("LcdOn()"); }

void CLcd::LcdOff() { Call("LcdOff()"); }

void CLcd::SetBrightness(int level) { Call("SetBrightness(%d)", level); }
