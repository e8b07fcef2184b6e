/*
 * Expands the .def lists that also feed the header's enums into two name tables, so a row added to
 * a list reaches both. Message ids are found by binary search, which needs ascending rows, while
 * receiver types and names are scanned in table order. The text copy builds on the bounded byte
 * copy.
 */
#include "IpcMessage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct IdRow {
    int value;
    const char* name;
};

// Ascending by value, as the table file lists them.
constexpr IdRow kIds[] = {
#define X(value, name) {value, #name},
#include "IpcMsgIds.def"
#undef X
};

constexpr IdRow kTypes[] = {
#define X(value, name) {value, #name},
#include "IpcMsgTypes.def"
#undef X
};

}  // namespace

const char* IpcMsgName(int id) {
    const auto* end = std::end(kIds);
    // Should two rows share a value, the search stops at the first of them, so the name listed
    // first wins.
    const auto* it = std::lower_bound(std::begin(kIds), end, id,
                                      [](const IdRow& r, int v) { return r.value < v; });
    return (it != end && it->value == id) ? it->name : nullptr;
}

int IpcMsgIdByName(const char* name) {
    if (name == nullptr) return -1;
    for (const IdRow& r : kIds) {
        if (std::strcmp(r.name, name) == 0) return r.value;
    }
    return -1;
}

const char* IpcMsgTypeName(int type) {
    for (const IdRow& r : kTypes) {
        if (r.value == type) return r.name;
    }
    return nullptr;
}

bool IpcMsgIsType(int type) { return IpcMsgTypeName(type) != nullptr; }

int IpcMsgIdCount() { return static_cast<int>(std::size(kIds)); }

int IpcMsgCopy(void* dst, size_t dstSize, const IPCMessage& msg) {
    if (dst == nullptr || msg.size <= 0) return 0;
    size_t n = static_cast<size_t>(msg.size);
    n = std::min({n, dstSize, static_cast<size_t>(IPC_MSG_DATA_MAX)});
    std::memcpy(dst, msg.data, n);
    return static_cast<int>(n);
}

int IpcMsgCopyText(char* dst, size_t dstSize, const IPCMessage& msg) {
    if (dst == nullptr || dstSize == 0) return 0;
    std::memset(dst, 0, dstSize);
    // The byte held back stays zero from the memset and ends the text; a dstSize of 1 yields an
    // empty string.
    IpcMsgCopy(dst, dstSize - 1, msg);
    return static_cast<int>(std::strlen(dst));
}
