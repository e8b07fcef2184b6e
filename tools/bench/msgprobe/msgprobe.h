// msgprobe: reads the IPC test script from the card, lists its messages and
// sends the one whose index the engineer types, straight onto the System V
// queue of the message service. One thread; logs go to standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IpcMessage.h"

namespace tinyxml2 {
class XMLElement;
}

// One message of the script, in script order.
struct ProbeEntry {
    int32_t id = 0;
    std::string name;      // the element name as written
    int32_t type = -1;     // receiver type from the id
    std::string typeName;  // empty when the type has no name
    std::vector<uint8_t> params;
};

constexpr const char kProbeScript[] = "/mnt/mmc/ipc_test.xml";

// Reads the script into entries; false when it cannot be read or its document
// element is not "root". Messages that cannot be built are left out, logged.
bool ReadXml(std::vector<ProbeEntry>* entries);
// Appends the bytes of the message element's value elements; false (logged)
// at the first value that cannot be read.
bool GetIpcData(const tinyxml2::XMLElement* message, std::vector<uint8_t>* bytes);
// Id of a name, or -1 (logged) when no id has it.
int GetIpcCommand(const char* name);
// 1000 to 9999 give their thousand; any other id -1.
int32_t ProbeReceiverType(int32_t id);
// Opens (creating when absent) the queue of key; false when it cannot be
// opened or queried.
bool IpcInit(int key, int* qid);
// The prompt loop on standard input; returns on quit, end of input or a send
// that must stop.
void SendLoop(int qid, const std::vector<ProbeEntry>& entries);
// One record onto the queue without waiting: true to go on, false to stop.
bool Send(int qid, const IPCMessage& msg);

// Log lines on standard error: "[INFO]:[file][function][line] " and the text.
void ProbeLog(const char* level, const char* file, const char* func, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
#define PROBE_INFO(...) ProbeLog("INFO", __FILE__, __func__, __LINE__, __VA_ARGS__)
#define PROBE_ERROR(...) ProbeLog("ERROR", __FILE__, __func__, __LINE__, __VA_ARGS__)
