// The engine adapter in-process against the host engine: what the engine is
// told for a given information record.
#include "RecordDebug.h"
#include "RecordKxr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ControllerPeer.h"
#include "RecordEvent.h"
#include "RecordNet.h"
#include "RecordShared.h"
#include "TestBoard.h"
#include "ipcmessage.h"
#include "systemmessage.h"

namespace {

// One set of services and one engine serve the whole suite. SetUp resets the shared record and
// initialises the adapter again without rear cameras, while TearDown only stops recording and
// closes the card. Files that a test leaves on the board are still there for the next one.
class RecordKxrTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { services_ = new rectest::RecorderServices; }
    // RECORD_KXR_Stop leaves the HTTP and stream servers running, so they are stopped here, before
    // the engine goes. The services are deleted last because the board belongs to them.
    static void TearDownTestSuite() {
        RECORD_NET_HttpStop();
        RECORD_NET_StreamStop();
        RECORD_KXR_DeInit();
        delete services_;
    }
    void SetUp() override {
        RecordSharedReset();
        Use(rectest::SmallInfo());
        const uint8_t idx[3] = {0, 0, 0};
        const int32_t res[3] = {-1, -1, -1};
        RECORD_KXR_Init(0, idx, res);
        ASSERT_NE(RECORD_KXR_Handle(), nullptr);
    }
    // Runs after tests that never recorded or never opened a card too, so both calls have to
    // accept having nothing to do.
    void TearDown() override {
        RECORD_KXR_Stop();
        RECORD_KXR_FileMan_DeInit();
    }
    static void Use(const CAMWRITER_INFO& info) {
        RecordEditInfo([&](CAMWRITER_INFO& r) { r = info; });
        RECORD_KXR_StorageInit();
    }
    // Builds the start arguments from the record the way the tests need them: index 0 is the front
    // camera, and indexes 1 to 3 share the single rear bit rate. The rear motion flags stay 0, so
    // a test that wants rear motion sets them itself.
    static RECORD_START_ARGS Args(const CAMWRITER_INFO& r) {
        RECORD_START_ARGS a{};
        a.timelapse = r.timelapse;
        a.frontMotion = r.motion.frontMotionSense;
        a.driveBitrate[0] = r.bitrate.driveFrontBitrate;
        a.parkBitrate[0] = r.bitrate.parkFrontBitrate;
        for (int i = 1; i < 4; ++i) {
            a.driveBitrate[i] = r.bitrate.driveRearBitrate;
            a.parkBitrate[i] = r.bitrate.parkRearBitrate;
        }
        return a;
    }
    // Runs a whole recording from card set-up to closing and returns the result of the start
    // alone. The start parameters can still be read through RECORD_KXR_StartParam afterwards. The
    // card check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    static int Started(int type, const CAMWRITER_INFO& info) {
        Use(info);
        int count = 0;
        EXPECT_EQ(RECORD_KXR_SD_Init(type, info.rtcTm, &count), 0);
        const int r = RECORD_KXR_Start(type, Args(info));
        RECORD_KXR_Stop();
        RECORD_KXR_FileMan_DeInit();
        return r;
    }
    // Reads the parameters back from the host engine, so the tests check what arrived there and
    // not what the adapter meant to send.
    static QENBB_MEDIA_PARAM Media() {
        QENBB_MEDIA_PARAM m{};
        QENBB_HostMedia(RECORD_KXR_Handle(), &m);
        return m;
    }

    static rectest::RecorderServices* services_;
};

rectest::RecorderServices* RecordKxrTest::services_ = nullptr;

TEST_F(RecordKxrTest, ResolutionClassesAndChannels) {
    // The start values are no valid picture size, so a size that was not written shows up. Channel
    // 2 has resolution -1 from SetUp: the call still returns 3 but leaves the width at 7.
    int w = 7, h = 9;
    EXPECT_EQ(RECORD_KXR_GetResolution(0, &w, &h), 3);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    w = 7;
    EXPECT_EQ(RECORD_KXR_GetResolution(2, &w, &h), 3);
    EXPECT_EQ(w, 7);  // no class: unchanged
    const uint8_t idx[3] = {1, 2, 0};
    const int32_t res[3] = {1920, 1280, -1};
    RECORD_KXR_SetChannels(2, idx, res);
    EXPECT_EQ(RECORD_KXR_TotalVideo(), 3);
}

TEST_F(RecordKxrTest, MediaFollowsTheModeTimelapseAndGopRules) {
    struct Case {
        const char* what;
        int type;
        uint8_t timelapsePark;
        uint8_t gop, pcnt;
        // A GOP of 0 is replaced by the capture rate, and the P-frame count is then dropped: 0
        // with 5 frames at rate 10 becomes 10 with 0. The second GOP is set only when there are P
        // frames and the GOP differs from the capture rate: 15 against 10 gives 15, while 10
        // against 10 gives 0.
        int capfps, encfps, wantGop, wantPcnt, wantGop2, bitrate;
    } cases[] = {
        {"drive, no GOP: the capture rate", 1, 0, 0, 5, 10, 1, 10, 0, 0, 200000},
        {"park time-lapse: its capture and encode rates", 4, 1, 0, 0, 2, 1, 2, 0, 0, 150000},
        {"a second GOP only with P frames off the capture rate", 1, 0, 15, 2, 10, 1, 15, 2, 15, 200000},
        {"GOP equal to the capture rate: no second GOP", 1, 0, 10, 2, 10, 1, 10, 2, 0, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAMWRITER_INFO info = rectest::SmallInfo();
        info.bitrate.parkFrontBitrate = 150000;
        info.timelapse.timelapsePark = c.timelapsePark;
        // Drive and park get the same values, so one table row works in whichever mode its type
        // selects. The bit rates differ, 200000 for drive and 150000 for park, and so show which
        // mode's settings were taken.
        info.timelapse.timelapseDriveGOP[0] = info.timelapse.timelapseParkGOP[0] = c.gop;
        info.timelapse.timelapseDrivePCnt[0] = info.timelapse.timelapseParkPCnt[0] = c.pcnt;
        Use(info);
        // Hands over the rates of both modes before the media set-up, which then picks the one
        // that belongs to its type.
        RECORD_KXR_MediaReconfigBitrate(Args(info).driveBitrate, Args(info).parkBitrate);
        ASSERT_EQ(RECORD_KXR_MediaInit(c.type, info, Args(info)), 0);
        const QENBB_MEDIA_PARAM m = Media();
        EXPECT_EQ(m.videonum, 1);
        EXPECT_EQ(m.video[0].capfps, c.capfps);
        EXPECT_EQ(m.video[0].encfps, c.encfps);
        EXPECT_EQ(m.video[0].gop, c.wantGop);
        EXPECT_EQ(m.video[0].pcnt, c.wantPcnt);
        EXPECT_EQ(m.video[0].gop2, c.wantGop2);
        EXPECT_EQ(m.video[0].bitrate, c.bitrate);
        EXPECT_STREQ(m.video[0].capdev, "/dev/video0");
        EXPECT_EQ(m.audio.samplerate, 16000);
        EXPECT_EQ(m.audio.bitrate, 256000);
    }
}

TEST_F(RecordKxrTest, TimelapseEncodeRatesAreTheBytesAfterTheParkCaptureRates) {
    CAMWRITER_INFO info = rectest::SmallInfo();
    // The eight values are all different, so the rate read back names the byte it came from: 3 is
    // the first byte of the drive array and 4 its second.
    const uint8_t drive[4] = {3, 4, 5, 6}, park[4] = {7, 8, 9, 10};
    memcpy(info.timelapse.timelapseDriveEncFPS, drive, 4);
    memcpy(info.timelapse.timelapseParkEncFPS, park, 4);
    info.timelapse.timelapseDrive = info.timelapse.timelapsePark = 1;
    Use(info);
    ASSERT_EQ(RECORD_KXR_MediaInit(1, info, Args(info)), 0);
    EXPECT_EQ(Media().video[0].encfps, 3);  // the byte right after them
    ASSERT_EQ(RECORD_KXR_MediaInit(4, info, Args(info)), 0);
    EXPECT_EQ(Media().video[0].encfps, 4);  // the next one
    // Without time-lapse the mode's own encode rate.
    info.timelapse.timelapsePark = 0;
    info.fps.parkEncFPS[0] = 2;
    ASSERT_EQ(RECORD_KXR_MediaInit(4, info, Args(info)), 0);
    EXPECT_EQ(Media().video[0].encfps, 2);
}

TEST_F(RecordKxrTest, TheBenchFilesPutTheIspOverlayIntoTheMediaAndTheVersionIsRead) {
    const bbtest::TestBoard& board = services_->Board();
    CAMWRITER_INFO info = rectest::SmallInfo();
    Use(info);
    ASSERT_EQ(RECORD_KXR_SetIsp(0, 0), 0);
    ASSERT_EQ(RECORD_KXR_MediaInit(1, info, Args(info)), 0);
    EXPECT_EQ(Media().video[0].ispinfo, nullptr);
    EXPECT_EQ(Media().video[0].osdtext, RECORD_KXR_OsdTextCallback);
    // The folder is made on the board while the adapter is up. Neither file has an effect until
    // RECORD_KXR_SetIsp looks again, and the media show it only after the next
    // RECORD_KXR_MediaInit, so the two calls are repeated after each change.
    mkdir(board.Path("/mnt/mmc/apifile").c_str(), 0755);
    // The text starts with a zero byte, so the length must be given or the string would be empty.
    // The 22 bytes are two control bytes, 19 letters and spaces, and the closing zero. Even with
    // no readable settings in it, the file switches the debug mode to 8.
    board.Write("/mnt/mmc/apifile/config.ini", std::string("\x00\x01not a settings file", 22));
    board.Write("/mnt/mmc/apifile/isp_ver.txt", "V5.1.2\n");
    ASSERT_EQ(RECORD_KXR_SetIsp(0, 0), 0);
    EXPECT_EQ(RecordGetIspDebugMode(), 8);
    ASSERT_EQ(RECORD_KXR_MediaInit(1, info, Args(info)), 0);
    const QENBB_MEDIA_PARAM m = Media();
    EXPECT_EQ(m.video[0].ispinfo, RECORD_KXR_IspInfoCallback);
    EXPECT_EQ(m.video[0].isptext, RECORD_KXR_IspTextCallback);
    // The media set-up reads the tuning version the overlay names.
    EXPECT_EQ(RecordGetIspVersion(), "V5.1.2");
    // Only the settings file goes and isp_ver.txt stays, which shows that the settings file alone
    // decides whether the overlay is on.
    unlink(board.Path("/mnt/mmc/apifile/config.ini").c_str());
    ASSERT_EQ(RECORD_KXR_SetIsp(0, 0), 0);
    ASSERT_EQ(RECORD_KXR_MediaInit(1, info, Args(info)), 0);
    EXPECT_EQ(Media().video[0].ispinfo, nullptr);
}

TEST_F(RecordKxrTest, RearChannelsTakeTheirSlotsDevicesAndBuffers) {
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.rearTotal = 2;
    info.rearConnect[0] = info.rearConnect[1] = 1;
    info.rearIndex[0] = 1;
    info.rearIndex[1] = 2;
    info.resolution.captureWidth[2] = info.resolution.driveEncWidth[2] = 640;
    info.pip.rear[0] = CAMWRITER_PIP_RECT{240, 0, 240, 160, 1, 0, 2, 0, 0};
    info.motion.rearMotionSense[1] = 1;
    Use(info);
    // SetUp announced no rear cameras, so the two are made known here before the media are built.
    // The front and two rears then give three video entries.
    RECORD_KXR_SetChannels(2, info.rearIndex, info.rearResolution);
    RECORD_START_ARGS args = Args(info);
    // Args leaves the rear flags at 0. Setting the second one gives md 2 in video entry 2, while
    // entry 1 stays at 0: rear slot n belongs to entry n + 1 here.
    args.rearMotion[1] = 1;
    ASSERT_EQ(RECORD_KXR_MediaInit(1, info, args), 0);
    const QENBB_MEDIA_PARAM m = Media();
    ASSERT_EQ(m.videonum, 3);
    EXPECT_STREQ(m.video[1].capdev, "/dev/video2");
    EXPECT_STREQ(m.video[2].capdev, "");
    // Two rears: neither gets the display device.
    EXPECT_STREQ(m.video[1].dispdev, "");
    EXPECT_EQ(m.video[1].preview_en, 1);
    // The rear with a picture window gets one buffer more than the rear without, 7 against 6.
    EXPECT_EQ(m.video[1].capencbufs, 7);
    EXPECT_EQ(m.video[2].preview_en, 0);  // no window for the second rear
    EXPECT_EQ(m.video[2].capencbufs, 6);
    EXPECT_EQ(m.video[2].encwidth, 640);
    EXPECT_EQ(m.video[1].md, 0);
    EXPECT_EQ(m.video[2].md, 2);
    EXPECT_EQ(RecordVRParam().video[2].devIndex, 3);
}

// The settings' motion parameters reach the engine when detection starts:
// the front pair, then each connected rear's in the order of its video entry.
TEST_F(RecordKxrTest, MotionDetectionStartsWithTheRecordsThresholds) {
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.recordMode = 1;
    info.rearTotal = 2;
    // With slot 0 empty, a slot number is no longer one less than its video entry. Slot 1 feeds
    // entry 1 and slot 2 feeds entry 2, as rearIndex says, so code that simply counted slots would
    // give the first rear the threshold 11.
    info.rearConnect[1] = info.rearConnect[2] = 1;  // slot 0 empty
    info.rearIndex[1] = 1;
    info.rearIndex[2] = 2;
    // The resolution arrays have the front camera at 0, so the slots 1 and 2 are channels 2 and 3
    // there.
    for (int ch : {2, 3}) {
        info.resolution.captureWidth[ch] = info.resolution.parkEncWidth[ch] = 160;
        info.resolution.captureHeight[ch] = info.resolution.parkEncHeight[ch] = 120;
    }
    info.motion.frontMotionSense = 1;
    info.motion.frontMotionParam[0] = 70;
    info.motion.frontMotionParam[1] = 100;
    info.motion.rearMotionParam[0][0] = 11;  // no camera in this slot
    info.motion.rearMotionParam[1][0] = 30;
    info.motion.rearMotionParam[2][0] = 50;
    Use(info);
    RECORD_KXR_SetChannels(2, info.rearIndex, info.rearResolution);
    ASSERT_EQ(RECORD_KXR_MediaInit(4, info, Args(info)), 0);
    // The second front parameter goes into the video parameters; the first is the threshold that
    // the engine reports below once detection runs.
    EXPECT_EQ(RecordVRParam().video[0].mdParam2, 100);
    ASSERT_EQ(RECORD_KXR_MD_Start(), 0);
    QENBB_HOST_STATE st{};
    ASSERT_TRUE(QENBB_HostState(RECORD_KXR_Handle(), &st));
    EXPECT_EQ(st.motionOn, 1);
    EXPECT_EQ(st.motionThreshold[0], 70);
    EXPECT_EQ(st.motionThreshold[1], 30);
    EXPECT_EQ(st.motionThreshold[2], 50);
    // There is no fourth video entry, so its threshold must stay 0.
    EXPECT_EQ(st.motionThreshold[3], 0);
    ASSERT_EQ(RECORD_KXR_MD_Stop(), 0);
    ASSERT_TRUE(QENBB_HostState(RECORD_KXR_Handle(), &st));
    EXPECT_EQ(st.motionOn, 0);
}

TEST_F(RecordKxrTest, DisplayLayoutsCarryThePictureWindowsInTheEngineWordOrder) {
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.pip.front = CAMWRITER_PIP_RECT{1, 2, 300, 200, 1, 1, 3, 0, 0};
    Use(info);
    const CAMWRITER_INFO live = RecordGetInfo();
    ASSERT_EQ(RECORD_KXR_MediaInit(1, live, Args(live)), 0);
    RECORD_KXR_SetDisplay(0);
    QENBB_DISPLAY_LAYOUT l[4];
    ASSERT_EQ(QENBB_HostDisplay(RECORD_KXR_Handle(), l, 4), 1);
    // Compares the layout word by word, so a field moved within the struct fails even if its name
    // still holds the right value. Words 3 to 6 are the first four numbers of the rectangle, 1, 2,
    // 300 and 200, and word 7 is its seventh, 3.
    const int32_t* w = reinterpret_cast<const int32_t*>(&l[0]);
    const int32_t expect[18] = {0, 0, 1, 1, 2, 300, 200, 3, 1, 0, 1, 0, 0, 0, 0, 0, 10, 2};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(w[i], expect[i]) << "word " << i;
    // The argument works the other way round from what one might expect: 1 switches the display
    // off and 0 switches it on.
    RECORD_KXR_DisplayOnOff(1);
    QENBB_HostDisplay(RECORD_KXR_Handle(), l, 4);
    EXPECT_EQ(l[0].enable, 0);
    RECORD_KXR_DisplayOnOff(0);
    QENBB_HostDisplay(RECORD_KXR_Handle(), l, 4);
    EXPECT_EQ(l[0].enable, 1);
}

TEST_F(RecordKxrTest, BitrateModeOneThenZeroRestoresTheDriveRateEvenWhileParking) {
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.bitrate.parkFrontBitrate = 120000;
    Use(info);
    // Both rates are handed over here. The steps below go from the park rate 120000 to the fixed
    // 4000000 of mode 1, then to the drive rate 200000 in mode 0, although the media are set up
    // for parking. SetBitrate(1) is what brings the park rate back.
    RECORD_KXR_MediaReconfigBitrate(Args(info).driveBitrate, Args(info).parkBitrate);
    ASSERT_EQ(RECORD_KXR_MediaInit(4, info, Args(info)), 0);
    QENBB_HOST_STATE st{};
    QENBB_HostState(RECORD_KXR_Handle(), &st);
    EXPECT_EQ(st.bitrate[0], 120000);
    RECORD_KXR_SetBitrateMode(1);
    QENBB_HostState(RECORD_KXR_Handle(), &st);
    EXPECT_EQ(st.bitrate[0], 4000000);
    RECORD_KXR_SetBitrateMode(0);
    QENBB_HostState(RECORD_KXR_Handle(), &st);
    EXPECT_EQ(st.bitrate[0], 200000);
    SetBitrate(1);
    QENBB_HostState(RECORD_KXR_Handle(), &st);
    EXPECT_EQ(st.bitrate[0], 120000);
}

TEST_F(RecordKxrTest, StopCallbackSwallowsFourErrors67AndForwardsTheFifth) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RECORD_KXR_StopCallback(nullptr, 67, "x"), 0);
    // Empties the queue, so the message received after the fifth call must be the report of that
    // call. The four before it return 0 and are not forwarded.
    IPCMessageClear();
    EXPECT_EQ(RECORD_KXR_StopCallback(nullptr, 67, "x"), 1);
    IPCMessage m;
    ASSERT_GT(IPCMessageReceive(&m, 1000, 0), 0);
    EXPECT_EQ(m.id, 1119);
    EXPECT_EQ(RecordGetInfo().offReason, 11);
    // After a callback with error 0 the count starts again, so the next 67 is the first of four
    // and is swallowed. Other errors are not counted: 0x169 goes out at once and sets the off
    // reason back from 11 to 0.
    EXPECT_EQ(RECORD_KXR_StopCallback(nullptr, 0, ""), 0);  // resets the count
    EXPECT_EQ(RECORD_KXR_StopCallback(nullptr, 67, "x"), 0);
    EXPECT_EQ(RECORD_KXR_StopCallback(nullptr, 0x169, "x"), 1);
    ASSERT_GT(IPCMessageReceive(&m, 1000, 0), 0);
    int32_t low = 0;
    memcpy(&low, m.data, 4);
    EXPECT_EQ(low, 105);
    EXPECT_EQ(RecordGetInfo().offReason, 0);
}

TEST_F(RecordKxrTest, HdrProfileRule) {
    struct Case {
        uint8_t wdr, timerOn, timerValue;
        int profile;
    } cases[] = {{1, 1, 2, 0}, {1, 0, 2, 1}, {1, 1, 1, 1}, {5, 1, 2, 1}, {0, 1, 2, 0}};
    for (const Case& c : cases) {
        CAMWRITER_ISP_SETTING isp{};
        isp.wdr = c.wdr;
        isp.HdrTimerEnable = c.timerOn;
        isp.HdrTimerValue = c.timerValue;
        // The casts make the message show numbers; a uint8_t would be printed as a character.
        EXPECT_EQ(RECORD_KXR_HdrProfile(isp), c.profile) << int(c.wdr) << int(c.timerOn) << int(c.timerValue);
    }
}

TEST_F(RecordKxrTest, StartRecordForDriveMotionAndTimelapseParking) {
    struct Case {
        const char* what;
        int type;
        uint8_t timelapsePark;
        int drive;
        // A clip length of 0 becomes 60000, while 1000 is passed on as it is. The 700 set as the
        // park duration arrives as prvprk, except in time-lapse parking, which also turns motion
        // detection off.
        int startrtype, usemd, prvprk, infdur;
    } cases[] = {
        {"drive, clip length 0", 1, 0, 0, 1, 1, 700, 60000},
        {"motion parking", 4, 0, 1000, 16, 1, 700, 1000},
        {"time-lapse parking: no pre-time", 4, 1, 1000, 4, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAMWRITER_INFO info = rectest::SmallInfo();
        info.recordMode = c.type == 4 ? 1 : 0;
        info.timelapse.timelapsePark = c.timelapsePark;
        info.durationDrive = c.drive;
        info.durationPark[0] = 700;
        ASSERT_EQ(Started(c.type, info), 0);
        const QENBB_START_PARAM& s = RECORD_KXR_StartParam();
        EXPECT_STREQ(s.storage[0].name, "SD-1");
        EXPECT_EQ(s.storage[0].enable, 1);
        EXPECT_EQ(s.storage[0].rtype, 15);
        EXPECT_EQ(s.storage[0].startrtype, c.startrtype);
        EXPECT_EQ(s.usemd, c.usemd);
        EXPECT_EQ(s.storage[0].prvprk, c.prvprk);
        EXPECT_EQ(s.storage[0].infdur, c.infdur);
        EXPECT_EQ(s.storage[0].prvevt, 500);
        EXPECT_EQ(s.storage[0].evtdur, 1000);
        EXPECT_EQ(s.storage[1].enable, 0);  // no second card
        EXPECT_EQ(s.parkmode, c.type == 4 ? 1 : 0);
        EXPECT_EQ(s.streaming, 1);
    }
    // Each recording was already stopped inside Started, so this shows that the servers outlive a
    // stop.
    EXPECT_TRUE(RECORD_NET_HttpRunning());
    EXPECT_TRUE(RECORD_NET_StreamRunning());
}

TEST_F(RecordKxrTest, AKindOnBothCardsIsRecordedOnCardOne) {
    rectest::MountSecondCard(services_->Board());
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.sdRatio[1].infEnable = 1;
    info.sdRatio[1].userEnable = 1;
    info.sdRatio[0].userEnable = 0;
    ASSERT_EQ(Started(1, info), 0);
    const QENBB_START_PARAM& s = RECORD_KXR_StartParam();
    // With the four kinds enabled the mask is 15. Taking USER off card 1 leaves 7, so USER is the
    // 8 that card 2 gets below. INF is enabled on both cards and appears only in card 1's mask.
    EXPECT_EQ(s.storage[0].rtype, 7);
    EXPECT_EQ(s.storage[1].enable, 1);
    EXPECT_STREQ(s.storage[1].name, "SD-2");
    EXPECT_EQ(s.storage[1].rtype, 8);
    EXPECT_EQ(s.storage[1].infdur, 1000);
}

TEST(RecordUserData, TheSensorRecordCarriesTheSampleAtItsOffsets) {
    // In field order: the time, acceleration X/Y/Z, the position as
    // received, the hemisphere flags and the speed; the rest zero.
    const USERDATA_INFO in{0, 54, 0, 1735824605, 0, 0.25f, -0.5f, 1.75f, 0, 0, 0, 3733.1234f, 12658.5f,
                           0.0f, 0.0f, 1, 2, 87, 0, 0, 0};
    const RECORD_UDATA_INFO rec = RECORD_KXR_UserDataMake(in);
    // The record is checked as bytes, so the offsets themselves are fixed: a reordered or padded
    // struct fails here even when its fields hold the right values.
    uint8_t b[72];
    memcpy(b, &rec, sizeof b);
    auto f32 = [&](size_t at) {
        float v;
        memcpy(&v, b + at, 4);
        return v;
    };
    for (size_t i = 0; i < 40; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(f32(40), 0.25f);
    EXPECT_EQ(f32(44), -0.5f);
    EXPECT_EQ(f32(48), 1.75f);
    // Both hemisphere flags share one byte, the second shifted up by two bits: 1 and 2 give 9. The
    // speed is an integer in the sample and a float in the record.
    EXPECT_EQ(b[52], 1 | (2 << 2));
    EXPECT_EQ(b[53] | b[54] | b[55], 0);
    EXPECT_EQ(f32(56), 87.0f);
    EXPECT_EQ(f32(60), 3733.1234f);
    EXPECT_EQ(f32(64), 12658.5f);
    uint32_t seconds;
    memcpy(&seconds, b + 68, 4);
    EXPECT_EQ(seconds, 1735824605u);
}

}  // namespace

namespace {

// Copies the word out, because the byte buffer need not be aligned for an int32_t.
int32_t WordAt(const uint8_t* r, int off) {
    int32_t v;
    memcpy(&v, r + off, sizeof v);
    return v;
}

TEST_F(RecordKxrTest, DriverAssistanceRecordsByType) {
    CAMWRITER_ADAS_PARAM& a = RecordVRParam().video[0].adas;
    a.ldwsDebug = 2;
    a.ldwsLeftAngle = 30;
    a.ldwsRightAngle = 150;
    a.centerX = 100;  // 100 * 480 / 176 = 272
    a.heightOffset_init = 7;
    a.vertex_box_vgap = 8;
    a.vertex_box_hgap = 9;
    a.stopngoDebug = 1;
    a.bonnetY = 250;
    uint8_t r[936];
    // With a null buffer only the number of calls is returned. The start below must raise it by
    // exactly one.
    const int calls = QENBB_HostAdas(RECORD_KXR_Handle(), nullptr);
    ASSERT_EQ(RECORD_KXR_SetAdasStartStop(1), 0);
    ASSERT_EQ(QENBB_HostAdas(RECORD_KXR_Handle(), r), calls + 1);
    EXPECT_EQ(r[0], 1);
    const int32_t lane[12] = {2, 15, 480, 320, 30, 150, 272, 160, 7, 8, 9, 10};
    // The record has two halves of 468 bytes, each opening with its enable byte. Lane words follow
    // from offset 4; 100 * 480 / 176 is 272.7 and is cut to 272.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(WordAt(r, 4 + 4 * i), lane[i]) << "word " << i;
    EXPECT_EQ(r[468], 0);
    // Type 3 replaces the whole record: the lane flag goes back to 0 as the second half is
    // switched on.
    ASSERT_EQ(RECORD_KXR_SetAdasStartStop(3), 0);
    QENBB_HostAdas(RECORD_KXR_Handle(), r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[468], 1);
    // The record carries the address of the path and not its text, so the string has to stay valid
    // after the call.
    const char* weights = nullptr;
    memcpy(&weights, r + 472, sizeof weights);
    ASSERT_NE(weights, nullptr);
    EXPECT_STREQ(weights, "/mnt/blackbox/adas/weight.dat");
    const int32_t stop[6] = {1, 3, 480, 320, 250, 100};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(WordAt(r, 480 + 4 * i), stop[i]) << "word " << i;
    // These types reach the engine too, with a record of zeros that switches off both halves.
    for (int type : {0, 2, 4}) {
        ASSERT_EQ(RECORD_KXR_SetAdasStartStop(type), 0);
        QENBB_HostAdas(RECORD_KXR_Handle(), r);
        EXPECT_TRUE(std::all_of(r, r + sizeof r, [](uint8_t b) { return b == 0; })) << type;
    }
    // An unknown type reaches no engine.
    const int before = QENBB_HostAdas(RECORD_KXR_Handle(), nullptr);
    for (int type : {-1, 5, 7}) EXPECT_EQ(RECORD_KXR_SetAdasStartStop(type), -1);
    EXPECT_EQ(QENBB_HostAdas(RECORD_KXR_Handle(), nullptr), before);
}

TEST_F(RecordKxrTest, StreamInformationOnlyFromASuccessfulRequest) {
    // The front camera's picture, which a live stream carries with none running.
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.resolution.driveEncWidth[0] = 1920;
    info.resolution.driveEncHeight[0] = 1080;
    Use(info);
    ASSERT_EQ(RECORD_KXR_MediaInit(1, info, Args(info)), 0);
    STREAM_INFO s{};
    // Sizes that no camera here has, so it is clear whether the call wrote to the record.
    s.width = 11;
    s.height = 22;
    ASSERT_EQ(RECORD_KXR_StreamingGetInfo(&s), 0);
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    // Without an engine the request fails and the record keeps its size.
    RECORD_KXR_DeInit();
    s.width = 11;
    s.height = 22;
    EXPECT_NE(RECORD_KXR_StreamingGetInfo(&s), 0);
    EXPECT_EQ(s.width, 11);
    EXPECT_EQ(s.height, 22);
    // Brings the engine back, so that TearDown stops an adapter that is set up, as after the other
    // tests.
    const uint8_t idx[3] = {0, 0, 0};
    const int32_t res[3] = {-1, -1, -1};
    RECORD_KXR_Init(0, idx, res);
}

}  // namespace
