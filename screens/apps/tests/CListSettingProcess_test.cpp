// The settings screen in a running panelview: touches arrive as the
// controller's records, a choice reaches the board root's settings files,
// and the controller hears the entry, one reload and the leave.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "GuiTestSurface.h"
#include "IpcMessage.h"
#include "TestBoard.h"
#include "setting.h"

namespace {

using namespace std::chrono_literals;

// Runs the real panelview program on a test board root while the test plays the controller over a
// System V message queue. Touches go in as records of one message type, the program's requests are
// drained as another type, and its printed output tells when a step is done. Each touch waits for
// its output line before the next is sent, so the steps cannot overtake each other.
struct Record {
    long mtype;
    int32_t id, size;
    // Room for 200 four-byte words. Put copies without checking, so callers must stay within that.
    uint8_t data[800];
};

void Put(int key, int id, std::vector<int32_t> words) {
    Record r{};
    r.mtype = IPC_MSG_TYPE_PANELVIEW;
    r.id = id;
    r.size = static_cast<int32_t>(words.size() * 4);
    std::memcpy(r.data, words.data(), words.size() * 4);
    // Without IPC_CREAT this only opens an existing queue, so it fails if none has been created
    // yet.
    const int q = msgget(static_cast<key_t>(key), 0);
    ASSERT_GE(q, 0);
    // The size leaves out the leading mtype, as msgsnd requires. The full record goes out however
    // few words it carries, and a full queue fails the test instead of blocking it.
    ASSERT_EQ(msgsnd(q, &r, sizeof r - sizeof r.mtype, IPC_NOWAIT), 0);
}

// The records panelview sent the controller so far.
std::vector<int32_t> ControllerIds(int key) {
    // Receiving removes the records, so each call returns only what arrived since the last one.
    // Selecting by type leaves the touches meant for panelview on the queue.
    std::vector<int32_t> ids;
    const int q = msgget(static_cast<key_t>(key), 0);
    Record r{};
    while (q >= 0 && msgrcv(q, &r, sizeof r - sizeof r.mtype, IPC_MSG_TYPE_MAINCTL, IPC_NOWAIT) > 0) ids.push_back(r.id);
    return ids;
}

class SettingProcess : public ::testing::Test {
protected:
    void Touch(int x, int y, const std::string& after) {
        // Counted before the touch is sent, because the same line may already stand in the output
        // from an earlier step. Only a new occurrence ends the wait.
        const size_t before = Count(after);
        Put(board_.IpcKey(), 2007, {x, y, 0});
        Put(board_.IpcKey(), 2008, {x, y, 0});
        ASSERT_TRUE(bbtest::WaitFor([&] { return Count(after) > before; }, 10s)) << after << "\n" << p_->Output();
    }
    size_t Count(const std::string& text) const {
        const std::string out = p_->Output();
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    }
    void Screen(const std::string& name) {
        const std::string png = guitest::PictureDir() + "/" + name + ".png";
        std::string out;
        ASSERT_EQ(bbtest::RunCapture(bbtest::ProgramDir() + "/boardctl -r " + board_.Root() + " screen " + png, &out), 0)
            << out;
    }
    // Declared before p_, so the process object is destroyed first, while its board root still
    // exists.
    bbtest::TestBoard board_;
    std::unique_ptr<bbtest::TestProcess> p_;
};

TEST_F(SettingProcess, ChoiceIsStoredAndSavedOnceOnLeaving) {
    p_ = std::make_unique<bbtest::TestProcess>(
        std::vector<std::string>{bbtest::ProgramDir() + "/panelview", "-s", "SETTING"}, board_.Env());
    ASSERT_TRUE(p_->WaitOutput("run IPC Gui Thread", 10s)) << p_->Output();
    ASSERT_TRUE(p_->WaitOutput("[CWindowBase] Setting Main", 10s)) << p_->Output();
    Screen("process-setting-main");
    Touch(70, 160, "[CWindowBase] ListSetting List Value");  // Audio
    Screen("process-setting-audio");
    Touch(210, 68, "[CWindowBase] ListSetting Item Value");  // Audio recording
    Touch(210, 68, "GotoList(1)");                            // off
    Touch(447, 21, "------> Record Start Request.");          // LIVE
    // The requests reach the controller's queue through the request thread.
    std::vector<int32_t> ids;
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            // ids grows across polls, since each poll empties the queue. Other requests are
            // dropped, but a repeated 1086 before the closing 1051 would stay and fail the
            // comparison.
            for (int32_t id : ControllerIds(board_.IpcKey()))
                if (id == 1050 || id == 1086 || id == 1051) ids.push_back(id);
            return !ids.empty() && ids.back() == 1051;
        },
        10s));
    EXPECT_EQ(ids, (std::vector<int32_t>{1050, 1086, 1051}));
    Screen("process-setting-left");
    // Read once without waiting: the file has to be written before 1051 reaches the controller.
    const std::string saved = board_.Read(SettingStorePath(1));
    EXPECT_NE(saved.find("VOICE_RECORD=0"), std::string::npos) << saved;
    p_->Signal(SIGTERM);
    EXPECT_EQ(p_->Wait(10s), 1);
}

}  // namespace
