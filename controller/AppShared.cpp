/*
 * Holds the one instance of each shared record and hands out its mutex from a function-local
 * static, built on the first call.
 */
#include "AppShared.h"

CAMWRITER_INFO camwriterInfo{};

namespace {

MAINCTL_INFO gInfo{};
STREAM_INFO gStreamInfo{};

}  // namespace

std::recursive_mutex& AppRecordInfoLock() {
    static std::recursive_mutex m;
    return m;
}

MAINCTL_INFO* AppGetInfo() { return &gInfo; }

std::mutex& AppInfoLock() {
    static std::mutex m;
    return m;
}

STREAM_INFO* AppGetStreamInfo() { return &gStreamInfo; }

std::mutex& AppStreamInfoLock() {
    static std::mutex m;
    return m;
}
