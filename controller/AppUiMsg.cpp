/*
 * Turns controller events into system messages and puts them on the queue that the event loop
 * reads. The public functions pick the message type, UI or ADAS, and the parameters, and their
 * work ends in Post. Post copies a payload to the heap, so the caller's buffer may go as soon as
 * the call returns.
 */
#include "AppUiMsg.h"

#include <cstring>

#include "AppDebug.h"
#include "appprocess.h"
#include "systemmessage.h"

namespace {

// Returns the result of SystemMessageSend, where 1 means sent, or -1 when the payload cannot be
// allocated and nothing goes out.
int Post(int type, int id, int p1, int p2, const void* payload, size_t n) {
    SystemMessage m{type, id, p1, p2, nullptr};
    if (payload != nullptr) {
        m.data = bbMemAlloc(n);
        if (m.data == nullptr) {
            APP_LOG(-1, "event %d not posted: no memory for its %zu-byte payload\n", id, n);
            return -1;
        }
        memcpy(m.data, payload, n);
    }
    const int r = SystemMessageSend(&m);
    // An unsent message has no receiver to free its copy. After a 1 the pointer must not be
    // touched, as the loop may already have freed it.
    if (r != 1 && m.data != nullptr) bbMemFree(m.data);
    return r;
}

}  // namespace

int AppUiMsgSend(int id) {
    APP_LOG(3, "APP_MSG_TYPE_UI - %d\n", id);
    return Post(APP_MSG_TYPE_UI, id, 0, 0, nullptr, 0);
}

int AppUiMsgSendParam(int id, int p1) {
    APP_LOG(3, "APP_MSG_TYPE_UI param - %d, %d\n", id, p1);
    return Post(APP_MSG_TYPE_UI, id, p1, 0, nullptr, 0);
}

int AppUiMsgSendParam2(int id, int p1, int p2) {
    APP_LOG(3, "APP_MSG_TYPE_UI param - %d, %d, %d\n", id, p1, p2);
    return Post(APP_MSG_TYPE_UI, id, p1, p2, nullptr, 0);
}

int AppUiMsgSendTboxInfo(int id, const uint8_t info[16]) {
    APP_LOG(3, "APP_MSG_TYPE_UI TBOX INFO UPDATE - %d\n", id);
    return Post(APP_MSG_TYPE_UI, id, 0, 16, info, 16);
}

int AppUiMsgSendSDStatus(int id, SD_STATUS_INFO status) {
    APP_LOG(3, "APP_MSG_TYPE_UI sd status - %d, sd1:%x, sd2:%x\n", id, static_cast<unsigned>(status.sd1Status),
            static_cast<unsigned>(status.sd2Status));
    return Post(APP_MSG_TYPE_UI, id, 0, static_cast<int>(sizeof status), &status, sizeof status);
}

int AppUiMsgSendGpsRmc(int id, GPS_RMC_INFO rmc) {
    APP_LOG(3, "APP_MSG_TYPE_UI GPS RMC - %d\n", id);
    return Post(APP_MSG_TYPE_UI, id, 0, static_cast<int>(sizeof rmc), &rmc, sizeof rmc);
}

int AppUiMsgSendRecDone(int id, const char* name) {
    APP_LOG(3, "APP_MSG_TYPE_UI RecDone:%d, filename:%s\n", id, name != nullptr ? name : "");
    return AppUiMsgSendText(id, name);
}

int AppUiMsgSendText(int id, const char* text) {
    if (text == nullptr) return Post(APP_MSG_TYPE_UI, id, 0, 0, nullptr, 0);
    const size_t n = strlen(text);
    // The NUL travels but is not counted: "a.mp4" gives param2 5 and a 6-byte payload.
    return Post(APP_MSG_TYPE_UI, id, 0, static_cast<int>(n), text, n + 1);
}

int AppUiMsgSendData(int id, const void* data, int n) {
    // A negative n must stop here, since the cast to size_t below would make it huge.
    if (data == nullptr || n <= 0) return Post(APP_MSG_TYPE_UI, id, 0, 0, nullptr, 0);
    return Post(APP_MSG_TYPE_UI, id, 0, n, data, static_cast<size_t>(n));
}

int AppAdasMsgSend(int id) {
    APP_LOG(3, "APP_MSG_TYPE_ADAS - %d\n", id);
    return Post(APP_MSG_TYPE_ADAS, id, 0, 0, nullptr, 0);
}

int AppAdasMsgSendParam(int id, int p1) {
    APP_LOG(3, "APP_MSG_TYPE_ADAS - %d, parameter:%d\n", id, p1);
    return Post(APP_MSG_TYPE_ADAS, id, p1, 0, nullptr, 0);
}

int AppAdasMsgSendParam2(int id, int p1, int p2) {
    APP_LOG(3, "APP_MSG_TYPE_ADAS - %d, parameter1:%d, parameter2:%d\n", id, p1, p2);
    return Post(APP_MSG_TYPE_ADAS, id, p1, p2, nullptr, 0);
}
