// The card driver on a test board: its first check of the card the board
// models, the hot-plug events of boardctl's card slot, and its queries.
#include "CSDcard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppScenario.h"
#include "BbLog.h"
#include "BoardCard.h"
#include "BoardUevent.h"
#include "BoardVolume.h"
#include "SdStatusInfo.h"
#include "appprocess.h"
#include "systemmessage.h"

namespace {

using namespace std::chrono_literals;

// Guards gLog, because the driver can log while a test is polling the text.
std::mutex gMutex;
std::string gLog;

void Sink(const char* text, void*) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLog += text;
}

// Hands out a copy made under the lock, so that callers can search it while Sink goes on
// appending.
std::string Log() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLog;
}

// A mount table without a line for the card. Written over the board's /proc/mounts before the
// start, it makes the driver mount the card itself.
constexpr char kUnmounted[] = "rootfs / rootfs rw 0 0\n";

// Start() is left to each test, since the board has to be in its final state before the driver
// makes its first check. The members are public because the setup functions of FirstCheckCase call
// Volume() and NoDevice() from outside the class.
class SdCard : public ::testing::Test {
public:
    void SetUp() override {
        {
            // The inner block releases the mutex before the sink is installed. Sink takes the same
            // mutex, so a message logged under the lock would block for good.
            std::lock_guard<std::mutex> lock(gMutex);
            gLog.clear();
        }
        BbLogSetSink(Sink, nullptr);
        SystemMessageInit(APP_MSG_KEY, "Mainctl");
    }
    void TearDown() override {
        // The driver goes first, while the queue it posts to and the sink it logs to still exist.
        card.reset();
        SystemMessageRemove();
        BbLogSetSink(nullptr, nullptr);
    }
    // Starts the driver as the driver manager does; its first report.
    SD_STATUS_INFO Start() {
        card = std::make_unique<CSDcard>(7, "SDcard Driver", "TALO_FHD");
        card->Enable();
        // No case expects -9, so a report that never arrives shows up as a mismatch in every
        // field. The check below is an EXPECT because an ASSERT can't be used in a function that
        // returns a value.
        SD_STATUS_INFO r{-9, -9, -9, -9};
        EXPECT_TRUE(bbtest::TakeCardReport(&r));
        return r;
    }
    // A failed assertion in here leaves only this helper; the test carries on, though marked as
    // failed.
    void Volume(const std::string& device, const std::string& key, const std::string& value) {
        std::string error;
        ASSERT_TRUE(BoardVolumeSet(board.Root(), device, key, value, &error)) << error;
    }
    // Removes the disk and partition nodes but leaves the slot's insert state alone. That gives
    // status 2, a card without a block device; only with the insert file set to "removed" as well
    // does it become 0.
    void NoDevice() {
        unlink(board.Path("/dev/mmcblk0").c_str());
        unlink(board.Path("/dev/mmcblk0p1").c_str());
    }
    // The next event the driver posts within the time-out, or id -1.
    static SystemMessage NextEvent(std::chrono::milliseconds timeout) {
        // The id stays -1 when the time runs out, which matches none of the expected events. A
        // message that carries data passes its memory on to the caller, who has to free it.
        SystemMessage m{0, -1, 0, 0, nullptr};
        bbtest::WaitFor([&] { return SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) == 1; }, timeout);
        return m;
    }
    // Searches everything logged since SetUp, so text from an earlier step matches at once. To
    // wait for a new occurrence, a test needs a line that hasn't appeared before.
    bool Logged(const std::string& text, std::chrono::milliseconds timeout = 5s) {
        return bbtest::WaitFor([&] { return Log().find(text) != std::string::npos; }, timeout);
    }
    void Send(const std::string& event) {
        std::string error;
        ASSERT_TRUE(BoardUeventSend(board.Root(), event, &error)) << error;
    }

    // Declared ahead of the driver and so destroyed after it: the driver never outlives the board
    // whose files it uses.
    bbtest::TestBoard board;
    std::unique_ptr<CSDcard> card;
};

// One row of the first-check table: setup changes the board before the driver starts, and the
// other fields say what the first report and the mount table must then show.
struct FirstCheckCase {
    const char* name;
    std::function<void(SdCard*, bbtest::TestBoard&)> setup;
    int status;
    int totalMB;
    const char* mountLine;  // a line /proc/mounts holds afterwards, or null
};

// GoogleTest finds this overload by argument type and prints the case name; otherwise it would
// dump the bytes of the structure.
void PrintTo(const FirstCheckCase& c, std::ostream* os) { *os << c.name; }

// SdCard is already a ::testing::Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class FirstCheck : public SdCard, public ::testing::WithParamInterface<FirstCheckCase> {};

TEST_P(FirstCheck, ReportsTheJudgedStatusAndSize) {
    const FirstCheckCase& c = GetParam();
    // Has to come before Start(), which enables the driver and collects the result of its first
    // check.
    c.setup(this, board);
    const SD_STATUS_INFO r = Start();
    EXPECT_EQ(r.sd1Status, c.status);
    EXPECT_EQ(r.sd1TotalMB, c.totalMB);
    EXPECT_EQ(r.sd2Status, -1);
    EXPECT_EQ(r.sd2TotalMB, 0);
    EXPECT_EQ(card->GetSDStatus(0), c.status);
    // Only status 1 counts as ready here. An exFAT card with status 7 is mounted and still gives
    // 0.
    EXPECT_EQ(card->SDReady(0), c.status == 1 ? 1 : 0);
    // For the board's own card this reads "[EVENT] SD STATUS(SD0:1,15168M,SD1:-1,0M)".
    const std::string banner = "[EVENT] SD STATUS(SD0:" + std::to_string(c.status) + "," + std::to_string(c.totalMB) +
                               "M,SD1:-1,0M)";
    EXPECT_NE(Log().find(banner), std::string::npos) << Log();
    if (c.mountLine != nullptr) {
        EXPECT_NE(board.Read("/proc/mounts").find(c.mountLine), std::string::npos);
    }
}

// The sizes follow from blocks / 1024 times the cluster size in KiB: 294912 blocks of 32 KiB give
// 288 x 32 = 9216 MB, the smallest size accepted here. Cases that end before the volume is
// measured report 0 MB.
const FirstCheckCase kFirstChecks[] = {
    {"ReadyCardOfTheBoard", [](SdCard*, bbtest::TestBoard&) {}, 1, 15168,
     "/dev/mmcblk0p1 /mnt/mmc vfat rw,"},
    {"UnmountedCardIsMounted", [](SdCard*, bbtest::TestBoard& b) { b.Write("/proc/mounts", kUnmounted); }, 1, 15168,
     "/dev/mmcblk0p1 /mnt/mmc vfat rw,"},
    {"CardOf9216MBIsSupported",
     [](SdCard* t, bbtest::TestBoard&) { t->Volume("mmcblk0p1", "blocks", "294912"); }, 1, 9216, nullptr},
    {"CardOf9215MBIsNotSupported",
     [](SdCard* t, bbtest::TestBoard&) {
         // Clusters of 1 KiB allow a size just one megabyte below the limit: 9436160 / 1024 =
         // 9215. The verdict is 4 for the size, although the clusters are smaller than the 16 KiB
         // that earn a 5 in the next case.
         t->Volume("mmcblk0p1", "bsize", "1024");
         t->Volume("mmcblk0p1", "blocks", "9436160");
     },
     4, 9215, nullptr},
    {"ClustersOf16KBNeedFormatting",
     [](SdCard* t, bbtest::TestBoard&) {
         t->Volume("mmcblk0p1", "bsize", "16384");
         t->Volume("mmcblk0p1", "blocks", "1048576");
     },
     5, 16384, nullptr},
    {"ReadOnlyMountNeedsFormatting",
     [](SdCard*, bbtest::TestBoard& b) {
         // Here the table already lists the card as mounted read-only, whereas the next case
         // starts unmounted and lets the driver's own mount come out read-only.
         b.Write("/proc/mounts", std::string(kUnmounted) + "/dev/mmcblk0p1 /mnt/mmc vfat ro,relatime 0 0\n");
     },
     5, 0, nullptr},
    {"ReadOnlyCardIsMountedReadOnlyAndNeedsFormatting",
     [](SdCard* t, bbtest::TestBoard& b) {
         b.Write("/proc/mounts", kUnmounted);
         t->Volume("mmcblk0p1", "ro", "1");
     },
     5, 0, "/dev/mmcblk0p1 /mnt/mmc vfat ro,"},
    {"ExfatCardIsMountedThroughFuse",
     [](SdCard* t, bbtest::TestBoard& b) {
         // Without a mount line the driver has to mount the card itself, and the exfat type then
         // shows up in the table as fuseblk.
         b.Write("/proc/mounts", kUnmounted);
         t->Volume("mmcblk0p1", "fstype", "exfat");
     },
     7, 0, "/dev/mmcblk0p1 /mnt/mmc fuseblk rw,"},
    {"WriteProtectedCard",
     [](SdCard*, bbtest::TestBoard& b) { b.Write("/sys/block/mmcblk0/device/csd", "400e00325b590000734f7f800a401000"); },
     8, 0, nullptr},
    {"ShortRegisterLineIsNotWriteProtected",
     [](SdCard*, bbtest::TestBoard& b) { b.Write("/sys/block/mmcblk0/device/csd", "fff"); }, 1, 15168, nullptr},
    {"ExtendedRegisterDecidesFirst",
     [](SdCard*, bbtest::TestBoard& b) {
         b.Write("/sys/kernel/debug/mmc0/mmc0:59b4/ext_csd", "00000000000000000000000000000000");
         b.Write("/sys/block/mmcblk0/device/csd", "400e00325b590000734f7f800a403000");
     },
     1, 15168, nullptr},
    {"MountFailingTwentyTimesNeedsFormatting",
     [](SdCard* t, bbtest::TestBoard& b) {
         // The driver gives up after 20 attempts, so 25 planned failures outlast it. With fewer
         // than 20, a later attempt would succeed.
         b.Write("/proc/mounts", kUnmounted);
         t->Volume("mmcblk0p1", "mount_fail", "25");
     },
     5, 0, nullptr},
    {"CardWithoutPartitionTableIsMountedWhole",
     [](SdCard* t, bbtest::TestBoard& b) {
         // With the partition node gone, the volume data has to be given to the disk itself, and
         // the mount line names /dev/mmcblk0 without the p1.
         unlink(b.Path("/dev/mmcblk0p1").c_str());
         b.Write("/proc/mounts", kUnmounted);
         for (const char* kv : {"fstype=vfat", "bsize=32768", "blocks=485942", "bfree=auto"}) {
             // Splits at the equals sign: "bsize=32768" becomes key "bsize" and value "32768".
             const std::string s = kv;
             t->Volume("mmcblk0", s.substr(0, s.find('=')), s.substr(s.find('=') + 1));
         }
     },
     1, 15168, "/dev/mmcblk0 /mnt/mmc vfat rw,"},
    {"PresentWithoutBlockDevice", [](SdCard* t, bbtest::TestBoard&) { t->NoDevice(); }, 2, 0, nullptr},
    {"NoCard",
     [](SdCard* t, bbtest::TestBoard& b) {
         t->NoDevice();
         b.Write("/sys/devices/platform/soc/sdc0/sunxi_insert", "removed");
     },
     0, 0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(SdCard, FirstCheck, ::testing::ValuesIn(kFirstChecks),
                         [](const ::testing::TestParamInfo<FirstCheckCase>& i) { return i.param.name; });

TEST_F(SdCard, MountFailuresAreCountedDownOnePerPass) {
    board.Write("/proc/mounts", kUnmounted);
    Volume("mmcblk0p1", "mount_fail", "25");
    Start();
    // Twenty attempts use up 20 of the 25 failures and leave 5. Attempts are numbered from 0, so
    // the last one logs retry:19 and a retry:20 must not appear.
    EXPECT_NE(BoardVolumeText(board.Root(), "mmcblk0p1").find("mount_fail=5\n"), std::string::npos);
    EXPECT_NE(Log().find("SD[0] mount failed. retry:19, error:5("), std::string::npos) << Log();
    EXPECT_EQ(Log().find("retry:20"), std::string::npos);
}

TEST_F(SdCard, HotPlugReportsRemovalAndReturnOncePerCard) {
    Start();
    std::string error, warning;
    // Out: the partition's and the disk's remove events; only the first
    // finds a card to lose.
    ASSERT_TRUE(BoardCardRemove(board.Root(), &error, &warning)) << error;
    EXPECT_EQ(warning, "");
    SystemMessage m = NextEvent(5s);
    EXPECT_EQ(m.id, APP_MSG_ID_UI_SD_REMOVE);
    EXPECT_EQ(m.param1, 0);
    // Waiting for this line makes sure the second remove event has been handled before the card
    // goes back in; otherwise it could fall into the insertion.
    EXPECT_TRUE(Logged("SD[0] is already removed(NO DISK)\n"));
    EXPECT_EQ(card->GetSDStatus(0), 0);
    // In again: the disk's add event makes it ready, the partition's is a repeat.
    ASSERT_TRUE(BoardCardInsert(board.Root(), &error, &warning)) << error;
    m = NextEvent(5s);
    EXPECT_EQ(m.id, APP_MSG_ID_UI_SD_RE_INSERT);
    EXPECT_EQ(m.param1, 0);
    EXPECT_TRUE(Logged("SD[0] is already ready(READY)\n"));
    EXPECT_EQ(card->SDReady(0), 1);
    // Checked only after the repeated add event has been logged, so an extra message from it would
    // already be in the queue.
    EXPECT_EQ(SystemMessageCount(), 0);
}

TEST_F(SdCard, EventsOfOtherDevicesAndOtherActionsChangeNothing) {
    Start();
    // None of these gets a wait of its own. The driver takes events in order, so once a later one
    // shows its effect, these have been dealt with.
    for (const char* e : {"add@/devices/platform/soc/sdc2/mmc_host/mmc2/block/mmcblk2",
                          "change@/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4/block/mmcblk0",
                          "remove@/devices/platform/usb/block/sda", "", "bind@/devices/platform/soc/sdc0"}) {
        Send(e);
    }
    // Past the receive buffer: the cut text holds no action.
    Send(std::string(5000, 'x') + "add@/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4/block/mmcblk0");
    // An exFAT card counts as ready when a card comes: status 7 stays.
    card->SetSDStatus(0, 7);
    // The explicit length keeps the NUL that follows the 68 characters of the header, as in a
    // kernel uevent. Built from the bare literal, the string would end at that NUL.
    Send(std::string("add@/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4/block/mmcblk0\0ACTION=add\0", 74));
    EXPECT_TRUE(Logged("SD[0] is already ready(READY)\n"));
    EXPECT_EQ(card->GetSDStatus(0), 7);
    EXPECT_EQ(card->SDReady(0), 0);
    // The last event posts; nothing before it did.
    card->SetSDStatus(0, 1);
    Send("remove@/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4/block/mmcblk0");
    EXPECT_EQ(NextEvent(5s).id, APP_MSG_ID_UI_SD_REMOVE);
    EXPECT_EQ(SystemMessageCount(), 0);
    // A removal with no card posts nothing either.
    Send("remove@/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4/block/mmcblk0");
    // A removal without a card posts nothing to wait for, so the log line is the sign that the
    // event was handled and the count below means something.
    EXPECT_TRUE(Logged("SD[0] is already removed(NO DISK)\n"));
    EXPECT_EQ(SystemMessageCount(), 0);
}

TEST_F(SdCard, AnEventWaitsWhileTheDriverIsDisabled) {
    Start();
    card->Disable();
    Send("remove@/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4/block/mmcblk0");
    // usleep() takes microseconds, hence the factor of 1000 on the millisecond count.
    usleep(static_cast<useconds_t>(bbtest::Deadline(300ms).count()) * 1000u);  // room for an event that must wait
    EXPECT_EQ(SystemMessageCount(), 0);
    EXPECT_EQ(card->GetSDStatus(0), 1);
    card->Enable();
    // The event sent while the driver was disabled was held back and not dropped: it arrives
    // without being sent again.
    EXPECT_EQ(NextEvent(5s).id, APP_MSG_ID_UI_SD_REMOVE);
    card.reset();
}

TEST_F(SdCard, QueriesOfTheLastMeasurementAndBadSlots) {
    // 42 x 1024 free clusters of 32 KiB out of 474 x 1024: 1344 of 15168 MB.
    Volume("mmcblk0p1", "bfree", "43734");
    Start();
    int32_t info[3] = {};
    // Fills total MB, cluster size in KiB and free MB, in that order. 43734 / 1024 is cut to 42,
    // and 42 x 32 gives the 1344.
    EXPECT_EQ(card->GetDiskInfo(0, info), 1);
    EXPECT_EQ(info[0], 15168);
    EXPECT_EQ(info[1], 32);
    EXPECT_EQ(info[2], 1344);
    // 1344 x 100 / 15168 is 8.86, and the fraction is dropped.
    EXPECT_EQ(card->GetFreeRate(0), 8);
    EXPECT_EQ(card->GetClusterSize(0), 32);
    EXPECT_STREQ(card->GetSDDevName(0), "/dev/mmcblk0p1");
    EXPECT_STREQ(card->GetSDMountPathName(0), "/mnt/mmc");
    EXPECT_EQ(card->IsMount(0), 1);
    EXPECT_EQ(card->SDInsertCheck(0), 1);
    EXPECT_EQ(card->SDInsertCheck(1), 0);

    // Slot 1 is refused by these five calls, each with its own failure value: 0, 0, -1 and two
    // null pointers. Each also logs its own name, which the loop below looks for.
    EXPECT_EQ(card->SetSDStatus(1, 0), 0);
    EXPECT_EQ(card->SDReady(1), 0);
    EXPECT_EQ(card->GetSDStatus(1), -1);
    EXPECT_EQ(card->GetSDDevName(1), nullptr);
    EXPECT_EQ(card->GetSDMountPathName(1), nullptr);
    for (const char* what : {"SetSDStatus", "SDReady", "GetSDStatus", "GetSDDevName", "GetSDMountPathName"}) {
        EXPECT_NE(Log().find(std::string("[SDcard Driver] ") + what + " sd index error : 1\n"), std::string::npos)
            << what;
    }
    // The refused SetSDStatus(1, 0) must not have touched slot 0.
    EXPECT_EQ(card->GetSDStatus(0), 1);

    // A mount of another file system type, then none at all.
    board.Write("/proc/mounts", std::string(kUnmounted) + "/dev/mmcblk0p1 /mnt/mmc ext4 rw 0 0\n");
    // IsMount looks at the mount table on each call: 1 for the card's vfat line, -1 for a line
    // with another file system and 0 for no line.
    EXPECT_EQ(card->IsMount(0), -1);
    board.Write("/proc/mounts", kUnmounted);
    EXPECT_EQ(card->IsMount(0), 0);

    // The status report on request carries 0 for the second slot.
    card->SetSDStatus(0, 5);
    card->SendSDStatus();
    SystemMessage m = NextEvent(1s);
    ASSERT_EQ(m.id, APP_MSG_ID_UI_SD_STATUS);
    // An ASSERT, because the memcpy below relies on the message holding a whole SD_STATUS_INFO of
    // four 32-bit values.
    ASSERT_EQ(m.param2, 16);
    SD_STATUS_INFO r{};
    memcpy(&r, m.data, sizeof r);
    bbMemFree(m.data);
    EXPECT_EQ(r.sd1Status, 5);
    EXPECT_EQ(r.sd1TotalMB, 15168);
    EXPECT_EQ(r.sd2Status, 0);
    EXPECT_EQ(r.sd2TotalMB, 0);
}

}  // namespace
