/*
 * Reads receiver data from a serial port on a worker thread and turns it into a status: 0 without
 * data, 1 with data but no fix, 2 with a fix. The worker hands what it reads to Chunk, which logs
 * it, has the parser fill the current record, moves the status and sends the UI events. A replay
 * thread can feed the same Chunk from a file while the worker discards live input. The parser,
 * counters and times are shared under m_lock, which the getters take too, and events go out after
 * it is released.
 */
#include "CGps.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SystemMessage.h"
#include "AppUiMsg.h"
#include "BoardPath.h"
#include "BoardSerial.h"
#include "CLog.h"
#include "appprocess.h"

namespace {

// Also the poll timeout of the reader, so one silent second is one no-data step in Chunk.
constexpr int kPollMs = 1000;
constexpr const char* kRule = "-----------------------------------------------";

}  // namespace

const uint8_t CGps::kAssistCmd1[48] = {0xB5, 0x62, 0x06, 0x23, 0x28, 0x00, 0x02, 0x00, 0x4C, 0x66, 0xC0, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x03, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x4B, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                                       0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA5, 0x6B};
const uint8_t CGps::kAssistCmd2[21] = {0xB5, 0x62, 0x06, 0x09, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
                                       0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x1D, 0xAB};

CGps::CGps(int id, const char* name) : CDriverCommon(id, name, "BB_DEBUG_GPS"), m_parser(this) {
    m_read = static_cast<char*>(bbMemAlloc(kGpsBufferSize));
    m_sentence = static_cast<char*>(bbMemAlloc(kGpsBufferSize));
    if (m_read != nullptr) memset(m_read, 0, kGpsBufferSize);
    if (m_sentence != nullptr) memset(m_sentence, 0, kGpsBufferSize);
    // Equal times make GetReceiveDuration 0 until the first fix.
    m_dropTime = m_receiveTime = Clock_GetSystemTime();
    // Non-blocking, so emptying the pipe at thread start ends when nothing is left instead of
    // hanging. Without a pipe both ends are -1, which poll skips, and a stop is then noticed when
    // the current poll ends.
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) m_wake[0] = m_wake[1] = -1;
}

CGps::~CGps() {
    DrvDebug(2, "~%s\n", GetName());
    // Both threads have to be joined before the pipe is closed and the buffers are freed, as they
    // use them until they end.
    Destroy();
    for (int& fd : m_wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    bbMemFree(m_read);
    bbMemFree(m_sentence);
}

int CGps::Create() {
    // A second Create leaves the running reader alone and still reports success.
    if (ThreadRunning()) return 1;
    return StartThread(kPollMs, &CGps::GpsThreadMain);
}

int CGps::Destroy() {
    // The replay goes first and in either case, since it can be running without the reader.
    StopSimulation();
    if (!ThreadRunning()) return CDriverCommon::Destroy();
    // The reader sleeps in poll: the wake pipe ends it at once.
    if (m_wake[1] >= 0) {
        // Written before StopThread clears the run flag. The loop does not read this pipe, so the
        // byte stays and each further poll returns at once until the cleared flag is seen.
        const char c = 1;
        if (write(m_wake[1], &c, 1) < 0) DrvDebug(2, "wake write failed\n");
    }
    StopThread();
    return 1;
}

void* CGps::GpsThreadMain(void* self) {
    static_cast<CGps*>(self)->GpsThread();
    return nullptr;
}

int CGps::SetPower(int on, int a, int b) {
    (void)a;
    (void)b;
    Call("SetPower(%d)", on);
    // Always-on overrides the argument: SetPower(0) with m_alwaysOn at 1 still leaves the power
    // flag at 1. The exchange asks for the assist commands only on a change from off to on, not on
    // a repeated call.
    if (m_alwaysOn.load() > 0) {
        if (m_power.exchange(1) == 0) m_assist.store(1);
        DrvDebug(0, "<<<<< GPS POWER(Disable) ON >>>>>\n");
    } else if (m_power.load() != 0) {
        m_power.store(on != 0 ? 1 : 0);
        DrvDebug(0, on != 0 ? "<<<<< GPS POWER(Disable) ON >>>>>\n" : "<<<<< GPS POWER(Disable) OFF >>>>>\n");
    } else if (on == 0) {
        DrvDebug(0, "<<<<< GPS POWER(Disable) OFF >>>>>\n");
    } else {
        m_power.store(1);
        m_assist.store(1);
        DrvDebug(0, "<<<<< GPS POWER(Disable) ON >>>>>\n");
    }
    // Distance and top speed last for one powered period. Under always-on the flag is 1 here, so
    // they are kept.
    if (m_power.load() == 0) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_parser.distanceSum = 0;
        m_parser.maxSpeed = 0;
    }
    return 1;
}

int CGps::SetAlwaysPowerOn(int n) {
    // Takes effect with the next SetPower; the power flag itself is not touched here.
    m_alwaysOn.store(n);
    DrvDebug(0, "GPS Always Power ON(%d)\n", n);
    return n;
}

int CGps::GetAlwaysPowerOn() { return m_alwaysOn.load(); }

// The pointer is borrowed: the driver does not delete it, and Chunk uses it from the reader or
// replay thread.
void CGps::SetLog(CLog* log) { m_log.store(log); }

void CGps::SetLogEnable(int on) {
    Call("SetLogEnable(%d)", on);
    m_logEnable.store(on);
}

void CGps::SetSpeedType(int type) {
    Call("SetSpeedType(%d)", type);
    m_speedType.store(type);
}

int CGps::GetSpeedType() { return m_speedType.load(); }

int CGps::ClearTimeSync() {
    Call("ClearTimeSync()");
    std::lock_guard<std::mutex> lock(m_lock);
    // The next chunk handled with a 3D fix and a complete date sends the time sync event again.
    m_timeSync = 0;
    return 0;
}

int CGps::BootStart() { return 1; }

int CGps::GetStatus() { return m_status.load(); }

int CGps::IsReceived() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_parser.received != 0 ? 1 : 0;
}

int CGps::GetPositionEx(float* latitude, float* longitude, float* speed, int* north, int* east) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The status is changed only under m_lock, so it matches the record read here. A position is
    // given from status 1 on, a speed only with a fix (2); otherwise the outputs are zero. Null
    // outputs are skipped.
    const int status = m_status.load();
    const GPS_RMC_INFO& r = m_parser.current;
    if (latitude != nullptr) *latitude = status > 0 ? r.gpsLatitude : 0.0f;
    if (longitude != nullptr) *longitude = status > 0 ? r.gpsLongitude : 0.0f;
    if (speed != nullptr) *speed = status == 2 ? r.gpsSpeed : 0.0f;
    if (north != nullptr) *north = status > 0 ? r.gpsNorth : 0;
    if (east != nullptr) *east = status > 0 ? r.gpsEast : 0;
    return status;
}

int CGps::GetPosition(float* latitude, float* longitude, float* speed) {
    return GetPositionEx(latitude, longitude, speed, nullptr, nullptr);
}

int CGps::GetPositionDeg(float* latitudeDeg, float* longitudeDeg) {
    std::lock_guard<std::mutex> lock(m_lock);
    const int status = m_status.load();
    if (latitudeDeg != nullptr) *latitudeDeg = status > 0 ? m_parser.current.gpsLatitudeDeg : 0.0f;
    if (longitudeDeg != nullptr) *longitudeDeg = status > 0 ? m_parser.current.gpsLongitudeDeg : 0.0f;
    return status;
}

int CGps::GetLatitudeDir() {
    std::lock_guard<std::mutex> lock(m_lock);
    // Not tied to the status, unlike GetPositionEx; after a disconnect it is 0 because Drop
    // empties the record.
    return m_parser.current.gpsNorth;
}

int CGps::GetLongitudeDir() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_parser.current.gpsEast;
}

int CGps::GetDistance() {
    std::lock_guard<std::mutex> lock(m_lock);
    // The sum holds km/h samples. With one sample a second, 3600 of them added up make a
    // kilometre: 90 km/h for 40 s adds 3600 and gives 1. The division rounds down, so 3599 is
    // still 0.
    return static_cast<int>(m_parser.distanceSum / 3600u);
}

int CGps::GetMaxSpeed() {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_parser.maxSpeed);
}

int CGps::GetValue() { return 0; }

GPS_RMC_INFO CGps::GetRMC() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_parser.current;
}

int CGps::GetGPSTime(struct tm* tm) {
    if (tm == nullptr) return 0;
    // Works on a copy, so m_lock is free again while the time is converted and logged.
    const GPS_RMC_INFO r = GetRMC();
    memset(tm, 0, sizeof *tm);
    tm->tm_sec = r.second;
    tm->tm_min = r.minute;
    tm->tm_hour = r.hour;
    tm->tm_mday = r.day;
    // struct tm counts months from 0 and years from 1900, the record counts years from 2000: month
    // 5 of year 24 becomes tm_mon 4 and tm_year 124.
    tm->tm_mon = r.month - 1;
    tm->tm_year = r.year + 100;
    DrvDebug(0, "GetGPSTime - %04d/%02d/%02d-%02d:%02d:%02d\n", r.year + 2000, r.month, r.day, r.hour, r.minute,
             r.second);
    return 1;
}

int CGps::ConvertRMCTime2TM(const GPS_RMC_INFO* rmc, struct tm* tm) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_parser.ConvertRMCTime2TM(rmc, tm);
}

int CGps::PowerControl(int init, int power) {
    // Logs only; the power flag changes in SetPower.
    DrvDebug(0, "PowerControl. init: %d, power: %d\n", init, power);
    return 1;
}

void CGps::ClearRMC() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_parser.current = GPS_RMC_INFO{};
}

void CGps::SetRMC(const GPS_RMC_INFO& rmc) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Leaves the status as it is, so at status 0 the position getters still return zeros for the
    // record set here.
    m_parser.current = rmc;
}

int CGps::GetPositionDegEx(float* latitudeDeg, float* longitudeDeg, int* north, int* east) {
    std::lock_guard<std::mutex> lock(m_lock);
    const int status = m_status.load();
    const GPS_RMC_INFO& r = m_parser.current;
    if (latitudeDeg != nullptr) *latitudeDeg = status > 0 ? r.gpsLatitudeDeg : 0.0f;
    if (longitudeDeg != nullptr) *longitudeDeg = status > 0 ? r.gpsLongitudeDeg : 0.0f;
    if (north != nullptr) *north = status > 0 ? r.gpsNorth : 0;
    if (east != nullptr) *east = status > 0 ? r.gpsEast : 0;
    return status;
}

int CGps::GetPositionDigitsEx(int* latitude, int* longitude, int* speed, int* north, int* east) {
    std::lock_guard<std::mutex> lock(m_lock);
    const int status = m_status.load();
    const GPS_RMC_INFO& r = m_parser.current;
    if (latitude != nullptr) *latitude = status > 0 ? r.latitudeDigits : 0;
    if (longitude != nullptr) *longitude = status > 0 ? r.longitudeDigits : 0;
    if (speed != nullptr) *speed = status == 2 ? r.speedKmh : 0;
    if (north != nullptr) *north = status > 0 ? r.gpsNorth : 0;
    if (east != nullptr) *east = status > 0 ? r.gpsEast : 0;
    return status;
}

int CGps::GetPositionDigits(int* latitude, int* longitude, int* speed) {
    return GetPositionDigitsEx(latitude, longitude, speed, nullptr, nullptr);
}

float CGps::GetCourse() { return GetRMC().course; }

int CGps::GetSpeedKmh() { return GetRMC().speedKmh; }

uint32_t CGps::AddDistance(uint32_t kmh) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_parser.distanceSum += kmh;
    // The raw sum of samples, not the kilometres of GetDistance.
    return m_parser.distanceSum;
}

void CGps::ClearDistance() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_parser.distanceSum = 0;
}

void CGps::SetMaxSpeed(uint32_t kmh) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Lower values are ignored, so the maximum only rises until it is reset.
    if (kmh > m_parser.maxSpeed) m_parser.maxSpeed = kmh;
}

time_t CGps::GetDisconnectTime() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dropTime;
}

time_t CGps::GetReceiveTime() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_receiveTime;
}

long CGps::GetReceiveDuration() {
    std::lock_guard<std::mutex> lock(m_lock);
    DrvDebug(0, "ReceiveTime:%d, DisconnectTime:%d\n", static_cast<int>(m_receiveTime), static_cast<int>(m_dropTime));
    // Time from the last loss to the fix that followed. Lost at 160 and fixed again at 190 gives
    // 30; while a newer loss is still open the difference is negative and 0 is returned.
    const long d = static_cast<long>(m_receiveTime - m_dropTime);
    return d > 0 ? d : 0;
}

int CGps::StartSimulation() {
    // A replay that ended by itself still counts as started, since only StopSimulation joins it
    // and clears the mark. Call that before starting another.
    if (m_replayStarted) return 0;
    // Set before the thread exists, because its loop tests the flag at once and would end on a 0.
    m_replayRun.store(1);
    if (pthread_create(&m_replay, nullptr, &CGps::GpsSimulationThreadMain, this) != 0) {
        m_replayRun.store(0);
        DrvDebug(-1, "simulation thread - create error\n");
        return 0;
    }
    m_replayStarted = true;
    return 1;
}

int CGps::StopSimulation() {
    if (!m_replayStarted) return 0;
    m_replayRun.store(0);
    usleep(1000);
    pthread_join(m_replay, nullptr);
    m_replayStarted = false;
    DrvDebug(2, "simulation thread - destroy\n");
    return 1;
}

void* CGps::GpsSimulationThreadMain(void* self) {
    static_cast<CGps*>(self)->GpsSimulationThread();
    return nullptr;
}

bool CGps::ReplayWait(int ms) {
    // Sleeps in 1 ms slices because a stop does not wake this thread. Either flag ends it, so a
    // replay also stops when the driver does.
    for (int i = 0; i < ms; ++i) {
        if (m_run.load() == 0 || m_replayRun.load() == 0) return false;
        usleep(1000);
    }
    return m_run.load() != 0 && m_replayRun.load() != 0;
}

void CGps::GpsSimulationThread() {
    char path[128];
    snprintf(path, sizeof path, "%s/%s/%s", "/mnt/mmc", "CONFIG", "gps.log");
    FILE* f = BoardFopen(path, "re");
    if (f == nullptr) {
        m_replayRun.store(0);
        DrvDebug(-1, "Simulation File(%s) Open Error:%d(%s)\n", path, errno, strerror(errno));
        return;
    }
    DrvDebug(0, "Simulation File(%s) Open. Simulation Start.\n", path);
    m_enable.store(0);  // the reader drops the receiver's data meanwhile
    char line[1024];
    while (m_replayRun.load() != 0) {
        if (m_power.load() == 0) {
            // Counts as silence, so with the power off the status falls to 0 on the fourth
            // one-second round, as with a quiet receiver.
            Chunk(0, nullptr, 0);
            if (!ReplayWait(1000)) break;
            continue;
        }
        // At the end of the file it is opened again, so the recording repeats until it is stopped.
        if (fgets(line, sizeof line, f) == nullptr) {
            fclose(f);
            f = BoardFopen(path, "re");
            if (f == nullptr) {
                m_replayRun.store(0);
                DrvDebug(-1, "Simulation File(%s) Re-Open Error:%d(%s)\n", path, errno, strerror(errno));
                break;
            }
            DrvDebug(0, "Simulation File(%s) Re-Open. Simulation Start.\n", path);
            continue;
        }
        const int n = static_cast<int>(strlen(line));
        // Blank lines, "\n" or "\r\n", are skipped without using up any replay time.
        if (n <= 2) continue;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_noData = 0;
        }
        const int rmc = Chunk(1, line, n);
        // Only a line with $GPRMC takes a second and the others 10 ms, so each such sentence
        // stands for about one second of driving.
        if (!ReplayWait(rmc == 1 ? 1000 : 10)) break;
    }
    if (f != nullptr) fclose(f);
    DrvDebug(2, "end ongps debug Thread\n");
}

// Under m_lock.
void CGps::Drop(bool powerOff) {
    // Back to status 0 with an empty record. A mere loss keeps m_timeSync, so the time sync event
    // is not repeated when the fix returns; a power-off clears it along with both counters.
    m_dropTime = Clock_GetSystemTime();
    m_status.store(0);
    m_parser.rmcOk = m_parser.gsaFlag = m_parser.fix3d = m_parser.received = 0;
    m_parser.current = GPS_RMC_INFO{};
    if (powerOff) {
        m_timeSync = 0;
        m_noData = 0;
        m_connect = 0;
    }
}

int CGps::Chunk(int data, const char* chunk, int length) {
    // Returns 1 only when the chunk held $GPRMC, which the replay uses for its pace. With data 0
    // the call reports silence and the other arguments are not used.
    std::unique_lock<std::mutex> lock(m_lock);
    if (data == 0) {
        // The fourth silent call in a row disconnects: three raise m_noData from 0 to 3, the next
        // finds 3. At one poll a second that is about four seconds.
        if (m_noData >= 3 && m_status.load() != 0) {
            const int status = m_status.load();
            Drop(false);
            // Events are sent unlocked, since a getter called from within the send would block on
            // this non-recursive mutex. It is taken again for the counter below.
            lock.unlock();
            Framed(-1, kRule, true, "[EVENT] GPS Disconnect. %d %d", status, m_noData);
            AppUiMsgSend(APP_MSG_ID_UI_GPS_DISCONNECT);
            lock.lock();
        }
        if (m_noData < 3) ++m_noData;
        DrvDebug(4, "no data. %d %d\n", m_status.load(), m_noData);
        return 0;
    }
    if (chunk == nullptr || length <= 0) return 0;
    CLog* log = m_log.load();
    // Only the start of the chunk is compared, so one of these three sentences further inside it
    // is still logged.
    if (m_logEnable.load() == 1 && log != nullptr && length >= 2 && strncmp(chunk, "$TPS,", 5) != 0 &&
        strncmp(chunk, "$EXBAT,", 7) != 0 && strncmp(chunk, "$QXSIG,", 7) != 0) {
        // The log takes a text: the chunk up to the buffer's end.
        char text[kGpsBufferSize];
        const int n = length < kGpsBufferSize - 1 ? length : kGpsBufferSize - 1;
        memcpy(text, chunk, static_cast<size_t>(n));
        text[n] = '\0';
        log->GpsPush(text);
    }
    int result = 0;
    const char* found = nullptr;
    int len = 0;
    const char* tag = nullptr;
    // $GPRMC has priority: $GPGSA is searched for only when the chunk has none, so at most one
    // sentence is picked per chunk.
    if (m_parser.FindString(chunk, length, "$GPRMC", &found, &len) == 1) {
        tag = "$GPRMC";
        result = 1;
    } else if (m_parser.FindString(chunk, length, "$GPGSA", &found, &len) == 1) {
        tag = "$GPGSA";
    }
    if (tag != nullptr && m_sentence != nullptr) {
        const int n = len < kGpsBufferSize - 1 ? len : kGpsBufferSize - 1;
        // Zeroing first and copying at most size - 1 bytes leaves the sentence terminated.
        memset(m_sentence, 0, kGpsBufferSize);
        memcpy(m_sentence, found, static_cast<size_t>(n));
        // A sentence starts afresh: what was cut before it is no part of it.
        m_parser.ResetAssembler();
        m_parser.ParseSentence(m_sentence);
        DrvDebug(3, "Find %s. len:%d, %s\n", tag, n, m_sentence);
    }
    // Copied under the lock, so the log and the time sync message use one consistent record after
    // the unlock.
    const GPS_RMC_INFO rec = m_parser.current;
    bool receiveOk = false, sync = false;
    // A fix needs both flags. They live in the parser, so they may come from different chunks.
    if (m_parser.rmcOk == 1 && m_parser.gsaFlag == 1) {
        m_connect = 0;
        if (m_status.load() != 2) {
            m_receiveTime = Clock_GetSystemTime();
            m_status.store(2);
            receiveOk = true;
        }
        // Sent once, on a 3D fix. With a zero year, month or day m_timeSync stays 0, so the next
        // chunk with a fix tries again.
        if (m_timeSync == 0 && m_parser.fix3d == 1) {
            if (rec.year != 0 && rec.month != 0 && rec.day != 0) {
                m_timeSync = 1;
                sync = true;
            } else {
                DrvDebug(-1, "GPS Time is invalid. Time Sync is cancel.\n");
                DrvDebug(-1, "GPS Time Sync NMEA:%s\n", m_sentence);
            }
        }
        DrvDebug(4, "receive ok. LAT:%3.5f, LON:%3.5f, SPD:%d %d %d %d\n", rec.gpsLatitude, rec.gpsLongitude,
                 rec.speedKmh, m_status.load(), m_noData, m_connect);
        lock.unlock();
        if (receiveOk) {
            Framed(-1, kRule, true, "[EVENT] GPS Receive OK.  ");
            AppUiMsgSend(APP_MSG_ID_UI_GPS_RECEIVE_OK);
        }
        if (sync) {
            DrvDebug(0, "GPS Time Sync. NMEA:%s\n", m_sentence);
            Framed(-1, kRule, true, "[EVENT] Time Sync.\t\t ");
            AppUiMsgSendGpsRmc(APP_MSG_ID_UI_GPS_TIME_SYNC, rec);
        }
        return result;
    }
    bool connect = false;
    // Works like the silence counter, but for chunks without a fix: three raise m_connect to 3 and
    // the fourth sets status 1. A fix lost for up to three chunks therefore keeps status 2.
    if (m_connect >= 3 && m_status.load() != 1) {
        m_dropTime = Clock_GetSystemTime();
        m_status.store(1);
        connect = true;
    }
    if (m_connect < 3) ++m_connect;
    DrvDebug(4, "connect. LAT:%3.5f, LON:%3.5f, SPD:%d %d %d %d\n", rec.gpsLatitude, rec.gpsLongitude, rec.speedKmh,
             m_status.load(), m_noData, m_connect);
    lock.unlock();
    if (connect) {
        Framed(-1, kRule, true, "[EVENT] GPS Connect.\t ");
        AppUiMsgSend(APP_MSG_ID_UI_GPS_CONNECT);
    }
    return result;
}

void CGps::SendAssist(int fd) {
    const struct {
        const char* name;
        const uint8_t* bytes;
        size_t n;
    } cmds[] = {{"CMD1", kAssistCmd1, sizeof kAssistCmd1}, {"CMD2", kAssistCmd2, sizeof kAssistCmd2}};
    for (const auto& c : cmds) {
        for (const char* nth : {"1st", "2nd"}) {
            const ssize_t w = fd >= 0 ? write(fd, c.bytes, c.n) : -1;
            // A short write counts as a failure too.
            const bool ok = w == static_cast<ssize_t>(c.n);
            DrvDebug(-1, "AGPS %s %s CMD send %s:%d\n", c.name, nth, ok ? "OK" : "FAIL", static_cast<int>(w));
        }
    }
    // Cleared even after failed writes: there is no retry until the power next goes from off to
    // on.
    m_assist.store(0);
}

// Waits up to timeoutMs for input (or the wake pipe) and drops what came.
void CGps::Drain(int fd, int timeoutMs, const char* quiet, const char* busy) {
    pollfd p[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    // With no open port fd is -1, which poll skips, so this just waits out the timeout or the wake
    // pipe.
    const int r = poll(p, 2, timeoutMs);
    if (r == 0) {
        DrvDebug(4, "%s", quiet);
    } else if (r > 0 && (p[0].revents & POLLIN) != 0) {
        const ssize_t n = read(fd, m_read, kGpsBufferSize - 1);
        // This text is the format itself and must hold exactly one %d for the length.
        DrvDebug(4, busy, static_cast<int>(n));
    }
}

void CGps::GpsThread() {
    // A wake-up left from an earlier stop would end every poll at once.
    char stale[16];
    while (m_wake[0] >= 0 && read(m_wake[0], stale, sizeof stale) > 0) {
    }
    const int fd = BoardSerialOpen(kGpsPort);
    if (fd < 0) DrvDebug(-1, "device open failed. (%s)\n", kGpsPort);
    struct termios tio {};
    if (fd >= 0) tcgetattr(fd, &tio);
    DrvDebug(0, "start Thread\n");
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A fresh parser, so nothing half read in an earlier run is joined to new data. The
        // getters may already be running, hence the lock.
        m_parser = CNmeaParser(this);
        m_snr = GPS_SNR_TABLE{};
        m_status.store(0);
        m_noData = m_connect = 0;
    }
    while (m_run.load() != 0) {
        const bool enabled = m_enable.load() != 0;
        const bool powered = m_power.load() != 0;
        if (enabled && powered) {
            if (fd < 0) {
                DrvDebug(-1, "poller error.\n");
                // Without a port nothing else in this branch waits, so this keeps the loop from
                // spinning. It tries no new open.
                if (!PeriodWait()) break;
                continue;
            }
            pollfd p[2] = {{fd, POLLIN | POLLERR, 0}, {m_wake[0], POLLIN, 0}};
            const int r = poll(p, 2, Period());
            // Checked before the result, as the wake byte of a stop also ends the poll.
            if (m_run.load() == 0) break;
            if (r < 0) {
                DrvDebug(-1, "poller error.\n");
            } else if (r == 0) {
                // Silence goes to Chunk too, as only repeated calls bring the status down to 0.
                Chunk(0, nullptr, 0);
            } else if ((p[0].revents & POLLIN) != 0) {
                memset(m_read, 0, kGpsBufferSize);
                // One byte short of the buffer, so the chunk is always a text.
                const ssize_t n = read(fd, m_read, kGpsBufferSize - 1);
                if (n < 0) {
                    DrvDebug(-1, "gps data read failed.\n");
                } else if (n == 0) {
                    DrvDebug(-1, "gps data read length is 0.\n");
                } else {
                    {
                        std::lock_guard<std::mutex> lock(m_lock);
                        // Chunk does not reset this counter for real data, so both feeders clear
                        // it before they call.
                        m_noData = 0;
                    }
                    if (m_read[0] == '$') DrvDebug(4, "gps - %s\n", m_read);
                    Chunk(1, m_read, static_cast<int>(n));
                }
            } else if ((p[0].revents & (POLLERR | POLLHUP)) != 0) {
                DrvDebug(-1, "gps event error.\n");
                // A lasting error makes poll return at once, so a period is waited before the next
                // try.
                if (!PeriodWait()) break;
            }
            // The assist request stays pending until the receiver has been heard, that is until
            // the status has left 0.
            if (m_status.load() > 0 && m_assist.load() != 0) SendAssist(fd);
        } else if (enabled) {
            {
                std::unique_lock<std::mutex> lock(m_lock);
                if (m_status.load() != 0) {
                    DrvDebug(0, "GPS Power off. GPS status is not none yet. Set GPS status None.\n");
                    // Both values are saved for the event text because Drop clears them. It also
                    // sets status 0, so the event is sent once per power-off.
                    const int status = m_status.load();
                    const int noData = m_noData;
                    Drop(true);
                    lock.unlock();
                    Framed(-1, kRule, true, "[EVENT] GPS Disconnect(Power Off). %d %d", status, noData);
                    AppUiMsgSend(APP_MSG_ID_UI_GPS_POWEROFF);
                }
            }
            // Input is read and thrown away, so no old data is waiting when the power returns.
            // These 100 ms are the only wait here, so power-on is noticed quickly.
            Drain(fd, 100, "GPS Power Off. data is not received. timeout.\n",
                  "GPS Power Off. But data is received. length:%d\n");
        } else {
            Drain(fd, 100, "GPS Thread Disable. data is not received. timeout.\n",
                  "GPS Thread Disable. But data is received. length:%d\n");
            // Adds a full period to the 100 ms above, so after Enable it can take about 1.1 s
            // until data is handled. A stop ends the wait at once.
            if (!PeriodWait()) break;
        }
    }
    BoardSerialClose(fd);
    DrvDebug(2, "end Thread\n");
}
