/*
 * Checks which prompt requests reach the speaker driver, and with what arguments. One test walks
 * AppPlayWav through a table of gate states and compares its result with the prompts the scenario
 * collected. The other covers the voice calls, which take their volume from the speaker driver
 * instead of an argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppPlay.h"
#include "AppScenario.h"
#include "AppShell.h"
#include "DeviceDrv.h"
#include "setting.h"

namespace {

struct GateCase {
    const char* what;
    bool quickOff;
    bool loaded;
    int speakerSetting;  // 0-2
    int ment;
    int force;
    int priority;
    int result;
    const char* prompt;  // "" when nothing is queued
};

TEST(AppPlayWav, Gate) {
    const GateCase cases[] = {
        {"plays", false, true, 2, 1, 0, 0, 1, "Play(7,-1,-1,30)"},
        {"high priority goes ahead", false, true, 2, 1, 0, 1, 1, "HighPriorityPlay(7,-1,-1,30)"},
        {"voice guidance off", false, true, 2, 0, 0, 0, 0, ""},
        {"forced by a volume test", false, true, 2, 0, 1, 0, 1, "Play(7,-1,-1,30)"},
        {"before the settings load everything plays", false, false, 0, 0, 0, 0, 1, "Play(7,-1,-1,30)"},
        {"quick power-off silences all", true, false, 2, 1, 1, 1, 0, ""},
    };
    for (const GateCase& c : cases) {
        bbtest::AppScenario s;
        SettingTestReset();
        // Without this load a ment of 0 does not silence the prompt. The quick power-off row skips
        // the load too, yet stays silent even with force and priority at 1, so that flag outranks
        // the rest.
        if (c.loaded) SettingLoad(0);
        SetSpeakerVolumeSettingValue(c.speakerSetting);
        SetVoiceMentValue(c.ment);
        AppSetPromptForce(c.force);
        AppSetQuickPowerOff(c.quickOff ? 1 : 0);
        EXPECT_EQ(AppPlayWav(7, -1, -1, 30, c.priority), c.result) << c.what;
        const std::vector<std::string> prompts = s.TakePrompts();
        if (*c.prompt == '\0') {
            EXPECT_TRUE(prompts.empty()) << c.what;
        } else {
            EXPECT_EQ(prompts, std::vector<std::string>{c.prompt}) << c.what;
        }
        // Put both flags back, so that no later row or test starts out forced or silenced.
        AppSetPromptForce(0);
        AppSetQuickPowerOff(0);
    }
}

TEST(AppPlayVoice, TakesTheSpeakerVolumeAndPlaysNothingAtZero) {
    bbtest::AppScenario s;
    SettingTestReset();
    speakerDrv->SetVolume(40);
    EXPECT_EQ(AppPlayVoice(12, 0), 1);
    EXPECT_EQ(AppPlayVoice3(50, 51, -1, 1), 1);
    // The last argument, 1, picks the high-priority call for the second prompt; both carry the
    // driver's volume of 40.
    EXPECT_EQ(s.TakePrompts(), (std::vector<std::string>{"Play(12,-1,-1,40)", "HighPriorityPlay(50,51,-1,40)"}));
    speakerDrv->SetVolume(0);
    EXPECT_EQ(AppPlayVoice(12, 0), 0);
    EXPECT_TRUE(s.TakePrompts().empty());
}

}  // namespace
