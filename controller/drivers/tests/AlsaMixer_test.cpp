/*
 * Checks the mixer functions and the speaker and microphone drivers by the values that land on the
 * codec's controls. Each test sets levels, then reads the controls back through the fixture's
 * Mixer, whose map is keyed by control name. Some tests change the codec or its configuration to
 * force failures and compare the return codes. Expected levels are scaled to a control's range and
 * cut to whole steps.
 */
#include "AlsaMixer.h"

#include <map>
#include <string>

#include "AudioFixture.h"
#include "CMic.h"
#include "CSpeaker.h"

namespace {

class MixerLevels : public AudioFixture {};

// Rows address these names by index, the last being the gain that varies with the level. The order
// matters for the gap test too: controls ahead of a missing one get set, while "AIF1 AD0L Mixer
// ADCL" behind it does not.
const char* const kChain[] = {"LADC input Mixer LINEINL",   "ADC volume",           "ADC input gain control",
                              "AIF1 ADC timeslot 0 volume", "AIF1 AD0L Mixer ADCL", "LADC input Mixer MIC1 boost",
                              "MIC1 boost AMP gain control"};

TEST_F(MixerLevels, LevelsLandOnTheCodecsControlsAndAmixerReadsThemBack) {
    struct Row {
        int type, level;
        std::map<std::string, long> want;
    };
    const std::map<std::string, long> micOn = {{kChain[0], 1},   {kChain[1], 160}, {kChain[2], 10},
                                               {kChain[3], 160}, {kChain[4], 1},   {kChain[5], 1}};
    // The gain runs to 8: level 49 gives 8 x 49 / 100 = 3.92, cut to 3. The other six controls
    // have the same values at both levels above 0.
    auto mic = [&](long gain) {
        auto m = micOn;
        m[kChain[6]] = gain;
        return m;
    };
    std::map<std::string, long> micOff;
    for (const char* c : kChain) micOff[c] = 0;
    const Row rows[] = {
        {ALSA_MIXER_SPEAKER, 50, {{"lineout volume", 31}}},  // 63 x 50 / 100
        {ALSA_MIXER_SPEAKER, 100, {{"lineout volume", 63}}},
        {ALSA_MIXER_SPEAKER, 0, {{"lineout volume", 0}}},
        {ALSA_MIXER_MIC, 100, mic(8)},
        {ALSA_MIXER_MIC, 49, mic(3)},
        {ALSA_MIXER_MIC, 0, micOff},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(AlsaMixerVolume(r.type, r.level), 0) << r.type << "/" << r.level;
        const auto values = Mixer();
        for (const auto& w : r.want) EXPECT_EQ(values.at(w.first), w.second) << w.first << " at " << r.level;
    }
    EXPECT_NE(AlsaMixerHandle(), nullptr) << "kept open after a success";
    // The last speaker row left the control at 0, so it is raised again to give amixer a value
    // worth reading.
    EXPECT_EQ(AlsaMixerVolume(ALSA_MIXER_SPEAKER, 50), 0);
#ifndef BB_CROSS_BUILD
    // The board root's amixer is the host's, which cannot load the mixer
    // plugin of a build for another machine.
    EXPECT_EQ(AmixerRead("lineout volume"), 31) << "another program sees what was set";
#endif

    // Without this close the handle from the calls above would still be open, and the null check
    // could not show that type 1 opens nothing.
    AlsaMixerClose();
    EXPECT_EQ(AlsaMixerVolume(1, 50), 1);
    EXPECT_EQ(AlsaMixerHandle(), nullptr) << "type 1 opens nothing";
}

TEST_F(MixerLevels, AFailureClosesTheMixerWithItsCodeAndTheNextCallOpensAgain) {
    Codec("omit \"lineout volume\"");
    EXPECT_EQ(AlsaMixerVolume(ALSA_MIXER_SPEAKER, 50), 6);
    EXPECT_EQ(AlsaMixerHandle(), nullptr);
    // The microphone's controls do not include the omitted one, so this succeeds although the
    // codec is still incomplete.
    EXPECT_EQ(AlsaMixerVolume(ALSA_MIXER_MIC, 100), 0) << "opened again";

    // A gap in the capture chain: the controls before it keep their sets.
    AlsaMixerClose();
    Codec("omit \"AIF1 ADC timeslot 0 volume\"");
    // Clears the values of the successful microphone call above; its 1 on "AIF1 AD0L Mixer ADCL"
    // would otherwise spoil the check for 0.
    board.Write("/run/mixer", "");
    EXPECT_EQ(AlsaMixerVolume(ALSA_MIXER_MIC, 100), 6);
    EXPECT_EQ(Mixer().at("ADC input gain control"), 10);
    EXPECT_EQ(Mixer().at("LADC input Mixer LINEINL"), 1);
    EXPECT_EQ(Mixer().at("AIF1 AD0L Mixer ADCL"), 0) << "nothing after the gap is set";

    // No codec at all: the attach fails.
    AlsaMixerClose();
    board.Write("/etc/asound.conf", "ctl.!default { type hw card 31 }\n");
    // Code 3 sets a failed attach apart from the 6 that a missing control gives.
    EXPECT_EQ(AlsaMixerVolume(ALSA_MIXER_SPEAKER, 50), 3);
    EXPECT_EQ(AlsaMixerHandle(), nullptr);
    // Nor without the root's configuration: never the host's own card.
    BoardUnlink("/etc/asound.conf");
    EXPECT_EQ(AlsaMixerVolume(ALSA_MIXER_SPEAKER, 50), 3);
    EXPECT_EQ(AmixerRead("lineout volume"), -1);
}

TEST_F(MixerLevels, TheAmixerCommandRunsThroughTheShell) {
    EXPECT_EQ(AmixerCommand(2, 40), 0);
    // Two journal entries are expected for one command, the shell's and the amixer stub's, both
    // with type 2 turned into "OUT".
    EXPECT_EQ(Journaled("sh amixer OUT 40"), 1);
    EXPECT_EQ(Journaled("stub amixer OUT 40"), 1);
}

TEST_F(MixerLevels, ANewSpeakerIsUnmutedAtFiftyAndVolumeZeroMutesIt) {
    CSpeaker s(13, "Speaker Driver");
    EXPECT_EQ(s.GetMute(), 0);
    EXPECT_EQ(s.GetVolume(), 50);
    EXPECT_EQ(Mixer().at("lineout volume"), 31);
    EXPECT_EQ(CountLogged("Unmute(0)"), 1);
    EXPECT_EQ(CountLogged("SetVolume(0). Volume - 50"), 1);

    s.SetVolume(0);
    EXPECT_EQ(s.GetMute(), 1);
    EXPECT_EQ(Mixer().at("lineout volume"), 0);
    EXPECT_EQ(s.Unmute(), 0) << "nothing to unmute at volume 0";
    // Unlike Unmute at volume 0, a level above 0 lifts the mute by itself.
    s.SetVolume(80);
    EXPECT_EQ(s.GetMute(), 0);
    EXPECT_EQ(s.Mute(), 1);
    // The second call returns 0 because the speaker is already muted.
    EXPECT_EQ(s.Mute(), 0);
    EXPECT_EQ(Mixer().at("lineout volume"), 0);
    s.SetVolumeWithoutMute(60);
    EXPECT_EQ(s.GetMute(), 1) << "the flag stays";
    // 63 x 60 / 100 is 37.8, so the level reaches the codec although GetMute still reports 1.
    EXPECT_EQ(Mixer().at("lineout volume"), 37);
}

TEST_F(MixerLevels, AMutedSpeakerGivesAPromptItsLevelAndTempMuteSilencesItAgain) {
    CSpeaker s(13, "Speaker Driver");
    s.Mute();
    EXPECT_EQ(s.SetTempVolume(80), 1) << "the caller learns the speaker is muted";
    // 63 x 80 / 100 = 50.4, cut to 50.
    EXPECT_EQ(Mixer().at("lineout volume"), 50);
    s.TempMute();
    EXPECT_EQ(Mixer().at("lineout volume"), 0);
    EXPECT_EQ(s.GetMute(), 1);

    // Not muted: the same level again changes nothing.
    s.Unmute();
    EXPECT_EQ(s.SetTempVolume(40), 0);
    EXPECT_EQ(Mixer().at("lineout volume"), 25);
    // Takes away the lines of the first SetTempVolume(40), so that the check below sees only what
    // the repeated call logs.
    TakeLog();
    EXPECT_EQ(s.SetTempVolume(40), 0);
    EXPECT_FALSE(Logged("SetTempVolume"));
}

TEST_F(MixerLevels, TheMicrophoneLevelIsSetWhileMutedAndTheFlagStays) {
    CMic m(14, "Mic Driver");
    EXPECT_EQ(Mixer().at("MIC1 boost AMP gain control"), 8);
    m.Mute();
    EXPECT_EQ(Mixer().at("ADC volume"), 0);
    m.SetVolume(50);
    EXPECT_EQ(m.GetMute(), 1);
    // 8 x 50 / 100 = 4, in place of the 8 a new microphone starts with.
    EXPECT_EQ(Mixer().at("MIC1 boost AMP gain control"), 4);
    m.Mute();
    m.Unmute();
    EXPECT_EQ(m.GetMute(), 0);
    // Unmuting brings back the level chosen while muted, not the initial one.
    EXPECT_EQ(Mixer().at("MIC1 boost AMP gain control"), 4);
    EXPECT_EQ(Mixer().at("LADC input Mixer MIC1 boost"), 1);
}

}  // namespace
