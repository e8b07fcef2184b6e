// Battery and ignition driver (id 1). Stand-in until the driver is built: a
// bench unit with the ignition on and a steady 12.6 V supply.
#pragma once

#include "CDriverCommon.h"

class CMicom;

class CBattery : public CDriverCommon {
public:
    CBattery(int id, const char* name, CMicom* micom);
    ~CBattery() override;

    // 1 once the start decisions are made (the driver manager waits for it).
    int IsReady();
    int GetVolType();
    float GetVoltage();
    float GetLowVoltageLimit();
    void SetLowVoltageLimit();
    void SetLowVoltageEvent(int on);
    void SetRecordMode(int park);
    void MonitorEnable();
    void MonitorDisable();
    void MonitorRefresh();
    void SetACC(int v);
    // The ignition decision: 1 on.
    int GetACC();
    int GetACCRaw();
    int GetDCStatus();
    int IsParkAvailable();
    int ReadAccRaw();
    // 1 supply present, 0 lost.
    int CheckDC();

private:
    std::atomic<int> m_acc{1};
};
