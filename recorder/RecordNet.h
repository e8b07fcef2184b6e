// The recorder's network service as the engine start brings it up: the
// HTTP thread (type 7000) and the streaming thread (type 8000).
#pragma once

// Both start once; later calls return 0 at once.
int RECORD_NET_HttpStart(int port, const char* root, int keepAliveMs);
int RECORD_NET_StreamStart(void* engine);
void RECORD_NET_HttpStop();
void RECORD_NET_StreamStop();
void RECORD_NET_SessionReset();
// Whether the threads run (tests, logs).
bool RECORD_NET_HttpRunning();
bool RECORD_NET_StreamRunning();
