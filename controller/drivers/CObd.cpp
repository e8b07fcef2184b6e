/*
 * Runs a request-and-answer exchange with the adapter on a serial port and turns its broadcast
 * lines into vehicle values that other threads read through atomics. ObdThread sends the text
 * StepCommand gives for the current step, and ParseObdMessage returns an answer code for the line
 * that comes back. A code equal to the step number moves the exchange on by two, from step 0 up to
 * step 12, where broadcast lines are expected. ParseBroadcast then checks the fields and stores
 * the good ones, and GetObdInfo copies them out once m_ready is positive. The replay thread feeds
 * lines from a file into the same parser after clearing m_enable, which makes the worker leave the
 * port alone.
 */
#include "CObd.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BoardPath.h"
#include "CLog.h"
#include "appprocess.h"
#include "setting.h"

namespace {

constexpr char kPort[] = "/dev/ttyAMA1";
constexpr int kPeriodMs = 1000;
constexpr int kFields = 11;
constexpr size_t kNameLength = 11;
// The order here is the wire order: StepCommand requests the fields in this sequence and
// ParseBroadcast decodes them by index in its switch. A new or moved code needs the same change in
// that switch, in the has[] tests after it and in kFields. The second dimension is three letters
// plus the terminator.
constexpr char kCodes[kFields][4] = {"SPD", "RPM", "BAT", "TDK", "ACP", "FBK", "RLL", "LLL", "SWA", "GEP", "SBK"};

// Matches the exact capitals; for other text it returns false and leaves *out as it was.
bool OnOff(const std::string& s, int* out) {
    if (s == "ON") {
        *out = 1;
        return true;
    }
    if (s == "OFF") {
        *out = 0;
        return true;
    }
    return false;
}

bool NotAvailable(const std::string& s) { return s == "*" || s == "X"; }

}  // namespace

// The body runs after all members have their initial values, so the worker started by Create sees
// a complete CObd. A virtual call made here resolves to CObd::Create, not to an override in a
// derived class.
CObd::CObd(int id, const char* name, bool thread) : CDriverCommon(id, name, "BB_DEBUG_OBD"), m_withThread(thread) {
    Create();
}

// Both threads hold a plain pointer to this object, so Destroy has to end them before the members
// go away.
CObd::~CObd() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
}

// Without a worker it still sets m_period and m_run, the state a started driver would have, and
// reports success.
int CObd::Create() {
    if (!m_withThread) {
        m_period.store(kPeriodMs);
        m_run.store(1);
        return 1;
    }
    return StartThread(kPeriodMs, &CObd::ObdThreadMain);
}

int CObd::Destroy() {
    if (ThreadRunning()) {
        StopThread();
    } else {
        m_run.store(0);
    }
    // The replay thread is independent of the worker, so it is stopped in either case.
    if (m_simStarted) {
        StopSimulation();
        DrvDebug(0, "simulation thread - destroy\n");
    }
    return 1;
}

// An empty text passes, since the loop finds nothing to refuse; Number therefore tests for that
// itself. With type 0 a minus sign is accepted in the first place only, so "-12" passes and "1-2"
// does not.
bool CObd::ValidationCheck(int type, const char* text) {
    if (text == nullptr) return false;
    for (const char* c = text; *c != '\0'; ++c) {
        const bool ok = type == 0 ? ((*c >= '0' && *c <= '9') || (*c == '-' && c == text)) : (*c >= 'A' && *c <= 'Z');
        if (!ok) {
            DrvDebug(3, "ValidationCheck Error. Type:%d, Char:%c Str:%s\n", type, *c, text);
            return false;
        }
    }
    return true;
}

// Writes *out only on success. The character check comes first because strtoll alone would accept
// leading blanks, a plus sign or trailing text.
bool CObd::Number(const std::string& s, int* out) {
    if (s.empty() || s == "-" || !ValidationCheck(0, s.c_str())) return false;
    // strtoll reports overflow through errno and does not reset it on success, so an older error
    // has to be cleared first. The limits then catch values that fit a long long but not an int,
    // such as 2147483648.
    errno = 0;
    const long long v = strtoll(s.c_str(), nullptr, 10);
    if (errno != 0 || v > INT_MAX || v < INT_MIN) return false;
    *out = static_cast<int>(v);
    return true;
}

// Gives 0 to 2, rising with engine speed within the band chosen by road speed. At 50 km/h the band
// is 1800 to 2400: 1800 rpm gives 0, 2000 gives 1 and 2401 gives 2. A standing vehicle never gets
// 0: up to 900 rpm it gets 1, above that 2.
int CObd::GetEcoLevel(int rpm, int speed) {
    if (speed == 0) return rpm <= 900 ? 1 : 2;
    int low, high;
    if (speed <= 30) {
        low = 1600, high = 2000;
    } else if (speed <= 70) {
        low = 1800, high = 2400;
    } else if (speed <= 90) {
        low = 2000, high = 2600;
    } else if (speed <= 120) {
        low = 2200, high = 2800;
    } else {
        low = 2400, high = 3000;
    }
    if (rpm <= low) return 0;
    return rpm <= high ? 1 : 2;
}

// An index outside the table gives an empty string, so the result is never null.
const char* CObd::GetCodeName(int index) { return index >= 0 && index < kFields ? kCodes[index] : ""; }

int CObd::IsEngineOn(int rpm) { return rpm >= 350 ? 1 : 0; }

// The type chosen here selects the low-battery limit that StepCommand puts into the power setting
// of step 6.
void CObd::SetSystemVoltageType(int type) {
    m_volType.store(type);
    DrvDebug(0, "Set OBD System Voltage Type:%d\n", type);
}

// Resets the broadcast values only. The version, the battery answer, m_engineOn and the minimum
// and maximum values stay.
void CObd::ClearValue() {
    for (std::atomic<int>* v : {&m_speed, &m_rpm, &m_distance, &m_vehicleBattery, &m_accelerator, &m_brake, &m_lamp,
                                &m_steering, &m_gear, &m_onOff, &m_eco}) {
        v->store(0);
    }
}

// One branch is enough as long as *min is not above *max, because a value cannot then lie outside
// both ends.
void CObd::MinMax(int* min, int* max, int v) {
    if (v < *min) {
        *min = v;
    } else if (v > *max) {
        *max = v;
    }
}

void CObd::GetObdInfo(OBD_INFO* info) {
    if (info == nullptr) return;
    // Clearing first means a caller gets valid 0 and zero values while the driver is not ready,
    // which includes the -1 set when no adapter answered. It also supplies the terminator after
    // the four version characters copied below.
    memset(info, 0, sizeof *info);
    if (m_ready.load() <= 0) return;
    memcpy(info->version, m_version, 4);
    info->valid = 1;
    // The narrowing casts here lose nothing that ParseBroadcast stores, because it limits speed
    // and accelerator to 0 to 255 and rpm and battery to 0 to 65535. Widening a range there needs
    // a wider field here.
    info->speed = static_cast<uint8_t>(m_speed.load());
    info->rpm = static_cast<uint16_t>(m_rpm.load());
    info->distance = static_cast<uint32_t>(m_distance.load());
    // This is the voltage from the broadcast, not m_battery, which holds the answer to the
    // separate battery request.
    info->battery = static_cast<uint16_t>(m_vehicleBattery.load());
    info->accelerator = static_cast<uint8_t>(m_accelerator.load());
    info->brake = static_cast<uint8_t>(m_brake.load());
    info->lamp = static_cast<uint8_t>(m_lamp.load());
    info->steering = m_steering.load();
    info->gear = static_cast<uint8_t>(m_gear.load());
    info->onOff = static_cast<uint8_t>(m_onOff.load());
    info->eco = static_cast<uint8_t>(m_eco.load());
}

// Returns 12 for a message with the right number of fields, even if some of them are unusable, and
// 13 for a message refused as a whole, in which case no stored value changes.
int CObd::ParseBroadcast(const std::string& value) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Splits at commas and keeps empty fields, so positions stay aligned with kCodes: "5,,7" gives
    // three fields, the middle one empty.
    for (;;) {
        const size_t comma = value.find(',', start);
        fields.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // One trailing comma is allowed.
    if (fields.size() == kFields + 1 && fields.back().empty()) fields.pop_back();
    // Tested before the field count, so a bare "ERROR" is logged as the adapter's error and not as
    // too few fields.
    for (const std::string& f : fields) {
        if (f == "ERROR") {
            DrvDebug(0, "OBD Message - error message. Invalid:%s\n", value.c_str());
            return 13;
        }
    }
    if (fields.size() < kFields) {
        DrvDebug(0, "Broadcasting Message is underlow error(%d):%d/%d\n", 13, static_cast<int>(fields.size()), kFields);
        return 13;
    }
    if (fields.size() > kFields) {
        DrvDebug(0, "Broadcasting Message is overlow error(%d):%s\n", 13, value.c_str());
        return 13;
    }
    // Fields are decoded into a local copy first, with has[] marking the usable ones. A field that
    // fails or is not available leaves its earlier stored value in place.
    Values v{};
    bool has[kFields] = {};
    for (int i = 0; i < kFields; ++i) {
        const std::string& f = fields[static_cast<size_t>(i)];
        int n = 0;
        bool ok = false;
        switch (i) {
            case 0: ok = Number(f, &n) && n >= 0 && n <= 255; v.speed = n; break;
            case 1:
                // "E" in place of a number is accepted as a reading of its own: it marks the
                // engine as on while the stored rpm becomes 0.
                if (f == "E") {
                    ok = v.rpmE = true;
                    DrvDebug(4, "OBD Message RPM:E\n");
                } else {
                    ok = Number(f, &n) && n >= 0 && n <= 65535;
                    v.rpm = n;
                }
                break;
            case 2: ok = Number(f, &n) && n >= 0 && n <= 65535; v.battery = n; break;
            case 3: ok = Number(f, &n) && n >= 0; v.distance = n; break;
            case 4: ok = Number(f, &n) && n >= 0 && n <= 255; v.accelerator = n; break;
            case 5: ok = OnOff(f, &v.brake); break;
            case 6: ok = OnOff(f, &v.right); break;
            case 7: ok = OnOff(f, &v.left); break;
            case 8: ok = Number(f, &v.steering); break;
            case 9:
                ok = f.size() == 1 && strchr("DSRNP", f[0]) != nullptr;
                v.gear = ok ? f[0] : 0;
                break;
            default: ok = OnOff(f, &v.onOff); break;
        }
        // "*" and "X" say the reading is not available: skipped quietly.
        if (!ok && !NotAvailable(f)) DrvDebug(3, "OBD Message Invalid %s:%s\n", kCodes[i], f.c_str());
        if (ok && i != 1 && i != 10) DrvDebug(4, "OBD Message %s:%d\n", kCodes[i], i == 9 ? v.gear : n);
        has[i] = ok;
    }
    if (has[0]) {
        m_speed.store(v.speed);
        MinMax(&m_speedMin, &m_speedMax, v.speed);
    }
    if (has[1]) {
        if (v.rpmE) {
            m_engineOn.store(1);
            m_rpm.store(0);
            m_rpmMin = 0;
        } else {
            m_rpm.store(v.rpm);
            m_engineOn.store(IsEngineOn(v.rpm));
            MinMax(&m_rpmMin, &m_rpmMax, v.rpm);
        }
    }
    if (has[2]) m_vehicleBattery.store(v.battery);
    if (has[3]) m_distance.store(v.distance);
    if (has[4]) m_accelerator.store(v.accelerator);
    if (has[5]) m_brake.store(v.brake);
    // Both sides share one value, so it is updated only when both are known. Right OFF and left ON
    // gives 0 | (1 << 1) = 2; both ON gives 3.
    if (has[6] && has[7]) m_lamp.store(v.right | (v.left << 1));
    if (has[8]) m_steering.store(v.steering);
    if (has[9]) m_gear.store(v.gear);
    if (has[10]) m_onOff.store(v.onOff);
    // The level needs speed and rpm from the same message. An "E" counts as 0 rpm here, which
    // gives level 1 when standing and 0 when moving.
    if (has[0] && has[1]) m_eco.store(GetEcoLevel(v.rpmE ? 0 : v.rpm, v.speed));
    DrvDebug(3, "%d km/h, %d RPM, %d km, %d mVolt, ACP=%d, FBK=%d, LAMP:%d, SWA:%d, GEAR:%c, SBK:%d, ECO:%d\n",
             m_speed.load(), m_rpm.load(), m_distance.load(), m_vehicleBattery.load(), m_accelerator.load(),
             m_brake.load(), m_lamp.load(), m_steering.load(), m_gear.load() != 0 ? m_gear.load() : ' ',
             m_onOff.load(), m_eco.load());
    return 12;
}

// Each even result equals the step whose request it answers, and the next odd number reports that
// step's failure; ObdThread compares the result with its step directly. It is called by the worker
// and by the replay thread.
int CObd::ParseObdMessage(const char* line) {
    if (line == nullptr) return 16;
    DrvDebug(3, "OBD Message:%s", line);
    const std::string text(line);
    const size_t eq = text.find('=');
    // The length test has to come first: for a text shorter than two characters, size() - 2 would
    // wrap around to a huge position.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0 || eq == std::string::npos) {
        DrvDebug(0, "Unknown OBD Message 2:%s\n", line);
        return 16;
    }
    // Sits before the name checks, so a line with an unknown name is also passed to the log,
    // provided it has "=" and the line end.
    if (m_logOn == 1 && m_log != nullptr) m_log->OBDPush(line);
    const std::string name = text.substr(0, eq);
    // The value without the line end ("=" may sit in the line end's place).
    const std::string val = eq + 1 <= text.size() - 2 ? text.substr(eq + 1, text.size() - 2 - (eq + 1)) : "";
    if (name.size() != kNameLength) {
        DrvDebug(0, "Unknown OBD Message 1:%s\n", line);
        return 16;
    }
    if (name == "OBD+SBR+MES") return ParseBroadcast(val);
    if (name == "OBD+SBR+BRP") {
        if (val == "OK") {
            DrvDebug(0, "Broadcasting Stop OK.\n");
            return 0;
        }
        DrvDebug(0, "Broadcasting Stop Fail(%d):%s\n", 1, val.c_str());
        return 1;
    }
    if (name == "OBD+INF+VER") {
        DrvDebug(0, "OBD Version:%s\n", val.c_str());
        // Keeps the part before the first comma, or the whole value without one. Unless it is
        // exactly four characters long the old version stays, but the result is still 2, so the
        // set-up continues.
        const std::string first = val.substr(0, val.find(','));
        if (first.size() == 4) {
            memcpy(m_version, first.c_str(), 4);
            m_version[4] = '\0';
            DrvDebug(0, "OBD FW Version:%s\n", m_version);
        }
        return 2;
    }
    if (name == "OBD+SRR+BAT") {
        int mv = 0;
        // Number accepts a minus sign, so it is refused separately here. An answer of 12600
        // selects type 12 and one of 24800 selects 24; 18000 itself already counts as 24.
        if (Number(val, &mv) && val[0] != '-') {
            m_battery.store(mv);
            SetSystemVoltageType(mv < 18000 ? 12 : 24);
            DrvDebug(0, "OBD Battery:%d(System Voltage Type:%d)\n", mv, m_volType.load());
            return 4;
        }
        DrvDebug(0, "OBD Battery Fail(%d):%s\n", 5, val.c_str());
        return 5;
    }
    // These three answers differ only in name, code and texts: "OK" returns the code and other
    // values return the code plus one, so a refused "OBD+SBR+BMC" gives 9.
    struct Ok {
        const char* name;
        int code;
        const char* good;
        const char* bad;
    };
    static const Ok kOks[] = {
        {"OBD+INF+PWR", 6, "Power Setting OK.\n", "Power Setting Fail(%d):%s\n"},
        {"OBD+SBR+BMC", 8, "Broadcasting OK.\n", "Broadcasting Fail(%d):%s\n"},
        {"OBD+SBR+BRT", 10, "Broadcasting Start OK.\n", "Broadcasting Start Fail(%d):%s\n"},
    };
    for (const Ok& o : kOks) {
        if (name != o.name) continue;
        if (val == "OK") {
            DrvDebug(0, "%s", o.good);
            return o.code;
        }
        DrvDebug(0, o.bad, o.code + 1, val.c_str());
        return o.code + 1;
    }
    DrvDebug(0, "Unknown OBD Message 1:%s\n", line);
    return 16;
}

// Steps are the even numbers 0 to 10; other values give an empty text. The battery request of step
// 4 has to precede step 6, because its answer sets the voltage type used there.
std::string CObd::StepCommand(int step) {
    char line[128];
    switch (step) {
        case 0: return "OBD+SBR+BRP<0\r\n";
        case 2: return "OBD+INF+VER?\r\n";
        case 4: return "OBD+SRR+BAT?\r\n";
        case 6: {
            // The voltage value is scaled by 1000 before it is sent, so 11.5 goes out as 11500.
            // The off time is divided by 1000, so 60000 goes out as 60, while a setting of 0 is
            // replaced by 2592000.
            const int limitMv = static_cast<int>(GetLowBatteryVoltageValue(m_volType.load()) * 1000.0f);
            const int off = GetParkOffTimeValue();
            snprintf(line, sizeof line, "OBD+INF+PWR<ENB,%d,%d\r\n", limitMv, off == 0 ? 2592000 : off / 1000);
            return line;
        }
        case 8: {
            std::string s = "OBD+SBR+BMC<";
            for (int i = 0; i < kFields; ++i) s += std::string(i > 0 ? "," : "") + kCodes[i];
            return s + "\r\n";
        }
        case 10: return "OBD+SBR+BRT<1000\r\n";
        default: return "";
    }
}

// A partial write counts as a failure and the rest is not sent; the worker ignores the result and
// relies on its own repeats.
bool CObd::SendLine(int fd, const char* line) {
    const size_t n = strlen(line);
    const ssize_t w = write(fd, line, n);
    if (w == static_cast<ssize_t>(n)) {
        DrvDebug(0, "Send OK(%d):%s\n", static_cast<int>(w), line);
        return true;
    }
    DrvDebug(-1, "Send Fail(%d):%s\n", static_cast<int>(w), line);
    return false;
}

void* CObd::ObdThreadMain(void* self) {
    static_cast<CObd*>(self)->ObdThread();
    pthread_exit(nullptr);
}

void CObd::ObdThread() {
    const int fd = BoardOpen(kPort, O_RDWR | O_NOCTTY);
    if (fd < 0) {
        DrvDebug(-1, "device open failed. (%s)\n", strerror(errno));
        m_run.store(0);
        return;
    }
    termios t{};
    tcgetattr(fd, &t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    t.c_cflag = CS8 | CREAD | CLOCAL;
    // Carriage return translation stays off, so "\r\n" arrives unchanged, as ParseObdMessage
    // requires. ICANON below makes read hand over one line at a time, and leaving ECHO out keeps
    // received text from being sent back to the adapter.
    t.c_iflag = IGNPAR;
    t.c_oflag = 0;
    t.c_lflag = ICANON;
    tcsetattr(fd, TCSANOW, &t);
    // Drops input that was waiting before the exchange began, so old lines are not taken for
    // answers.
    tcflush(fd, TCIFLUSH);
    DrvDebug(0, "start Thread\n");
    SendLine(fd, StepCommand(0).c_str());
    m_connect.store(0);
    m_ready.store(0);
    // Time of the last received line or of the last silent-adapter retry; the time-outs below are
    // measured from it. They are checked only when poll returns, so their real spacing also
    // depends on m_period.
    uint64_t last = Clock_GetSystemElapseMSEC();
    int step = 0;
    int retries = 0;
    bool anyLine = false;
    while (m_run.load() != 0) {
        // While disabled, the worker neither reads nor sends. The replay thread relies on this to
        // be the one feeding the parser.
        if (m_enable.load() == 0) {
            if (!PeriodWait()) break;
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        const int rc = poll(&p, 1, m_period.load());
        if (rc < 0 && errno != EINTR) DrvDebug(-1, "poller error.\n");
        const uint64_t now = Clock_GetSystemElapseMSEC();
        if (rc > 0 && (p.revents & POLLIN) != 0) {
            // One line of canonical input; the buffer keeps a terminator.
            char buf[1024];
            const ssize_t n = read(fd, buf, sizeof buf - 1);
            if (n <= 0) {
                DrvDebug(-1, "gps data read failed.\n");
                // A line that is gone reads as an error at once: wait a period.
                if (!PeriodWait()) break;
                continue;
            }
            buf[n] = '\0';
            // A "\n" line from the canonical reader: the adapter's "\r\n" stays.
            last = now;
            anyLine = true;
            const int code = ParseObdMessage(buf);
            // Only the answer to the current step advances the exchange. A leftover broadcast line
            // returns 12 during step 0, matches nothing and leads to the stop request being sent
            // again.
            if (code == step) {
                if (code == 0) {
                    ClearValue();
                    m_connect.store(1);
                    Framed(0, "------------------------------", true, "OBD Connect");
                    step += 2;
                } else if (code >= 2 && code <= 10) {
                    step += 2;
                } else if (code == 12 && m_ready.load() != 1) {
                    // Reached with the first accepted broadcast after step 10 was confirmed; from
                    // then on GetObdInfo delivers values.
                    m_connect.store(1);
                    m_ready.store(1);
                    Framed(0, "------------------------------", true, "OBD Ready");
                }
            }
            // The step may have just moved, so this sends the next request after a success and
            // repeats the same one after a failure or an unrelated line. At step 12 there is
            // nothing left to ask.
            if (step < 12) SendLine(fd, StepCommand(step).c_str());
            continue;
        }
        // A port that has hung up makes poll return at once, so without this wait the loop would
        // spin.
        if ((p.revents & (POLLHUP | POLLERR)) != 0 && !PeriodWait()) break;
        // Applies until the first line arrives. With the default 1000 ms the stop request is
        // repeated after about one and two seconds, and after about three both states become -1.
        // The loop keeps listening, so an adapter that answers later can still complete the
        // set-up.
        if (m_connect.load() == 0 && !anyLine) {
            if (now - last >= static_cast<uint64_t>(m_silentMs)) {
                last = now;
                if (retries < 2) {
                    ++retries;
                    DrvDebug(-1, "----->>>>> OBD Not response. retry(%d)\n", retries);
                    SendLine(fd, StepCommand(0).c_str());
                } else if (retries == 2) {
                    ++retries;
                    ClearValue();
                    m_connect.store(-1);
                    m_ready.store(-1);
                    Framed(0, "------------------------------", true, "NO OBD");
                }
            }
        } else if (m_connect.load() == 1 && step < 12 && now - last >= static_cast<uint64_t>(m_stepMs)) {
            DrvDebug(-1, "----->>>>> OBD Not command response. retry\n");
            SendLine(fd, StepCommand(step).c_str());
        }
    }
    // Asks the adapter to stop broadcasting before the port is closed.
    SendLine(fd, StepCommand(0).c_str());
    close(fd);
    DrvDebug(2, "end Thread\n");
}

// Returns 0 when the file is absent or a replay was already started. A replay thread that ended by
// itself still counts as started until StopSimulation has joined it.
int CObd::StartSimulation() {
    const std::string path = "/mnt/mmc/CONFIG/obd.log";
    if (BoardAccess(path.c_str(), F_OK) != 0 || m_simStarted) return 0;
    Framed(0, "------------------------------", false, "Run Simulation Mode");
    // Set before the thread exists, because its loop ends as soon as it reads 0.
    m_simRun.store(1);
    const int rc = pthread_create(&m_simThread, nullptr, &CObd::ObdSimulationThreadMain, this);
    if (rc != 0) {
        m_simRun.store(0);
        DrvDebug(-1, "simulation thread - create error:%d(%s)\n", rc, strerror(rc));
        return 0;
    }
    m_simStarted = true;
    DrvDebug(0, "simulation thread - create ok : pid - %d, tid - %ld\n", 0, static_cast<long>(m_simThread));
    return 1;
}

// Can be called with no replay started, since the join depends on m_simStarted. The thread's pause
// checks m_simRun between 1 ms sleeps, so the join does not have to wait out a full second.
void CObd::StopSimulation() {
    m_simRun.store(0);
    if (m_simStarted) {
        pthread_join(m_simThread, nullptr);
        m_simStarted = false;
    }
}

void* CObd::ObdSimulationThreadMain(void* self) {
    static_cast<CObd*>(self)->ObdSimulationThread();
    return nullptr;
}

void CObd::ObdSimulationThread() {
    const char* path = "/mnt/mmc/CONFIG/obd.log";
    FILE* f = BoardFopen(path, "r");
    if (f == nullptr) {
        DrvDebug(-1, "Simulation File(%s) Open Error:%d(%s)\n", path, errno, strerror(errno));
        return;
    }
    DrvDebug(0, "Simulation File(%s) Open. Simulation Start.\n", path);
    // Takes the worker off the port from its next pass. The two states are then set directly,
    // because a replay has no set-up exchange to raise them.
    m_enable.store(0);
    m_connect.store(1);
    m_ready.store(1);
    char line[1024];
    while (m_simRun.load() != 0) {
        // At the end of the file it is opened again, so the recording repeats until m_simRun is
        // cleared.
        if (fgets(line, sizeof line, f) == nullptr) {
            fclose(f);
            f = BoardFopen(path, "r");
            if (f == nullptr) {
                DrvDebug(-1, "Simulation File(%s) Re-Open Error:%d(%s)\n", path, errno, strerror(errno));
                break;
            }
            DrvDebug(0, "Simulation File(%s) Re-Open. Simulation Start.\n", path);
            continue;
        }
        // Skips blank lines without the pause; three characters is the least that can hold "=" and
        // the line end.
        if (strlen(line) < 3) continue;
        const int code = ParseObdMessage(line);
        DrvDebug(3, "OBD Simulation step:%d\n", code);
        // Paces the replay at about one line a second, in short sleeps so that a stop request is
        // noticed quickly.
        for (int i = 0; i < 1000 && m_simRun.load() != 0; ++i) usleep(1000);
    }
    if (f != nullptr) fclose(f);
    DrvDebug(0, "end ongps debug Thread\n");
}
