/*
 * Checks which prompts CAudio plays, in what order and at what level, against the test board's
 * logs and codec values. With false as the last constructor argument no thread runs and the test
 * takes entries off itself with PlayNext; without it the driver's thread drains the queue while
 * the test polls. Queue order is read back from the log lines of QueueDump. Tones are put in place
 * before their prompts are queued, since a running thread may play an entry at once.
 */
#include "CAudio.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "AppVoicePack.h"
#include "AudioFixture.h"
#include "CSpeaker.h"
#include "appprocess.h"

namespace {

using std::chrono::milliseconds;

// The two spare id slots hold -1, which queues nothing, so One(4) adds one prompt where {7, 7, -1}
// adds two.
AUDIO_PLAY_INFO One(int id, int volume = 50) { return AUDIO_PLAY_INFO{{id, -1, -1}, volume}; }

class Audio : public AudioFixture {
protected:
    // The queue as QueueDump prints it.
    std::vector<int> Queue(CAudio& a) {
        TakeLog();
        a.QueueDump();
        std::vector<int> ids;
        for (const std::string& l : TakeLog()) {
            const size_t at = l.find("th id:");
            if (at != std::string::npos) ids.push_back(std::stoi(l.substr(at + 6)));
        }
        return ids;
    }
    std::string Wav(int id) { return AppGetWavPath(id); }
    bool WaitPlayed(size_t n, int ms = 10000) {
        return bbtest::WaitFor([&] { return Played().size() >= n; }, milliseconds(ms));
    }
};

TEST_F(Audio, TheQueueKeepsTwentyInOrderAndHighPriorityGoesFirst) {
    CAudio a(0, nullptr, "Audio Driver", false);
    // Ids 0 to 20 are 21 entries for 20 places: id 20 pushes out id 0, and 1 to 20 remain.
    for (int id = 0; id < 21; ++id) a.Play(One(id));
    EXPECT_EQ(a.GetQueueCount(), 20);
    EXPECT_TRUE(Logged("[QUEUE] Queue Overflow - top:19, id:20, volume:50"));
    std::vector<int> q = Queue(a);
    ASSERT_EQ(q.size(), 20u);
    EXPECT_EQ(q.front(), 1) << "the oldest fell off";
    EXPECT_EQ(q.back(), 20);

    // Onto a full queue: the newest falls off the end.
    a.HighPriorityPlay(AUDIO_PLAY_INFO{{50, 51, -1}, 30});
    // From 1 to 20, the two urgent ids go to the front in their own order and 19 and 20 drop off
    // the back, which leaves 50, 51, 1 to 18.
    q = Queue(a);
    ASSERT_EQ(q.size(), 20u);
    EXPECT_EQ((std::vector<int>{q[0], q[1], q[2]}), (std::vector<int>{50, 51, 1}));
    EXPECT_EQ(q.back(), 18);

    a.Stop();
    EXPECT_EQ(a.GetQueueCount(), 0);
    a.Play(AUDIO_PLAY_INFO{{7, 7, -1}, 50});
    a.Play(AUDIO_PLAY_INFO{{9, 7, 3}, 50});
    // The queue is 7, 7, 9, 7, 3 here; each 7 goes, wherever it stands and whichever call queued
    // it.
    a.PlayDeleteAll(One(7));
    EXPECT_EQ(Queue(a), (std::vector<int>{9, 3}));
    a.Play(One(9));
    a.PlayDelete(One(9));
    EXPECT_EQ(Queue(a), (std::vector<int>{3, 9}));
    a.Play(One(4));
    // The range is one of id values, not of places: in 3, 9, 4 the 9 stands between the two ends
    // and stays.
    a.PlayDeleteRange(One(3), One(4));
    EXPECT_EQ(Queue(a), (std::vector<int>{9}));
}

TEST_F(Audio, EachPromptIsPlayedByArgumentListExceptThePowerOffOnesThroughTheShell) {
    Tone(Wav(4), 50);
    Tone(Wav(1), 50);
    CAudio a(0, nullptr, "Audio Driver", false);
    a.Play(One(4));
    a.Play(One(1));
    a.Play(One(5, 0));  // volume 0: taken off and not played
    a.Play(One(121));   // no file in the built-in voice
    // PlayNext gives 1 for a prompt it played and 0 for one it dropped; either way the entry
    // leaves the queue.
    EXPECT_EQ(a.PlayNext(), 1);
    EXPECT_EQ(a.PlayNext(), 1);
    EXPECT_EQ(a.PlayNext(), 0);
    EXPECT_EQ(a.PlayNext(), 0);
    EXPECT_EQ(a.GetQueueCount(), 0);
    EXPECT_EQ(Played(), (std::vector<std::string>{Wav(4), Wav(1)}));
    EXPECT_EQ(Journaled("spawn /usr/bin/aplay -twav " + Wav(4)), 1);
    EXPECT_EQ(Journaled("sh aplay -t wav " + Wav(1)), 1);
    EXPECT_TRUE(Logged("File is not exist. ID:121, volume:50, path:(null)"));

    // A missing file is skipped with its line.
    BoardUnlink(Wav(6).c_str());
    a.Play(One(6));
    EXPECT_EQ(a.PlayNext(), 0);
    EXPECT_TRUE(Logged("File is not exist. ID:6, volume:50, path:" + Wav(6)));
}

TEST_F(Audio, TheThreadPlaysInOrderAndAnUrgentPromptWaitsForTheOneThatPlays) {
    CSpeaker s(13, "Speaker Driver");
    for (int id : {4, 5, 6, 7}) Tone(Wav(id), 300);
    CAudio a(0, &s, "Audio Driver");
    a.Play(One(4));
    a.Play(One(5));
    a.Play(One(6));
    // Prompt 4 must be playing before the urgent one is queued, or 7 could overtake it and the
    // expected order would not hold.
    ASSERT_TRUE(bbtest::WaitFor([&] { return a.GetCurrentID() == 4 && a.GetStatus() == 1; }, milliseconds(5000)));
    a.HighPriorityPlay(One(7));
    EXPECT_EQ(a.WaitStopFast(), 1);
    EXPECT_EQ(Played(), (std::vector<std::string>{Wav(4), Wav(7), Wav(5), Wav(6)}));
    EXPECT_EQ(a.GetStatus(), 0);
    EXPECT_EQ(a.GetCurrentID(), -1);
    EXPECT_EQ(a.WaitStop(), 1) << "idle and empty: at once";
}

TEST_F(Audio, AnEntryWithANegativeIdOrNoVolumeIsSkippedAndThePromptsBehindItPlay) {
    Tone(Wav(4), 50);
    {
        CAudio a(0, nullptr, "Audio Driver", false);
        for (const AUDIO_PLAY_INFO& bad : {One(-2), One(-100, 80), One(3, -5)}) {
            a.Play(bad);
            EXPECT_EQ(a.PlayNext(), 0);
            EXPECT_EQ(a.GetStatus(), 0) << bad.id[0];
        }
    }
    // The level is needed only while the constructor runs: the thread's end line is still logged
    // after the variable is gone.
    setenv("BB_DEBUG_AUDIO", "2", 1);
    CAudio a(0, nullptr, "Audio Driver");
    unsetenv("BB_DEBUG_AUDIO");
    EXPECT_TRUE(WaitLogged("[Audio Driver] start Thread\n"));
    a.Play(One(-2));
    a.Play(One(-7, 100));
    a.Play(One(4));
    ASSERT_EQ(a.WaitStopFast(), 1);
    EXPECT_EQ(Played(), (std::vector<std::string>{Wav(4)}));
    EXPECT_EQ(a.GetStatus(), 0);
    EXPECT_EQ(a.GetQueueCount(), 0);
    a.Destroy();
    EXPECT_TRUE(Logged("[Audio Driver] end Thread\n"));
}

TEST_F(Audio, AMutedSpeakerIsHeardAtThePromptsLevelAndSilentAfterwards) {
    CSpeaker s(13, "Speaker Driver");
    s.Mute();
    Tone(Wav(4), 400);
    CAudio a(0, &s, "Audio Driver");
    a.Play(One(4, 80));
    ASSERT_TRUE(bbtest::WaitFor([&] { return a.GetStatus() == 1; }, milliseconds(5000)));
    EXPECT_EQ(Mixer().at("lineout volume"), 50);
    EXPECT_EQ(a.GetBusy(), 1);
    ASSERT_EQ(a.WaitStopFast(), 1);
    // The silence follows the player's end, just after the status says idle.
    EXPECT_TRUE(bbtest::WaitFor([&] { return Mixer().at("lineout volume") == 0 && a.GetBusy() == 0; },
                                milliseconds(2000)));
    EXPECT_EQ(s.GetMute(), 1);
}

TEST_F(Audio, StopEndsOnlyItsOwnPlayerAndNothingQueuedPlaysAfter) {
    // Twenty seconds outlast the checks, so a player that is gone was stopped and did not just
    // finish.
    Tone(Wav(4), 20000);
    Tone(Wav(5), 50);
    // Another program's player in the same board root.
    const pid_t other = fork();
    if (other == 0) {
        const std::string aplay = board.Path("/usr/bin/aplay");
        execl(aplay.c_str(), "aplay", "-twav", Wav(4).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The other player's entry has to be in the log first, so that the second one can only be
    // CAudio's.
    ASSERT_TRUE(WaitPlayed(1));
    CAudio a(0, nullptr, "Audio Driver");
    a.Play(One(4));
    a.Play(One(5));
    ASSERT_TRUE(WaitPlayed(2)) << "its own player has started";
    EXPECT_EQ(a.Stop(), 1);
    EXPECT_EQ(a.WaitStopFast(), 1);
    EXPECT_EQ(Played().size(), 2u) << "prompt 5 never played";
    // The other player began the same tone first: its own ended by the stop.
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0) << "the other player still plays";
    EXPECT_EQ(AppIsRunning("aplay"), other);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    EXPECT_EQ(a.Stop(), 1) << "nothing of its own playing: nothing signalled";
}

uint64_t gFakeMs = 0;
// Each reading moves the time on by 31 seconds, so the waits reach their limits without real
// waiting.
uint64_t FakeClock() { return gFakeMs += 31000; }

TEST_F(Audio, AWaitThatNeverSeesTheQueueDrainTimesOut) {
    CAudio a(0, nullptr, "Audio Driver", false);
    a.Play(One(4));
    CAudio::SetWaitClock(&FakeClock);
    EXPECT_EQ(a.WaitStop(), 0);
    EXPECT_EQ(a.WaitPlay(), 0);
    // The clock is set on the class, not on the object, so it would stay in force for later tests.
    CAudio::SetWaitClock(nullptr);
    EXPECT_TRUE(Logged("Wait Stop...time out."));
    EXPECT_TRUE(Logged("Wait Play...time out."));
    EXPECT_EQ(a.GetQueueCount(), 1) << "the queue is left as it was";
}

}  // namespace
