// The recorder's network service: the phone application's HTTP server with
// its request table, the thread "NetHttp" that takes the controller's answers
// (type 7000) and wakes the waiting request, the phone session, and the
// thread "NetStreaming" (type 8000).
#pragma once

#include "qzxhttp.h"

// Both start once, after the first successful engine start; later calls
// return 0 at once. -1 when the thread cannot be made.
int RECORD_NET_HttpStart(const QZX_HTTP_PARAM* param);
int RECORD_NET_StreamStart(void* engine);
// Clear the run flag and join (the server goes with its thread).
void RECORD_NET_HttpStop();
void RECORD_NET_StreamStop();
// Whether the threads run (tests, logs).
bool RECORD_NET_HttpRunning();
bool RECORD_NET_StreamRunning();

// The request function of the server: the handler of the path, or -1 for an
// unknown path.
int RECORD_NET_HttpContextProc(void* ctx, const char* path);
// {1000, id, length, data} to the controller; data only with a length above
// 0, at most 800 bytes. Returns 0.
int RECORD_NET_IpcSend(int id, int length, const void* data);
// Keeps the phone session (seconds of 0 or more; below 2 ends it).
void RECORD_NET_KeepSession(int seconds);
// The phone session ran out: resume recording. Called by the server.
void RECORD_NET_SessionTimeout();
// The controller reset the session: the same without the alive time-out.
void RECORD_NET_SessionReset();

// The phone recording state: 2 recording, 1 a start asked for, 0 stopped by
// the phone. The VOD running flag, 0 or 1.
void RECORD_NET_SetRecordState(int value);
int RECORD_NET_GetRecordState();
void RECORD_NET_SetVodRunning(int value);
int RECORD_NET_GetVodRunning();
