/*
 * Checks the modelled card volumes: which mount a path belongs to, what BoardStatfs reports for
 * it, and how the boardctl program changes those figures. Settings made by boardctl in its own
 * process are read back here through the same board root, so both sides must agree on the stored
 * form.
 */
#include "BoardVolume.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "BoardPath.h"
#include "TestBoard.h"

namespace {

// The root is quoted but args is not, so the shell splits args into separate words. Error text is
// merged into the returned output.
std::string Boardctl(const bbtest::TestBoard& b, const std::string& args, int* status) {
    std::string out;
    *status = bbtest::RunCapture(bbtest::ProgramDir() + "/boardctl -r '" + b.Root() + "' " + args + " 2>&1", &out);
    return out;
}

}  // namespace

TEST(BoardVolume, TheDefaultCardIsAMountedFatCardWhoseFreeSpaceFollowsWhatIsWritten) {
    bbtest::TestBoard board;
    BoardMount m;
    // Neither INF nor the file exists yet, so the mount is found from the path alone.
    ASSERT_TRUE(BoardMountOf("/mnt/mmc/INF/x.avi", &m));
    EXPECT_EQ(m.device, "/dev/mmcblk0p1");
    EXPECT_EQ(m.folder, "/mnt/mmc");
    EXPECT_EQ(m.type, "vfat");
    // "/mnt/mmc1" is no mount of its own and not inside "/mnt/mmc".
    ASSERT_TRUE(BoardMountOf("/mnt/mmc1", &m));
    EXPECT_EQ(m.folder, "/");

    struct statfs before {};
    ASSERT_EQ(BoardStatfs("/mnt/mmc", &before), 0);
    EXPECT_EQ(before.f_type, 0x4d44);
    EXPECT_EQ(before.f_bsize, 32768);
    EXPECT_EQ(before.f_blocks, 485942u);
    EXPECT_EQ(before.f_flags & ST_RDONLY, 0u);
    // A folder takes a block, a file of 40,000 bytes two.
    ASSERT_EQ(BoardMkdir("/mnt/mmc/INF", 0755), 0);
    board.Write("/mnt/mmc/INF/a.avi", std::string(40000, 'x'));
    struct statfs after {};
    // Asking about a file gives the figures of the whole card it lies on.
    ASSERT_EQ(BoardStatfs("/mnt/mmc/INF/a.avi", &after), 0);
    EXPECT_EQ(before.f_bfree - after.f_bfree, 3u);
    EXPECT_EQ(after.f_bavail, after.f_bfree);

    // A path outside every modelled card keeps the host's own figures.
    struct statfs host {}, mapped {};
    // The plain statfs needs the host path. Only the size and type are compared, because free
    // space on the host can change between the two calls.
    ASSERT_EQ(statfs(board.Path("/mnt/userdata").c_str(), &host), 0);
    ASSERT_EQ(BoardStatfs("/mnt/userdata", &mapped), 0);
    EXPECT_EQ(mapped.f_blocks, host.f_blocks);
    EXPECT_EQ(mapped.f_type, host.f_type);
    EXPECT_NE(BoardStatfs("/mnt/mmc/none", &mapped), 0);
}

TEST(BoardVolume, BoardctlChangesACardsFiguresAndRefusesBadOnes) {
    bbtest::TestBoard board;
    int status = -1;
    // 64 blocks of 4096 bytes make a card of 262,144 bytes; the 70-block file below needs at least
    // 286,720.
    Boardctl(board, "volume mmcblk0p1 blocks=64 bsize=4096 ro=1 fstype=exfat", &status);
    ASSERT_EQ(status, 0);
    struct statfs st {};
    ASSERT_EQ(BoardStatfs("/mnt/mmc", &st), 0);
    EXPECT_EQ(st.f_blocks, 64u);
    EXPECT_EQ(st.f_bsize, 4096);
    EXPECT_EQ(st.f_type, 0x2011BAB0);
    EXPECT_NE(st.f_flags & ST_RDONLY, 0u);
    // More written than the card holds: no free block, not a negative count.
    board.Write("/mnt/mmc/big.bin", std::string(70 * 4096, 'x'));
    ASSERT_EQ(BoardStatfs("/mnt/mmc", &st), 0);
    EXPECT_EQ(st.f_bfree, 0u);
    // A given bfree replaces the computed count: 10 is reported although the oversized file is
    // still there. The block count set earlier is kept, as the listing below shows.
    Boardctl(board, "volume mmcblk0p1 bfree=10", &status);
    ASSERT_EQ(BoardStatfs("/mnt/mmc", &st), 0);
    EXPECT_EQ(st.f_bfree, 10u);
    EXPECT_NE(Boardctl(board, "volume mmcblk0p1", &status).find("blocks=64\n"), std::string::npos);
    EXPECT_EQ(status, 0);

    // Taken before the refused commands, to prove that none of them changed a stored setting.
    const std::string kept = BoardVolumeText(board.Root(), "mmcblk0p1");
    for (const char* bad : {"volume mmcblk0p1 bsize=1000", "volume mmcblk0p1 blocks=0", "volume mmcblk0p1 ro=yes",
                            "volume mmcblk0p1 size=1", "volume ../x blocks=1", "volume mmcblk0p1 fstype=a/b",
                            "volume mmcblk0p1 blocks=-3"}) {
        SCOPED_TRACE(bad);
        Boardctl(board, bad, &status);
        EXPECT_EQ(status, 1);
    }
    EXPECT_EQ(BoardVolumeText(board.Root(), "mmcblk0p1"), kept);
    // A card that is not known fails even when only its figures are asked for.
    Boardctl(board, "volume mmcblk9", &status);
    EXPECT_EQ(status, 1);
    // Had "../x" been used as a file name, its settings could have landed here, one folder up.
    EXPECT_EQ(access((board.Root() + "/run/x.vol").c_str(), F_OK), -1);
}
