// The Wi-Fi transfer queue against a real board root's card: files handed to
// the clip sender one at a time on the real message queue, results, files
// deleted before their turn, and a full queue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AppScenario.h"
#include "IpcMessage.h"
#include "TransferQueue.h"

namespace {

using bbtest::AnyHas;

// Drives the transfer queue through its public calls and checks what it returns, logs and puts on
// the message queue. Entry builds what is pushed, Clip puts a matching file on the board's card,
// TransferQueueSend hands over the head entry, Sent reads it back from the captured messages, and
// TransferQueueSendResult plays the sender's answer. The tests need an empty queue at their start,
// because they compare returned counts with exact numbers.
TransferEntry Entry(const std::string& path) {
    TransferEntry e{};
    snprintf(e.path, sizeof e.path, "%s", path.c_str());
    e.fileType = 8;
    return e;
}

// The files handed to the sender: fileType and path of each 5001 record.
std::vector<std::pair<int, std::string>> Sent(bbtest::AppScenario& s) {
    std::vector<std::pair<int, std::string>> out;
    for (const IPCMessage& m : s.TakeIpc()) {
        if (m.type != IPC_MSG_TYPE_WIFI || m.id != IPC_MSG_ID_WIFI_FILE_SEND) continue;
        int32_t type = 0;
        memcpy(&type, m.data, sizeof type);
        // The string takes exactly size - 4 bytes, so a NUL counted in m.size would break the
        // comparisons: a 39-character clip path must arrive with size 43.
        out.emplace_back(type, std::string(reinterpret_cast<const char*>(m.data) + 4, static_cast<size_t>(m.size - 4)));
    }
    return out;
}

class TransferQueueTest : public ::testing::Test {
protected:
    // Returns the path as the controller sees it, while the file itself is created under the
    // board's root. Tests that send need the file, since an entry without one is dropped.
    std::string Clip(int n) {
        const std::string path = "/mnt/mmc/USER/20260301_10000" + std::to_string(n) + "_USR_1.avi";
        // From the second clip on the folder exists already, so the result is ignored.
        mkdir(s.Board().Path("/mnt/mmc/USER").c_str(), 0755);
        std::ofstream(s.Board().Path(path)) << "clip";
        return path;
    }

    bbtest::AppScenario s;
};

TEST_F(TransferQueueTest, OneFileInFlightAFailureIsSentAgainASuccessMovesOn) {
    const std::string a = Clip(1), b = Clip(2);
    EXPECT_EQ(TransferQueueIsEmpty(), 1);
    EXPECT_EQ(TransferQueueSend(), 0);
    EXPECT_EQ(TransferQueuePush(Entry(a)), 1);
    EXPECT_EQ(TransferQueuePush(Entry(b)), 2);
    EXPECT_EQ(TransferQueueSend(), 1);
    EXPECT_EQ(Sent(s), (std::vector<std::pair<int, std::string>>{{8, a}}));
    // In flight: nothing more goes until the sender answers.
    EXPECT_EQ(TransferQueueSend(), 0);
    EXPECT_TRUE(Sent(s).empty());
    EXPECT_TRUE(AnyHas(s.TakeLog(), "[Transfer Queue] File transfer is not completed. wait...\n"));
    // 0 reports a failure: the entry stays at the head and may be sent again.
    TransferQueueSendResult(0);
    TransferEntry head{};
    // Pop copies the head and returns the count without removing anything, which is why the next
    // send still hands over the first clip.
    ASSERT_EQ(TransferQueuePop(&head), 2);
    EXPECT_EQ(head.status, 2);
    EXPECT_EQ(TransferQueueSend(), 1);
    EXPECT_EQ(Sent(s), (std::vector<std::pair<int, std::string>>{{8, a}}));
    // 1 reports success and removes the head, so the second clip is next.
    TransferQueueSendResult(1);
    EXPECT_EQ(TransferQueueSend(), 1);
    EXPECT_EQ(Sent(s), (std::vector<std::pair<int, std::string>>{{8, b}}));
    TransferQueueSendResult(1);
    EXPECT_EQ(TransferQueueIsEmpty(), 1);
}

TEST_F(TransferQueueTest, AResultForAFileNotInFlightChangesNothing) {
    TransferQueueSendResult(1);
    EXPECT_TRUE(AnyHas(s.TakeLog(), "[Transfer Queue] Queue Empty\n"));
    TransferQueuePush(Entry(Clip(1)));
    // The entry is queued but was never handed over, so even a success must not remove it.
    TransferQueueSendResult(1);
    EXPECT_TRUE(AnyHas(s.TakeLog(), "[Transfer Queue] File transfer status is not sending.\n"));
    EXPECT_EQ(TransferQueueIsEmpty(), 0);
    EXPECT_EQ(TransferQueueDelete(), 1);
    EXPECT_EQ(TransferQueueDelete(), 0);
    EXPECT_EQ(TransferQueueUpdate(Entry("x")), 0);
}

TEST_F(TransferQueueTest, AClipDeletedBeforeItsTurnIsDroppedAndTheNextOneGoes) {
    const std::string a = Clip(1), b = Clip(2), c = Clip(3);
    for (const std::string& p : {a, b, c}) TransferQueuePush(Entry(p));
    ASSERT_EQ(unlink(s.Board().Path(a).c_str()), 0);
    ASSERT_EQ(unlink(s.Board().Path(b).c_str()), 0);
    // A single call skips both missing files and sends the third.
    EXPECT_EQ(TransferQueueSend(), 1);
    EXPECT_EQ(Sent(s), (std::vector<std::pair<int, std::string>>{{8, c}}));
    TransferEntry head{};
    // A count of 1 shows that the skipped entries were removed, not just passed over.
    EXPECT_EQ(TransferQueuePop(&head), 1);
    EXPECT_STREQ(head.path, c.c_str());
    // With nothing left on the card the send fails and the queue empties.
    ASSERT_EQ(unlink(s.Board().Path(c).c_str()), 0);
    // The failure keeps the entry queued, so the next send has to find its file gone.
    TransferQueueSendResult(0);
    EXPECT_EQ(TransferQueueSend(), 0);
    EXPECT_TRUE(AnyHas(s.TakeLog(), "[Transfer Queue] Send Fail\n"));
    EXPECT_EQ(TransferQueueIsEmpty(), 1);
}

TEST_F(TransferQueueTest, AFullQueueDropsItsOldest) {
    // No files are created here, as nothing is sent; push returns the count including the new
    // entry.
    for (int i = 0; i < TRANSFER_QUEUE_MAX; ++i) EXPECT_EQ(TransferQueuePush(Entry("/mnt/mmc/USER/" + std::to_string(i))), i + 1);
    // Drops the log of the filling, so the overflow line must come from the next push.
    s.TakeLog();
    EXPECT_EQ(TransferQueuePush(Entry("/mnt/mmc/USER/new")), TRANSFER_QUEUE_MAX);
    EXPECT_TRUE(AnyHas(s.TakeLog(), "[Transfer Queue] Queue Overflow - top:29, status:0, path:/mnt/mmc/USER/0\n"));
    TransferEntry head{};
    EXPECT_EQ(TransferQueuePop(&head), TRANSFER_QUEUE_MAX);
    EXPECT_STREQ(head.path, "/mnt/mmc/USER/1");
    // Entries 1 to TRANSFER_QUEUE_MAX - 1 go, which leaves the one pushed last.
    for (int i = 0; i < TRANSFER_QUEUE_MAX - 1; ++i) TransferQueueDelete();
    ASSERT_EQ(TransferQueuePop(&head), 1);
    EXPECT_STREQ(head.path, "/mnt/mmc/USER/new");
}

}  // namespace
