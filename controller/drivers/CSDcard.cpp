#include "CSDcard.h"

CSDcard::CSDcard(int id, const char* name, const char* label) : CDriverCommon(id, name, "BB_DEBUG_SDCARD") {
    (void)label;
    Create();
}

CSDcard::~CSDcard() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

int CSDcard::SDReady(int slot) {
    (void)slot;
    return 0;
}

int CSDcard::SetSDStatus(int slot, int code) {
    Call("SetSDStatus(%d,%d)", slot, code);
    return 1;
}

int CSDcard::GetSDStatus(int slot) { return slot == 0 || slot == 1 ? 0 : -1; }

int CSDcard::SDInsertCheck(int slot) {
    (void)slot;
    return 0;
}

int CSDcard::WriteProtectCheck(int slot) {
    (void)slot;
    return 0;
}

int CSDcard::GetFreeRate(int slot) {
    (void)slot;
    return 0;
}

int CSDcard::GetDiskInfo(int slot, int32_t info[3]) {
    (void)slot;
    info[0] = info[1] = info[2] = 0;
    return 1;
}

int CSDcard::SDFormat(int slot) {
    Call("SDFormat(%d)", slot);
    return 0;
}

int CSDcard::SendSDStatus() {
    Call("SendSDStatus()");
    return 1;
}

int CSDcard::UmountAll() {
    Call("UmountAll()");
    return 1;
}
