/*
 * Owns the state that the recorder's threads share and hands it out through accessor functions.
 * The records are plain globals behind one recursive lock. The references returned here take no
 * lock themselves, while the copying getter and the reset do.
 */
#include "RecordShared.h"

#include <cstdio>
#include <cstring>

namespace {

std::recursive_mutex gLock;
CAMWRITER_INFO gLive{};
CAMWRITER_INFO gStaging{};
CAMWRITER_PIP gPendingPip{};
uint16_t gPendingVolume = 0;
STREAM_INFO gStream{};
USERDATA_INFO gUserData{};
uint32_t gAlive[4] = {};
// RecordThread tests its flag before each receive, so that flag must be made nonzero before the
// thread runs or its loop ends at once.
std::atomic<int> gProcessRun{1};
std::atomic<int> gThreadRun{0};
std::atomic<int> gIpcRun{0};

}  // namespace

const char* RecordMsgName(int id) {
    switch (id) {
// Each entry of the .def list expands to one case returning its own name as text, so a new id
// needs no edit here.
#define X(value, name) \
    case value:        \
        return #name;
#include "RecordMsgIds.def"
#undef X
        default:
            return nullptr;
    }
}

void RecordVersionText(char out[12]) {
    memset(out, 0, 12);
    snprintf(out, 12, "%d.%d%d", 0, 2, 0);
}

std::recursive_mutex& RecordInfoLock() { return gLock; }
CAMWRITER_INFO& RecordLive() { return gLive; }
CAMWRITER_INFO& RecordStaging() { return gStaging; }
CAMWRITER_PIP& RecordPendingPip() { return gPendingPip; }
uint16_t& RecordPendingVolume() { return gPendingVolume; }
STREAM_INFO& RecordStreamInfo() { return gStream; }
USERDATA_INFO& RecordUserData() { return gUserData; }

CAMWRITER_INFO RecordGetInfo() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return gLive;
}

uint32_t* RecordGetAliveStatus() { return gAlive; }

std::atomic<int>& RecordProcessRun() { return gProcessRun; }
std::atomic<int>& RecordThreadRun() { return gThreadRun; }
std::atomic<int>& RecordIpcRun() { return gIpcRun; }

void RecordSharedReset() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gLive = CAMWRITER_INFO{};
    gStaging = CAMWRITER_INFO{};
    gPendingPip = CAMWRITER_PIP{};
    gPendingVolume = 0;
    gStream = STREAM_INFO{};
    gUserData = USERDATA_INFO{};
    // The counters are cleared with atomic stores because they are accessed without relying on the
    // lock. The run flags are left as they are.
    for (uint32_t& a : gAlive) __atomic_store_n(&a, 0u, __ATOMIC_RELAXED);
}
