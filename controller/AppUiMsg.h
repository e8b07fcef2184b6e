// Posting controller events to the controller's own system-message queue.
// Called from any thread (drivers, the timer callback, the IPC App thread).
// Each returns the SystemMessageSend result; no caller retries.
#pragma once

#include <cstdint>

#include "GpsRmcInfo.h"
#include "SdStatusInfo.h"

int AppUiMsgSend(int id);
int AppUiMsgSendParam(int id, int p1);
int AppUiMsgSendParam2(int id, int p1, int p2);
// The payloads below are copied into a fresh allocation of exactly their size,
// freed by the event loop's handler.
int AppUiMsgSendTboxInfo(int id, const uint8_t info[16]);
int AppUiMsgSendSDStatus(int id, SD_STATUS_INFO status);
int AppUiMsgSendGpsRmc(int id, GPS_RMC_INFO rmc);
// With a name: param2 = its length, payload = the name with its NUL.
int AppUiMsgSendRecDone(int id, const char* name);
// The same without a log line of its own; null posts no payload.
int AppUiMsgSendText(int id, const char* text);
// param2 = n, payload = a copy of the n bytes; null or n of 0 posts no payload.
int AppUiMsgSendData(int id, const void* data, int n);

int AppAdasMsgSend(int id);
int AppAdasMsgSendParam(int id, int p1);
int AppAdasMsgSendParam2(int id, int p1, int p2);
