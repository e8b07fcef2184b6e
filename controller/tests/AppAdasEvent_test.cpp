// Driver-assistance warnings on the event loop: the alarms of each kind, the
// refusals, one warning shown at a time, the end, and the region settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AppRecordState.h"
#include "AppScenario.h"
#include "AppTimer.h"
#include "IpcMessage.h"
#include "setting.h"

namespace {

// Setting number handed to SaveSettingValue. Of the values the tests write, 0 plays nothing, 1
// plays the kind's own prompt, 2 plays prompt 50 alone and 3 plays 50 followed by the kind's own.
constexpr int kAudioAlarm = 155;
constexpr int kLedAlarm = 157;

using bbtest::AnyHas;


// Writes the recording state straight into the controller's record instead of posting a start.
// Clearing adasStatus keeps the next warning from counting as a repeat, and clearing eventStatus
// makes its end return to LED mode 5 rather than 8.
void Recording(int mode) {
    AppRecordStateEdit([mode](MAINCTL_INFO& i) {
        i.recordStatus = 1;
        i.recordMode = mode;
        i.adasStatus = 0;
        i.eventStatus = 0;
    });
}

struct Row {
    const char* name;
    int start;
    int end;
    // The adasStatus expected while the warning is shown; the end event brings it back to 0.
    int state;
    int led;
    int prompt;  // -1 none
    int timer;
};

// Both LDWS rows share the end event, state, LED mode, prompt and timer, so they differ only in
// the event that starts them.
const Row kRows[] = {
    {"LdwsLeft", APP_MSG_ID_UI_LDWS, APP_MSG_ID_UI_LDWS_END, 1, 16, 18, APP_TIMER_ID_LDWS_DISPLAY},
    {"LdwsRight", APP_MSG_ID_UI_LDWS_2, APP_MSG_ID_UI_LDWS_END, 1, 16, 18, APP_TIMER_ID_LDWS_DISPLAY},
    {"Fcws", APP_MSG_ID_UI_FCWS, APP_MSG_ID_UI_FCWS_END, 2, 15, 17, APP_TIMER_ID_FCWS_DISPLAY},
    {"StopGo", APP_MSG_ID_UI_STOP_GO, APP_MSG_ID_UI_STOP_GO_END, 3, 17, 19, APP_TIMER_ID_STOP_GO_DISPLAY},
    {"Signal", APP_MSG_ID_UI_SIGNAL, APP_MSG_ID_UI_SIGNAL_END, 4, 15, 117, APP_TIMER_ID_SIGNAL_DISPLAY},
    {"Rcws", APP_MSG_ID_UI_RCWS, APP_MSG_ID_UI_RCWS_END, 5, 15, 118, APP_TIMER_ID_RCWS_DISPLAY},
    {"Pcws", APP_MSG_ID_UI_PCWS, APP_MSG_ID_UI_PCWS_END, 6, 18, -1, APP_TIMER_ID_PCWS_DISPLAY},
    {"PcwsRear", APP_MSG_ID_UI_PCWS_REAR, APP_MSG_ID_UI_PCWS_REAR_END, 7, 18, -1, APP_TIMER_ID_PCWS_REAR_DISPLAY},
};

TEST(AdasWarnings, EachKindShowsItsLedPromptAndTimerForEveryAudioAlarm) {
    for (const Row& r : kRows) {
        bbtest::AppScenario s;
        for (int audio = 0; audio <= 3; ++audio) {
            SCOPED_TRACE(std::string(r.name) + " audio " + std::to_string(audio));
            SaveSettingValue(kAudioAlarm, audio);
            Recording(0);
            // Drops the calls made so far, because the LED modes below are compared for equality
            // and must come from this warning alone.
            s.TakeDriverCalls();
            s.Post(r.start);
            s.Pump();
            EXPECT_EQ(s.Info().adasStatus, r.state);
            // Indexing the map gives 0 for a timer that is not armed, so this also proves that the
            // timer was started.
            EXPECT_EQ(s.ArmedTimers()[r.timer], 3000);
            std::vector<std::string> prompts = s.TakePrompts();
            std::vector<std::string> want;
            // The list stays empty when the alarm is off or the kind has no prompt, and the size
            // check then demands silence. For Fcws, with prompt 17, audio 1 expects
            // "HighPriorityPlay(17,-1,-1," and audio 3 expects "HighPriorityPlay(50,17,-1,".
            if (r.prompt >= 0 && audio > 0) {
                const std::string ids = audio == 1   ? std::to_string(r.prompt) + ",-1,-1"
                                        : audio == 2 ? "50,-1,-1"
                                                     : "50," + std::to_string(r.prompt) + ",-1";
                want.push_back("HighPriorityPlay(" + ids + ",");
            }
            // A mismatch has to end the test here, since the loop below indexes prompts by the
            // length of want. Only the start of each call is compared, up to the comma after the
            // third id.
            ASSERT_EQ(prompts.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(prompts[i].compare(0, want[i].size(), want[i]), 0) << prompts[i];
            EXPECT_EQ(bbtest::LedModes(s.TakeDriverCalls()), std::vector<int>{r.led});
            // The end puts the recording's LED mode back.
            s.Post(r.end);
            s.Pump();
            EXPECT_EQ(s.Info().adasStatus, 0);
            EXPECT_EQ(bbtest::LedModes(s.TakeDriverCalls()), std::vector<int>{5});
        }
    }
    SaveSettingValue(kAudioAlarm, 1);
}

TEST(AdasWarnings, RefusedWhileStoppedOrParkingWithoutChangingTheState) {
    bbtest::AppScenario s;
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.recordStatus = 0; });
    s.Post(APP_MSG_ID_UI_LDWS);
    s.Post(APP_MSG_ID_UI_PCWS);
    s.Pump();
    std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(AnyHas(log, "[ERROR] Already record is stopped. LDWS warning is cancel.\n"));
    EXPECT_EQ(s.Info().adasStatus, 0);
    Recording(1);
    s.Post(APP_MSG_ID_UI_STOP_GO);
    s.Post(APP_MSG_ID_UI_PCWS_REAR);
    s.Pump();
    log = s.TakeLog();
    EXPECT_TRUE(AnyHas(log, "[ERROR] Record mode is Park. park record did not support STOP&GO.\n"));
    // The rear warning is refused without a log line that names it, unlike STOP&GO above.
    EXPECT_FALSE(AnyHas(log, "PCWS Rear"));
    EXPECT_EQ(s.Info().adasStatus, 0);
    EXPECT_TRUE(s.TakePrompts().empty());
    EXPECT_TRUE(bbtest::LedModes(s.TakeDriverCalls()).empty());
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_STOP_GO_DISPLAY), 0u);
}

TEST(AdasWarnings, OneWarningAtATime) {
    bbtest::AppScenario s;
    SaveSettingValue(kAudioAlarm, 1);
    Recording(0);
    // Another kind replaces the shown one, whose timer stops.
    s.Post(APP_MSG_ID_UI_LDWS);
    // Posted before the first Pump, so both are handled in one run and in order: LED mode 16 for
    // LDWS, then 15 for FCWS.
    s.Post(APP_MSG_ID_UI_FCWS);
    s.Pump();
    EXPECT_EQ(s.Info().adasStatus, 2);
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_LDWS_DISPLAY), 0u);
    EXPECT_EQ(s.ArmedTimers()[APP_TIMER_ID_FCWS_DISPLAY], 3000);
    EXPECT_EQ(bbtest::LedModes(s.TakeDriverCalls()), (std::vector<int>{16, 15}));
    s.TakePrompts();
    // The same kind again is skipped...
    s.Post(APP_MSG_ID_UI_FCWS);
    s.Pump();
    EXPECT_TRUE(AnyHas(s.TakeLog(), "[ERROR] Already FCWS is started. repeat warning skip.\n"));
    EXPECT_TRUE(s.TakePrompts().empty());
    // ...but a rear collision warning plays again and restarts its timer.
    s.Post(APP_MSG_ID_UI_RCWS);
    s.Pump();
    // 2000 ms is short of the 3000 ms display time, so the first warning is still shown when the
    // second arrives.
    s.Advance(2000);
    s.Post(APP_MSG_ID_UI_RCWS);
    s.Pump();
    EXPECT_EQ(s.TakePrompts().size(), 2u);
    EXPECT_EQ(s.ArmedTimers()[APP_TIMER_ID_RCWS_DISPLAY], 3000);
    // An event recording shown on the LEDs comes back at the end.
    AppRecordStateEdit([](MAINCTL_INFO& i) { i.eventStatus = 1; });
    s.TakeDriverCalls();
    s.Post(APP_MSG_ID_UI_RCWS_END);
    s.Pump();
    EXPECT_EQ(bbtest::LedModes(s.TakeDriverCalls()), std::vector<int>{8});
}

TEST(AdasWarnings, WithoutTheLedAlarmTheLedsStayAsTheyAre) {
    bbtest::AppScenario s;
    SaveSettingValue(kLedAlarm, 0);
    Recording(0);
    s.TakeDriverCalls();
    s.Post(APP_MSG_ID_UI_PCWS);
    s.Post(APP_MSG_ID_UI_PCWS_END);
    s.Pump();
    EXPECT_TRUE(bbtest::LedModes(s.TakeDriverCalls()).empty());
    EXPECT_EQ(s.Info().adasStatus, 0);
    SaveSettingValue(kLedAlarm, 1);
}

TEST(AdasWarnings, RegionsGoToTheRecorderWithTheRecord) {
    bbtest::AppScenario s;
    s.Post(APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL, 11, 22);
    s.Post(APP_MSG_ID_UI_ADAS_REAR_REGION_HORIZON, 33, 44);
    s.Post(APP_MSG_ID_UI_ADAS_REGION_SAVE, 5, 6);
    s.Pump();
    // Keeps only what goes to the recorder. The count of two below means one message for each
    // region event and none for the save.
    std::vector<IPCMessage> sent;
    for (const IPCMessage& m : s.TakeIpc()) {
        if (m.type == IPC_MSG_TYPE_CAMWRITER) sent.push_back(m);
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, IPC_MSG_ID_CAMWRITER_ADAS_FRONT_REGION);
    EXPECT_EQ(sent[1].id, IPC_MSG_ID_CAMWRITER_ADAS_REAR_REGION);
    CAMWRITER_INFO r{};
    memcpy(&r, sent[0].data, sizeof r);
    EXPECT_EQ(r.adasParam.ldwsLeftAngle, 11);
    EXPECT_EQ(r.adasParam.ldwsRightAngle, 22);
    memcpy(&r, sent[1].data, sizeof r);
    EXPECT_EQ(r.adasParam.ldwsLeftAngle, 33);
    EXPECT_EQ(r.adasParam.ldwsRightAngle, 44);
    // 5 and 6 are the two parameters of the save event, which tie this log line to it.
    EXPECT_TRUE(AnyHas(s.TakeLog(), "app Ui msg : APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL ver(5), hori(6)\n"));
}

}  // namespace
