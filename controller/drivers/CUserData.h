// Per-frame user data driver (id 19): feeds the recorder its sensor records.
// Stand-in until the driver is built: builds no record.
#pragma once

#include <cstdint>

#include "CDriverCommon.h"

using UserDataCallback = int (*)(const void* record, int n);

// Records per second and the night-vision byte.
struct USERDATA_SET_INFO {
    int32_t rate;
    int32_t nightVision;
};

class CUserData : public CDriverCommon {
public:
    CUserData(int id, const char* name);
    ~CUserData() override;

    void SetCallback(UserDataCallback callback);
    void SetInfo(USERDATA_SET_INFO info);
};
