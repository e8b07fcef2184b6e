/*
 * Each poll of the accelerometer passes through Cycle: ReadRaw turns one data block into signed
 * counts, MakeGValue publishes them in g, and once a full window is held Evaluate compares each
 * axis's spread with its trigger level. While no chip is known, Cycle spends its poll on Detect
 * instead. Settings and g values cross threads as atomics; m_chip and the register traffic are
 * guarded by m_chipMutex, which is not recursive, so the register helpers expect it held and do
 * not take it. The window, gaps and impact state have no lock: they belong to the one thread that
 * calls ThreadStart first and Cycle after it.
 */
#include "CGsensor.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AppUiMsg.h"
#include "CI2cDevice.h"
#include "CLog.h"
#include "SystemMessage.h"
#include "appprocess.h"
#include "setting.h"

using namespace gsensor;

namespace {

// Samples per axis in one evaluation, about a second at the 10 ms period. The window arrays in the
// class carry a literal 100 and Spread accepts only arrays of exactly this length, so both change
// together.
constexpr int kWindow = 100;
constexpr int kRepeatSec = 3;
constexpr int kRetryPauseMs = 500;
constexpr const char* kPlus = "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++";
constexpr const char* kDash = "------------------------------------------------------------";

template <size_t N>
constexpr size_t Count(const RegValue (&)[N]) {
    return N;
}

// The smallest and largest count of one axis's window, starting from 512
// and -512.
void Spread(const int16_t (&v)[kWindow], int* lo, int* hi) {
    // Counts run from -512 to 511, so any first sample replaces l, and h starts at the lowest
    // possible value. A window holding only 20 gives 20 and 20, a spread of 0.
    int16_t l = 512, h = -512;
    for (int16_t c : v) {
        l = c < l ? c : l;
        h = c > h ? c : h;
    }
    *lo = l;
    *hi = h;
}

}  // namespace

CGsensor::CGsensor(int id, const char* name, bool thread)
    : CDriverCommon(id, name, "BB_DEBUG_GSENSOR"), m_withThread(thread) {
    // The initialiser list has run by now, which Create needs: it reads m_withThread, and a
    // started worker uses the other members.
    Create();
}

CGsensor::~CGsensor() {
    DrvDebug(2, "~%s\n", GetName());
    Destroy();
    // Freed under the mutex and set to null, because WriteReg and ReadRaw take a null m_chip as
    // "no chip" and fail quietly.
    std::lock_guard<std::mutex> lock(m_chipMutex);
    delete m_chip;
    m_chip = nullptr;
}

int CGsensor::Create() {
    if (!m_withThread) {
        // Without a worker the period and the run flag are set by hand, so that Stop finds a
        // running driver; the caller then makes the polls.
        m_period.store(10);
        m_run.store(1);
        return 1;
    }
    return StartThread(10, &CGsensor::GsensorThreadMain);
}

void CGsensor::Stop() {
    Call("Stop()");
    if (m_run.load() == 0) return;
    DrvDebug(2, "thread - Stop\n");
    if (ThreadRunning()) {
        // Joined here: the teardown that stops it ends the process without
        // destroying the drivers, and an ended thread must not be left behind.
        StopThread();
        return;
    }
    m_run.store(0);
    m_enable.store(0);
}

void CGsensor::SetRecordMode(int park) {
    Call("SetRecordMode(%d)", park);
    m_park.store(park);
    int x = 0, y = 0, z = 0;
    const int level = GetGSesorSensitivityValue(park, &x, &y, &z);
    int enable = 1;
    // One zero level switches off all three axes: with 40, 0 and 50 nothing triggers. A spread is
    // never below 0, so a level of 0 would be reached by every window. A drive mode value of 0
    // switches events off in drive mode only; parking mode ignores it.
    if (x == 0 || y == 0 || z == 0 || (park == 0 && GetDriveModeValue() == 0)) {
        enable = 0;
        x = y = z = 0;
        Framed(0, kPlus, false, "Gsensor Event Disable\n");
    }
    m_triggerX.store(x);
    m_triggerY.store(y);
    m_triggerZ.store(z);
    m_eventEnable.store(enable);
    DrvDebug(0,
             "Gsensor Record Mode Set - record:%s, sense:%d, sensitivity:%d, triggerX:%d, triggerY:%d, "
             "triggerZ:%d\n",
             park != 0 ? "PARK" : "DRIVE", level, enable, x, y, z);
}

// Takes no lock, as each axis is an atomic of its own; a null pointer skips that axis. Until the
// first good read the values are 0.
void CGsensor::GetGValue(float* x, float* y, float* z) {
    if (x != nullptr) *x = m_gx.load();
    if (y != nullptr) *y = m_gy.load();
    if (z != nullptr) *z = m_gz.load();
}

void CGsensor::GetGValue100(int* x, int* y, int* z) {
    // The cast cuts towards zero: a count of -100 is -0.390625 g and comes out as -39.
    if (x != nullptr) *x = static_cast<int>(m_gx.load() * 100.0f);
    if (y != nullptr) *y = static_cast<int>(m_gy.load() * 100.0f);
    if (z != nullptr) *z = static_cast<int>(m_gz.load() * 100.0f);
}

int CGsensor::GetTemperature(int* temp) {
    if (temp != nullptr) *temp = 0;
    const int type = m_type.load();
    if (type != kBma250e && type != kBma253) return 0;
    std::lock_guard<std::mutex> lock(m_chipMutex);
    char v = 0;
    if (m_chip == nullptr || m_chip->Read(0x08, &v, 1) != 0) return 0;
    // The byte is signed, in half degrees around 23: 0xf6 is -10 and gives 18. The cast to signed
    // char matters because plain char is unsigned on some platforms, where 0xf6 would read as 246.
    if (temp != nullptr) *temp = static_cast<int>(static_cast<signed char>(v) * 0.5f + 23.0f);
    return 1;
}

int CGsensor::GetChipType() { return m_type.load(); }

void CGsensor::SetLog(CLog* log) { m_log.store(log); }

void CGsensor::SetLogEnable(int on) {
    Call("SetLogEnable(%d)", on);
    m_logEnable.store(on);
}

// Turns the device's 0 for success into true; with no chip object it is false.
bool CGsensor::WriteReg(uint8_t reg, uint8_t value) { return m_chip != nullptr && m_chip->Write(reg, &value, 1) == 0; }

bool CGsensor::WriteTries(uint8_t reg, uint8_t value, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (WriteReg(reg, value)) return true;
    }
    return false;
}

// A failed write does not end the table: the remaining registers are still written and the caller
// is not told. Probe therefore accepts a chip by its identity even when a set-up write failed.
void CGsensor::WriteTable(const char* name, const RegValue* table, size_t count, bool logErrors) {
    for (size_t i = 0; i < count; ++i) {
        if (!WriteReg(table[i].reg, table[i].value) && logErrors) {
            DrvDebug(-1, "%s. write error. reg:%x, data:%d.\n", name, table[i].reg, table[i].value);
        }
    }
}

bool CGsensor::SoftReset(const char* name, RegValue write, uint8_t idReg, uint8_t id) {
    // The result of the write only selects the log line. Whether the reset worked is decided by
    // the identity reads below.
    if (WriteReg(write.reg, write.value)) {
        DrvDebug(0, "%s. softreset. reg:%x, data:%x.\n", name, write.reg, write.value);
    } else {
        DrvDebug(-1, "%s. softreset error. reg:%x, data:%x.\n", name, write.reg, write.value);
    }
    char v = 0;
    // Up to ten reads without a pause between them, ending at the first that returns the expected
    // identity. m_chip is used unchecked, so the caller must have created it, as Probe does.
    for (int i = 1; i <= kSoftResetReads; ++i) {
        if (m_chip->Read(idReg, &v, 1) == 0 && static_cast<uint8_t>(v) == id) {
            DrvDebug(0, "%s softreset ok(%d)\n", name, i);
            return true;
        }
    }
    DrvDebug(-1, "%s softreset finally fail(%d). data:%x\n", name, kSoftResetReads, static_cast<uint8_t>(v));
    return false;
}

bool CGsensor::Probe(const ProbeRow& row) {
    std::lock_guard<std::mutex> lock(m_chipMutex);
    // Every probe replaces the device object, since the address belongs to it. The object of the
    // row that succeeds stays in m_chip and serves all later reads.
    delete m_chip;
    m_chip = new CI2cDevice(kBus, row.address);
    char v = 0;
    if (m_chip->Read(row.idReg, &v, 1) != 0) {
        DrvDebug(-1, "%s(%s bus) ID read fail - %x\n", row.name, kBus, static_cast<uint8_t>(v));
        return false;
    }
    if (static_cast<uint8_t>(v) != row.id) {
        DrvDebug(-1, "%s(%s bus) ID fail - %x\n", row.name, kBus, static_cast<uint8_t>(v));
        // A BMA253 may answer with another identity until it is reset.
        if (row.reset != Reset::kBma253) return false;
    } else {
        DrvDebug(0, "%s(%s bus) ID - %x\n", row.name, kBus, static_cast<uint8_t>(v));
    }
    // The reset comes before the set-up table because it would undo registers written earlier. For
    // the BMA253 it is also the deciding identity test, as a mismatch was let through above.
    if (row.reset == Reset::kBma253 && !SoftReset(row.name, kBma253SoftReset, row.idReg, row.id)) return false;
    if (row.reset == Reset::kDa280s && !SoftReset(row.name, kDa280sSoftReset, row.idReg, row.id)) return false;
    WriteTable(row.name, row.init, row.initCount, row.logWriteErrors);
    // Called for their side effect: the answer is dropped, but the clearing writes remove wake-up
    // programming still in the chip. Both need the mutex, which is held here.
    if (row.after == After::kDa280Wakeup) Da280GetWakeup();
    if (row.after == After::kBma253Wakeup) Bma253GetWakeup();
    return true;
}

int CGsensor::Detect() {
    // The order matters. BMA253 and BMA250E share address 0x18 and identity register 0x00 and
    // differ only in the value, 0xfa against 0xf9. A BMA250E fails the first of the two rows after
    // ten identity reads and is accepted by its own row later. The DA280S and DA280 rows differ in
    // address and reset but report the same type, so all later code treats them alike.
    static const ProbeRow kProbes[] = {
        {"DA280S", kDa280, kDa280sAddr, kDa280IdReg, kDa280Id, kDa280Init, Count(kDa280Init), Reset::kDa280s, true,
         After::kDa280Wakeup},
        {"BMA253", kBma253, kBma253Addr, kBma253IdReg, kBma253Id, kBma250eInit, Count(kBma250eInit), Reset::kBma253,
         false, After::kBma253Wakeup},
        {"MC3416P", kMc3416p, kMc3416pAddr, kMc3416pIdReg, kMc3416pId, kMc3416pInit, Count(kMc3416pInit), Reset::kNone,
         true, After::kNone},
        {"DA280", kDa280, kDa280Addr, kDa280IdReg, kDa280Id, kDa280Init, Count(kDa280Init), Reset::kNone, true,
         After::kDa280Wakeup},
        {"BMA250E", kBma250e, kBma250eAddr, kBma250eIdReg, kBma250eId, kBma250eInit, Count(kBma250eInit),
         Reset::kNone, false, After::kNone},
        {"ADXL345", kAdxl345, kAdxl345Addr, kAdxl345IdReg, kAdxl345Id, kAdxl345Init, Count(kAdxl345Init),
         Reset::kNone, false, After::kNone},
    };
    for (const ProbeRow& p : kProbes) {
        if (Probe(p)) {
            // Published only after Probe has finished the set-up, so another thread that sees the
            // type finds a configured chip.
            m_type.store(p.type);
            DrvDebug(0, "%s is detected(Auto).\n", p.name);
            return 1;
        }
    }
    // m_chip still points at the last address tried; the type kNone is what keeps ReadRaw and the
    // wake-up calls away from it.
    m_type.store(kNone);
    DrvDebug(-1, "[Error] Gsensor device is unknown. What???\n");
    return 0;
}

// The reader of each chip type: the data block decoded into board axes.
bool CGsensor::ReadRaw(Sample* s) {
    const int type = m_type.load();
    const char* name = "ADXL345";
    uint8_t start = kAdxl345Data;
    int len = kDataLen;
    switch (type) {
        case kAdxl345: break;
        case kBma250e:
        case kBma253: name = "BMA250E"; start = kBmaData; break;
        case kDa280: name = "DA280"; start = kDa280Data; break;
        case kMc3416p: name = "MC3416P"; start = kMc3416pData; len = kMc3416pDataLen; break;
        default: DrvDebug(-1, "[Error] Gsensor device is unknown. What???\n"); return false;
    }
    // Room for the longest block, the seven bytes of the MC3416P, of which the first six are
    // decoded.
    uint8_t b[8] = {};
    {
        // The lock covers the bus transfer alone; decoding works on the local copy.
        std::lock_guard<std::mutex> lock(m_chipMutex);
        if (m_chip == nullptr || m_chip->Read(start, reinterpret_cast<char*>(b), len) != 0) return false;
    }
    DrvDebug(4, "%s read raw - %02x %02x %02x %02x %02x %02x\n", name, b[0], b[1], b[2], b[3], b[4], b[5]);
    int raw[3];
    for (int i = 0; i < 3; ++i) {
        // Every chip sends the low byte first but places its ten bits differently. ADXL345 is
        // right-aligned: 0x00, 0xff gives 0x300. The others are left-aligned: 0x00, 0x40 gives
        // 0x100 in both remaining branches.
        const uint8_t lo = b[2 * i], hi = b[2 * i + 1];
        if (type == kAdxl345) {
            raw[i] = lo | ((hi & 0x03) << 8);
        } else if (type == kMc3416p) {
            raw[i] = ((hi << 8) | lo) >> 6;
        } else {
            raw[i] = (hi << 2) + (lo >> 6);
        }
    }
    DrvDebug(4, "%s read1 - x:%d(%04x), y:%d(%04x), z:%d(%04x)\n", name, raw[0], raw[0], raw[1], raw[1], raw[2], raw[2]);
    int v[3];
    // The sign is applied here: 0x300 becomes -256, which is -1 g, and 0x100 becomes 256, which is
    // +1 g.
    for (int i = 0; i < 3; ++i) v[i] = TenBit(raw[i]);
    DrvDebug(4, "%s read2 - x:%d(%04x), y:%d(%04x), z:%d(%04x)\n", name, v[0], v[0] & 0xffff, v[1], v[1] & 0xffff, v[2],
             v[2] & 0xffff);
    // Pair order on the board: DA280 z, y, x; the others y, z, x.
    if (type == kDa280) {
        *s = {v[2], v[1], v[0]};
    } else {
        *s = {v[2], v[0], v[1]};
    }
    if (type == kMc3416p) {
        DrvDebug(4, "MC3416P return - x:%d, y:%d, z:%d \n", s->x, s->y, s->z);
    } else {
        DrvDebug(4, "%s_Read return - x:%d, y:%d, z:%d\n", name, s->x, s->y, s->z);
    }
    return true;
}

void CGsensor::MakeGValue(const Sample& s) {
    // Dividing by 256 is exact in a float, so 384 counts are precisely 1.5 g and the range is -2
    // to just under 2.
    const float x = static_cast<float>(s.x) / 256.0f, y = static_cast<float>(s.y) / 256.0f,
                z = static_cast<float>(s.z) / 256.0f;
    m_gx.store(x);
    m_gy.store(y);
    m_gz.store(z);
    DrvDebug(4, "MakeGValue return - x:%1.4f(%d), y:%1.4f(%d), z:%1.4f(%d)\n", x, s.x, y, s.y, z, s.z);
}

void CGsensor::ThreadStart() {
    // A failed detection does not end the start-up: the type stays kNone and Cycle tries again.
    // m_repeatAt needs no reset, since it is consulted only after a first impact has set it.
    const int init = Detect();
    DrvDebug(0, "start Thread(init:%d)\n", init);
    m_count = 0;
    m_filled = false;
    m_impact = 0;
    m_gapX = m_gapY = m_gapZ = 0;
    m_gx.store(0.0f);
    m_gy.store(0.0f);
    m_gz.store(0.0f);
}

int CGsensor::Cycle(time_t now) {
    if (m_type.load() == kNone) {
        const int init = Detect();
        DrvDebug(-1, "Gsensor Init Retry...(init:%d)\n", init);
        // The long pause keeps a board without an answering chip from running through all six
        // probes every 10 ms.
        return kRetryPauseMs;
    }
    Sample s{};
    // After a failed read the window and the published g values stay as they were, and the next
    // poll simply tries again.
    if (!ReadRaw(&s)) return 0;
    m_sample = s;
    MakeGValue(s);
    // The g values above are kept current even while disabled, but the window is discarded. After
    // enabling, it must fill anew, so samples from before and after the break are never compared.
    if (IsEnable() == 0) {
        m_count = 0;
        m_filled = false;
        return 0;
    }
    // m_count is the next slot to write. Samples 1 to 100 fill slots 0 to 99 without an
    // evaluation; sample 101 wraps to slot 0, sets m_filled and is the first to be evaluated. From
    // then on every sample replaces the oldest and is evaluated.
    if (m_count >= kWindow) {
        m_count = 0;
        m_filled = true;
    }
    m_windowX[m_count] = static_cast<int16_t>(s.x);
    m_windowY[m_count] = static_cast<int16_t>(s.y);
    m_windowZ[m_count] = static_cast<int16_t>(s.z);
    ++m_count;
    if (!m_filled) return 0;
    Evaluate(now);
    return 0;
}

void CGsensor::Evaluate(time_t now) {
    Sample lo, hi;
    Spread(m_windowX, &lo.x, &hi.x);
    Spread(m_windowY, &lo.y, &hi.y);
    Spread(m_windowZ, &lo.z, &hi.z);
    // Spread, not level, is measured, so constant gravity cancels out: an axis resting at 256
    // gives about 0, while one moving from -20 to 236 gives 256, or 1 g.
    m_gapX = abs(hi.x - lo.x);
    m_gapY = abs(hi.y - lo.y);
    m_gapZ = abs(hi.z - lo.z);
    const float gx = m_gx.load(), gy = m_gy.load(), gz = m_gz.load();
    CLog* log = m_log.load();
    // Stands before the event check, so the log receives values even while impact events are
    // switched off.
    if (m_logEnable.load() > 0 && log != nullptr) log->GSensorPush(gx, gy, gz);
    DrvDebug(3, "MIN=x:%d, y:%d, z:%d, MAX=x:%d, y:%d, z:%d, GAP=x:%d, y:%d, z:%d(G=x:%+5f, y:%+5f, z:%+5f). DIR:%d\n",
             lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, m_gapX, m_gapY, m_gapZ, gx, gy, gz, m_dir);
    if (m_eventEnable.load() <= 0) return;
    // Levels and gaps are both in counts, and a single axis reaching its level is enough.
    const bool tx = m_gapX >= m_triggerX.load(), ty = m_gapY >= m_triggerY.load(), tz = m_gapZ >= m_triggerZ.load();
    if (!tx && !ty && !tz) {
        // The impact ends once all axes are below their levels; the next one counts as first and
        // is reported without waiting for m_repeatAt.
        m_impact = 0;
        return;
    }
    char trig[16];
    snprintf(trig, sizeof trig, "Trig %s%s%s", tx ? "X" : "-", ty ? "Y" : "-", tz ? "Z" : "-");
    const char* kind = nullptr;
    // One knock stays in the window for 100 samples and would otherwise be reported at each of
    // them. A first report at second 100 sets m_repeatAt to 103; polls until then are cancelled,
    // and one at 103 repeats and moves it to 106.
    if (m_impact == 0) {
        kind = "First";
        m_impact = 1;
    } else if (now >= m_repeatAt) {
        kind = "Repeat";
    }
    if (kind == nullptr) {
        DrvDebug(4, "[EVENT] Cancel(%s) : x:%d,y:%d,z:%d(x:%1.2f,y:%1.2f,z:%1.2f)\n", trig, m_gapX, m_gapY, m_gapZ, gx,
                 gy, gz);
        return;
    }
    Framed(-1, kDash, true, "[EVENT] %s(%s) : x:%d,y:%d,z:%d(x:%1.2f,y:%1.2f,z:%1.2f)\n", kind, trig, m_gapX, m_gapY,
           m_gapZ, gx, gy, gz);
    m_repeatAt = now + kRepeatSec;
    AppUiMsgSend(APP_MSG_ID_UI_GSENSOR);
}

void* CGsensor::GsensorThreadMain(void* self) {
    static_cast<CGsensor*>(self)->GsensorThread();
    pthread_exit(nullptr);
}

void CGsensor::GsensorThread() {
    // The first detection runs on the worker, so constructing the driver does not wait for the
    // bus.
    ThreadStart();
    while (DeadlineWait()) {
        const int pause = Cycle(Clock_GetSystemTime());
        // The pause of a retry, which a stop ends at once.
        if (pause > 0 && !StopWait(pause)) break;
    }
    DrvDebug(2, "end Thread\n");
}

int CGsensor::SetWakeupMode(int mode) {
    Call("SetWakeupMode(%d)", mode);
    // Held over the whole sequence, so no poll falls between the register writes. The mode is only
    // logged, and the result is 0 whether or not the writes succeed.
    std::lock_guard<std::mutex> lock(m_chipMutex);
    switch (m_type.load()) {
        case kDa280: Da280SetWakeup(); break;
        case kBma253: Bma253SetWakeup(); break;
        case kMc3416p: Mc3416pSetWakeup(); break;
        default: break;
    }
    return 0;
}

int CGsensor::GetWakeupStatus() {
    // Asking changes the chip: each helper also clears or rewrites wake-up registers, so the
    // answer has to be kept by the caller rather than asked for twice.
    std::lock_guard<std::mutex> lock(m_chipMutex);
    switch (m_type.load()) {
        case kDa280: return Da280GetWakeup();
        case kBma253: return Bma253GetWakeup();
        case kMc3416p: return Mc3416pGetWakeup();
        default: return 0;
    }
}

void CGsensor::Da280SetWakeup() {
    for (const RegValue& w : kDa280Wakeup) {
        // A failed write ends the sequence, leaving the later registers untouched.
        if (!WriteReg(w.reg, w.value)) return;
    }
}

void CGsensor::Bma253SetWakeup() {
    for (const RegValue& w : kBma253Wakeup) WriteTries(w.reg, w.value, kBma253Tries);
    // The second table follows 10 ms after the first. The mutex stays held meanwhile, so a poll
    // waits. Unlike the DA280 sequence, this one goes on after a write that failed all its tries.
    usleep(10 * 1000);
    for (const RegValue& w : kBma253WakeupEnable) WriteTries(w.reg, w.value, kBma253Tries);
}

void CGsensor::Mc3416pSetWakeup() {
    for (const RegValue& w : kMc3416pWakeupMode) {
        // Without these two writes nothing else is programmed. Register 0x07 gets 0x03 here and
        // 0x01 after the table, the same bracket that kMc3416pInit puts around its own writes.
        if (!WriteReg(w.reg, w.value)) return;
    }
    WriteTable("MC3416P", kMc3416pWakeup, Count(kMc3416pWakeup), true);
    WriteReg(kMc3416pWake.reg, kMc3416pWake.value);
    char v = 0;
    if (m_chip != nullptr) m_chip->Read(kMc3416pStatus, &v, 1);
}

int CGsensor::Da280GetWakeup() {
    char v = 0;
    const bool read = m_chip != nullptr && m_chip->Read(kDa280Status, &v, 1) == 0;
    DrvDebug(0, "DA280 Wakeup 0x09:%x\n", static_cast<uint8_t>(v));
    bool cleared = true;
    // The write stands left of && so that it runs even after an earlier one failed; the other way
    // round, the first failure would skip the rest.
    for (const RegValue& w : kDa280Clear) cleared = WriteReg(w.reg, w.value) && cleared;
    // An exact match is needed, and a failed clearing write also turns the answer into 0.
    return read && cleared && v == kDa280Woke ? 1 : 0;
}

int CGsensor::Bma253GetWakeup() {
    char v = 0;
    bool read = false;
    for (int i = 0; i < kBma253Tries && !read; ++i) read = m_chip != nullptr && m_chip->Read(kBma253Status, &v, 1) == 0;
    DrvDebug(0, "BMA253 Wakeup 0x09:%x\n", static_cast<uint8_t>(v));
    // Decided before the clearing writes, whose failure does not change it. The comparison is
    // exact: a status of 3 counts as not woken.
    const int woke = read && v == kBma253Woke ? 1 : 0;
    for (const RegValue& w : kBma253Clear) WriteTries(w.reg, w.value, kBma253Tries);
    return woke;
}

int CGsensor::Mc3416pGetWakeup() {
    delete m_chip;
    m_chip = new CI2cDevice(kBus, kMc3416pAddr);
    char status = 0, id = 0;
    // The status is read before the set-up is written again; the identity check between them keeps
    // a wrong or silent chip from being programmed.
    const bool read = m_chip->Read(kMc3416pStatus, &status, 1) == 0;
    if (m_chip->Read(kMc3416pIdReg, &id, 1) != 0) {
        DrvDebug(-1, "MC3416P(%s bus) ID read fail - %x\n", kBus, static_cast<uint8_t>(id));
        return 0;
    }
    if (static_cast<uint8_t>(id) != kMc3416pId) {
        DrvDebug(-1, "MC3416P(%s bus) ID fail - %x\n", kBus, static_cast<uint8_t>(id));
        return 0;
    }
    DrvDebug(0, "MC3416P(%s bus) ID - %x\n", kBus, static_cast<uint8_t>(id));
    // Wake-up programming changed registers that sampling relies on, for example 0x06 from 0x40 to
    // 0x0e, so the set-up values are written back. The interrupt enable register is left as it is.
    for (const RegValue& w : kMc3416pInit) {
        if (w.reg == kMc3416pIntEnableReg) continue;
        if (!WriteReg(w.reg, w.value)) DrvDebug(-1, "MC3416P. write error. reg:%x, data:%d.\n", w.reg, w.value);
    }
    // Any non-zero status counts as woken, unlike the exact values of the other two chips.
    return read && status != 0 ? 1 : 0;
}
