/*
 * Checks how prompt ids map to wave paths, and how a voice pack is installed from a tar archive on
 * a simulated board. The fixture builds a small source pack of two generated tones and a version
 * file. The install tests tar some of it onto the card, run the updater, then compare its result,
 * the prompts played, the installed tree and what is left on the card. The code under test takes
 * board paths such as /mnt/mmc/voice_eng.tar, while shell commands and direct file checks need the
 * host path that Board().Path gives. Prompts, log lines and IPC records are used up when taken, so
 * older ones are drained before the step being measured.
 */
#include "AppVoicePack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AppScenario.h"
#include "IpcMessage.h"
#include "PhoneRecords.h"
#include "BoardPath.h"
#include "setting.h"

namespace fs = std::filesystem;

namespace {

// The sampled ids sit where the lookup changes: 104 and 109 live in the upgrade folder while 110
// is back in wav, 121 has a file only in the pack, and 127 and -1 must give null for both voices
// rather than a path.
TEST(AppWavPath, EachIdHasItsStemInTheTableOfTheLanguage) {
    struct Row {
        int id;
        const char* builtIn;  // null: no file
        // Also null when the id has no file in the pack.
        const char* pack;
    };
    const Row rows[] = {
        {0, "/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng/start_system.wav",
         "/mnt/blackbox/other/wav/start_system.wav"},
        {4, "/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng/start_drive.wav", "/mnt/blackbox/other/wav/start_drive.wav"},
        {56, "/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng/touch.wav", "/mnt/blackbox/other/wav/touch.wav"},
        {69, "/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng/no_rear.wav", "/mnt/blackbox/other/wav/no_rear.wav"},
        {104, "/mnt/blackbox/upgrade/eng/start_system.wav", "/mnt/blackbox/other/upgrade/start_system.wav"},
        {109, "/mnt/blackbox/upgrade/eng/system_reset.wav", "/mnt/blackbox/other/upgrade/system_reset.wav"},
        {110, "/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng/park_motion.wav",
         "/mnt/blackbox/other/wav/park_motion.wav"},
        {121, nullptr, "/mnt/blackbox/other/wav/fvsa_effect.wav"},
        {125, "/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng/user_voice_pack_update_success.wav",
         "/mnt/blackbox/other/wav/user_voice_pack_update_success.wav"},
        {127, nullptr, nullptr},
        {-1, nullptr, nullptr},
    };
    for (const Row& r : rows) {
        // The first argument of AppWavPathOf picks the table: 1 is the built-in voice, 0 the
        // installed pack.
        for (int builtIn : {1, 0}) {
            const char* want = builtIn != 0 ? r.builtIn : r.pack;
            const char* got = AppWavPathOf(builtIn, r.id);
            if (want == nullptr) {
                EXPECT_EQ(got, nullptr) << r.id;
            } else {
                ASSERT_NE(got, nullptr) << r.id;
                EXPECT_STREQ(got, want) << r.id;
            }
        }
    }
    SettingTestReset();
    // AppGetWavPath takes no flag and chooses by the stored language: 1 leads to the built-in file
    // for id 4, 3 to the pack's file for the same id.
    SetLanguageTypeValue(1);
    EXPECT_STREQ(AppGetWavPath(4), rows[1].builtIn);
    SetLanguageTypeValue(3);
    EXPECT_STREQ(AppGetWavPath(4), rows[1].pack);
    // The language would otherwise stay set for whichever test runs next.
    SettingTestReset();
}

// Reads in binary so wave data compares byte for byte. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class VoicePack : public ::testing::Test {
protected:
    // The source pack holds exactly three files, which is the count the install tests expect
    // afterwards. The tones differ in pitch (300 and 500 Hz), so a wave stored under the wrong
    // name would show up in a byte comparison.
    void SetUp() override {
        SettingTestReset();
        src_ = s_.Board().Path("/tmp/src");
        Sh("mkdir -p '" + src_ + "/wav' '" + src_ + "/upgrade' && printf '2.0.1' > '" + src_ + "/version.txt'" +
           " && sox -n -r 8000 -c 1 -b 16 '" + src_ + "/wav/start_drive.wav' synth 0.1 sine 300" +
           " && sox -n -r 8000 -c 1 -b 16 '" + src_ + "/upgrade/upgrade.wav' synth 0.1 sine 500");
        // Drops prompts from before the test body, so that an expected list of one entry means one
        // prompt from the update.
        s_.TakePrompts();
    }
    void TearDown() override { SettingTestReset(); }

    // The fatal assertion returns from this helper only. The test is marked as failed, but its
    // body goes on with the next statement.
    void Sh(const std::string& cmd) {
        std::string out;
        ASSERT_EQ(bbtest::RunCapture(cmd + " 2>&1", &out), 0) << cmd << "\n" << out;
    }
    // Every file below the installed pack with its bytes.
    std::map<std::string, std::string> Pack() {
        // Keys are relative to the pack's root and start with a slash, such as
        // "/wav/start_drive.wav". Folders are left out, so an empty one does not count as a
        // difference, and the map's sorting makes two snapshots comparable whatever order the
        // directory is read in. A missing root throws instead of giving an empty map.
        std::map<std::string, std::string> files;
        const std::string root = s_.Board().Path("/mnt/blackbox/other");
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_directory()) files[e.path().string().substr(root.size())] = Slurp(e.path().string());
        }
        return files;
    }
    std::string Card(const std::string& name) { return s_.Board().Path("/mnt/mmc/" + name); }
    std::vector<std::string> Prompts() { return s_.TakePrompts(); }

    bbtest::AppScenario s_;
    std::string src_;
};

TEST_F(VoicePack, AGoodArchiveReplacesThePackAndItsVersionIsReported) {
    char before[16];
    // Here 0 asks for the built-in voice's version, and 1 or 2 for the pack's. That is not the
    // flag of AppWavPathOf, where 1 means built-in.
    AppGetVoicePackVersion(before, 1);
    EXPECT_STREQ(before, "1.0.0") << "the pack boardctl init installs";
    Sh("tar -cf '" + Card("voice_eng.tar") + "' -C '" + src_ + "' wav upgrade version.txt");
    EXPECT_EQ(AppVoicePackUpdate("/mnt/mmc/voice_eng.tar"), 0);
    // Id 125 is user_voice_pack_update_success in the path table. A refused update plays 126
    // instead.
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Play(125,-1,-1,50)"});
    const auto pack = Pack();
    // Two waves and version.txt: the new pack replaces the old tree and is not merged into it.
    EXPECT_EQ(pack.size(), 3u) << "the old pack's files are gone";
    EXPECT_EQ(pack.at("/wav/start_drive.wav"), Slurp(src_ + "/wav/start_drive.wav"));
    EXPECT_EQ(access(Card("voice_eng.tar").c_str(), F_OK), -1) << "the archive is used up";
    // Neither sibling folder may remain beside the pack once the update has returned.
    EXPECT_FALSE(fs::exists(s_.Board().Path("/mnt/blackbox/other.new")));
    EXPECT_FALSE(fs::exists(s_.Board().Path("/mnt/blackbox/other.old")));
    // The pack's built-in voice files are the build's, untouched.
    EXPECT_TRUE(fs::exists(bbtest::ProgramDir() + "/voicepack/wav/start_system.wav"));

    char version[16];
    AppGetVoicePackVersion(version, 1);
    EXPECT_STREQ(version, "2.0.1");
    AppGetVoicePackVersion(version, 0);
    EXPECT_STREQ(version, "1.0.0") << "language 0: the built-in voice's";
    // The text has 20 characters and the buffer 16, so 15 are kept, up to "abcdef", plus the
    // terminator.
    s_.Board().Write("/mnt/blackbox/other/version.txt", "20.12.31-abcdefghijk");
    AppGetVoicePackVersion(version, 2);
    EXPECT_STREQ(version, "20.12.31-abcdef");
    // With no version.txt in the pack, a fixed version is reported instead of an empty or stale
    // one.
    BoardUnlink("/mnt/blackbox/other/version.txt");
    AppGetVoicePackVersion(version, 2);
    EXPECT_STREQ(version, "2025.1.1");
}

TEST_F(VoicePack, AHostileOrBrokenArchiveIsRefusedAndThePackStaysAsItWas) {
    const std::string t = Card("voice_eng.tar");
    const std::string good = "tar -cf '" + t + "' -C '" + src_ + "' wav upgrade version.txt";
    struct Row {
        const char* what;
        // Shell command that leaves the bad archive at the path the updater is given.
        std::string make;
        const char* why;  // the refusal's reason in the log
    };
    // The -P option keeps leading slashes and ".." that tar would otherwise strip from the names.
    // The second name of a hard-linked file is stored as a link entry, not as a file. Cutting at
    // 3000 bytes leaves 5 whole 512-byte tar blocks and 440 bytes of a sixth. The 'X' at byte 10
    // falls in the name field of the first header, past the end of "wav/", so the name still reads
    // the same and only the checksum gives it away. The nine bytes of 'not a tar' do not even fill
    // one header.
    const Row rows[] = {
        {"an absolute name", "tar -cPf '" + t + "' '" + src_ + "/wav/start_drive.wav'", "outside the pack\'s folders"},
        {"a name with ..", "tar -cPf '" + t + "' -C '" + src_ + "' --transform 's,^,wav/../../,' version.txt",
         "outside the pack\'s folders"},
        {"a symbolic link",
         "ln -sf /etc/passwd '" + src_ + "/wav/link.wav' && tar -cf '" + t + "' -C '" + src_ + "' wav && rm '" + src_ +
             "/wav/link.wav'",
         "is not a file or a folder"},
        {"a hard link",
         "ln -f '" + src_ + "/wav/start_drive.wav' '" + src_ + "/wav/again.wav' && tar -cf '" + t + "' -C '" + src_ +
             "' wav && rm '" + src_ + "/wav/again.wav'",
         "is not a file or a folder"},
        {"a device", "tar -cf '" + t + "' -C / --transform 's,^dev/null,wav/null.wav,' dev/null",
         "is not a file or a folder"},
        {"a member outside the pack's folders",
         "printf 'x' > '" + src_ + "/run.sh' && tar -cf '" + t + "' -C '" + src_ + "' wav run.sh && rm '" + src_ +
             "/run.sh'",
         "outside the pack\'s folders"},
        {"an oversize member",
         "mkdir -p '" + src_ + "/big/wav' && truncate -s 9M '" + src_ + "/big/wav/big.wav' && tar -cf '" + t +
             "' -C '" + src_ + "/big' wav",
         "is too large"},
        {"a cut archive", good + " && truncate -s 3000 '" + t + "'", "cut short"},
        {"a broken header", good + " && printf 'X' | dd of='" + t + "' bs=1 seek=10 conv=notrunc status=none",
         "checksum is wrong"},
        // The same from inside the pack: members under "./".
        {"a name with .. under ./",
         "tar -cPf '" + t + "' -C '" + src_ + "' --transform 's,^\\./version,./wav/../../version,' .",
         "./wav/../../version.txt is outside the pack\'s folders"},
        {"a symbolic link under ./",
         "ln -sf /etc/passwd '" + src_ + "/wav/link.wav' && tar -cf '" + t + "' -C '" + src_ + "' . && rm '" + src_ +
             "/wav/link.wav'",
         "is not a file or a folder"},
        {"an oversize member under ./",
         "mkdir -p '" + src_ + "/big/wav' && truncate -s 9M '" + src_ + "/big/wav/big.wav' && tar -cf '" + t +
             "' -C '" + src_ + "/big' . && rm -r '" + src_ + "/big'",
         "is too large"},
        {"no wave file", "tar -cf '" + t + "' -C '" + src_ + "' version.txt", "holds no wave file"},
        {"no archive at all", "printf 'not a tar' > '" + t + "'", "cut short"},
    };
    for (const Row& r : rows) {
        const auto before = Pack();
        Sh(r.make);
        // Drops the log of earlier rows, so a reason found below belongs to this archive.
        s_.TakeLog();
        EXPECT_EQ(AppVoicePackUpdate("/mnt/mmc/voice_eng.tar"), 1) << r.what;
        bool refused = false;
        for (const std::string& l : s_.TakeLog()) {
            // Both texts must be on one line; a refusal for some other reason does not count.
            refused =
                refused || (l.find("voice pack refused") != std::string::npos && l.find(r.why) != std::string::npos);
        }
        EXPECT_TRUE(refused) << r.what << ": " << r.why;
        EXPECT_EQ(Prompts(), std::vector<std::string>{"Play(126,-1,-1,50)"}) << r.what;
        EXPECT_EQ(Pack(), before) << r.what;
        // A refused archive is deleted just like an installed one.
        EXPECT_EQ(access(t.c_str(), F_OK), -1) << r.what;
        EXPECT_FALSE(fs::exists(s_.Board().Path("/mnt/blackbox/other.new"))) << r.what;
    }
    // From a folder directly below /mnt/blackbox, wav/../../version.txt would resolve to
    // /mnt/blackbox/version.txt. The level above is checked as well.
    EXPECT_FALSE(fs::exists(s_.Board().Path("/mnt/version.txt")));
    EXPECT_FALSE(fs::exists(s_.Board().Path("/mnt/blackbox/version.txt")));
}

TEST_F(VoicePack, AnArchiveMadeFromInsideThePackIsTheSameLayout) {
    Sh("tar -cf '" + Card("voice_kor.tar") + "' -C '" + src_ + "' .");
    std::string members;
    // Confirms that tar really wrote the "./" prefix; without it this would only repeat the plain
    // layout.
    ASSERT_EQ(bbtest::RunCapture("tar -tf '" + Card("voice_kor.tar") + "'", &members), 0);
    ASSERT_NE(members.find("./wav/start_drive.wav"), std::string::npos) << members;
    EXPECT_EQ(AppVoicePackUpdate("/mnt/mmc/voice_kor.tar"), 0);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Play(125,-1,-1,50)"});
    const auto pack = Pack();
    EXPECT_EQ(pack.size(), 3u);
    EXPECT_EQ(pack.at("/wav/start_drive.wav"), Slurp(src_ + "/wav/start_drive.wav"));
    EXPECT_EQ(pack.at("/upgrade/upgrade.wav"), Slurp(src_ + "/upgrade/upgrade.wav"));
    EXPECT_EQ(pack.at("/version.txt"), "2.0.1");
    EXPECT_EQ(access(Card("voice_kor.tar").c_str(), F_OK), -1);
}

TEST_F(VoicePack, ThePhoneIsToldTheVersionOfThePackInUse) {
    std::ofstream(s_.Board().Path("/mnt/blackbox/other/version.txt"), std::ios::trunc) << "3.1.4";
    SetLanguageTypeValue(2);
    // Empties the queue, so the single answer counted below comes from the request that follows.
    s_.TakeIpc();
    s_.Ipc(IPC_MSG_ID_MAINCTL_NETWORK_GET_INFORMATION);
    std::vector<IPCMessage> answers;
    for (const IPCMessage& m : s_.TakeIpc()) {
        if (m.id == IPC_MSG_ID_HTTPD_GETINFORESP) answers.push_back(m);
    }
    // Fatal, because answers[0] is read next.
    ASSERT_EQ(answers.size(), 1u);
    NETWORK_INFORMATION info{};
    memcpy(&info, answers[0].data, sizeof info);
    EXPECT_EQ(info.userlanguage, 2);
    // The length is bounded by the field's size, so a version that fills it without a terminator
    // is not read past its end.
    EXPECT_EQ(std::string(info.userlanguagever, strnlen(info.userlanguagever, sizeof info.userlanguagever)), "3.1.4");
}

TEST_F(VoicePack, OnlyTheUploadedArchiveIsKeptAndAMissingUploadInstallsNothing) {
    Sh("tar -cf '" + Card("voice_eng.tar") + "' -C '" + src_ + "' wav");
    // An upper-case name with a doubled E still counts as a pack's name, while voice_en.tar does
    // not.
    Sh("cp '" + Card("voice_eng.tar") + "' '" + Card("VOICEE_KOR.TAR") + "'");
    Sh("cp '" + Card("voice_eng.tar") + "' '" + Card("voice_en.tar") + "'");
    char name[64];
    EXPECT_EQ(AppVoickPackFind(name, sizeof name, "/mnt/mmc/voice_eng.tar"), 1);
    EXPECT_STREQ(name, "voice_eng.tar");
    EXPECT_FALSE(fs::exists(Card("VOICEE_KOR.TAR"))) << "another pack is deleted";
    EXPECT_TRUE(fs::exists(Card("voice_en.tar"))) << "not a pack's name";
    EXPECT_TRUE(fs::exists(Card("voice_eng.tar")));

    const auto before = Pack();
    // The named file is not on the card although voice_eng.tar is. The result is the same as a
    // refusal, and the other archive is not installed in its place.
    EXPECT_EQ(AppVoicePackUpdate("/mnt/mmc/voice_jpn.tar"), 1);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Play(126,-1,-1,50)"});
    EXPECT_EQ(Pack(), before);
}

}  // namespace
