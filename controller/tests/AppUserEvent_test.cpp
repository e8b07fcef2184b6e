// Keys, settings and the screen program's states through the event loop, on
// the scenario board with the real settings store.
#include "AppUserEvent.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppScenario.h"
#include "LoopEventTest.h"
#include "AppShell.h"
#include "AppUiThread.h"
#include "DeviceDrv.h"
#include "IpcMessage.h"
#include "appprocess.h"
#include "setting.h"
#include "systemmessage.h"

namespace {

using Events = bbtest::PostedEvents;

// Builds the text the scenario records for a played prompt, with the other arguments fixed, so
// that a row needs to give only the prompt's number.
std::string Prompt(int id) { return "Play(" + std::to_string(id) + ",-1,-1,60)"; }

// Finds the text anywhere in a line, so log prefixes can be left out.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Takes the posted events together with their argument, which tells a setting switched to 0 from
// one switched to 1.
Events Posted() { return bbtest::TakePosted(); }

// Takes all messages and keeps only the recorder's, so messages to other receivers are lost to
// later checks.
std::vector<int> CamwriterIds(bbtest::AppScenario& s) {
    std::vector<int> ids;
    for (const IPCMessage& m : s.TakeIpc()) {
        if (m.type == IPC_MSG_TYPE_CAMWRITER) ids.push_back(m.id);
    }
    return ids;
}

using UserEvents = bbtest::LoopEventTest;

// One key press and what it must lead to. The word joins a press status in its high bits with a
// key in its low bits: in 0x2000040, 0x2000000 is a long press and 0x40 the reset key.
struct KeyCase {
    const char* name;
    int word;
    bool recording;
    bool parking;
    bool factory;
    bool wifiOn;
    Events posted;
    std::vector<int> prompts;
    int pendingStop;  // -1 none
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << k.name; }

// LoopEventTest is a fixture already, so only the parameter interface is added; TestWithParam
// would bring in a second base test class.
class KeyMap : public UserEvents, public ::testing::WithParamInterface<KeyCase> {};

// A key press can show in three ways, and each row pins down all of them: an event posted for
// later, a prompt played at once, or a stop requested. Checking the empty ones too proves that a
// refused key does nothing else.
TEST_P(KeyMap, EachKeyWordDoesWhatTheModeAllows) {
    const KeyCase& k = GetParam();
    State(k.recording, k.parking);
    // The mode flags are set after State() and before the key, because the handler decides by what
    // they hold at that moment.
    AppState().factoryMode = k.factory ? 1 : 0;
    AppRecordStateEdit([&](MAINCTL_INFO& i) { i.wifiPowerFlag = k.wifiOn ? 1 : 0; });
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_KEY_UP, k.word));
    EXPECT_EQ(Posted(), k.posted);
    std::vector<std::string> prompts;
    for (int id : k.prompts) prompts.push_back(Prompt(id));
    EXPECT_EQ(s_.TakePrompts(), prompts);
    EXPECT_EQ(AppState().pendingStopType, k.pendingStop);
}

// The reset key shows how the state decides. A long press while driving plays prompt 6 and
// requests stop type 10, while stopped it posts the factory reset directly, and while parking it
// is ignored. The last rows hold malformed words: a press status must be exactly one of short and
// long, so 0x3000002 with both bits and 0x0000002 with neither are ignored.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMap,
    ::testing::Values(
        KeyCase{"ManualShort", 0x1000002, true, false, false, false, {{APP_MSG_ID_UI_MANUAL, 0}}, {}, -1},
        KeyCase{"ManualLongInParking", 0x2000002, true, true, false, false, {{APP_MSG_ID_UI_MANUAL, 0}}, {}, -1},
        KeyCase{"ManualInFactoryMode", 0x1000002, true, false, true, false, {}, {}, -1},
        KeyCase{"ParkKeyWhileDriving", 0x1000004, true, false, false, false, {}, {}, -1},
        KeyCase{"ParkKeyWhileParkingPowersOff", 0x2000004, true, true, false, false, {}, {52}, 19},
        KeyCase{"MicShort", 0x1000008, true, false, false, false, {{APP_MSG_ID_UI_VOICE_SETTING_CHANGE, 0}}, {}, -1},
        KeyCase{"SpeakerLong", 0x2000008, true, false, false, false, {{APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE, 0}}, {}, -1},
        KeyCase{"WifiWhileStopped", 0x1000010, false, false, false, false, {}, {54}, -1},
        KeyCase{"WifiOnWhileRecording", 0x1000010, true, false, false, false, {{APP_MSG_ID_UI_WIFI_ON, 0}}, {}, -1},
        KeyCase{"WifiOffWhileRecording", 0x2000010, true, false, false, true, {{APP_MSG_ID_UI_WIFI_OFF, 0}}, {}, -1},
        KeyCase{"ResetLongWhileDrivingStops", 0x2000040, true, false, false, false, {}, {6}, 10},
        KeyCase{"ResetLongWhileStopped", 0x2000040, false, false, false, false,
                {{APP_MSG_ID_UI_SETTING_FACTORY_RESET, 0}}, {}, -1},
        KeyCase{"ResetLongWhileParking", 0x2000040, true, true, false, false, {}, {}, -1},
        KeyCase{"ResetShort", 0x1000040, false, false, false, false, {}, {}, -1},
        KeyCase{"FormatPairWhileDriving", 0x2000020, true, false, false, false,
                {{APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0}}, {}, -1},
        KeyCase{"FormatPairWhileParking", 0x2000020, true, true, false, false, {}, {}, -1},
        KeyCase{"FormatPairWhileStopped", 0x2000020, false, false, false, false, {}, {}, -1},
        KeyCase{"RepeatWord", 0x4000002, true, false, false, false, {}, {}, -1},
        KeyCase{"TwoStatusBits", 0x3000002, true, false, false, false, {}, {}, -1},
        KeyCase{"NoStatusBit", 0x0000002, true, false, false, false, {}, {}, -1},
        KeyCase{"UnknownKey", 0x1000080, true, false, false, false, {}, {}, -1}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST_F(UserEvents, ThePowerKeyPowersOffUnlessInFactoryMode) {
    AppState().factoryMode = 1;
    // In factory mode the key only leaves a log line and the loop goes on.
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_KEY_UP, 0x1000001));
    EXPECT_TRUE(Has(s_.TakeLog(), "Factory Mode. Key Drv re-enable.\n"));
    AppState().factoryMode = 0;
    // With nothing recording there is no stop to wait for, so the same event ends the loop, and
    // Handle() returns true. While recording, the parking key in the table above leaves a pending
    // stop instead.
    State(false, false);
    EXPECT_TRUE(Handle(APP_MSG_ID_UI_KEY_UP, 0x2000001));
    EXPECT_EQ(s_.RecordInfo().offReason, 2);
    EXPECT_TRUE(Has(s_.TakePrompts(), Prompt(52)));
}

TEST_F(UserEvents, TheMicKeyTogglesSoundRecordingAndTellsTheRecorder) {
    State(true, false);
    const int before = GetVoiceRecordValue();
    // Two presses cover both directions from whatever the stored setting is, and must bring it
    // back to where it began.
    for (int press = 0; press < 2; ++press) {
        const int muted = micDrv->GetMute();
        s_.Post(APP_MSG_ID_UI_KEY_UP, 0x1000008);
        // The queue is emptied here, where Handle() would run a single event: the key merely posts
        // a settings change, and that second event does the switching.
        EXPECT_FALSE(s_.Pump());
        EXPECT_EQ(micDrv->GetMute(), muted != 0 ? 0 : 1);
        // Prompt 32 belongs to sound recording coming on, 33 to it going off.
        EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(muted != 0 ? 32 : 33)});
        std::vector<IPCMessage> sent = s_.TakeIpc();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, IPC_MSG_ID_CAMWRITER_ENCODING_AUDIO_ENCODER_SET);
        CAMWRITER_INFO carried;
        // The message carries a complete record as plain bytes, so it is copied into a real object
        // before a field is read.
        memcpy(&carried, sent[0].data, sizeof carried);
        EXPECT_EQ(carried.micMute, micDrv->GetMute());
        // The light shows recording, the opposite of mute, so its new value equals the old mute
        // value: a muted microphone (1) is now open and the light gets 1.
        EXPECT_TRUE(Has(s_.TakeDriverCalls(), "Led Driver.SetMicStatus(" + std::to_string(muted) + ")"));
    }
    EXPECT_EQ(GetVoiceRecordValue(), before);
}

// Every settings change is written to the card only while it is ready.
struct SettingCase {
    const char* name;
    int id;
    int value;
    // Reads the stored value back. A plain function pointer is enough, since a lambda that
    // captures nothing converts to it.
    int (*read)();
    int expected;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class SettingsChange : public UserEvents, public ::testing::WithParamInterface<std::tuple<SettingCase, bool>> {};

// A change must take effect in either case; the card only decides where it ends up. With a ready
// card the file appears and nothing is left to save, without one there is no file and the update
// flag stays set.
TEST_P(SettingsChange, IsStoredAndSavedOnlyWithAReadyCard) {
    const SettingCase& c = std::get<0>(GetParam());
    const bool ready = std::get<1>(GetParam());
    const std::string card = s_.Board().Path("/mnt/mmc/CONFIG/setting.cfg");
    // A file from the setup would look like a save, so it is removed first; finding one later
    // proves that this change wrote it.
    unlink(card.c_str());
    if (!ready) sdcardDrv->SetSDStatus(0, 0);
    EXPECT_FALSE(Handle(c.id, c.value));
    EXPECT_EQ(c.read(), c.expected);
    struct stat st {};
    EXPECT_EQ(stat(card.c_str(), &st) == 0, ready);
    EXPECT_EQ(IsSettingUpdate() != 0, !ready);
}

// Combine() runs each of the five settings with and without a ready card, which makes ten tests.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsChange,
    ::testing::Combine(
        ::testing::Values(SettingCase{"VoiceRecordOff", APP_MSG_ID_UI_VOICE_SETTING_CHANGE, 0, GetVoiceRecordValue, 0},
                          SettingCase{"Guidance", APP_MSG_ID_UI_VOICE_MENT_CHANGE, 0, GetVoiceMentValue, 0},
                          SettingCase{"EventSound", APP_MSG_ID_UI_EVENT_SOUND_CHANGE, 0, [] { return GetSettingValue(SETTING_ID_EVENT_SOUND); }, 0},
                          SettingCase{"SpeakerOff", APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE, 0,
                                      GetSpeakerVolumeSettingValue, 0},
                          SettingCase{"VolumeSet", APP_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST, 1,
                                      GetSpeakerVolumeSettingValue, 1}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<SettingCase, bool>>& i) {
        // Both runs of a setting share its name, and googletest needs unique ones, hence the
        // ending.
        return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "CardReady" : "NoCard");
    });

// Switching the speaker off also switches the voice guidance off, and switching it on brings both
// back.
TEST_F(UserEvents, TheSpeakerSettingSwitchesTheSpeakerAndItsGuidance) {
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE, 0));
    EXPECT_EQ(speakerDrv->GetMute(), 1);
    EXPECT_EQ(GetVoiceMentValue(), 0);
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(40)});
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE, 1));
    EXPECT_EQ(speakerDrv->GetMute(), 0);
    EXPECT_EQ(GetVoiceMentValue(), 1);
    // The argument 1 only means on; the volume stored is the speaker's default.
    EXPECT_EQ(GetSpeakerVolumeSettingValue(), GetSpeakerDefaultVolume());
    EXPECT_EQ(s_.TakePrompts().size(), 1u);
}

// A recording alone is not enough: without a rear camera the change is refused, logged and not
// passed to the recorder.
TEST_F(UserEvents, APipChangeNeedsARecordingWithARearCamera) {
    State(true, false);
    const int type = GetSettingValue(SETTING_ID_PIP_TYPE);
    // One more than the current type, so that a change wrongly accepted would be seen in the
    // setting.
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_PIP_TYPE_CHANGE, type + 1));
    EXPECT_EQ(GetSettingValue(SETTING_ID_PIP_TYPE), type);
    EXPECT_TRUE(Has(s_.TakeLog(), "[ERROR] Can't change pip.(1, 0)\n"));
    EXPECT_TRUE(CamwriterIds(s_).empty());
}

TEST_F(UserEvents, ResetsAndUpgradesEndTheLoopWithTheirCommand) {
    struct Row {
        int id;
        int command, subtype;
    };
    // These events end the loop at once. Only the settings reset carries a subtype, 12, with
    // command 7; both upgrades leave it at 0.
    for (const Row& r : {Row{APP_MSG_ID_UI_SETTING_RESET, 7, 12}, Row{APP_MSG_ID_UI_MICOM_UPGRADE_DONE, 7, 0},
                         Row{APP_MSG_ID_UI_AP_UPGRADE_DONE, 7, 0}}) {
        ASSERT_TRUE(Handle(r.id)) << r.id;
        EXPECT_EQ(s_.Exit().command, r.command);
        EXPECT_EQ(s_.Exit().subtype, r.subtype);
    }
    // The settings initialisation keeps the time zone and the language.
    SetNetTimeZoneSettingValue(29);
    // The time zone and the language get values that must survive. The guidance is set to 0 to
    // show that an ordinary setting returns to its default.
    SetLanguageTypeValue(1);
    SetVoiceMentValue(0);
    s_.Board().Write("/mnt/userdata/network_ap.cfg", "SSID=mine\n");
    ASSERT_TRUE(Handle(APP_MSG_ID_UI_SETTING_INIT));
    EXPECT_EQ(s_.Exit().command, 7);
    EXPECT_EQ(s_.Exit().subtype, 0);
    EXPECT_EQ(GetNetTimeZoneSettingValue(), 29);
    EXPECT_EQ(GetLanguageTypeValue(), 1);
    EXPECT_EQ(GetVoiceMentValue(), GetSettingDefaultValue(SETTING_ID_VOICE_GUIDE));
    struct stat st {};
    // stat() fails once the file is gone: the access point's configuration must not outlive the
    // initialisation.
    EXPECT_NE(stat(s_.Board().Path("/mnt/userdata/network_ap.cfg").c_str(), &st), 0);
}

TEST_F(UserEvents, AFactoryResetFormatsForANewLayoutAndWaitsForAPendingStop) {
    // A changed space ratio means a new layout of the card, so the first reset event posts a
    // format and the loop carries on.
    SetNetMemorySpaceAssignRatioSettingValue(3);
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_SETTING_FACTORY_RESET));
    EXPECT_EQ(Posted(), (Events{{APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0}}));
    EXPECT_EQ(s_.TakePrompts(), std::vector<std::string>{Prompt(3)});
    // Same layout, a stop still pending: no reset yet.
    AppState().pendingStopType = 2;
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_SETTING_FACTORY_RESET));
    EXPECT_TRUE(Has(s_.TakeLog(), ">>>>> wait for stopping(APP_MSG_ID_UI_SETTING_FACTORY_RESET) <<<<<\n"));
    // Cleared by hand, as if the stop had finished. The same event, sent for the third time, now
    // gets through and ends with 7 and 12, just as the plain settings reset does.
    AppState().pendingStopType = -1;
    ASSERT_TRUE(Handle(APP_MSG_ID_UI_SETTING_FACTORY_RESET));
    EXPECT_EQ(s_.Exit().command, 7);
    EXPECT_EQ(s_.Exit().subtype, 12);
}

TEST_F(UserEvents, LeavingThePlayerOrTheSettingsRecordsAgainInTheCurrentMode) {
    // Nothing is recording and the mode is parking; the mode is what decides which start is posted
    // on leaving.
    State(false, true);
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_ENTER_PLAY));
    EXPECT_EQ(s_.Info().playEnter, 1);
    const std::vector<std::string> calls = s_.TakeDriverCalls();
    EXPECT_TRUE(Has(calls, "Led Driver.SetStatusMode(20)"));
    EXPECT_TRUE(Has(calls, "Battery Driver.MonitorDisable()"));
    // The argument of the exit event becomes the menu flag, apart from the recording being started
    // again.
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_EXIT_PLAY, 1));
    EXPECT_EQ(s_.Info().playEnter, 0);
    EXPECT_EQ(s_.Info().menuOn, 1);
    EXPECT_EQ(Posted(), (Events{{APP_MSG_ID_UI_PARK_START, 0}}));

    State(false, false);
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_ENTER_SETTING));
    EXPECT_EQ(s_.Info().settingEnter, 1);
    // The same way out in driving mode, which posts a drive start.
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_EXIT_SETTING, 0));
    EXPECT_EQ(s_.Info().settingEnter, 0);
    EXPECT_EQ(Posted(), (Events{{APP_MSG_ID_UI_DRIVE_START, 0}}));
    // The second form only leaves.
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_ENTER_SETTING));
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_EXIT_SETTING_2, 0));
    EXPECT_EQ(s_.Info().settingEnter, 0);
    // Nothing posted means that no recording is started, although the settings flag is cleared as
    // before.
    EXPECT_TRUE(Posted().empty());
}

TEST_F(UserEvents, AVolumePreviewOfStepZeroIsNotForcedPastSilentPrompts) {
    SetVoiceMentValue(0);  // prompts off
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_VOLUME_TEST, 0));
    EXPECT_TRUE(s_.TakePrompts().empty());
    // The force that lets a prompt through the silent setting must not stay on, or later prompts
    // would be heard as well. The same is checked after the audible preview.
    EXPECT_EQ(AppGetPromptForce(), 0);
    // A preview plays at the asked step but must put the speaker back to this volume afterwards.
    const int kept = speakerDrv->GetVolume();
    EXPECT_FALSE(Handle(APP_MSG_ID_UI_NETWORK_VOLUME_TEST, 2));
    const std::vector<std::string> prompts = s_.TakePrompts();
    ASSERT_EQ(prompts.size(), 1u);
    // rfind() from position 0 matches only at the start of the text, so the prompt's number is
    // checked and its remaining arguments are left open.
    EXPECT_EQ(prompts[0].rfind("HighPriorityPlay(50,", 0), 0u) << prompts[0];
    EXPECT_EQ(AppGetPromptForce(), 0);
    EXPECT_EQ(speakerDrv->GetVolume(), kept);
}

// The flag works once: the first event sends a wait of 2000 and clears it, so the second,
// otherwise identical, sends 1000.
TEST_F(UserEvents, TheFirstIspSetWaitsLonger) {
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.firstIspSet = 1; });
    for (int32_t expected : {2000, 1000}) {
        EXPECT_FALSE(Handle(APP_MSG_ID_UI_ENCODING_ISP_SET, 3));
        const std::vector<IPCMessage> sent = s_.TakeIpc();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, IPC_MSG_ID_CAMWRITER_ENCODING_ISP_UPDATED);
        ASSERT_EQ(sent[0].size, 4);
        int32_t wait = 0;
        // The payload is four raw bytes; copying them avoids reading an integer through a byte
        // pointer.
        memcpy(&wait, sent[0].data, sizeof wait);
        EXPECT_EQ(wait, expected);
    }
}

// Each event must send the recorder exactly the one message in its row. LCD off and the screen
// saver lead to the same display stop.
TEST_F(UserEvents, DisplayAndLiveViewEventsReachTheRecorder) {
    struct Row {
        int id;
        std::vector<int> sent;
    };
    for (const Row& r : {Row{APP_MSG_ID_UI_LCD_OFF, {IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP}},
                         Row{APP_MSG_ID_UI_SCREENSAVER_ON, {IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_STOP}},
                         Row{APP_MSG_ID_UI_PREVIEW_ON, {IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_DISPLAY_START}},
                         Row{APP_MSG_ID_UI_FRONT_LIVE_OFF, {IPC_MSG_ID_CAMWRITER_ENCODING_LIVE_STOP}}}) {
        EXPECT_FALSE(Handle(r.id));
        EXPECT_EQ(CamwriterIds(s_), r.sent) << r.id;
    }
    // Read once after the whole loop, so it is the stop type the four events leave behind
    // together.
    EXPECT_EQ(AppState().pendingStopType, 33);
}

}  // namespace
