// LED driver (id 5). Stand-in until the driver is built: records the modes
// it is given.
#pragma once

#include "CDriverCommon.h"

class CLed : public CDriverCommon {
public:
    CLed(int id, const char* name);
    ~CLed() override;

    // LED status modes 0 to 30 (3 start-up, 4 off, 5 drive, 6 parking, ...).
    void SetStatusMode(int mode);
    void SetSecurityMode(int value);
    void SetRecordMode(int park);
    void SetGpsStatus(int status);
    void SetWifiStatus(int status);
    void SetMicStatus(int status);
    void ParkDone();
    int GetStatusMode() const { return m_mode.load(); }

private:
    std::atomic<int> m_mode{1};
};
