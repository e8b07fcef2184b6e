// The inter-process record and the shared id vocabulary of every program.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int IPC_MSG_DATA_MAX = 800;

// Wire form between processes: little-endian, 812 bytes, no padding.
struct IPCMessage {
    int32_t type;  // receiver type
    int32_t id;    // message id
    int32_t size;  // meaningful payload bytes, 0 to 800
    uint8_t data[IPC_MSG_DATA_MAX];
};
static_assert(sizeof(IPCMessage) == 812, "IPCMessage is 812 bytes");
static_assert(offsetof(IPCMessage, type) == 0, "type at 0");
static_assert(offsetof(IPCMessage, id) == 4, "id at 4");
static_assert(offsetof(IPCMessage, size) == 8, "size at 8");
static_assert(offsetof(IPCMessage, data) == 12, "data at 12");

enum IpcMsgType : int32_t {
#define X(value, name) name = value,
#include "IpcMsgTypes.def"
#undef X
};

enum IpcMsgId : int32_t {
#define X(value, name) name = value,
#include "IpcMsgIds.def"
#undef X
};

// Name of an id for logs and scripts; nullptr for a value that names nothing.
const char* IpcMsgName(int id);
// Value of a name, the lowest value first; -1 when no id has that name.
int IpcMsgIdByName(const char* name);
// Name of a receiver type; nullptr when unknown.
const char* IpcMsgTypeName(int type);
// Whether a type is one of the nine receiver types.
bool IpcMsgIsType(int type);
// Number of named ids in the table.
int IpcMsgIdCount();

// The bounded receive copy: copies min(size, dstSize, 800) payload bytes into
// dst, nothing when size is 0 or negative, and returns the count copied. Bytes
// of dst beyond the copied ones keep their value.
int IpcMsgCopy(void* dst, size_t dstSize, const IPCMessage& msg);
// The same for a text payload (a file name): dst is cleared first and always
// ends with a NUL, so an unterminated name is cut at dstSize - 1 bytes.
// Returns the length of the text.
int IpcMsgCopyText(char* dst, size_t dstSize, const IPCMessage& msg);
