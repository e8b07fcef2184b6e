/*
 * Turns the elements of an XML script into message payloads and puts the ones picked at a prompt
 * onto a System V queue. ReadXml comes first: it settles each element's id, has GetIpcData pack
 * the child values into bytes, and drops what does not fit the record. IpcInit must then supply
 * the queue id that SendLoop passes to Send for a chosen entry. The index typed at the prompt is a
 * position in the entries vector, after skipped elements, so its order must stay as listed.
 */
#include "msgprobe.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BoardPath.h"

using tinyxml2::XMLElement;
using tinyxml2::XMLError;
using tinyxml2::XML_SUCCESS;

namespace {

constexpr size_t kQueueText = sizeof(IPCMessage) - sizeof(int32_t);  // 808: the bytes behind type

// On the queue the type is a long, whatever the record's own width.
struct QueueRecord {
    // msgsnd takes the message type from this leading long and does not count it in the size
    // argument, so the size passed is kQueueText, not sizeof(QueueRecord).
    long mtype;
    uint8_t text[kQueueText];
};

// The lowest byte goes out first whatever the host's byte order. Bits above the width are dropped,
// so -2, widened to 0xFFFFFFFE and written as a short, gives FE FF.
void AppendLe(std::vector<uint8_t>* out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A decimal number at the start of text: leading blanks and a sign allowed,
// reading stops at the first other character. False when there is none or it
// does not fit 32 bits.
bool LeadingInt32(const char* text, int32_t* value) {
    // strtol sets errno only on failure and never clears it, so an old ERANGE would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    // end stays at text when no digit was read. The explicit limits matter where long has 64 bits:
    // 3000000000 then passes strtol without ERANGE and is refused here. On false, value is
    // untouched.
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// The double element is written as an integer with the fraction dropped; a
// negative value as the two's complement of its integer part. Values that
// fit no 64-bit integer cannot be written.
bool DoubleAsInteger(double d, uint64_t* out) {
    // The limits are -2^63, which still fits, and 2^64, which does not. They must be tested before
    // the casts, since converting a double outside the target's range is undefined.
    if (std::isnan(d) || d < -9223372036854775808.0 || d >= 18446744073709551616.0) return false;
    // Negative values go through int64_t, so -2.7 becomes -2 and is stored as 0xFFFFFFFFFFFFFFFE.
    // Values from 2^63 up fit only the unsigned branch.
    if (d < 0) {
        *out = static_cast<uint64_t>(static_cast<int64_t>(d));
    } else {
        *out = static_cast<uint64_t>(d);
    }
    return true;
}

void PrintList(const std::vector<ProbeEntry>& entries) {
    printf("\n================ Message List ================\n");
    for (size_t i = 0; i < entries.size(); ++i) {
        const ProbeEntry& e = entries[i];
        printf("[%zu]%s(%d), %s(%d), param size(%zu)\n", i, e.name.c_str(), e.id, e.typeName.c_str(), e.type,
               e.params.size());
    }
    printf("==============================================\n\n");
    fflush(stdout);
}

void PrintUsage() {
    printf("\n================ Usage ================\n"
           "print msg list(list, l)\n"
           "ex) input (help,h)(exit: quit,q): list\n"
           "send msg(list index)\n"
           "ex) input (help,h)(exit: quit,q): 2\n"
           "\n");
    fflush(stdout);
}

// One input line without its line end; false at the end of input. The rest
// of an overlong line is dropped.
bool ReadCommandLine(std::string* line) {
    line->clear();
    char buf[256];
    bool any = false;
    while (fgets(buf, sizeof buf, stdin) != nullptr) {
        any = true;
        const size_t n = strlen(buf);
        const bool ended = n > 0 && buf[n - 1] == '\n';
        // A 600-character line arrives as chunks of 255, 255 and 91 bytes. The third is read but
        // dropped, as line already holds 510, and the cut below leaves 255. Reading on to the line
        // end keeps the rest from being taken as the next command.
        if (line->size() < sizeof buf) line->append(buf, n);
        if (ended) break;
    }
    if (!any) return false;
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    if (line->size() > sizeof buf - 1) line->resize(sizeof buf - 1);
    return true;
}

}  // namespace

void ProbeLog(const char* level, const char* file, const char* func, int line, const char* fmt, ...) {
    const char* slash = strrchr(file, '/');
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    fprintf(stderr, "[%s]:[%s][%s][%d] %s", level, slash != nullptr ? slash + 1 : file, func, line, text);
    fflush(stderr);
}

int GetIpcCommand(const char* name) {
    const int id = IpcMsgIdByName(name);
    if (id < 0) PROBE_ERROR("Can't find commandName(%s)\n", name);
    return id;
}

// Integer division drops the last three digits: 2345 / 1000 * 1000 gives 2000.
int32_t ProbeReceiverType(int32_t id) { return (id >= 1000 && id <= 9999) ? id / 1000 * 1000 : -1; }

// Values are packed back to back in document order without padding: a char 1 and an int 2 give 01
// 02 00 00 00. On false, bytes keeps what came before the bad value, so the caller must discard
// it, as ReadXml does with its local entry.
bool GetIpcData(const XMLElement* message, std::vector<uint8_t>* bytes) {
    int count = 0;
    // count advances in the loop header, so elements passed over by the continue are counted too
    // and the logged number is the zero-based position among all child elements.
    for (const XMLElement* v = message->FirstChildElement(); v != nullptr; v = v->NextSiblingElement(), ++count) {
        const std::string kind = v->Name();
        XMLError r = XML_SUCCESS;
        if (kind == "char" || kind == "short" || kind == "int" || kind == "long") {
            int x = 0;
            r = v->QueryIntText(&x);
            // "long" is four bytes, as on the board.
            const int width = kind == "char" ? 1 : kind == "short" ? 2 : 4;
            if (r == XML_SUCCESS) AppendLe(bytes, static_cast<uint32_t>(x), width);
        } else if (kind == "unsigned_char" || kind == "unsigned_short" || kind == "unsigned_int") {
            unsigned x = 0;
            r = v->QueryUnsignedText(&x);
            const int width = kind == "unsigned_char" ? 1 : kind == "unsigned_short" ? 2 : 4;
            if (r == XML_SUCCESS) AppendLe(bytes, x, width);
        } else if (kind == "long_long") {
            int64_t x = 0;
            r = v->QueryInt64Text(&x);
            if (r == XML_SUCCESS) AppendLe(bytes, static_cast<uint64_t>(x), 8);
        } else if (kind == "unsigned_long_long") {
            uint64_t x = 0;
            r = v->QueryUnsigned64Text(&x);
            if (r == XML_SUCCESS) AppendLe(bytes, x, 8);
        } else if (kind == "bool") {
            bool x = false;
            r = v->QueryBoolText(&x);
            if (r == XML_SUCCESS) bytes->push_back(x ? 1 : 0);
        } else if (kind == "float") {
            float x = 0;
            r = v->QueryFloatText(&x);
            uint32_t bits = 0;
            // The float travels as its raw bits, unlike the double below: 1.0 is 0x3F800000 and
            // gives 00 00 80 3F.
            memcpy(&bits, &x, sizeof bits);
            if (r == XML_SUCCESS) AppendLe(bytes, bits, 4);
        } else if (kind == "double") {
            double x = 0;
            uint64_t n = 0;
            r = v->QueryDoubleText(&x);
            if (r == XML_SUCCESS && !DoubleAsInteger(x, &n)) r = tinyxml2::XML_CAN_NOT_CONVERT_TEXT;
            if (r == XML_SUCCESS) AppendLe(bytes, n, 8);
        } else if (kind == "string") {
            const char* text = v->GetText();
            // GetText returns null for an element without text, so an empty string element fails
            // the whole message. Otherwise the terminating zero goes along: "ab" adds 61 62 00.
            if (text == nullptr) {
                r = tinyxml2::XML_NO_TEXT_NODE;
            } else {
                bytes->insert(bytes->end(), text, text + strlen(text) + 1);
            }
        } else {
            continue;  // not a value type: adds nothing
        }
        if (r != XML_SUCCESS) {
            PROBE_ERROR("Wrond data input!!(dataCount(%d)\n", count);
            return false;
        }
    }
    return true;
}

bool ReadXml(std::vector<ProbeEntry>* entries) {
    tinyxml2::XMLDocument doc;
    FILE* f = BoardFopen(kProbeScript, "rb");
    const bool loaded = f != nullptr && doc.LoadFile(f) == XML_SUCCESS;
    if (f != nullptr) fclose(f);
    if (!loaded) {
        PROBE_ERROR("can't find file(%s) or grammatical errors. please check the file(%s)\n", kProbeScript,
                    kProbeScript);
        return false;
    }
    const XMLElement* root = doc.RootElement();
    if (root == nullptr || strcmp(root->Name(), "root") != 0) {
        PROBE_ERROR("Root is not same!(read(%s) != %s)\n", root != nullptr ? root->Name() : "", "root");
        return false;
    }
    for (const XMLElement* m = root->FirstChildElement(); m != nullptr; m = m->NextSiblingElement()) {
        ProbeEntry e;
        e.name = m->Name();
        int32_t id = GetIpcCommand(m->Name());
        // When the name has no id, the number is read from its fifth character on, so an unlisted
        // "cmd_2001" gives 2001. A name of four characters or fewer has nothing there and is
        // skipped.
        if (id < 0 && (e.name.size() <= 4 || !LeadingInt32(e.name.c_str() + 4, &id))) {
            PROBE_ERROR("Can't convert to command! so it's skipped.\n");
            continue;
        }
        if (!GetIpcData(m, &e.params)) {
            PROBE_ERROR("GetIpcData is failed!! so it's skipped.\n");
            continue;
        }
        // Nothing may be written past the record's payload.
        if (e.params.size() > static_cast<size_t>(IPC_MSG_DATA_MAX)) {
            PROBE_ERROR("param size(%zu) is over %d! so it's skipped.\n", e.params.size(), IPC_MSG_DATA_MAX);
            continue;
        }
        e.id = id;
        e.type = ProbeReceiverType(id);
        const char* typeName = IpcMsgTypeName(e.type);
        e.typeName = typeName != nullptr ? typeName : "";
        entries->push_back(std::move(e));
    }
    return true;
}

bool IpcInit(int key, int* qid) {
    // 0600: every program of the system runs as one user.
    *qid = msgget(static_cast<key_t>(key), IPC_CREAT | 0600);
    if (*qid < 0) {
        PROBE_ERROR("%d ipc msg queue open error!\n", *qid);
        return false;
    }
    msqid_ds ds{};
    if (msgctl(*qid, IPC_STAT, &ds) != 0) {
        PROBE_ERROR("ipc msgctl errno(%s)\n", strerror(errno));
        return false;
    }
    return true;
}

bool Send(int qid, const IPCMessage& msg) {
    QueueRecord q{};
    q.mtype = msg.type;
    // The copy starts behind the four-byte type because mtype, which may be wider, replaces it.
    // All kQueueText bytes are sent however small the payload is; the size field carries its real
    // length.
    memcpy(q.text, reinterpret_cast<const uint8_t*>(&msg) + sizeof(int32_t), kQueueText);
    if (msgsnd(qid, &q, kQueueText, IPC_NOWAIT) == 0) return true;
    // errno is saved first because the logging calls below may change it.
    const int err = errno;
    PROBE_INFO("ipc msgsnd errno(%s)\n", strerror(err));
    switch (err) {
        case EIDRM:
            PROBE_ERROR("ipc msg removed. EIDRM errno(%s)\n", strerror(err));
            return false;
        case EINVAL:
            PROBE_ERROR("ipc msg removed. EINVAL errno(%s)\n", strerror(err));
            return false;
        // With IPC_NOWAIT a full queue gives EAGAIN. This message is then not queued, but true
        // lets the prompt go on.
        case EAGAIN:
            PROBE_ERROR("ipc msg removed. EAGAIN errno(%s)\n", strerror(err));
            return true;
        default:
            return true;
    }
}

void SendLoop(int qid, const std::vector<ProbeEntry>& entries) {
    PrintList(entries);
    std::string line;
    for (;;) {
        printf("input (help,h)(exit: quit,q): ");
        fflush(stdout);
        // The end of input ends the loop as "quit" does.
        if (!ReadCommandLine(&line) || line == "q" || line == "quit") return;
        if (line == "h" || line == "help") {
            PrintUsage();
            continue;
        }
        if (line == "l" || line == "list") {
            PrintList(entries);
            continue;
        }
        if (line.empty()) continue;
        int32_t index = 0;
        if (!LeadingInt32(line.c_str(), &index)) {
            PROBE_ERROR("Can't convert to command(your input : %s)!!\n", line.c_str());
            PrintUsage();
            continue;
        }
        if (index < 0 || static_cast<size_t>(index) >= entries.size()) continue;
        const ProbeEntry& e = entries[static_cast<size_t>(index)];
        IPCMessage msg;
        // The whole record goes out, so unused data bytes are zeroed instead of carrying leftover
        // stack content.
        memset(&msg, 0, sizeof msg);
        msg.type = e.type;
        msg.id = e.id;
        msg.size = static_cast<int32_t>(e.params.size());
        // The copy relies on the limit ReadXml enforces; entries filled in any other way must stay
        // within IPC_MSG_DATA_MAX.
        if (!e.params.empty()) memcpy(msg.data, e.params.data(), e.params.size());
        PROBE_INFO("SEND : type(%s), command(%s), param size(%d)\n", e.typeName.c_str(), e.name.c_str(), msg.size);
        if (!Send(qid, msg)) {
            PROBE_ERROR("ipc msg send error!\n");
            return;
        }
    }
}
