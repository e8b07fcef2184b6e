// What the request handlers of the network service share: the handlers of
// the request table, the phone state, the one reply wait, parameter readers
// and the JSON answer. Handlers run on the server's worker threads; each
// returns 0 when its request succeeded and -1 when it failed.
#pragma once

#include <json-c/json.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>

#include "PhoneRecords.h"
#include "qzxcore.h"
#include "qzxhttp.h"

// Trace lines of the network part: level 1 failures, 2 progress.
#define NET_TRACE(level, ...) QZX_Trace("record_net", (level), __FILE__, __LINE__, __func__, __VA_ARGS__)
// A line shown in yellow.
void NetTraceYellow(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- The request table's handlers ----------------------------------------------
int verifypassword(void* ctx);
int keepalive(void* ctx);
int getthumbnail(void* ctx);
int changevtrack(void* ctx);
int setinformation(void* ctx);
int getinformation(void* ctx);
int startrecordvod(void* ctx);
int stoprecordvod(void* ctx);
int startliveview(void* ctx);
int stopliveview(void* ctx);
int stoplivech(void* ctx);
int ldwslineget(void* ctx);
int ldwslineset(void* ctx);
int adasget(void* ctx);
int adasset(void* ctx);
int adastriggerget(void* ctx);
int adastriggerset(void* ctx);
int setnetwork(void* ctx);
int getconfiguration(void* ctx);
int setconfiguration(void* ctx);
int setcommand(void* ctx);
int newfirmware(void* ctx);
int newbinaryfile(void* ctx);
int getstatus(void* ctx);
int getstatusfactory(void* ctx);
int getfilelist(void* ctx);
int getfileinfo(void* ctx);
int filedownload(void* ctx);
int changeliveview(void* ctx);
int getdriverecord(void* ctx);
int getgpsrecord(void* ctx);
int deldrvrecdbrange(void* ctx);
int setbookmark(void* ctx);
int getbookmarkstat(void* ctx);
int bookmarkcancel(void* ctx);
int deletefile(void* ctx);
int testvolume(void* ctx);
int sendsignal(void* ctx);

// A thread of the service: started once, ended by clearing its run flag.
class NetThread {
public:
    // wakeType: the IPC type its thread waits on, woken by Stop.
    NetThread(const char* name, void* (*entry)(void*), int wakeType)
        : name_(name), entry_(entry), wakeType_(wakeType) {}
    // 0 when it runs (already, or now), -1 (traced with failure) when it
    // cannot be made.
    int Start(const char* failure);
    // Clears the run flag, wakes the thread's receive and joins.
    void Stop();
    bool Running();
    bool Run() const { return run_.load() != 0; }

private:
    const char* name_;
    void* (*entry_)(void*);
    int wakeType_;
    std::mutex mu_;
    std::atomic<int> run_{0};
    void* handle_ = nullptr;
};

// ---- Phone state ---------------------------------------------------------------
// Read without a lock; written under the state mutex by NetSetRecordState.
std::atomic<int>& NetRecordState();
void NetSetRecordState(int value);
std::atomic<int>& NetVodRunning();
// 1 while a file list is built.
std::atomic<int>& NetListBusy();
// Held by the live-view and recorded-video handlers for their whole run.
std::mutex& NetStreamMutex();
// The stream protocol chosen by the phone: 1 default, 2 HLS, 4 WebRTC.
std::atomic<int>& NetProtocol();
// Polls every 100 ms, at most tries times, until the phone recording state
// is want. True when it is.
bool NetWaitRecordState(int want, int tries);

// ---- The reply wait -------------------------------------------------------------
struct NetSend {
    int id;
    int length;
    const void* data;
};
// Sends the requests to the controller in order and waits up to 10 s for one
// of the answers in wake; other answers that arrive meanwhile wake nothing.
// One request at a time: a second caller waits until the first is done.
// 1 when woken (status holds the posted status), 0 on time-out.
int NetAsk(std::initializer_list<NetSend> sends, std::initializer_list<int> wake, int* status = nullptr);
int NetAsk(int id, std::initializer_list<int> wake, int* status = nullptr);
int NetAskInt(int id, int32_t value, std::initializer_list<int> wake, int* status = nullptr);
// The answers NetHttp keeps, copied out.
NETWORK_INFORMATION NetInfoReply();
NetDevice NetConfigReply();
NETWORK_STATUS NetStatusReply();

// The board path of a recording the phone names by folder and base name,
// when the folder is a recording folder of a card (the folder itself, not a
// link elsewhere) and the name a plain file in it; "" otherwise.
std::string NetConfinedPath(const char* folder, const char* name);

// ---- Parameters and answers -------------------------------------------------------
// A text parameter that is there and fits (with its NUL) in buf.
template <size_t N>
bool NetStr(void* ctx, const char* key, char (&buf)[N]) {
    return QZX_HttpCtxKeyValueStr(ctx, key, buf, static_cast<int>(N)) > 0;
}
// An integer parameter; value is left as it was when absent.
inline bool NetInt(void* ctx, const char* key, int* value) { return QZX_HttpCtxKeyValueInt(ctx, key, value) > 0; }

// A JSON object built in key order and answered as one text.
class NetJson {
public:
    NetJson();
    ~NetJson();
    NetJson(const NetJson&) = delete;
    NetJson& operator=(const NetJson&) = delete;
    void Int(const char* key, int value);
    // A text of a fixed field: at most max bytes, up to its NUL.
    void Text(const char* key, const char* text, size_t max);
    void Add(const char* key, json_object* value);
    // 0 when answered, -1 when the answer failed.
    int Answer(void* ctx) const;

private:
    json_object* obj_;
};

// Bounded text of a fixed field.
template <size_t N>
void NetJsonText(NetJson& j, const char* key, const char (&field)[N]) {
    j.Text(key, field, N);
}
