#include "CPowerCtrl.h"

CPowerCtrl::CPowerCtrl(int id, const char* name) : CDriverPlain(id, name, "BB_DEBUG_POWERCTRL") {}

CPowerCtrl::~CPowerCtrl() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

void CPowerCtrl::TurnOn() { Call("TurnOn()"); }

void CPowerCtrl::TurnOff() { Call("TurnOff()"); }

void CPowerCtrl::Ready() { Call("Ready()"); }
