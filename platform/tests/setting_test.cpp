/*
 * Drives the settings store through its public calls on a scratch board root and checks values in
 * memory, the stored copies and the log. A value travels from a setter into memory, then by a save
 * into the card copy and the backup, and a load brings it back, preferring the card, then the
 * backup, then the defaults. The store is process-wide state, so the fixture resets it around each
 * test, and a test resets it again to prove that a value came from a file. Separate peer processes
 * on the same root cover restarts, kills and sharing.
 */
#include "setting.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BbLog.h"
#include "BoardPath.h"
#include "TestBoard.h"

using namespace std::chrono_literals;

namespace {

// Guards gLog, which the log sink appends to while a test clears or copies it.
std::mutex gLogMutex;
std::string gLog;

// Has the signature of a log sink; the context pointer is not needed because the text goes to the
// global gLog.
void Capture(const char* text, void*) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog += text;
}

// Returns a copy made under the lock, so the caller can search it while further lines arrive.
std::string Logged() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLog;
}

// Lower-case hex, two digits a byte, so SHA-256 gives 64 characters. The digits must have the same
// form as those the store writes, or the sealed copies below would be refused for their checksum.
std::string Sha256Hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    std::string out;
    // Two digits and the terminator.
    char hex[3];
    for (unsigned i = 0; i < len; ++i) {
        snprintf(hex, sizeof hex, "%02x", md[i]);
        out += hex;
    }
    return out;
}

// A stored copy as another writer would make it: the lines and their checksum.
std::string Sealed(const std::string& body) { return body + "CHECKSUM=" + Sha256Hex(body) + "\n"; }

// The bytes as given (TestBoard::Write ends a value with a line feed).
void WriteExact(const std::string& hostPath, const std::string& bytes) {
    // An ASSERT here leaves only this helper, not the test that called it; the failure is still
    // recorded.
    FILE* f = fopen(hostPath.c_str(), "wb");
    ASSERT_NE(f, nullptr) << hostPath;
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
}

// The mask keeps the set-id and sticky bits as well as the permissions, so a comparison with 0600
// also catches those. A missing file gives 0 and fails the same comparison.
mode_t ModeOf(const std::string& hostPath) {
    struct stat st{};
    return stat(hostPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// 1 all lowest, 2 all highest, 0 anything else.
int WhichExtreme() {
    // Both flags start true and each table row can only clear them, so one setting from a
    // different save is enough to give 0. That makes a mixture of two states visible.
    bool lo = true, hi = true;
// The macro parameters are called l and h because lo and hi would replace the local flags of those
// names in the expansion.
#define BB_CHECK_ALL(id, name, def, l, h) \
    lo = lo && GetSettingValue(id) == (l); \
    hi = hi && GetSettingValue(id) == (h);
    BB_SETTING_TABLE(BB_CHECK_ALL)
#undef BB_CHECK_ALL
    return lo ? 1 : hi ? 2 : 0;
}

// Gives each test its own board and a freshly reset store, attached as owner 1. Tests that need an
// empty memory with the files left in place call SettingTestReset themselves.
class SettingStore : public ::testing::Test {
protected:
    void SetUp() override {
        SettingTestReset();
        SettingSetDebeg(1, "TALO_FHD", "APP-Config");
    }
    // The sink and the debug variable belong to the whole process, so they are undone here even
    // when an ASSERT has ended the test early.
    void TearDown() override {
        BbLogSetSink(nullptr, nullptr);
        unsetenv("BB_DEBUG_SETTING");
        SettingTestReset();
    }
    // SettingStorePath gives a path as the board sees it, 1 for the card copy and 0 for the
    // backup; board.Path turns it into the host path that stat and fopen need.
    std::string Card() const { return board.Path(SettingStorePath(1)); }
    std::string Backup() const { return board.Path(SettingStorePath(0)); }
    // Starts the helper program from the directory of the test programs. All operations go into
    // one command line and run in that order in one process, so a load must come before the get
    // that relies on it.
    bbtest::TestProcess Peer(const std::vector<std::string>& ops,
                             const std::map<std::string, std::string>& env = {}) {
        std::vector<std::string> argv{bbtest::ProgramDir() + "/setting_peer"};
        argv.insert(argv.end(), ops.begin(), ops.end());
        return bbtest::TestProcess(argv, board.Env(env));
    }

    // A member, so it is constructed before SetUp touches the store and destroyed after TearDown
    // has reset it.
    bbtest::TestBoard board;
};

}  // namespace

// Ranges as the settings screen lists them (one row per value from 0), plus
// the fourth memory assignment the card statistics tool visits and the 39
// time-zone rows.
TEST_F(SettingStore, ScreenRangesAcceptedOutsideRefusedOldKept) {
    struct Case {
        int id, highest;
    };
    const Case cases[] = {{0, 2},   {1, 3},   {2, 4},   {3, 1},   {6, 1},   {22, 1},  {46, 3},
                          {47, 3},  {48, 3},  {49, 3},  {50, 1},  {51, 1},  {70, 1},  {71, 1},
                          {73, 2},  {102, 2}, {104, 3}, {106, 2}, {107, 2}, {124, 3}, {128, 1},
                          {129, 1}, {130, 2}, {131, 2}, {138, 1}, {139, 38}};
    // Each pass leaves its setting at the highest value, so the two refused writes have something
    // to preserve. For {0, 2} the values 0, 1 and 2 are accepted, 3 and -1 are refused, and 2 is
    // still read back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int def = GetSettingDefaultValue(c.id);
        EXPECT_GE(def, 0);
        EXPECT_LE(def, c.highest);
        EXPECT_EQ(GetSettingValue(c.id), def);
        for (int v = 0; v <= c.highest; ++v) {
            EXPECT_EQ(SaveSettingValue(c.id, v), 1);
            EXPECT_EQ(GetSettingValue(c.id), v);
        }
        EXPECT_EQ(SaveSettingValue(c.id, c.highest + 1), 0);
        EXPECT_EQ(SaveSettingValue(c.id, -1), 0);
        EXPECT_EQ(GetSettingValue(c.id), c.highest);
    }
    // Ids that are no setting, and named setters outside their ranges.
    EXPECT_EQ(GetSettingValue(5), -1);
    // Unknown ids read as -1, which no setting above can hold, while writing to one returns 0 like
    // any refused value.
    EXPECT_EQ(GetSettingValue(-1), -1);
    EXPECT_EQ(GetSettingValue(100000), -1);
    EXPECT_EQ(SaveSettingValue(5, 0), 0);
    EXPECT_EQ(GetSettingDefaultValue(5), -1);
    EXPECT_EQ(SetSleepModeTime(3), 1);
    EXPECT_EQ(SetSleepModeTime(6), 0);
    EXPECT_EQ(GetSleepModeTime(), 3);
    EXPECT_EQ(SetAdasHorizonValue(321), 0);
    EXPECT_EQ(SetAdasCenterValue(480), 1);
    EXPECT_EQ(SetAdasCenterValue(481), 0);
    EXPECT_EQ(GetAdasCenterValue(), 480);
    EXPECT_EQ(SetAdasTypeValue(90, 1), 0);  // not a warning of this store
    EXPECT_EQ(SetAdasTypeValue(70, 1), 1);
    EXPECT_EQ(GetAdasTypeValue(70), 1);
    EXPECT_EQ(GetAdasTypeValue(73), 0);
    EXPECT_EQ(SetPIPTypeValue(14), 0);
    EXPECT_EQ(SetLanguageTypeValue(-1), 0);
    // A failed lookup gives -1, and the setter refuses that as a row number, so the two calls can
    // be chained without a check in between.
    EXPECT_EQ(SetNetTimeZoneSettingValue(CompareTimeZoneValue(12345)), 0);  // no such zone
    EXPECT_EQ(SetSecurityLedValue(1, 3), 0);
    EXPECT_EQ(GetSecurityLedValue(1), GetSecurityLedDefaultValue(1));

    // Setting 139 still holds 38 from the loop and the centre still holds 480, so the reset has
    // real changes to undo.
    MakeDefaultSetting();
    EXPECT_EQ(GetSettingValue(139), GetSettingDefaultValue(139));
    EXPECT_EQ(GetAdasCenterValue(), GetSettingDefaultValue(SETTING_ID_ADAS_CENTER));
}

TEST_F(SettingStore, ParkingPowerAndSensorValues) {
    // Choices 0 to 3 are hours in milliseconds, 6 h being 21600000; choice 4 gives 0 instead of a
    // time. The largest, 172800000, still fits an int.
    const int offMs[] = {6 * 3600000, 12 * 3600000, 24 * 3600000, 48 * 3600000, 0};
    const float volts12[] = {11.7f, 11.9f, 12.1f, 12.3f}, volts24[] = {23.7f, 23.9f, 24.1f, 24.3f};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(SetNetParkOffTimeSettingValue(i), 1);
        EXPECT_EQ(GetParkOffTimeValue(), offMs[i]) << i;
        EXPECT_EQ(GetNetParkOffTimeSettingValue(), i);
    }
    // One stored choice serves both battery systems: choice 0 reads as 11.7 V for 12 and 23.7 V
    // for 24. The argument picks the table and does not change what is stored.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(SetNetLowBatteryVoltageSettingValue(i), 1);
        EXPECT_FLOAT_EQ(GetLowBatteryVoltageValue(12), volts12[i]);
        EXPECT_FLOAT_EQ(GetLowBatteryVoltageValue(24), volts24[i]);
        EXPECT_EQ(GetNetLowBatteryVoltageSettingValue(12), i);
    }

    // Impact triggers: off at 0, lower (more sensitive) with each level, and
    // lower in parking than in driving.
    int previous[2] = {1 << 20, 1 << 20};
    // The previous limits start at 1 << 20, far above a plausible trigger, so level 1 passes its
    // first comparison. Level 0 means off and does not update them, or nothing could be lower than
    // its 0.
    for (int level = 0; level <= 3; ++level) {
        for (int park = 0; park <= 1; ++park) {
            ASSERT_EQ(SetNetGSesorSensitivitySettingValue(park, level), 1);
            int x = -1, y = -1, z = -1;
            EXPECT_EQ(GetGSesorSensitivityValue(park, &x, &y, &z), level);
            EXPECT_EQ(x, y);
            EXPECT_EQ(y, z);
            if (level == 0) {
                EXPECT_EQ(x, 0);
            } else {
                EXPECT_GT(x, 0);
                EXPECT_LT(x, previous[park]);
                previous[park] = x;
            }
        }
        // By now both entries hold this level's triggers, so parking is compared with driving at
        // the same level.
        if (level > 0) {
            EXPECT_LT(previous[1], previous[0]);
        }
    }

    // Parking mode: 2 (none) while auto-park is off, else the parking type.
    SetAutoParkValue(0);
    EXPECT_EQ(GetParkModeValue(), 2);
    SetAutoParkValue(1);
    SetParkTypeValue(0);
    EXPECT_EQ(GetParkModeValue(), 0);
    SetParkTypeValue(1);
    EXPECT_EQ(GetParkModeValue(), 1);
    EXPECT_GT(GetParkTypeValue(), 0);
    EXPECT_EQ(GetParkTypeValueNoLcdModel(), 1);

    // Motion detection follows settings 48 and 49.
    SetNetMotionThresoldSettingValue(0, 0);
    SetNetMotionThresoldSettingValue(1, 3);
    CAMWRITER_MOTION m{};
    ASSERT_EQ(GetMotionThresoldValue(&m), 1);
    EXPECT_EQ(m.frontMotionSense, 0);
    EXPECT_EQ(m.rearMotionEnable, 1);
    // The rear setting was stored as 3 but comes back as enable 1 and sense 1, so the getter
    // translates the choice and does not copy it.
    EXPECT_EQ(m.rearMotionSense[0], 1);
    EXPECT_EQ(m.rearMotionSense[1], 0);  // the model has one rear camera
    EXPECT_GT(m.rearMotionParam[0][0], 0);

    // Event prompts sound only while driving, for the four event kinds.
    for (int kind = 0; kind <= 5; ++kind) {
        // Kinds 0 and 5 lie just outside the known range of 1 to 4 and must give 0 whatever the
        // sound setting is.
        const bool known = kind >= 1 && kind <= 4;
        EXPECT_EQ(GetEventSoundValue(1, kind), known ? GetSettingValue(133) : 0) << kind;
        EXPECT_EQ(GetEventSoundValue(0, kind), 0) << kind;
    }
    SetEventSoundValue(0);
    EXPECT_EQ(GetEventSoundValue(1, 1), 0);

    // Night vision is byte 3 of the sensor settings.
    uint8_t sensor[4] = {9, 9, 9, 9};
    SaveSettingValue(22, 1);
    ASSERT_EQ(GetSensorSettingValue(0, sensor), 1);
    EXPECT_EQ(sensor[3], 1);
    // The bytes began as 9, so a sum of 0 shows that the call cleared the other three and did not
    // merely set byte 3. Unsigned bytes are added as int and cannot cancel out.
    EXPECT_EQ(sensor[0] + sensor[1] + sensor[2], 0);
    EXPECT_EQ(GetSensorSettingValue(4, sensor), 0);

    int32_t limits[9] = {};
    ASSERT_EQ(GetHighTempValue(limits), 1);
    EXPECT_GT(limits[1], limits[0]);  // power off above power on
    EXPECT_GT(limits[3], limits[2]);  // display off above display on

    // Drive-only assignment: no driving impact events.
    SaveSettingValue(124, 0);
    EXPECT_EQ(GetDriveModeValue(), 1);
    SaveSettingValue(124, 3);
    EXPECT_EQ(GetDriveModeValue(), 0);

    // Steps 0 to 4 are accepted and 5 is the first one refused.
    for (int step = 0; step < 6; ++step) {
        ASSERT_EQ(SetParkRecordValue(step), step < 5 ? 1 : 0);
    }
    SetParkRecordValue(0);
    EXPECT_EQ(GetParkRecordTimeValue(), 0);
    SetParkRecordValue(2);
    EXPECT_GT(GetParkRecordTimeValue(), 0);
}

TEST_F(SettingStore, RecordingModelValues) {
    // Bit rates rise with the definition, and every pre-allocated file holds
    // the longest clip of its kind at the channel's bit rate with the sound:
    // pre-time plus length, or a time-lapse clip's play time without sound.
    int32_t lastDrive = 0;
    // Each level must give a higher front rate than the one before, and the file sizes are then
    // checked against that level's own rates. A change to a bit rate or a clip length therefore
    // needs the fixed sizes to follow.
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(SetNetRecordVideoBitrateSettingValue(level), 1);
        CAMWRITER_BITRATE b{};
        ASSERT_EQ(GetRecordVideoBitrateValue(&b), 1);
        EXPECT_GT(b.driveFrontBitrate, lastDrive);
        lastDrive = b.driveFrontBitrate;
        CAMWRITER_FIXED_SIZE s{};
        int32_t d[11] = {};
        ASSERT_EQ(GetRecordFixedSize(0, 2, &s, d), 1);
        // Indexed by channel and then by use: front or rear, driving or parking.
        const int32_t rate[2][2] = {{b.driveFrontBitrate, b.parkFrontBitrate}, {b.driveRearBitrate, b.parkRearBitrate}};
        int f[4];
        ASSERT_EQ(GetDriveFPSValue(0, &f[0], &f[1], &f[2], &f[3]), 1);
        // Encoded frames a second divided by the playback rate gives the play time of one recorded
        // second. At one frame a second and, for example, playback at 30, this is 1 * 1000 / 30 =
        // 33 ms, rounded down.
        const int64_t lapsePlay = int64_t{f[2]} / f[3] * 1000 / GetParkTimelapsePlayFPSValue(0);  // ms a second
        // Bits a second become bytes a second, then bytes for the clip; 256000 is added for the
        // sound. For example, 8000000 bit/s over 60000 ms needs 1032000 * 60000 / 1000 = 61920000
        // bytes. The product before the last division exceeds 32 bits, hence int64_t.
        auto need = [](int32_t bps, int64_t ms) { return (static_cast<int64_t>(bps) + 256000) / 8 * ms / 1000; };
        auto needQuiet = [](int32_t bps, int64_t ms) { return static_cast<int64_t>(bps) / 8 * ms / 1000; };
        for (int c = 0; c < 2; ++c) {
            // Driving files serve normal and time-lapse clips alike, so one size must satisfy both
            // this bound and the next. The durations in d are milliseconds; dividing d[1] by 1000
            // gives the recorded seconds that lapsePlay converts to play time.
            EXPECT_GE(s.fixedDrv[c], need(rate[c][0], d[0]));
            EXPECT_GE(s.fixedDrv[c], needQuiet(rate[c][0], d[1] / 1000 * lapsePlay));
            EXPECT_GE(s.fixedEvt[c], need(rate[c][0], d[2] + d[3]));
            // Parking clips use the parking rate, rate[c][1], and so do the parking events below;
            // driving, event and user clips use rate[c][0].
            EXPECT_GE(s.fixedPark[c], need(rate[c][1], d[5] + d[6]));
            EXPECT_GE(s.fixedPark[c], needQuiet(rate[c][1], d[4] / 1000 * lapsePlay));
            EXPECT_GE(s.fixedUser[c], need(rate[c][0], d[7] + d[8]));
            EXPECT_GE(s.fixedParkEvt[c], need(rate[c][1], d[9] + d[10]));
            EXPECT_GT(s.fixedJpeg[c], 0);
        }
        EXPECT_EQ(s.fixedDrv[2], 0);
        EXPECT_EQ(s.fixedJpeg[3], 0);
        // Entries 2, 5, 7 and 9 are left out because they are the first terms of the sums above,
        // and a pre-time is not required to be positive.
        for (int i : {0, 1, 3, 4, 6, 8, 10}) EXPECT_GT(d[i], 0) << i;
        EXPECT_LT(d[2], d[3]);  // pre-time within the event clip
        // The duration getters return seconds, while d holds milliseconds.
        EXPECT_EQ(GetDriveTimelapseDurationValue(d), d[1] / 1000);
        EXPECT_EQ(GetParkTimelapseDurationValue(d), d[4] / 1000);
    }

    // Card space per assignment type.
    for (int t = 0; t <= 3; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(SetNetMemorySpaceAssignRatioSettingValue(t), 1);
        CAMWRITER_SD_RATIO r[2] = {};
        ASSERT_EQ(GetMemorySpaceAssignRatio(1, r), 1);
        // The shares may add up to less than 100 but never more, or the assignment would promise
        // more than the whole card.
        EXPECT_LE(r[0].ratioDrive + r[0].ratioPark + r[0].ratioEvent + r[0].ratioManual + r[0].ratioParkEvent, 100);
        EXPECT_EQ(r[0].infEnable, 1);
        // An enable flag must be exactly 1 for a positive share and 0 for none, as the comparison
        // yields a bool that is compared as a number.
        EXPECT_EQ(r[0].parkEnable, r[0].ratioPark > 0);
        EXPECT_EQ(r[0].evtEnable, r[0].ratioEvent > 0);
        // With card 1 ready the second card records nothing; otherwise both
        // blocks are the same.
        const CAMWRITER_SD_RATIO none{};
        EXPECT_EQ(memcmp(&r[1], &none, sizeof none), 0);
        CAMWRITER_SD_RATIO both[2] = {};
        // The first argument changes from 1 to 0 here, and only the second block may differ for
        // it: the first must equal the one from the earlier call.
        ASSERT_EQ(GetMemorySpaceAssignRatio(0, both), 1);
        EXPECT_EQ(memcmp(&both[0], &r[0], sizeof r[0]), 0);
        EXPECT_EQ(memcmp(&both[0], &both[1], sizeof both[0]), 0);
    }
    CAMWRITER_SD_RATIO r[2] = {};
    for (int t = 0; t <= 2; ++t) {
        SetNetMemorySpaceAssignRatioSettingValue(t);
        GetMemorySpaceAssignRatio(0, r);
        const int32_t p[3] = {r[0].ratioDrive, r[0].ratioPark, r[0].ratioEvent};
        // Row t of the array is the share that type t favours: driving for 0, parking for 1,
        // events for 2. Only the maximum is compared, so an equal share elsewhere would pass.
        EXPECT_EQ(*std::max_element(p, p + 3), p[t]) << t;  // driving, parking, event priority
    }
    SetNetMemorySpaceAssignRatioSettingValue(3);
    GetMemorySpaceAssignRatio(0, r);
    EXPECT_EQ(r[0].parkEnable + r[0].evtEnable + r[0].userEnable + r[0].ejpegEnable + r[0].ujpegEnable, 0);

    // Picture sizes and frame rates: a 1920x1080 front camera, one rear camera.
    int w[6];
    ASSERT_EQ(GetCameraResolution(0, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5]), 1);
    EXPECT_EQ(w[0], 1920);
    EXPECT_EQ(w[1], 1080);
    ASSERT_EQ(GetCameraResolution(1, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5]), 1);
    EXPECT_GT(w[2], 0);
    ASSERT_EQ(GetCameraResolution(2, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5]), 1);
    // These are the three widths, one for each camera position, so a sum of 0 means that none has
    // a picture. The call still returns 1, unlike the refused index 4 below.
    EXPECT_EQ(w[0] + w[2] + w[4], 0);
    EXPECT_EQ(GetCameraResolution(4, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5]), 0);
    int f[4];
    ASSERT_EQ(GetDriveFPSValue(0, &f[0], &f[1], &f[2], &f[3]), 1);
    // The words are used as divisors, so zero is excluded, and each must fit one byte.
    for (int v : f) EXPECT_TRUE(v > 0 && v < 256);
    // Encode words are divisors of the capture rate: normal recording keeps
    // every frame, time-lapse one a second.
    EXPECT_EQ(f[0], 30);
    // A divisor of 1 keeps all 30 captured frames. For time-lapse the divisor equals the rate: 30
    // / 30 would leave one frame a second.
    EXPECT_EQ(f[1], 1);
    EXPECT_EQ(f[2] / f[3], 1);
    EXPECT_EQ(GetParkFPSValue(-1, &f[0], &f[1], &f[2], &f[3]), 0);
    int gop = 0, pCount = 0;
    ASSERT_EQ(GetParkTimelapseGOP_P_Value(0, &gop, &pCount), 1);
    // A group is one key frame followed by its P frames, so the two values must be changed
    // together.
    EXPECT_EQ(gop, pCount + 1);
    EXPECT_GT(GetDriveTimelapsePlayFPSValue(0), 0);
}

TEST_F(SettingStore, PictureInPictureLayouts) {
    EXPECT_EQ(GetPIPTypeValue(0), 2);  // the front picture alone without a rear camera
    SetPIPTypeValue(7);                // a layout for two rear cameras
    // The argument is the number of rear cameras. With one camera layout 7 reads as 0, yet it is
    // still stored, since the next line gets 7 back for two.
    EXPECT_EQ(GetPIPTypeValue(1), 0);
    EXPECT_EQ(GetPIPTypeValue(2), 7);

    CAMWRITER_PIP_RECT front{}, rear[3]{};
    SetPIPTypeValue(0);
    // The inset starts at 0 or at half of the 480x320 picture in each direction, so it can be at
    // most 240x160 without crossing the edge, which the sums below check.
    const int corner[4][2] = {{0, 0}, {240, 0}, {0, 160}, {240, 160}};
    for (int pos = 0; pos < 4; ++pos) {
        SetPIPPosValue(pos);
        ASSERT_EQ(GetPipPositionValue(1, &front, rear, 0), 1);
        EXPECT_EQ(front.width, 480);
        EXPECT_EQ(front.height, 320);
        EXPECT_EQ(rear[0].startx, corner[pos][0]) << pos;
        EXPECT_EQ(rear[0].starty, corner[pos][1]) << pos;
        EXPECT_LE(rear[0].startx + rear[0].width, 480);
        EXPECT_LE(rear[0].starty + rear[0].height, 320);
        EXPECT_GT(rear[0].top, front.top);  // the inset lies above the main picture
        EXPECT_EQ(rear[1].enable, 0);
    }
    ASSERT_EQ(GetPipDefaultPositionValue(0, &front, rear), 1);
    EXPECT_EQ(front.enable, 1);
    EXPECT_EQ(rear[0].enable, 0);
    ASSERT_EQ(GetPipLiveOnlyPositionValue(1, &front, rear), 1);
    EXPECT_EQ(front.enable, 1);
    EXPECT_EQ(rear[0].enable, 0);
    // With -1 the roles swap: the front picture is off and the rear one takes the full width of
    // 480.
    ASSERT_EQ(GetPipLiveOnlyPositionValue(-1, &front, rear), 1);
    EXPECT_EQ(front.enable, 0);
    EXPECT_EQ(rear[0].width, 480);
}

TEST_F(SettingStore, TimeZonesSoundAndDisplay) {
    // Looking each row's offset up again must give the same row, so no two of the 39 rows may
    // share an offset; a duplicate would return the row found first.
    for (int i = 0; i <= 38; ++i) EXPECT_EQ(CompareTimeZoneValue(GetTimeZoneListValue(i)), i) << i;
    EXPECT_EQ(GetTimeZoneListValue(GetSettingDefaultValue(139)), 0);  // UTC by default
    const int plusNine = CompareTimeZoneValue(9 * 3600);
    // Stops here if the zone is missing, because -1 would make the following checks meaningless.
    ASSERT_GE(plusNine, 0);
    ASSERT_EQ(SetNetTimeZoneSettingValue(plusNine), 1);
    EXPECT_EQ(GetTimeZoneValue(), 9 * 3600);
    SetSummerTimeValue(1);
    // Summer time adds one hour on reading: 32400 s becomes 36000 s, while the stored zone row
    // stays the same.
    EXPECT_EQ(GetTimeZoneValue(), 10 * 3600);
    EXPECT_EQ(CompareTimeZoneValue(-(5 * 60 + 30) * 60), -1);  // no such zone
    // Offsets are seconds and carry a sign: 5 h 30 min is 19800, found at row 22, whereas -19800
    // above is in no row.
    EXPECT_EQ(CompareTimeZoneValue((5 * 60 + 30) * 60), 22);

    // Volumes: every volume setting sounds; test steps 0 to 5, 0 silent.
    int last = 0;
    // As last starts at 0, even the lowest setting has to be audible, and each further step has to
    // be louder without passing the maximum.
    for (int v = 0; v <= 2; ++v) {
        SetSpeakerVolumeSettingValue(v);
        EXPECT_GT(GetSpeakerVolumeValue(), last);
        EXPECT_LE(GetSpeakerVolumeValue(), GetSpeakerMaxVolume());
        last = GetSpeakerVolumeValue();
    }
    // The default is a setting value from the 0 to 2 scale; the Value getters return the volume it
    // stands for, which is what is compared next.
    SetSpeakerVolumeSettingValue(GetSpeakerDefaultVolume());
    EXPECT_EQ(GetSpeakerVolumeValue(), GetSpeakerDefaultVolumeValue());
    EXPECT_EQ(GetSpeakerVolumeValueParam(0), 0);
    EXPECT_EQ(GetSpeakerVolumeValueParam(5), GetSpeakerMaxVolume());
    EXPECT_LT(GetSpeakerVolumeValueParam(1), GetSpeakerVolumeValueParam(3));
    // A step past 5 gives 0, the same as silence, whereas a brightness outside its range gives -1
    // in the lines below.
    EXPECT_EQ(GetSpeakerVolumeValueParam(6), 0);
    EXPECT_EQ(GetLCDBrightnessValueParam(-1), -1);
    EXPECT_EQ(GetLCDBrightnessValueParam(3), -1);
    EXPECT_EQ(GetLCDBrightnessValueParam(GetSettingDefaultValue(102)), GetLCDBrightnessDefaultValue());
    EXPECT_GT(GetMicVolumeValue(), 0);
    EXPECT_LE(GetMicVolumeValue(), 100);
    EXPECT_EQ(GetLanguageTypeValue(), 1);  // the built-in voice until a pack is chosen
    // Indexes 0 and 8 lie on either side of the seven features and must have neither a sound nor a
    // light.
    for (int index = 0; index <= 8; ++index) {
        const bool feature = index >= 1 && index <= 7;
        EXPECT_EQ(GetAdasAudioAlarm(index) > 0, feature) << index;
        EXPECT_EQ(GetAdasLEDAlarm(index) > 0, feature) << index;
    }
}

TEST_F(SettingStore, ChangedFlag) {
    EXPECT_EQ(IsSettingUpdate(), 0);
    SaveSettingValue(0, 2);
    EXPECT_EQ(IsSettingUpdate(), 0);  // the caller marks changes
    SetSettingUpdate();
    EXPECT_EQ(IsSettingUpdate(), 1);
    // A successful save takes the mark away, so a close right after it has nothing left to write.
    ASSERT_EQ(SettingSave(1), 1);
    EXPECT_EQ(IsSettingUpdate(), 0);

    // Dropped changes are not written at close; marked ones are.
    SaveSettingValue(0, 0);
    SetSettingUpdate();
    ClearSettingUpdate();
    // The close reports 1 although the mark was dropped and nothing was written. The load below
    // shows this: setting 0 comes back as the saved 2 and not the discarded 0.
    EXPECT_EQ(CloseSetting(1), 1);
    // Changed in memory only, so that the load has to replace the whole state and not just add to
    // it.
    SaveSettingValue(130, 0);
    SettingLoad(1);
    EXPECT_EQ(GetSettingValue(0), 2);
    EXPECT_EQ(GetSettingValue(130), GetSettingDefaultValue(130));
    SaveSettingValue(0, 0);
    SetSettingUpdate();
    EXPECT_EQ(CloseSetting(1), 1);
    EXPECT_EQ(IsSettingUpdate(), 0);
    EXPECT_EQ(GetSettingValue(0), 0);  // still readable after the close
    // Empties the memory, so the value read after the next load can only come from the file the
    // close wrote.
    SettingTestReset();
    SettingLoad(1);
    EXPECT_EQ(GetSettingValue(0), 0);

    // A pass phrase is marked for the close that follows it; a load drops the mark.
    EXPECT_EQ(SettingSetWifiPassword("passphrase-1"), 1);
    // Setting the pass phrase raises the mark by itself, unlike SaveSettingValue, which leaves
    // that to the caller.
    EXPECT_EQ(IsSettingUpdate(), 1);
    SettingLoad(1);
    EXPECT_EQ(IsSettingUpdate(), 0);
}

TEST_F(SettingStore, CopiesOnCardAndInUserData) {
    EXPECT_EQ(IsSystemSettingLoad(), 0);
    // The load result names the source: 0 for defaults, 1 for the backup, 2 for the card copy.
    // Even a load that ends in defaults counts as loaded on the next line.
    EXPECT_EQ(SettingBackupLoad(0, 0), 0);  // nothing stored yet: defaults
    EXPECT_EQ(IsSystemSettingLoad(), 1);
    EXPECT_EQ(SettingLoad(1), 0);

    // With no umask, mode 0600 can only come from the store itself. The old mask is put back
    // before the ASSERT, which could otherwise leave the process with none.
    const mode_t old = umask(0);
    SaveSettingValue(46, 3);
    const int saved = SettingSave(1);
    umask(old);
    ASSERT_EQ(saved, 1);
    EXPECT_EQ(ModeOf(Card()), 0600u);
    EXPECT_EQ(ModeOf(Backup()), 0600u);

    SettingTestReset();
    EXPECT_EQ(SettingLoad(1), 2);
    EXPECT_EQ(GetSettingValue(46), 3);
    EXPECT_EQ(SettingLoad(0), 1);
    EXPECT_GT(SettingBackupLoad(), 0);
    EXPECT_EQ(GetSettingValue(46), 3);

    // SettingSave(0) leaves the card copy alone.
    SaveSettingValue(46, 1);
    ASSERT_EQ(SettingSave(0), 1);
    // The copies now differ on purpose, 3 on the card and 1 in the backup, so each load shows
    // which file it read.
    EXPECT_EQ(SettingLoad(1), 2);
    EXPECT_EQ(GetSettingValue(46), 3);
    EXPECT_EQ(SettingLoad(0), 1);
    EXPECT_EQ(GetSettingValue(46), 1);

    // Without the card folder the card copy fails; the backup is still written.
    std::string out;
    ASSERT_EQ(bbtest::RunCapture("rm -rf '" + board.Path("/mnt/mmc") + "'", &out), 0);
    SaveSettingValue(46, 2);
    SetSettingUpdate();
    // One failed copy makes the whole save return 0, and the mark stays set, so the change still
    // counts as unsaved although the backup already holds it.
    EXPECT_EQ(SettingSave(1), 0);
    EXPECT_EQ(IsSettingUpdate(), 1);
    EXPECT_EQ(SettingLoad(1), 1);
    EXPECT_EQ(GetSettingValue(46), 2);

    // A host without a board root neither reads nor writes.
    BoardSetRoot("");
    EXPECT_EQ(SettingSave(1), 0);
    EXPECT_EQ(SettingLoad(1), 0);
    // The root must be restored for the last check, which finds the backup unharmed by the save
    // and load without a root.
    BoardSetRoot(board.Root());
    EXPECT_EQ(SettingLoad(1), 1);
}

// The card copy holds state A, the backup state B; a damaged card copy gives
// B, a damaged backup as well gives the defaults.
TEST_F(SettingStore, DamagedCopyFallsBackToBackupThenDefaults) {
    // Each case is a function from the good text to the damaged text. The lambdas capture nothing,
    // which is what lets them convert to a plain function pointer.
    struct Damage {
        const char* name;
        std::string (*make)(const std::string& good);
    };
    // The oversized case starts with a correctly sealed block, so its length is the reason to
    // refuse it and a matching checksum at the front must not help. The binary case splits its
    // literal because E would be read as part of the hex escape, and passes the length 8 because
    // of the zero bytes inside.
    const Damage damages[] = {
        {"truncated", [](const std::string& g) { return g.substr(0, g.size() / 2); }},
        {"last byte lost", [](const std::string& g) { return g.substr(0, g.size() - 1); }},
        {"value changed",
         [](const std::string& g) {
             std::string d = g;
             // The key with its equals sign is 14 characters long, so this is the first digit of
             // the value. State A stores 2 there and 0 is also within range, so only the checksum
             // can tell that the line was altered.
             d[d.find("VIDEO_BITRATE=") + 14] = '0';
             return d;
         }},
        {"no checksum", [](const std::string& g) { return g.substr(0, g.rfind("CHECKSUM=")); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"binary", [](const std::string&) { return std::string("\x7f" "ELF\0\0\x01\x02", 8); }},
        {"oversized", [](const std::string& g) { return Sealed(std::string(20000, '#') + "\n") + g; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        SettingTestReset();
        SaveSettingValue(0, 2);  // A
        SaveSettingValue(130, 2);
        ASSERT_EQ(SettingSave(1), 1);
        // The save before this wrote A to both copies; this one rewrites the backup alone. Setting
        // 0 is 2 in both, so setting 130 tells them apart: 2 from the card, 0 from the backup.
        SaveSettingValue(130, 0);  // B
        ASSERT_EQ(SettingSave(0), 1);
        const std::string good = board.Read(SettingStorePath(1));
        WriteExact(Card(), d.make(good));

        // Clears the memory so that neither state can survive there and hide a failed load.
        SettingTestReset();
        EXPECT_EQ(SettingLoad(1), 1);
        EXPECT_EQ(GetSettingValue(0), 2);
        EXPECT_EQ(GetSettingValue(130), 0);

        // The backup gets the same damage, made from the card's text; with both copies refused,
        // the values just loaded from the backup must give way to the defaults.
        WriteExact(Backup(), d.make(good));
        EXPECT_EQ(SettingLoad(1), 0);
        EXPECT_EQ(GetSettingValue(0), GetSettingDefaultValue(0));
        EXPECT_EQ(GetSettingValue(130), GetSettingDefaultValue(130));
    }

    // A sound copy of another version: unknown keys skipped, a value outside
    // its range takes the default, the rest is kept.
    WriteExact(Card(), Sealed("# other\nFUTURE_KEY=7\nVIDEO_BITRATE=9\nSPEAKER_VOLUME=2\n"));
    // The checksum matches, so the card copy counts as valid and 2 is returned even though one
    // value, 9 for a range of 0 to 2, is replaced by its default.
    EXPECT_EQ(SettingLoad(1), 2);
    EXPECT_EQ(GetSettingValue(0), GetSettingDefaultValue(0));
    EXPECT_EQ(GetSettingValue(130), 2);
    // A mangled password hash never falls back to the well-known default.
    WriteExact(Card(), Sealed("SPEAKER_VOLUME=0\nAPI_PASSWORD=plain\n"));
    WriteExact(Backup(), Sealed("SPEAKER_VOLUME=1\n"));
    // The bad hash rejects the whole card copy, not just its own line: the volume comes from the
    // backup as 1 and not from the card as 0.
    EXPECT_EQ(SettingLoad(1), 1);
    EXPECT_EQ(GetSettingValue(130), 1);
}

TEST_F(SettingStore, SurvivesRestartOfARealProcess) {
    {
        // The scope ends this process before the next one starts, so everything the second one
        // reports has passed through the files.
        bbtest::TestProcess first = Peer({"attach", "1", "APP-Config", "load", "1", "set", "0", "2", "set", "139",
                                          "29", "wifi", "pass-phrase-9", "api", "new-api-pw", "save", "1"});
        ASSERT_EQ(first.Wait(20s), 0) << first.Output();
        EXPECT_NE(first.Output().find("save=1"), std::string::npos) << first.Output();
    }
    bbtest::TestProcess second =
        Peer({"attach", "0", "Gui-Config", "backup", "get", "0", "get", "139", "check", "new-api-pw", "check",
              "50962703"});
    ASSERT_EQ(second.Wait(20s), 0) << second.Output();
    // The two checks are searched as one string, which also fixes their order: the new password is
    // accepted and the default is then refused.
    for (const char* line : {"backup=1\n", "get 0=2\n", "get 139=29\n", "check=1\ncheck=0\n"}) {
        EXPECT_NE(second.Output().find(line), std::string::npos) << line << second.Output();
    }

    // This process sees the other's save, and the other sees this one's.
    EXPECT_EQ(SettingLoad(1), 2);
    EXPECT_EQ(GetNetTimeZoneSettingValue(), 29);
    char pass[64];
    // The result is the length without the terminator, 13 here, so a buffer of 13 is one byte
    // short and 14 is the least that works.
    EXPECT_EQ(SettingGetWifiPassword(pass, sizeof pass), 13);
    EXPECT_STREQ(pass, "pass-phrase-9");
    EXPECT_EQ(SettingGetWifiPassword(pass, 13), -1);  // no room for the terminator
    SetVoiceRecordValue(0);
    ASSERT_EQ(SettingSave(1), 1);
    bbtest::TestProcess third = Peer({"load", "1", "get", "128"});
    ASSERT_EQ(third.Wait(20s), 0);
    // Searching both lines together shows that the value 0 was read after a load from the card
    // copy, not from the backup.
    EXPECT_NE(third.Output().find("load=2\nget 128=0\n"), std::string::npos) << third.Output();
}

// Two programs save over and over and are killed at any moment: both copies
// stay whole and hold one program's complete state, mode 0600.
TEST_F(SettingStore, NoTornFileAfterAKillDuringSave) {
    // The fixed seed makes the sequence of waiting points the same in each run, though the exact
    // moment of a kill still varies.
    std::mt19937 rng(12345);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        bbtest::TestProcess a = Peer({"churn"});
        bbtest::TestProcess b = Peer({"churn"});
        // The remainder is 0 to 5, so the first program is stopped after it reports save 2 to 7.
        const std::string after = "saved " + std::to_string(2 + rng() % 6) + "\n";
        ASSERT_TRUE(a.WaitOutput(after, 20s)) << a.Output();
        // Waits until the second program has finished a save too, so both are writing when the
        // signals arrive.
        ASSERT_TRUE(b.WaitOutput("saved 1\n", 20s)) << b.Output();
        a.Signal(SIGKILL);
        b.Signal(SIGKILL);
        a.Wait(5s);
        b.Wait(5s);
        SettingTestReset();
        ASSERT_EQ(SettingLoad(1), 2);
        // The programs only ever save all lowest or all highest values, so anything in between
        // would be a mix of two saves. The copies are checked separately because a kill may fall
        // between writing one and the other.
        EXPECT_NE(WhichExtreme(), 0);
        ASSERT_EQ(SettingLoad(0), 1);
        EXPECT_NE(WhichExtreme(), 0);
        EXPECT_EQ(ModeOf(Card()), 0600u);
        EXPECT_EQ(ModeOf(Backup()), 0600u);
    }
    // A save after the kills replaces any temporary file they left.
    SettingTestReset();
    // The reset left the defaults in memory. They are neither extreme, so the 0 below shows that
    // this save really replaced what the killed programs had stored.
    ASSERT_EQ(SettingSave(1), 1);
    EXPECT_EQ(SettingLoad(1), 2);
    EXPECT_EQ(WhichExtreme(), 0);
}

TEST_F(SettingStore, ConcurrentGetSetSaveLoad) {
    // The threads only raise this flag; it is judged once after the joins, which keeps the loops
    // free of test output.
    std::atomic<bool> bad{false};
    std::atomic<int> done{0};
    auto setter = [&](unsigned seed) {
        std::mt19937 rng(seed);
        const int ids[] = {0, 2, 46, 124, 130, 139, 148};
        // The value runs from -5 to 44, so many writes fall outside the setting's range and must
        // be refused even while other threads load and save. Each thread has its own generator,
        // since sharing one would be a data race.
        for (int i = 0; i < 3000; ++i) {
            SaveSettingValue(ids[rng() % 7], static_cast<int>(rng() % 50) - 5);
            SetSettingUpdate();
        }
        ++done;
    };
    auto reader = [&] {
        // The reader and the saver run until both setters have counted themselves done, so their
        // calls overlap the writes for the whole time.
        while (done.load() < 2) {
            const int v = GetSettingValue(139), z = GetTimeZoneValue(), p = GetPIPTypeValue(1);
            CAMWRITER_FIXED_SIZE s;
            int32_t d[11];
            GetRecordFixedSize(0, 2, &s, d);
            // Each bound is what the setters can legally produce, such as row 38 for the zone and
            // 13 for the layout. A value beyond it would mean that a refused or half-written value
            // had been seen.
            if (v < 0 || v > 38 || z < -12 * 3600 || z > 15 * 3600 || p < 0 || p > 13 || s.fixedDrv[0] <= 0) {
                bad = true;
            }
            IsSettingUpdate();
        }
    };
    auto saver = [&] {
        while (done.load() < 2) {
            if (SettingSave(1) != 1) bad = true;
            // Loads also replace the memory under the setters. The card copy must be readable each
            // time, so falling back to the backup, result 1, already counts as an error.
            if (SettingLoad(1) != 2) bad = true;
            SettingCheckApiPassword("50962703");
        }
    };
    ASSERT_EQ(SettingSave(1), 1);
    std::vector<std::thread> threads;
    threads.emplace_back(setter, 1u);
    threads.emplace_back(setter, 2u);
    threads.emplace_back(reader);
    threads.emplace_back(saver);
    threads.emplace_back([] { SettingSetWifiPassword("concurrent-1"); });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(bad.load());
    EXPECT_EQ(SettingLoad(1), 2);
}

TEST_F(SettingStore, ApiPasswordDefaultChangeAndReset) {
    EXPECT_EQ(SettingCheckApiPassword("50962703"), 1);
    // One digit changed, one missing, one added, empty, and a leading space: the comparison must
    // cover the full length and trim nothing.
    for (const char* wrong : {"50962704", "5096270", "509627030", "", " 50962703"}) {
        EXPECT_EQ(SettingCheckApiPassword(wrong), 0) << wrong;
    }
    EXPECT_EQ(SettingCheckApiPassword(nullptr), 0);
    EXPECT_EQ(SettingSetApiPassword(""), 0);
    // 31 characters is the longest password accepted; one more is refused below, and so is a
    // control character. Neither refusal may disturb this password, which is checked afterwards.
    EXPECT_EQ(SettingSetApiPassword("this-one-is-thirty-two-chars-xx"), 1);  // 31
    EXPECT_EQ(SettingSetApiPassword("this-one-is-thirty-two-chars-xxx"), 0);
    EXPECT_EQ(SettingSetApiPassword("tab\there"), 0);
    EXPECT_EQ(SettingCheckApiPassword("this-one-is-thirty-two-chars-xx"), 1);
    ASSERT_EQ(SettingSetApiPassword("Phone#Pass"), 1);
    EXPECT_EQ(SettingCheckApiPassword("Phone#Pass"), 1);
    EXPECT_EQ(SettingCheckApiPassword("phone#pass"), 0);  // case counts
    EXPECT_EQ(SettingCheckApiPassword("50962703"), 0);
    ASSERT_EQ(SettingSave(1), 1);
    SettingTestReset();
    EXPECT_EQ(SettingCheckApiPassword("Phone#Pass"), 0);  // not loaded yet: the default holds
    SettingLoad(1);
    EXPECT_EQ(SettingCheckApiPassword("Phone#Pass"), 1);
    // A return to the defaults includes the password in memory, so the chosen one stops working at
    // once, without a save or load.
    MakeDefaultSetting();
    EXPECT_EQ(SettingCheckApiPassword("50962703"), 1);
    EXPECT_EQ(SettingCheckApiPassword("Phone#Pass"), 0);
}

TEST_F(SettingStore, WifiPassPhraseFromTheManagersFile) {
    char pass[64] = "x";
    // The buffer starts as "x", so the next line proves that an empty result is still written as a
    // terminated string.
    EXPECT_EQ(SettingGetWifiPassword(pass, sizeof pass), 0);  // none by default
    EXPECT_STREQ(pass, "");
    EXPECT_EQ(SettingSetWifiPassword(), 0);  // no saved configuration yet
    struct Case {
        const char* file;
        int result;
        const char* stored;
    };
    // The rows run in order and build on each other: the last two are refused and must leave the
    // phrase from the third. That row also shows that the last of several WPAPSK lines counts.
    // Quotes are optional and a carriage return is not part of the phrase.
    const Case cases[] = {
        {"SSID=\"CAM_Home\"\nWPAPSK=\"Quoted pass\"\n", 1, "Quoted pass"},
        {"WPAPSK=bare-pass\r\nAPIP=192.168.1.1\r\n", 1, "bare-pass"},
        {"WPAPSK=\"old-pass-1\"\nWPAPSK=\"new-pass-2\"\n", 1, "new-pass-2"},
        {"WPAPSK=\"7chars!\"\n", 0, "new-pass-2"},
        {"SSID=\"CAM\"\n", 0, "new-pass-2"},
    };
    for (const Case& c : cases) {
        board.Write("/mnt/userdata/network_ap.cfg", c.file);
        EXPECT_EQ(SettingSetWifiPassword(), c.result) << c.file;
        ASSERT_GE(SettingGetWifiPassword(pass, sizeof pass), 0);
        EXPECT_STREQ(pass, c.stored) << c.file;
    }
    // WPA pass phrases have 8 to 63 characters, so 64 is refused and 63 accepted here, as the 7 in
    // the table above was refused.
    EXPECT_EQ(SettingSetWifiPassword(std::string(64, 'a').c_str()), 0);
    EXPECT_EQ(SettingSetWifiPassword("has\"quote"), 0);
    EXPECT_EQ(SettingSetWifiPassword(std::string(63, 'a').c_str()), 1);
}

TEST_F(SettingStore, NoSecretInAnyLogOutput) {
    // The fixture has already reset and attached the store without this variable, so both steps
    // are repeated now that it is set.
    setenv("BB_DEBUG_SETTING", "9", 1);
    SettingTestReset();
    SettingSetDebeg(1, "TALO_FHD", "APP-Config");
    BbLogSetSink(Capture, nullptr);
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        gLog.clear();
    }
    // Each secret takes a different way in: accepted, refused for its quote, stored as a hash,
    // checked and wrong, read from a file, and refused at 32 characters, one over the limit.
    const std::vector<std::string> secrets = {"Wpa-Secret-123",       "Bad\"Quote-Secret-777",
                                              "Api-Secret-456",       "Wrong-Secret-789",
                                              "From-File-Secret-000", "Waylong-Api-Secret-0123456789abc"};
    SettingSetWifiPassword(secrets[0].c_str());
    SettingSetWifiPassword(secrets[1].c_str());  // refused
    SettingSetApiPassword(secrets[2].c_str());
    SettingSetApiPassword(secrets[5].c_str());  // refused: too long
    SettingCheckApiPassword(secrets[3].c_str());
    ASSERT_EQ(SettingSave(1), 1);
    SettingLoad(1);
    // Damages the card copy so that the next load also runs the path that reports a refused file
    // and turns to the backup, which still holds the saved password hash.
    board.Write(SettingStorePath(1), "damaged\n");
    SettingLoad(1);
    board.Write("/mnt/userdata/network_ap.cfg", "WPAPSK=\"" + secrets[4] + "\"\n");
    SettingSetWifiPassword();
    // The phrase taken from the file has set the changed mark, so this close writes both copies.
    // The checks on the stored files below depend on that, as the card copy was damaged until now.
    CloseSetting(1);

    const std::string log = Logged();
    // Proves that logging was active; with an empty log the searches for secrets would pass
    // without testing anything.
    EXPECT_NE(log.find("[SETTING] APP-Config: "), std::string::npos) << log;
    for (const std::string& s : secrets) EXPECT_EQ(log.find(s), std::string::npos) << s << "\n" << log;
    EXPECT_EQ(log.find("50962703"), std::string::npos);

    // Only a hash of the API password is stored; the pass phrase is kept for
    // the access point, in files only their owner may read.
    for (const char* path : {SettingStorePath(1), SettingStorePath(0)}) {
        const std::string file = board.Read(path);
        EXPECT_EQ(file.find(secrets[2]), std::string::npos) << path;
        EXPECT_NE(file.find("API_PASSWORD=pbkdf2-sha256$"), std::string::npos) << path;
        EXPECT_NE(file.find(secrets[4]), std::string::npos) << path;
        EXPECT_EQ(ModeOf(board.Path(path)), 0600u) << path;
    }

    // Another program at the highest log level prints none either.
    bbtest::TestProcess peer = Peer({"attach", "0", "Gui-Config", "load", "1", "check", secrets[2].c_str(), "wifi",
                                     secrets[0].c_str(), "api", secrets[3].c_str(), "save", "1"},
                                    {{"BB_DEBUG_SETTING", "9"}});
    ASSERT_EQ(peer.Wait(20s), 0);
    // The peer accepts the API password although its files hold only the hash, so the load and the
    // check both worked before the output is searched for secrets.
    EXPECT_NE(peer.Output().find("check=1"), std::string::npos) << peer.Output();
    EXPECT_NE(peer.Output().find("[SETTING] Gui-Config: "), std::string::npos) << peer.Output();
    for (const std::string& s : secrets) EXPECT_EQ(peer.Output().find(s), std::string::npos) << s;
}
