// The micro-controller link: its frames, and the driver against a peer on
// the other end of a pseudo-terminal that stands for /dev/ttyAMA2, playing
// the micro-controller and then its ROM bootloader.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "CMicom.h"
#include "DriverFixture.h"
#include "MicomFrame.h"
#include "PtyPeer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes are taken straight from memory, starting at the first member. This holds only while
// uniqueID comes first and the struct has no padding, so that memory order is wire order.
Bytes Of(const MICOM_FRAME& f) { return Bytes(&f.uniqueID, &f.uniqueID + sizeof f); }

// A read that ends early gives a frame of zeros. Number 0 can't belong to a request, as the
// sequence goes from 255 back to 1, so callers may take it as "nothing came".
MICOM_FRAME Request(PtyPeer& peer) {
    const Bytes b = peer.Read(8);
    MICOM_FRAME f{};
    if (b.size() == 8) memcpy(&f, b.data(), 8);
    return f;
}

// The answer repeats the number, command and register of the request, which is how the driver
// matches the two. The checksum goes in last because it covers the bytes set before it.
MICOM_FRAME Answer(const MICOM_FRAME& req, uint8_t data, uint8_t d4 = 0, uint8_t d5 = 0, uint8_t d6 = 0) {
    MICOM_FRAME f{req.uniqueID, req.cmd, req.reg, data, d4, d5, d6, 0};
    f.checksum = MicomChecksum(f);
    return f;
}

TEST(MicomFrame, BytesChecksumAndSequence) {
    EXPECT_EQ(Of(MicomFrameMake(1, MICOM_CMD_REG_READ, 3, 0)), (Bytes{0x01, 0x02, 0x03, 0x00, 0, 0, 0, 0xF9}));
    EXPECT_EQ(MicomFrameMake(0xFF, 0xFF, 0xFF, 0xFF).checksum, static_cast<uint8_t>(~(0xFF * 4 & 0xFF)));
    EXPECT_EQ(MicomNextId(1), 2);
    EXPECT_EQ(MicomNextId(254), 255);
    // Number 0 is skipped on the wrap, as the frames with debug text carry it.
    EXPECT_EQ(MicomNextId(255), 1);

    const MICOM_FRAME req = MicomFrameMake(7, MICOM_CMD_VERSION, 0, 0);
    MICOM_FRAME good = Answer(req, 0, 1, 2, 3);
    MICOM_FRAME badSum = good;
    badSum.checksum ^= 1;
    // This frame and the next have correct checksums of their own, so each is refused for one
    // reason only: a foreign number here, a different command below.
    MICOM_FRAME foreign = Answer(MicomFrameMake(8, MICOM_CMD_VERSION, 0, 0), 0);
    MICOM_FRAME otherCmd = Answer(MicomFrameMake(7, MICOM_CMD_REG_READ, 0, 0), 0);
    MICOM_FRAME debug{0, MICOM_CMD_DEBUG, 'h', 'i', 0, 0, 0, 0x55};  // no checksum needed
    const Bytes whole = Of(good);
    struct Row {
        Bytes bytes;
        MicomAnswer want;
    };
    const Row rows[] = {
        {Of(good), MicomAnswer::kGood},          {Of(badSum), MicomAnswer::kBadChecksum},
        {Of(foreign), MicomAnswer::kForeignId},  {Of(otherCmd), MicomAnswer::kWrongCmd},
        {Of(debug), MicomAnswer::kDebug},        {Bytes(whole.begin(), whole.begin() + 5), MicomAnswer::kShort},
        {Bytes(), MicomAnswer::kShort},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(MicomFrameCheck(r.bytes.data(), r.bytes.size(), req, nullptr), r.want) << r.bytes.size();
    }
}

struct Bootloader;

class MicomTest : public DriverFixture {
protected:
    // The update of image from the card against boot, to its end.
    bool UpdateEnds(Bootloader& boot, const Bytes& image);
    // The peer takes the board in its constructor and members are built in the order written, so
    // the board has to stay above it.
    bbtest::TestBoard board;
    PtyPeer peer{board, "/dev/ttyAMA2"};
};

TEST_F(MicomTest, TheLinkAsksTheStatusAndVersionAndIgnoresBrokenAnswers) {
    CMicom drv(6, "Micom Driver");
    // Longer than the exchanges below take, however slow the host.
    drv.SetAnswerTimeout(static_cast<int>(bbtest::Deadline(std::chrono::milliseconds(400)).count()));
    // Everything from the first request on is sent by the thread started here. The test and the
    // driver then run side by side, which is why results are awaited through the log before the
    // getters are read.
    ASSERT_EQ(drv.StartCommandThread(), 1);
    MICOM_FRAME req = Request(peer);
    EXPECT_EQ(Of(req), (Bytes{0x01, 0x02, 0x03, 0x00, 0, 0, 0, 0xF9}));
    // Supply out, ignition in, key down, 40 degrees.
    peer.Write(Of(Answer(req, 0x0A, 40, 0x11, 0x22)));
    ASSERT_TRUE(WaitLogged("[REG READ] input status(0x0a) - DC:OUT, ACC:IN, RESET:NONE, KEY:DOWN, UP:NONE, Temp:40"));
    EXPECT_EQ(drv.GetMicomDC(), 0);
    EXPECT_EQ(drv.GetMicomACC(), 1);
    EXPECT_EQ(drv.GetMicomKey(), 1);
    EXPECT_EQ(drv.GetMicomTemperature(), 40);

    req = Request(peer);
    EXPECT_EQ(req.uniqueID, 2);
    EXPECT_EQ(req.cmd, MICOM_CMD_VERSION);
    // The two refused answers carry 9, 9, 9. Had either been accepted, the version would read 9.99
    // and not the 1.23 expected below. Neither one ends the wait, so request 2 is still open for
    // the good answer.
    MICOM_FRAME bad = Answer(req, 0, 9, 9, 9);
    bad.checksum ^= 0xFF;
    peer.Write(Of(bad));
    ASSERT_TRUE(WaitLogged("[RES ERROR] checksum"));
    peer.Write(Of(Answer(MicomFrameMake(77, MICOM_CMD_VERSION, 0, 0), 0, 9, 9, 9)));
    ASSERT_TRUE(WaitLogged("[RES ERROR] unqueID - 4d/2"));
    // The text starts right after the command byte, in the places of register and data. The last
    // byte is not a valid checksum, and the frame is shown all the same.
    peer.Write(Bytes{0, MICOM_CMD_DEBUG, 'b', 'o', 'o', 't', 0, 0});
    ASSERT_TRUE(WaitLogged("[DEBUG] - boot\n"));
    peer.Write(Of(Answer(req, 0, 1, 2, 3)));
    ASSERT_TRUE(WaitLogged("[VERSION] - 1.23\n"));
    char version[10] = {};
    drv.GetVersion(version);
    EXPECT_STREQ(version, "1.23");

    // Unanswered: after the time-out the same request goes again under the next number.
    req = Request(peer);
    EXPECT_EQ(req.uniqueID, 3);
    ASSERT_TRUE(WaitLogged("[TIMEOUT] uniqueID:3, cmd:2, reg:0"));
    // The repeat gets a new number, so an answer to number 3 that arrives late counts as foreign
    // and can't be taken for the answer to number 4.
    const MICOM_FRAME again = Request(peer);
    EXPECT_EQ(again.uniqueID, 4);
    EXPECT_EQ(again.cmd, req.cmd);
    EXPECT_EQ(again.reg, req.reg);
    drv.Destroy();
    EXPECT_TRUE(Logged("Command thread - destroy\n"));
}

TEST_F(MicomTest, TheQueueKeepsTwentyAndRefusesUnknownCommands) {
    CMicom drv(6, "Micom Driver");
    // No thread has been started, so nothing empties the queue. The 21st push removes the oldest
    // entry, the one with register 0 and data 0 named in the log, and the count stays at 20.
    for (int i = 0; i < 21; ++i) drv.SendCommand(MICOM_CMD_REG_WRITE, i, i);
    EXPECT_EQ(drv.GetQueueCount(), 20);
    EXPECT_TRUE(Logged("[PUSH ERROR!!!] QUEUE FULL(20) delete cmd - cmd:3, reg:0, data:0\n"));
    drv.SendCommand(13);
    drv.SendCommand(0, 1, 2);
    EXPECT_EQ(drv.GetQueueCount(), 20);
    EXPECT_TRUE(Logged("[SEND ERROR!!!] command error - 13\n"));
    EXPECT_TRUE(Logged("[SEND ERROR!!!] command error - 0, 1, 2\n"));
    EXPECT_EQ(drv.Enable(), 0);
    EXPECT_TRUE(Logged("Command thread enable error - already destroy\n"));
}

// Answers the link's requests until the update reset, then plays the ROM
// bootloader; the blocks written by address. dieAfter > 0 closes the line
// after that many blocks.
struct Bootloader {
    // An address written again after a restart replaces its block here, so this map shows the
    // final image, while the order list below keeps the repeats.
    std::map<uint32_t, Bytes> blocks;
    // Set only after the final address has been accepted. An early return on an unexpected byte
    // leaves it false, and UpdateEnds() then reports failure.
    std::atomic<bool> went{false};
    // The n-th write command, address or data block (from 0) answered NACK.
    std::set<int> nackCommand, nackAddress, nackData;
    // The low address byte of each block taken, in order.
    std::vector<uint8_t> order;

    void Run(PtyPeer& peer, int dieAfter) {
        for (;;) {
            const MICOM_FRAME req = Request(peer);
            if (req.uniqueID == 0) return;
            // The answer goes out before the command is looked at, so the update reset is answered
            // too before the bootloader's part begins.
            peer.Write(Of(Answer(req, 0)));
            if (req.cmd == MICOM_CMD_UPGRADE_RESET) break;
        }
        auto ack = [&] { peer.Write(Bytes{0x79}); };
        if (peer.Read(1) != Bytes{0x7F}) return;
        ack();
        if (peer.Read(2) != (Bytes{0x00, 0xFF})) return;
        peer.Write(Bytes{0x79, 0x02, 0x31, 0x00, 0x01, 0x02, 0x79});
        auto nack = [&] { peer.Write(Bytes{0x1F}); };
        // Each counter numbers the tries that reached its own stage, refused ones included. A try
        // refused at the command raises neither the address nor the data count, so the three sets
        // of refusals have separate numbering.
        int written = 0, commands = 0, addresses = 0, datas = 0;
        for (;;) {
            const Bytes cmd = peer.Read(2);
            if (cmd == Bytes{0x21, 0xDE}) break;
            if (cmd != (Bytes{0x31, 0xCE})) return;
            if (nackCommand.count(commands++) != 0) {
                nack();
                continue;
            }
            ack();
            const Bytes addr = peer.Read(5);
            // Four address bytes, highest first, then their XOR: for block 0x8940 that is 00 00 89
            // 40 and C9.
            if (addr.size() != 5 || (addr[0] ^ addr[1] ^ addr[2] ^ addr[3]) != addr[4]) return;
            if (nackAddress.count(addresses++) != 0) {
                nack();
                continue;
            }
            ack();
            // A block is 66 bytes: the length less one (0x3F for 64), the 64 data bytes, and the
            // XOR of the 65 before it. Shorter blocks fail the check, so the driver must pad the
            // last one.
            const Bytes data = peer.Read(66);
            uint8_t x = 0;
            for (size_t i = 0; i + 1 < data.size(); ++i) x ^= data[i];
            if (data.size() != 66 || data[0] != 0x3F || x != data[65]) return;
            if (nackData.count(datas++) != 0) {
                nack();
                continue;
            }
            blocks[(uint32_t(addr[0]) << 24) | (uint32_t(addr[1]) << 16) | (uint32_t(addr[2]) << 8) | addr[3]] =
                Bytes(data.begin() + 1, data.end() - 1);
            order.push_back(addr[3]);
            ack();
            // The count is at least 1 here, so a dieAfter of 0 never matches and the line stays
            // open. The last block is acknowledged before the line closes.
            if (++written == dieAfter) {
                peer.Close();
                return;
            }
        }
        ack();
        if (peer.Read(5) != (Bytes{0x00, 0x00, 0x89, 0x00, 0x89})) return;
        ack();
        went = true;
    }
};

// The file, its path and the queued reset are in place before the command thread starts, and the
// peer is already listening by then. The join comes before boot is read, as the peer thread fills
// it without a lock.
bool MicomTest::UpdateEnds(Bootloader& boot, const Bytes& image) {
    std::ofstream(board.Path("/mnt/mmc/micom.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    CMicom drv(6, "Micom Driver");
    drv.MicomUpgrade("/mnt/mmc/micom.bin");
    drv.SendCommand(MICOM_CMD_UPGRADE_RESET);
    std::thread peerThread([&] { boot.Run(peer, 0); });
    EXPECT_EQ(drv.StartCommandThread(), 1);
    const bool ended = WaitLogged("end Upgrade Thread\n", 20000);
    peerThread.join();
    return ended && boot.went;
}

TEST_F(MicomTest, AFirmwareUpdateWritesTheImageInPaddedBlocksThenReportsDone) {
    Bytes image(100);
    // The step of 7 gives 100 different bytes, so a block that is shifted, swapped or repeated
    // can't pass for the right one.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
    Bootloader boot;
    ASSERT_TRUE(UpdateEnds(boot, image));
    ASSERT_EQ(boot.blocks.size(), 2u);
    // 100 bytes make one full block and 36 bytes over; the other 28 bytes of the second block are
    // zeros.
    Bytes second(image.begin() + 64, image.end());
    second.resize(64, 0);
    EXPECT_EQ(boot.blocks[0x8900], Bytes(image.begin(), image.begin() + 64));
    EXPECT_EQ(boot.blocks[0x8940], second);
    EXPECT_TRUE(Logged("[UPGRADE] UPGRADE COMPLETE. OK\n"));
    EXPECT_NE(access(board.Path("/mnt/mmc/micom.bin").c_str(), F_OK), 0);
    EXPECT_EQ(Events(), std::vector<int>{332});
}

TEST_F(MicomTest, ARefusedWriteStageIsNamedAndTheImageStartsAgain) {
    Bootloader boot;
    // Block 0x8940 refused at its address, then (after the restart) at its
    // data, then at the write command that starts the try after.
    boot.nackAddress = {1};
    // Tries in turn: block 0x8900 passes, then 0x8940 fails as address 1. After the restart 0x8900
    // passes with address 2 and data 1, and 0x8940 fails as data 2. Command 4 is refused at once,
    // and commands 5 and 6 then write both blocks.
    boot.nackData = {2};
    boot.nackCommand = {4};
    ASSERT_TRUE(UpdateEnds(boot, Bytes(100, 'x')));
    EXPECT_TRUE(Logged("[UPGRADE] write address(8940) ack receive NAK error\n"));
    EXPECT_TRUE(Logged("[UPGRADE] write data(8940) ack receive NACK error(1f)\n"));
    EXPECT_TRUE(Logged("[UPGRADE] write ack receive NACK error\n"));
    // Each refusal sends the whole image again from 0x8900.
    EXPECT_EQ(boot.order, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x40}));
    EXPECT_TRUE(Logged("[UPGRADE] UPGRADE COMPLETE. OK\n"));
}

TEST_F(MicomTest, APeerThatDiesHalfWayLeavesTheImageAndReportsNothing) {
    // 300 bytes need five blocks, so a peer that closes after two stops well inside the image.
    std::ofstream(board.Path("/mnt/mmc/micom.bin"), std::ios::binary) << std::string(300, 'x');
    CMicom drv(6, "Micom Driver");
    drv.SetAnswerTimeout(static_cast<int>(bbtest::Deadline(std::chrono::milliseconds(300)).count()));
    drv.MicomUpgrade("/mnt/mmc/micom.bin");
    drv.SendCommand(MICOM_CMD_UPGRADE_RESET);
    Bootloader boot;
    std::thread peerThread([&] { boot.Run(peer, 2); });
    EXPECT_EQ(drv.StartCommandThread(), 1);
    peerThread.join();
    EXPECT_EQ(boot.blocks.size(), 2u);
    // The driver keeps trying the image again; it is stopped from outside.
    ASSERT_TRUE(WaitLogged("[UPGRADE] write command send error", 10000));
    EXPECT_EQ(drv.IsUpgrading(), 1);
    // The update has no end of its own while the peer is gone, so Destroy() has to break it off.
    // The file stays on the card and no event is sent, unlike after a finished update.
    drv.Destroy();
    EXPECT_TRUE(Logged("[UPGRADE] stopped before completion. /mnt/mmc/micom.bin is kept.\n"));
    EXPECT_FALSE(Logged("UPGRADE COMPLETE"));
    EXPECT_EQ(access(board.Path("/mnt/mmc/micom.bin").c_str(), F_OK), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(drv.IsReady(), 1);
}

}  // namespace
