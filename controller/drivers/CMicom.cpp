/*
 * Talks to the micro-controller over one serial port in two modes, each with its own thread. In
 * command mode callers only queue requests; the thread sends the head entry, waits for the
 * matching answer, stores the result in atomics that the getters read, and polls the inputs when
 * nothing else is queued. An answered upgrade reset ends that thread, which closes the port and
 * starts the second one; this reopens the port with even parity and writes the firmware file to
 * the bootloader block by block. The path must be set through MicomUpgrade before that reset is
 * answered.
 */
#include "CMicom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AppUiMsg.h"
#include "BoardPath.h"
#include "SystemMessage.h"
#include "appprocess.h"

namespace {

constexpr char kPort[] = "/dev/ttyAMA2";
constexpr uint8_t kAck = 0x79;
constexpr uint8_t kNack = 0x1F;
// Address of the image's first byte. The go step in UpgradeLoop spells the same address out byte
// by byte with its checksum, so both must change together.
constexpr uint32_t kFlashBase = 0x8900;
// Bytes in one write command. The count byte on the wire holds one less, 63, and the image is
// padded to a multiple of this size.
constexpr size_t kBlock = 64;
// Register 2 at start-up: the value the micro-controller's firmware expects.
constexpr uint8_t kRegister2Value = 0x01;
constexpr int kUpgradeDoneEvent = 332;  // APP_MSG_ID_UI_MICOM_UPGRADE_DONE

// The command value is the index, so a new command needs its name at the same position; raising
// MICOM_CMD_MAX without it would let the bound check pass an index beyond the table.
const char* CmdName(int cmd) {
    static const char* const kNames[] = {"",
                                         "MICOM_CMD_VERSION",
                                         "MICOM_CMD_REG_READ",
                                         "MICOM_CMD_REG_WRITE",
                                         "MICOM_CMD_DCOUT_POWER_OFF",
                                         "MICOM_CMD_KEY_POWER_OFF",
                                         "MICOM_CMD_ACC_POWER_OFF",
                                         "MICOM_CMD_RESET",
                                         "MICOM_CMD_VOLTAGE_CUT_OFF",
                                         "MICOM_CMD_PARK_TIME_OUT",
                                         "MICOM_CMD_HITH_TEMP_OFF",
                                         "MICOM_CMD_UPGRADE_RESET",
                                         "MICOM_CMD_DEBUG"};
    return cmd >= 0 && cmd <= MICOM_CMD_MAX ? kNames[cmd] : "?";
}

// Raw 9600 baud, 8 bits, one stop bit, reads returning after at most 1 s.
bool SetLine(int fd, bool evenParity) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    // PARODD is cleared in both modes, so PARENB alone means even parity. CLOCAL keeps the modem
    // control lines from affecting the port.
    t.c_cflag = static_cast<tcflag_t>((t.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) | CS8 | CREAD |
                                      CLOCAL | (evenParity ? PARENB : 0));
    // Replaces all input flags, so software flow control and CR/LF translation are off and binary
    // bytes such as 0x11, 0x13 or 0x0D arrive unchanged.
    t.c_iflag = IGNPAR;
    // VTIME counts tenths of a second, so 10 is 1 s. With VMIN 0 a silent line makes read return
    // 0, which lets the thread loops get back to their run flags.
    t.c_cc[VTIME] = 10;
    t.c_cc[VMIN] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
    tcflush(fd, TCIOFLUSH);
    return true;
}

// A write may take only part of the buffer, so it goes on from where the last one stopped. An
// interrupted call is repeated; a result of 0 or another error gives false, possibly with some
// bytes already sent.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

uint8_t Xor(const uint8_t* p, size_t n, uint8_t start = 0) {
    for (size_t i = 0; i < n; ++i) start ^= p[i];
    return start;
}

}  // namespace

CMicom::CMicom(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_MICOM") {}

// Both threads work on this object, so they have to be joined before its members go away.
CMicom::~CMicom() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

// Starts no thread. It presents ACC and DC as present until register 3 has been read; the upgrade
// thread also calls it on its way out, as no command thread is then refreshing the inputs.
int CMicom::Create() {
    m_ready.store(1);
    m_acc.store(1);
    m_dc.store(1);
    return 1;
}

// The command thread is joined first because it may be the one starting the upgrade thread. In the
// other order StartUpdateThread could set m_updateRun back to 1 after it was cleared here, and the
// new thread would be missed.
int CMicom::Destroy() {
    m_commandRun.store(0);
    if (m_commandStarted) {
        pthread_join(m_commandThread, nullptr);
        m_commandStarted = false;
        DrvDebug(0, "Command thread - destroy\n");
    }
    m_updateRun.store(0);
    if (m_updateStarted) {
        pthread_join(m_updateThread, nullptr);
        m_updateStarted = false;
        DrvDebug(0, "Upgrade thread - destroy\n");
    }
    return 1;
}

int CMicom::Enable() {
    if (m_commandRun.load() == 0) {
        DrvDebug(-1, "Command thread enable error - already destroy\n");
        return 0;
    }
    m_enable.store(1);
    DrvDebug(0, "Command thread enable\n");
    return 1;
}

// Only pauses the exchange: the thread keeps running but neither sends nor reads, while callers
// can still queue commands. The thread sets the flag to 1 once the port is open, so a Disable made
// before that does not last.
int CMicom::Disable() {
    if (m_commandRun.load() == 0) {
        DrvDebug(-1, "Command thread disable error - already destroy\n");
        return 0;
    }
    m_enable.store(0);
    DrvDebug(0, "Command thread disable\n");
    return 1;
}

// Returns 0 while an earlier thread has not been joined, even if it has already ended by itself
// after a failed open or an upgrade reset. Destroy must run before a new start.
int CMicom::StartCommandThread() {
    if (m_commandStarted) return 0;
    // Set before the thread exists, since its loop ends as soon as it reads 0.
    m_commandRun.store(1);
    const int rc = pthread_create(&m_commandThread, nullptr, &CMicom::MicomCommandThreadMain, this);
    if (rc != 0) {
        m_commandRun.store(0);
        DrvDebug(-1, "thread - create error:%d(%s)\n", rc, strerror(rc));
        return 0;
    }
    m_commandStarted = true;
    DrvDebug(0, "thread - create ok : pid - %d, tid - %ld\n", 0, static_cast<long>(m_commandThread));
    return 1;
}

void CMicom::SendCommand(int cmd) {
    if (cmd < 1 || cmd > MICOM_CMD_MAX) {
        DrvDebug(-1, "[SEND ERROR!!!] command error - %d\n", cmd);
        return;
    }
    Push({static_cast<uint8_t>(cmd), 0, 0});
}

// Queues the request and returns at once; the answer shows up later through Handle. Register and
// data are cut to one byte each, so 0x103 is sent as 0x03.
void CMicom::SendCommand(int cmd, int reg, int data) {
    if (cmd < 1 || cmd > MICOM_CMD_MAX) {
        DrvDebug(-1, "[SEND ERROR!!!] command error - %d, %x, %x\n", cmd, static_cast<unsigned>(reg),
                 static_cast<unsigned>(data));
        return;
    }
    Push({static_cast<uint8_t>(cmd), static_cast<uint8_t>(reg), static_cast<uint8_t>(data)});
}

int CMicom::GetQueueCount() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_count;
}

// Never refuses an entry: when the array is full the oldest one is dropped to make room for the
// newest. The mutex is needed because callers and the command thread change the queue at the same
// time.
void CMicom::Push(Entry e) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    constexpr int kMax = static_cast<int>(sizeof m_queue / sizeof m_queue[0]);
    if (m_count >= kMax) {
        const Entry& old = m_queue[0];
        DrvDebug(-1, "[PUSH ERROR!!!] QUEUE FULL(%d) delete cmd - cmd:%x, reg:%x, data:%x\n", m_count, old.cmd,
                 old.reg, old.data);
        memmove(m_queue, m_queue + 1, sizeof(Entry) * static_cast<size_t>(m_count - 1));
        --m_count;
    }
    m_queue[m_count++] = e;
    DrvDebug(4, "[PUSH] %d - cmd:%x, reg:%x, data:%x\n", m_count, e.cmd, e.reg, e.data);
}

// Copies the head without removing it. The entry stays queued until its answer is accepted, which
// is what makes a repeat after a time-out possible.
bool CMicom::Peek(Entry* e) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_count == 0) return false;
    *e = m_queue[0];
    DrvDebug(4, "[POP] %d - cmd:%x, reg:%x, data:%x\n", m_count, e->cmd, e->reg, e->data);
    return true;
}

void CMicom::Delete() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_count == 0) return;
    const Entry e = m_queue[0];
    memmove(m_queue, m_queue + 1, sizeof(Entry) * static_cast<size_t>(m_count - 1));
    m_queue[--m_count] = Entry{};
    DrvDebug(4, "[DELETE] %d - cmd:%x, reg:%x, data:%x\n", m_count, e.cmd, e.reg, e.data);
}

// Like the other input getters, returns what Handle stored last and causes no traffic on the line,
// so the value is as old as the last read of register 3.
int CMicom::GetMicomKey() {
    DrvDebug(4, "GetMicomKey - %d\n", m_key.load());
    return m_key.load();
}

int CMicom::GetMicomACC() {
    DrvDebug(4, "GetMicomACC - %d\n", m_acc.load());
    return m_acc.load();
}

int CMicom::GetMicomDC() {
    DrvDebug(4, "GetMicomDC - %d\n", m_dc.load());
    return m_dc.load();
}

int CMicom::GetMicomTemperature() {
    DrvDebug(4, "GetMicomTemperature - %d\n", m_temperature.load());
    return m_temperature.load();
}

// The buffer must hold at least sizeof m_version bytes, as the whole array is copied whatever the
// text's length. The lock keeps the copy from mixing with a version that Handle is writing.
void CMicom::GetVersion(char* text) {
    if (text == nullptr) return;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    memcpy(text, m_version, sizeof m_version);
}

// Stores the path for the upgrade thread but queues nothing; the upgrade itself begins when
// MICOM_CMD_UPGRADE_RESET is answered.
void CMicom::MicomUpgrade(const char* path) {
    snprintf(m_path, sizeof m_path, "%s", path != nullptr ? path : "");
    DrvDebug(0, "MicomUpgrade - %s\n", m_path);
    SetUpgradeMode();
}

// The upgrade-mode line is opened by nobody in this model: only the log.
void CMicom::SetUpgradeMode() { DrvDebug(0, "------ SetUpgradeMode ------\n"); }

void CMicom::ClearUpgradeMode() { DrvDebug(0, "------ ClearUpgradeMode ------\n"); }

// Sleeps in steps of 1 ms so that clearing the run flag ends the wait early. With ms 0 it still
// reports the flag, so it can serve as a loop condition.
bool CMicom::Pause(const std::atomic<int>& run, int ms) {
    for (int i = 0; i < ms; ++i) {
        if (run.load() == 0) return false;
        usleep(1000);
    }
    return run.load() != 0;
}

// Runs on the command thread, only for answers that matched the pending request.
void CMicom::Handle(const MICOM_FRAME& f) {
    switch (f.cmd) {
        case MICOM_CMD_VERSION: {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            char text[16];
            // Values 1, 2 and 3 give "1.23". The longest text, "255.255255", fits the 16 bytes and
            // is then cut to 9 characters.
            snprintf(text, sizeof text, "%d.%d%d", f.d4, f.d5, f.d6);
            snprintf(m_version, sizeof m_version, "%.9s", text);
            DrvDebug(0, "[VERSION] - %s\n", m_version);
            break;
        }
        case MICOM_CMD_REG_READ:
            if (f.reg == 3) {
                // Bit 0 is DC, bit 1 ACC and bit 3 the key: 0x0B sets all three to 1, 0x01 leaves
                // only DC. The RESET and UP bits are just logged.
                const uint8_t s = f.data;
                // Taken before the line is logged: whoever sees the line reads
                // the new inputs.
                m_key.store((s >> 3) & 1);
                m_acc.store((s >> 1) & 1);
                m_dc.store(s & 1);
                m_temperature.store(f.d4);
                m_ready.store(1);
                DrvDebug(0,
                         "[REG READ] input status(0x%02x) - DC:%s, ACC:%s, RESET:%s, KEY:%s, UP:%s, Temp:%d, "
                         "Rrd2:0x%02x, Rrd3:0x%02x\n",
                         s, (s & 1) ? "IN" : "OUT", (s & 2) ? "IN" : "OUT", (s & 4) ? "RESET" : "NONE",
                         (s & 8) ? "DOWN" : "UP", (s & 16) ? "UP" : "NONE", f.d4, f.d5, f.d6);
            } else {
                DrvDebug(0, "[REG READ] - addr:%x, data:%x\n", f.reg, f.data);
            }
            break;
        case MICOM_CMD_REG_WRITE: DrvDebug(0, "[REG WRITE] - addr:%x, data:%x\n", f.reg, f.data); break;
        default: DrvDebug(0, "[CMD SEND] %s\n", CmdName(f.cmd)); break;
    }
}

void* CMicom::MicomCommandThreadMain(void* self) {
    static_cast<CMicom*>(self)->MicomCommandThread();
    return nullptr;
}

void CMicom::MicomCommandThread() {
    m_fd = BoardOpen(kPort, O_RDWR | O_NOCTTY);
    if (m_fd < 0) {
        DrvDebug(-1, "device open failed. (%s)\n", strerror(errno));
        m_commandRun.store(0);
        return;
    }
    SetLine(m_fd, false);
    m_enable.store(1);
    DrvDebug(0, "start Command Thread - %d\n", m_fd);
    // These go behind whatever callers queued before the thread started, and are sent in this
    // order, one at a time.
    SendCommand(MICOM_CMD_REG_READ, 3, 0);
    SendCommand(MICOM_CMD_VERSION);
    SendCommand(MICOM_CMD_REG_READ, 0, 0);
    SendCommand(MICOM_CMD_REG_WRITE, 2, kRegister2Value);
    SendCommand(MICOM_CMD_REG_WRITE, 9, 60);
    // The id carries on from an earlier run of the thread; only 0 is replaced.
    if (m_seq == 0) m_seq = 1;
    bool waiting = false;
    uint64_t sentAt = 0;
    MICOM_FRAME request{};
    while (m_commandRun.load() != 0) {
        if (!Pause(m_commandRun, m_commandPauseMs.load())) break;
        if (m_enable.load() == 0) continue;
        const uint64_t now = Clock_GetSystemElapseMSEC();
        // The unanswered entry is still at the head of the queue, so clearing the flag makes the
        // code below send it again in this same pass, under a new id. There is no limit on the
        // repeats.
        if (waiting && now - sentAt > static_cast<uint64_t>(m_answerTimeoutMs.load())) {
            DrvDebug(-1, "[TIMEOUT] uniqueID:%x, cmd:%x, reg:%x, data:%x, checksum:%x - %ld/%ld\n", request.uniqueID,
                     request.cmd, request.reg, request.data, request.checksum, static_cast<long>(now),
                     static_cast<long>(sentAt));
            waiting = false;
        }
        Entry e{};
        if (!waiting && Peek(&e)) {
            // The request is kept whole because the answer is checked against it. The id moves on
            // even if the write then fails, so each attempt has its own.
            request = MicomFrameMake(m_seq, e.cmd, e.reg, e.data);
            m_seq = MicomNextId(m_seq);
            DrvDebug(3, "[SERIAL] - uniqueID:%x, cmd:%x, reg:%x, data:%x, checksum:%x\n", request.uniqueID,
                     request.cmd, request.reg, request.data, request.checksum);
            const ssize_t n = write(m_fd, &request, sizeof request);
            if (n == static_cast<ssize_t>(sizeof request)) {
                DrvDebug(1, "[SEND] uniqueID:%x, cmd:%x, reg:%x, data:%x, checksum:%x\n", request.uniqueID,
                         request.cmd, request.reg, request.data, request.checksum);
                // Set only after a complete write. After a short or failed one the entry stays
                // queued and the next pass tries again.
                waiting = true;
                sentAt = now;
            } else {
                DrvDebug(-1, "[SEND ERROR] length - %d/%d uniqueID:%x, cmd:%x, reg:%x, data:%x, checksum:%x\n",
                         static_cast<int>(n), static_cast<int>(sizeof request), request.uniqueID, request.cmd,
                         request.reg, request.data, request.checksum);
            }
        }
        uint8_t buf[sizeof(MICOM_FRAME)];
        // Waits up to 1 s when nothing arrives; an error is handed to the check as length 0.
        const ssize_t got = read(m_fd, buf, sizeof buf);
        MICOM_FRAME f{};
        const MicomAnswer a = MicomFrameCheck(buf, got > 0 ? static_cast<size_t>(got) : 0, request, &f);
        if (a == MicomAnswer::kShort) continue;
        // Tested before the pending request is considered, so debug text is logged at any time.
        // Five bytes are copied starting at reg, and the sixth stays 0 to end the string.
        if (a == MicomAnswer::kDebug) {
            char text[6] = {};
            memcpy(text, &f.reg, 5);
            DrvDebug(0, "[DEBUG] - %s\n", text);
            continue;
        }
        // Nothing is pending, for example after a failed write, so there is no request this frame
        // could answer. The rejections below leave waiting set: the right answer may still come,
        // and otherwise the time-out sends the command again.
        if (!waiting) {
            DrvDebug(1, "[RES IGNORE] uniqueID:%x, cmd:%x, reg:%x, data:%x\n", f.uniqueID, f.cmd, f.reg, f.data);
            continue;
        }
        if (a == MicomAnswer::kBadChecksum) {
            DrvDebug(-1, "[RES ERROR] checksum - %x/%x, cmd:%x, reg:%x, data:%x\n", f.checksum, MicomChecksum(f),
                     f.cmd, f.reg, f.data);
            continue;
        }
        if (a == MicomAnswer::kForeignId) {
            DrvDebug(-1, "[RES ERROR] unqueID - %x/%x, cmd:%x, reg:%x, data:%x\n", f.uniqueID, request.uniqueID, f.cmd,
                     f.reg, f.data);
            continue;
        }
        if (a == MicomAnswer::kWrongCmd) {
            DrvDebug(-1, "[RES ERROR] cmd miss - %x/%x, cmd:%x, reg:%x, data:%x\n", f.cmd, request.cmd, f.cmd, f.reg,
                     f.data);
            continue;
        }
        Delete();
        DrvDebug(3, "[CMD] - uniqueID:%x, cmd:%x, reg:%x, data:%x, checksum:%x\n", f.uniqueID, f.cmd, f.reg, f.data,
                 f.checksum);
        Handle(f);
        waiting = false;
        // The port is closed before the upgrade thread starts, since that thread opens it with
        // other line settings and two readers would take each other's bytes. m_commandStarted
        // stays true so that Destroy still joins this thread.
        if (f.cmd == MICOM_CMD_UPGRADE_RESET) {
            m_commandRun.store(0);
            close(m_fd);
            m_fd = -1;
            DrvDebug(0, "[UPGRADE] start\n");
            StartUpdateThread();
            return;
        }
        // Keeps the inputs fresh while idle: each answer that empties the queue brings the next
        // read of register 3. Because it is queued only when the queue is empty, these polls do
        // not pile up ahead of callers' commands.
        if (GetQueueCount() == 0) SendCommand(MICOM_CMD_REG_READ, 3, 0);
    }
    close(m_fd);
    m_fd = -1;
    DrvDebug(0, "end Command Thread\n");
}

// Runs on the command thread. The run flag is set before the thread is created, or the upgrade
// loop could find it 0 and stop at once.
void CMicom::StartUpdateThread() {
    m_updatePauseMs.store(5);
    m_updateRun.store(1);
    const int rc = pthread_create(&m_updateThread, nullptr, &CMicom::MicomUpgradeThreadMain, this);
    if (rc != 0) {
        m_updateRun.store(0);
        DrvDebug(-1, "Upgrade thread - create error:%d(%s)\n", rc, strerror(rc));
        return;
    }
    m_updateStarted = true;
    DrvDebug(0, "Upgrade thread - create ok : pid - %d, tid - %ld\n", 0, static_cast<long>(m_updateThread));
}

void* CMicom::MicomUpgradeThreadMain(void* self) {
    static_cast<CMicom*>(self)->MicomUpgradeThread();
    return nullptr;
}

// Returns the ACK or NACK byte, or -1 on a time-out or when the run flag is cleared. Other bytes
// are skipped. The time is checked only after a read, so a silent line can stretch the wait by up
// to about 1 s.
int CMicom::AwaitAck(int fd) {
    const uint64_t start = Clock_GetSystemElapseMSEC();
    while (m_updateRun.load() != 0) {
        uint8_t b = 0;
        const ssize_t n = read(fd, &b, 1);
        if (n == 1 && (b == kAck || b == kNack)) return b;
        // A gone peer reads as an error at once: no busy loop while waiting.
        if (n < 0) usleep(1000);
        if (Clock_GetSystemElapseMSEC() - start > static_cast<uint64_t>(m_answerTimeoutMs.load())) break;
    }
    return -1;
}

// Steps through sync, get, write and go, with one attempt per pass. Failures are retried without a
// limit, so false means that the run flag was cleared. The size must be a multiple of kBlock and
// not 0, because each write takes a full 64 bytes from the image.
bool CMicom::UpgradeLoop(int fd, const uint8_t* image, size_t size) {
    enum class Step { kSync, kGet, kWrite, kGo };
    Step step = Step::kSync;
    uint32_t address = kFlashBase;
    size_t progress = 0;
    bool sendFailed = false;
    while (Pause(m_updateRun, m_updatePauseMs.load())) {
        if (step == Step::kSync) {
            const uint8_t sync = 0x7F;
            if (!WriteAll(fd, &sync, 1)) {
                DrvDebug(-1, "[UPGRADE] master id send error - %d\n", errno);
                continue;
            }
            DrvDebug(1, "[UPGRADE] master id send ok\n");
            if (AwaitAck(fd) == kAck) {
                DrvDebug(0, "[UPGRADE] master id ack receive ok\n");
                step = Step::kGet;
            } else {
                DrvDebug(-1, "[UPGRADE] master id ack receive error\n");
                tcflush(fd, TCIOFLUSH);
            }
        } else if (step == Step::kGet) {
            // Each command byte is followed by its complement: 0x00 with 0xFF, 0x31 with 0xCE,
            // 0x21 with 0xDE.
            const uint8_t get[2] = {0x00, 0xFF};
            uint8_t answer[1024] = {};
            size_t n = 0;
            if (WriteAll(fd, get, 2) && AwaitAck(fd) == kAck) {
                answer[n++] = kAck;
                // The count, the version, count + 1 command bytes and the closing ACK.
                uint8_t count = 0;
                if (read(fd, &count, 1) == 1) {
                    answer[n++] = count;
                    // With a count of 4, seven more bytes follow: the version, five commands and
                    // the ACK. The largest count, 255, needs 260 bytes in all, well within the
                    // buffer.
                    for (size_t want = static_cast<size_t>(count) + 3; want > 0 && n < sizeof answer; --want) {
                        if (read(fd, &answer[n], 1) != 1) break;
                        ++n;
                    }
                }
            }
            // A read that times out midway ends the collection early. If this test fails the step
            // does not change, and the next pass asks again.
            if (n >= 4 && answer[n - 1] == kAck) {
                DrvDebug(0,
                         "[UPGRADE] get command ack receive ok - length:%d, num:%x, version:%x, cmd:%x %x %x %x %x, "
                         "ack:%x\n",
                         static_cast<int>(n), answer[1], answer[2], answer[3], n > 4 ? answer[4] : 0,
                         n > 5 ? answer[5] : 0, n > 6 ? answer[6] : 0, n > 7 ? answer[7] : 0, answer[n - 1]);
                step = Step::kWrite;
            } else {
                DrvDebug(-1, "[UPGRADE] get command ack receive error\n");
                tcflush(fd, TCIOFLUSH);
            }
        } else if (step == Step::kWrite) {
            const uint8_t cmd[2] = {0x31, 0xCE};
            // High byte first, then the XOR of the four: 0x8900 is sent as 00 00 89 00 89.
            uint8_t addr[5] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                               static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), 0};
            addr[4] = Xor(addr, 4);
            uint8_t data[kBlock + 2];
            // Holds the number of data bytes minus one. The closing checksum covers this byte too,
            // so it runs over 65 bytes and the packet is 66 long.
            data[0] = kBlock - 1;
            memcpy(data + 1, image + progress, kBlock);
            data[kBlock + 1] = Xor(data, kBlock + 1);
            if (!WriteAll(fd, cmd, 2)) {
                // Said once while the line stays broken, not at every try.
                if (!sendFailed) DrvDebug(-1, "[UPGRADE] write command send error - %d\n", errno);
                sendFailed = true;
                continue;
            }
            sendFailed = false;
            const unsigned at = static_cast<unsigned>(address);
            // Command, address and data are each acknowledged before the next part goes out. The
            // variable ack carries the latest result through, so one test at the end catches a
            // failure of any of the three.
            int ack = AwaitAck(fd);
            if (ack != kAck) {
                DrvDebug(-1, "[UPGRADE] write ack receive %s error\n", ack == kNack ? "NACK" : "Time-out");
            } else {
                // A failed send changes neither address nor progress, so the next pass begins this
                // block again with the write command.
                if (!WriteAll(fd, addr, sizeof addr)) continue;
                ack = AwaitAck(fd);
                if (ack != kAck) {
                    DrvDebug(-1, "[UPGRADE] write address(%x) ack receive %s error\n", at,
                             ack == kNack ? "NAK" : "Time-out");
                }
            }
            if (ack == kAck) {
                if (!WriteAll(fd, data, sizeof data)) continue;
                ack = AwaitAck(fd);
                if (ack != kAck) {
                    // The answer byte: the NACK, or none (0) after a time-out.
                    DrvDebug(-1, "[UPGRADE] write data(%x) ack receive %s error(%x)\n", at,
                             ack == kNack ? "NACK" : "Time-out", ack == kNack ? static_cast<unsigned>(kNack) : 0u);
                }
            }
            if (ack != kAck) {
                // The whole image again from the start.
                tcflush(fd, TCIOFLUSH);
                address = kFlashBase;
                progress = 0;
                continue;
            }
            progress += kBlock;
            address += kBlock;
            DrvDebug(1, "[UPGRADE] write data ack receive ok %d/%d\n", static_cast<int>(progress),
                     static_cast<int>(size));
            // An image of 192 bytes is done after blocks at 0x8900, 0x8940 and 0x8980, when
            // progress reaches 192.
            if (progress >= size) {
                DrvDebug(0, "[UPGRADE] write complete.\n");
                step = Step::kGo;
            }
        } else {
            const uint8_t go[2] = {0x21, 0xDE};
            if (!WriteAll(fd, go, 2) || AwaitAck(fd) != kAck) {
                DrvDebug(-1, "[UPGRADE] go ack receive error\n");
                tcflush(fd, TCIOFLUSH);
                continue;
            }
            const uint8_t addr[5] = {0x00, 0x00, 0x89, 0x00, 0x89};
            if (WriteAll(fd, addr, sizeof addr) && AwaitAck(fd) == kAck) {
                DrvDebug(0, "[UPGRADE] go address ack receive ok\n");
                DrvDebug(0, "[UPGRADE] UPGRADE COMPLETE. OK\n");
                m_updateRun.store(0);
                ClearUpgradeMode();
                return true;
            }
            DrvDebug(-1, "[UPGRADE] go address ack receive error\n");
            tcflush(fd, TCIOFLUSH);
            step = Step::kSync;
        }
    }
    return false;
}

// Reads and checks the whole file before anything is sent, so a missing or unreadable one ends the
// thread with no byte written to the port. The early exits close the port if it was opened, clear
// the run flag and call Create.
void CMicom::MicomUpgradeThread() {
    const int fd = BoardOpen(kPort, O_RDWR | O_NOCTTY);
    if (fd < 0) {
        DrvDebug(-1, "[UPGRADE] device open failed. (%s)\n", strerror(errno));
        m_updateRun.store(0);
        Create();
        return;
    }
    struct stat st {};
    if (BoardStat(m_path, &st) != 0) {
        DrvDebug(-1, "[UPGRADE Error] %s firmware file stat error:%d(%s)\n", m_path, errno, strerror(errno));
        close(fd);
        m_updateRun.store(0);
        Create();
        return;
    }
    const size_t fileSize = static_cast<size_t>(st.st_size);
    // Rounds up to whole blocks: 130 bytes become (130 + 63) / 64 * 64 = 192. The vector starts
    // out zeroed, so the last 62 bytes are sent as 0.
    const size_t size = (fileSize + kBlock - 1) / kBlock * kBlock;
    std::vector<uint8_t> image(size, 0);
    FILE* in = BoardFopen(m_path, "rb");
    if (in == nullptr) {
        DrvDebug(-1, "[UPGRADE Error] %s firmware file open error:%d(%s)\n", m_path, errno, strerror(errno));
        close(fd);
        m_updateRun.store(0);
        Create();
        return;
    }
    const size_t got = fread(image.data(), 1, fileSize, in);
    fclose(in);
    // An empty file gives size 0 and is turned away here, as the write step always sends at least
    // one block.
    if (got != fileSize || size == 0) {
        DrvDebug(-1, "[UPGRADE Error] %s firmware file size(%d:%d) error:%d(%s)\n", m_path, static_cast<int>(got),
                 static_cast<int>(fileSize), errno, strerror(errno));
        close(fd);
        m_updateRun.store(0);
        Create();
        return;
    }
    DrvDebug(0, "[UPGRADE] %s firmware file open. size:%d\n", m_path, static_cast<int>(size));
    // The upgrade exchange uses even parity, whereas the command frames go without; the call also
    // discards bytes left over on the line.
    SetLine(fd, true);
    DrvDebug(0, "start Upgrade Thread - %d\n", fd);
    const bool done = UpgradeLoop(fd, image.data(), size);
    close(fd);
    if (done) {
        if (BoardUnlink(m_path) == 0) {
            DrvDebug(0, "[UPGRADE] %s file delete success.\n", m_path);
        } else {
            DrvDebug(-1, "[UPGRADE Error] %s file delete error:%d(%s)\n", m_path, errno, strerror(errno));
        }
        BoardSync(m_path);
        Framed(0, "----------------------------------------", false, "[UPGRADE] Complete.");
        // Puts the start-up state back before the message announces the end of the upgrade. The
        // command thread is not restarted here.
        Create();
        AppUiMsgSend(kUpgradeDoneEvent);
    } else {
        // Stopped before the bootloader took the whole image: the file stays
        // and nothing reports the update as done.
        DrvDebug(-1, "[UPGRADE] stopped before completion. %s is kept.\n", m_path);
        Create();
    }
    DrvDebug(0, "end Upgrade Thread\n");
}
