#include "CUserData.h"

CUserData::CUserData(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_USERDATA") { Create(); }

CUserData::~CUserData() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

void CUserData::SetCallback(UserDataCallback callback) { Call("SetCallback(%s)", callback != nullptr ? "set" : "none"); }

void CUserData::SetInfo(USERDATA_SET_INFO info) { Call("SetInfo(%d,%d)", info.rate, info.nightVision); }
