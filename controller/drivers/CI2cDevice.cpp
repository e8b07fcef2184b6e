/*
 * Exchanges bytes with one device on an I2C bus. Every Read and Write builds one or two messages
 * and passes them to Transfer, which opens the bus, runs them as one transaction and closes it
 * again, so nothing stays open between calls. Success is 0 and failure -1. The object has no lock
 * and Debug formats into a shared buffer, so callers on several threads must serialise their
 * calls.
 */
#include "CI2cDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BbLog.h"
#include "BoardI2c.h"
#include "appprocess.h"

namespace {

constexpr size_t kPathSize = 128;
constexpr size_t kLogSize = 1024;

// The object's own level decides; the tag only carries the text out.
BB_LOG_TAG(gI2cLog, "", "BB_DEBUG_I2C");

}  // namespace

CI2cDevice::CI2cDevice(const char* path, int address) {
    // Read once per object, so a changed variable affects only devices created afterwards.
    m_debug = BbLogParseLevel(getenv("BB_DEBUG_I2C"));
    m_log = static_cast<char*>(bbMemAlloc(kLogSize));
    if (m_log != nullptr) memset(m_log, 0, kLogSize);
    m_path = static_cast<char*>(bbMemAlloc(kPathSize));
    if (m_path != nullptr) {
        memset(m_path, 0, kPathSize);
        // The buffer is zeroed and at most 127 characters are copied, so the path always ends in a
        // zero.
        if (path != nullptr) strncpy(m_path, path, kPathSize - 1);
    }
    m_address = address;
    m_fd = 0;
    // The bus is not touched here; a wrong path or an absent chip shows only at the first
    // transfer.
    Debug(0, "device. addr - %x\n", Bus());
}

CI2cDevice::~CI2cDevice() {
    // Logged before the buffers are freed, since Debug uses both.
    Debug(0, "%x device close.\n", Bus());
    bbMemFree(m_path);
    bbMemFree(m_log);
    m_path = nullptr;
    m_log = nullptr;
}

void CI2cDevice::Debug(int level, const char* format, ...) {
    // Level -1 is always printed, others up to the object's level: at 0, a level 1 text is
    // dropped.
    if (m_log == nullptr || (level != -1 && level > m_debug)) return;
    memset(m_log, 0, kLogSize);
    int used = 0;
    if (m_path != nullptr && m_path[0] != '\0') used = snprintf(m_log, kLogSize, "[%s] ", m_path);
    // snprintf returns the length it wanted, which may exceed the buffer; starting again at 0
    // keeps the offset inside it.
    if (used < 0 || static_cast<size_t>(used) >= kLogSize) used = 0;
    va_list ap;
    va_start(ap, format);
    vsnprintf(m_log + used, kLogSize - static_cast<size_t>(used), format, ap);
    va_end(ap);
    BbLogPrint(gI2cLog, -1, "%s", m_log);
}

// The header, then " data(i):x" per byte and a line end, as one line.
void CI2cDevice::Dump(const unsigned char* bytes, int length, const char* format, ...) {
    // Returns before any text is built, so below level 3 a transfer costs one comparison.
    if (m_debug <= 2) return;
    char head[64];
    va_list ap;
    va_start(ap, format);
    vsnprintf(head, sizeof head, format, ap);
    va_end(ap);
    std::string line = head;
    char item[32];
    for (int i = 0; i < length; ++i) {
        snprintf(item, sizeof item, " data(%d):%x", i, bytes[i]);
        line += item;
    }
    line += "\n";
    BbLogPrint(gI2cLog, -1, "%s", line.c_str());
}

int CI2cDevice::Transfer(struct i2c_msg* msgs, int count) {
    // The last message tells the direction, because a register read begins with a write of the
    // register number. count must be at least 1.
    const bool read = (msgs[count - 1].flags & I2C_M_RD) != 0;
    m_fd = BoardI2cOpen(m_path);
    if (m_fd < 0) {
        Debug(-1, read ? "Read - %x device can't open\n" : "Write - %x device can't open\n", Bus());
        return -1;
    }
    i2c_rdwr_ioctl_data data{msgs, static_cast<__u32>(count)};
    const int r = BoardI2cTransfer(m_fd, &data);
    // Closed before the result is examined, so the error path releases the descriptor too.
    BoardI2cClose(m_fd);
    if (r < 0) {
        if (read) {
            Debug(-1, "Read - %x read error(%d)\n", Bus(), r);
        } else {
            Debug(-1, "write error(%d)\n", r);
        }
        return -1;
    }
    return 0;
}

int CI2cDevice::Read(int reg, char* data, int length) {
    if (data == nullptr || length <= 0) return -1;
    unsigned char r = static_cast<unsigned char>(reg);
    // Both messages go out as one combined transaction, so no other transfer can move the chip's
    // register pointer between them. Only the low eight bits of reg are sent.
    i2c_msg msgs[2] = {
        {static_cast<__u16>(m_address), 0, 1, &r},
        {static_cast<__u16>(m_address), I2C_M_RD, static_cast<__u16>(length), reinterpret_cast<__u8*>(data)},
    };
    if (Transfer(msgs, 2) != 0) return -1;
    Dump(reinterpret_cast<const unsigned char*>(data), length, "%x - Read. length - %d, addr - %x,", Bus(), length,
         reg);
    return 0;
}

int CI2cDevice::Read(char* data, int length) {
    if (data == nullptr || length <= 0) return -1;
    // No register number is sent; the chip decides where the bytes come from.
    i2c_msg msg = {static_cast<__u16>(m_address), I2C_M_RD, static_cast<__u16>(length), reinterpret_cast<__u8*>(data)};
    if (Transfer(&msg, 1) != 0) return -1;
    Dump(reinterpret_cast<const unsigned char*>(data), length, "%x - Read. length - %d,", Bus(), length);
    return 0;
}

int CI2cDevice::Write(int reg, const void* data, int length) {
    if (length < 0 || (length > 0 && data == nullptr)) return -1;
    // Register and data must share one message: writing 0x08 to register 0x2d sends 2d 08. Length
    // 0 is allowed, even with null data, and sends the register number alone.
    std::vector<unsigned char> buf(static_cast<size_t>(length) + 1);
    buf[0] = static_cast<unsigned char>(reg);
    if (length > 0) memcpy(buf.data() + 1, data, static_cast<size_t>(length));
    // Writes are dumped before the transfer, so the bytes show even when it fails; reads are
    // dumped only after success.
    Dump(buf.data() + 1, length, "%x - Write. length - %d, addr - %x,", Bus(), length, reg);
    i2c_msg msg = {static_cast<__u16>(m_address), 0, static_cast<__u16>(buf.size()), buf.data()};
    return Transfer(&msg, 1);
}

int CI2cDevice::Write(const void* data, int length) {
    if (data == nullptr || length <= 0) return -1;
    // Copied because i2c_msg takes a non-const pointer. The bytes go out unchanged, with no
    // register number put in front.
    std::vector<unsigned char> buf(static_cast<const unsigned char*>(data),
                                   static_cast<const unsigned char*>(data) + length);
    Dump(buf.data(), length, "%x - Write. length - %d,", Bus(), length);
    i2c_msg msg = {static_cast<__u16>(m_address), 0, static_cast<__u16>(buf.size()), buf.data()};
    return Transfer(&msg, 1);
}
