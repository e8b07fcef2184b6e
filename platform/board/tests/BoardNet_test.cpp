/*
 * Runs the board's network commands through the runner, each test on its own TestBoard, and checks
 * what they leave behind: the interface's address, the access point's name, the pass phrase file
 * and the journal. The last test covers the capture of output itself.
 */
#include "BoardNet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "BoardRunner.h"
#include "TestBoard.h"

namespace {

// Each entry gets a line end, so a search text ending in "\n" also pins where the entry ends.
std::string JournalText(const bbtest::TestBoard& b) {
    std::string all;
    for (const auto& l : b.Journal()) all += l + "\n";
    return all;
}

}  // namespace

TEST(BoardNet, IfconfigGivesTheInterfaceTheAddressTheQueryReads) {
    bbtest::TestBoard board;
    std::string addr;
    EXPECT_FALSE(BoardIfAddr("ra0", &addr));  // up, but no address yet
    EXPECT_EQ(BoardRun({"ifconfig", "ra0", "192.168.100.1", "netmask", "255.255.255.0", "up"}), 0);
    ASSERT_TRUE(BoardIfAddr("ra0", &addr));
    EXPECT_EQ(addr, "192.168.100.1");
    EXPECT_EQ(BoardRun({"ifconfig", "ra0", "down"}), 0);
    EXPECT_FALSE(BoardIfAddr("ra0", &addr));
    // No such interface: ifconfig fails and nothing is written for it.
    EXPECT_EQ(BoardRun({"ifconfig", "wlan9", "10.0.0.1", "up"}), 1);
    EXPECT_FALSE(BoardIfAddr("wlan9", &addr));
    EXPECT_FALSE(BoardIfAddr("../net/ra0", &addr));
}

TEST(BoardNet, TheAccessPointAnswersItsNameAndKeepsItsPassPhraseOutOfTheJournal) {
    bbtest::TestBoard board;
    std::string out;
    EXPECT_EQ(BoardRunCapture({"iwgetid", "-r"}, &out), 255);
    EXPECT_EQ(out, "");
    // The 4 is the index of the pass phrase, counting the program's name as 0; the journal lines
    // below show *** in that place.
    EXPECT_EQ(BoardRun({"control_ap", "start", "192.168.100", "CAM_a1b2c3", "s3cret-phrase", "1", "11"}, 4), 0);
    EXPECT_EQ(BoardRunCapture({"iwgetid", "-r"}, &out), 0);
    EXPECT_EQ(out, "CAM_a1b2c3\n");
    EXPECT_EQ(board.Read("/run/net/ap_psk"), "s3cret-phrase\n");
    struct stat st {};
    ASSERT_EQ(stat(board.Path("/run/net/ap_psk").c_str(), &st), 0);
    // The mask drops the file type bits; only the owner may read or write the phrase.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string journal = JournalText(board);
    EXPECT_NE(journal.find(" run control_ap start 192.168.100 CAM_a1b2c3 *** 1 11\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find(" stub control_ap start 192.168.100 CAM_a1b2c3 *** 1 11\n"), std::string::npos);
    EXPECT_EQ(journal.find("s3cret"), std::string::npos);
    // A scripted answer replaces the model's.
    board.Write("/run/stubs/iwgetid.out", "OTHER");
    EXPECT_EQ(BoardRunCapture({"iwgetid", "-r"}, &out), 0);
    EXPECT_EQ(out, "OTHER\n");
    EXPECT_EQ(BoardRun({"control_ap", "stop"}), 0);
    EXPECT_NE(access(board.Path("/run/net/ap_psk").c_str(), F_OK), 0);
}

TEST(BoardNet, CaptureKeepsAtMostTheBytesAskedForAndReportsWhatCouldNotStart) {
    bbtest::TestBoard board;
    board.Write("/run/stubs/dmesg.out", std::string(10000, 'x'));
    std::string out;
    // Output cut at the limit is no failure: 100 of 10000 bytes are kept and the exit code is
    // still 0.
    EXPECT_EQ(BoardRunCapture({"dmesg"}, &out, 100), 0);
    EXPECT_EQ(out, std::string(100, 'x'));
    EXPECT_EQ(BoardRunCapture({"nosuchprogram"}, &out), -1);
    // The 100 bytes of the capture before must be gone, even though nothing started.
    EXPECT_EQ(out, "");
}
