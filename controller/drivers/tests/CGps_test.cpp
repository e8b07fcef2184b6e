// The GPS driver: the status machine and its events over scripted chunks,
// and the reader on the board's serial port (a pseudo-terminal on a host).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BoardSerial.h"
#include "CGps.h"
#include "DriverFixture.h"
#include "SystemMessage.h"

namespace {

// The checksum is the XOR of the characters between $ and *, written as two hex digits: the body
// AB gives 41 xor 42 = 03 and so $AB*03 with CR and LF. The body must not hold the $ itself.
std::string Sentence(const std::string& body) {
    int sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// The field after A is the fix type: 3 for 3D, 2 for 2D and 1 for no fix. It decides whether a
// later RMC counts as a fix.
const std::string kGsa3 = Sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
const std::string kGsa2 = Sentence("GPGSA,A,2,07,08,11,,,,,,,,,,3.2,2.4,2.1");
const std::string kGsa1 = Sentence("GPGSA,A,1,,,,,,,,,,,,,,,");
// The defaults are 32.4 knots, which is 60.0048 km/h at 1.852 km/h a knot, and 14 March 26 as day,
// month, year. The speed and date expectations below rest on them.
std::string Rmc(const char* knots = "032.4", const char* date = "140326") {
    return Sentence(std::string("GPRMC,080115.00,A,3733.9121,N,12659.0633,E,") + knots + ",46.5," + date + ",,,A");
}

class Gps : public DriverFixture {
protected:
    // Hands the chunk straight to the driver, with neither port nor thread, so the status is
    // settled when the call returns and the tests can count chunks exactly.
    void Feed(CGps& gps, const std::string& chunk) { gps.Chunk(1, chunk.data(), static_cast<int>(chunk.size())); }
    // The ids posted since the last look (their payloads freed).
    std::vector<int> Ids() {
        std::vector<int> ids;
        for (const auto& e : Posted()) ids.push_back(e.first);
        return ids;
    }
    // Events with their payloads.
    std::vector<std::pair<int, std::vector<uint8_t>>> Posted() {
        std::vector<std::pair<int, std::vector<uint8_t>>> out;
        SystemMessage m{};
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) == 1) {
            std::vector<uint8_t> data;
            // param2 is the payload's size in bytes; the receiver owns the buffer, so it is copied
            // and then freed here.
            if (m.data != nullptr) {
                const uint8_t* p = static_cast<const uint8_t*>(m.data);
                data.assign(p, p + m.param2);
                free(m.data);
            }
            out.emplace_back(m.id, data);
        }
        return out;
    }
};

}  // namespace

TEST_F(Gps, TheFourthEmptyPollDropsTheStatusOnce) {
    CGps gps(3, "GPS Driver");
    gps.SetPower(1);
    Feed(gps, kGsa3);
    Feed(gps, Rmc());
    EXPECT_EQ(gps.GetStatus(), 2);
    EXPECT_EQ(Ids(), (std::vector<int>{APP_MSG_ID_UI_GPS_RECEIVE_OK, APP_MSG_ID_UI_GPS_TIME_SYNC}));
    for (int i = 0; i < 3; ++i) gps.Chunk(0, nullptr, 0);
    EXPECT_EQ(gps.GetStatus(), 2);
    gps.Chunk(0, nullptr, 0);
    EXPECT_EQ(gps.GetStatus(), 0);
    for (int i = 0; i < 5; ++i) gps.Chunk(0, nullptr, 0);
    EXPECT_EQ(Ids(), std::vector<int>{APP_MSG_ID_UI_GPS_DISCONNECT});
    // Starting at 1 shows that GetPosition writes zeros even when it returns 0 for no position.
    float lat = 1, lon = 1, speed = 1;
    EXPECT_EQ(gps.GetPosition(&lat, &lon, &speed), 0);
    EXPECT_EQ(lat + lon + speed, 0.0f);
    // The clock was synchronised in this power cycle: a new fix does not post it again.
    Feed(gps, kGsa3);
    Feed(gps, Rmc());
    EXPECT_EQ(Ids(), std::vector<int>{APP_MSG_ID_UI_GPS_RECEIVE_OK});
}

TEST_F(Gps, AFixNeedsAGsaFixAndOnlyA3dFixWithADateSynchronisesTheClock) {
    CGps gps(3, "GPS Driver");
    gps.SetPower(1);
    Feed(gps, Rmc());
    EXPECT_EQ(gps.GetStatus(), 0) << "an RMC before any GSA";
    for (int i = 0; i < 3; ++i) Feed(gps, Rmc());
    EXPECT_EQ(gps.GetStatus(), 1) << "the fourth chunk without a fix: connected";
    EXPECT_EQ(Ids(), std::vector<int>{APP_MSG_ID_UI_GPS_CONNECT});
    Feed(gps, kGsa2);
    // An RMC date of zeros counts as no date, yet the position is good, so the status still
    // reaches 2.
    Feed(gps, Rmc("032.4", "000000"));
    EXPECT_EQ(gps.GetStatus(), 2);
    Feed(gps, Rmc("032.4", "000000"));
    EXPECT_EQ(Ids(), std::vector<int>{APP_MSG_ID_UI_GPS_RECEIVE_OK}) << "2D: no clock synchronisation";
    Feed(gps, kGsa3);  // 3D, but the fix it would synchronise from has no date
    EXPECT_TRUE(Logged("GPS Time is invalid. Time Sync is cancel.\n"));
    EXPECT_TRUE(Ids().empty());
    Feed(gps, Rmc());
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, APP_MSG_ID_UI_GPS_TIME_SYNC);
    ASSERT_EQ(posted[0].second.size(), sizeof(GPS_RMC_INFO));
    GPS_RMC_INFO sent{};
    memcpy(&sent, posted[0].second.data(), sizeof sent);
    // The unary plus promotes a narrow integer field to int, so a failed check prints a number and
    // not a character.
    EXPECT_EQ(+sent.day, 14);
    EXPECT_EQ(+sent.month, 3);
    EXPECT_EQ(+sent.year, 26);
    EXPECT_EQ(+sent.speedKmh, 60);
    Feed(gps, Rmc());
    EXPECT_TRUE(Ids().empty()) << "once";
    // Arms the synchronisation again within the same power cycle; the next RMC then posts it
    // without a new GSA.
    gps.ClearTimeSync();
    Feed(gps, Rmc());
    EXPECT_EQ(Ids(), std::vector<int>{APP_MSG_ID_UI_GPS_TIME_SYNC});
    // The GSA withdraws the fix, so the RMC sentences after it no longer count, and four of them
    // bring the status down from 2 to 1.
    Feed(gps, kGsa1);
    for (int i = 0; i < 4; ++i) Feed(gps, Rmc());
    EXPECT_EQ(gps.GetStatus(), 1) << "a lost fix falls back to connected";
}

TEST_F(Gps, AReceiverSendingOnlyRejectedRmcSentencesLosesItsFix) {
    CGps gps(3, "GPS Driver");
    gps.SetPower(1);
    Feed(gps, kGsa3);
    Feed(gps, Rmc());
    ASSERT_EQ(gps.GetStatus(), 2);
    Posted();
    // Latitude 95 degrees: checksum-valid, out of range.
    const std::string bad = Sentence("GPRMC,080115.00,A,9533.9121,N,12659.0633,E,032.4,46.5,140326,,,A");
    // A rejected RMC does not renew the fix: three of them are tolerated and the fourth brings the
    // status to 1.
    for (int i = 0; i < 3; ++i) Feed(gps, bad);
    EXPECT_EQ(gps.GetStatus(), 2);
    Feed(gps, bad);
    EXPECT_EQ(gps.GetStatus(), 1) << "the fourth chunk without a usable fix";
    EXPECT_EQ(Ids(), std::vector<int>{APP_MSG_ID_UI_GPS_CONNECT});
    // speed starts at 1 so that its reset to 0 shows. Falling back to connected keeps the last
    // position, where a lost receiver clears it.
    float lat = 0, lon = 0, speed = 1;
    gps.GetPosition(&lat, &lon, &speed);
    EXPECT_FLOAT_EQ(lat, 3733.9121f) << "the last taken fix stays";
    EXPECT_EQ(speed, 0.0f);
}

TEST_F(Gps, OneSentenceOfAChunkIsUsedAndTheRmcComesFirst) {
    CGps gps(3, "GPS Driver");
    gps.SetPower(1);
    Feed(gps, kGsa2);
    Feed(gps, Rmc() + kGsa1);  // the GSA that would end the fix is not read
    EXPECT_EQ(gps.GetStatus(), 2);
    float lat = 0, lon = 0, speed = 0;
    gps.GetPosition(&lat, &lon, &speed);
    EXPECT_FLOAT_EQ(lat, 3733.9121f);
    EXPECT_FLOAT_EQ(speed, 60.0f);
    int north = 0, east = 0;
    gps.GetPositionEx(&lat, &lon, &speed, &north, &east);
    EXPECT_EQ(north + east, 2);
}

TEST_F(Gps, DistanceAndTopSpeedCountAcceptedSentencesAndEndWithThePower) {
    CGps gps(3, "GPS Driver");
    gps.SetPower(1);
    Feed(gps, kGsa3);
    const std::string rmc = Rmc("32.397");  // 59.999 km/h: 59
    const std::string rmc60 = Rmc("32.400");
    // Each accepted RMC counts as one second of driving: 3600 of them at 60 km/h make one hour and
    // so 60 km.
    for (int i = 0; i < 3600; ++i) Feed(gps, rmc60);
    EXPECT_EQ(gps.GetDistance(), 60);
    EXPECT_EQ(gps.GetMaxSpeed(), 60);
    Feed(gps, rmc);
    EXPECT_EQ(gps.GetMaxSpeed(), 60);
    gps.SetPower(0);
    EXPECT_EQ(gps.GetDistance(), 0);
    EXPECT_EQ(gps.GetMaxSpeed(), 0);
}

TEST_F(Gps, PowerAndTheAssistRequest) {
    CGps gps(3, "GPS Driver");
    gps.SetPower(1);
    EXPECT_EQ(gps.AssistRequested(), 1);
    // Clears the request even with -1 for the port, so the 0 below shows that a second SetPower(1)
    // does not raise it again.
    gps.SendAssist(-1);
    gps.SetPower(1);
    EXPECT_EQ(gps.AssistRequested(), 0) << "already powered";
    gps.SetPower(0);
    gps.SetAlwaysPowerOn(1);
    gps.SetPower(0);
    EXPECT_EQ(gps.AssistRequested(), 1) << "always on powers on whatever is asked";
}

TEST(GpsCommands, TheAssistCommandsCarryTheirFletcherChecksums) {
    for (const auto& cmd : {std::vector<uint8_t>(CGps::kAssistCmd1, CGps::kAssistCmd1 + 48),
                            std::vector<uint8_t>(CGps::kAssistCmd2, CGps::kAssistCmd2 + 21)}) {
        uint8_t a = 0, b = 0;
        // The sums run over the bytes after the two at the start and before the two checksum
        // bytes. a adds the bytes and b adds each new a, both modulo 256: bytes 1, 2 give a = 3
        // and b = 1 + 3 = 4.
        for (size_t i = 2; i + 2 < cmd.size(); ++i) {
            a = static_cast<uint8_t>(a + cmd[i]);
            b = static_cast<uint8_t>(b + a);
        }
        EXPECT_EQ(cmd[cmd.size() - 2], a);
        EXPECT_EQ(cmd[cmd.size() - 1], b);
        // Eight bytes lie around the payload: six before it and the two checksums. The 48-byte
        // command thus holds 40 in byte 4 and the 21-byte one 13.
        EXPECT_EQ(cmd[4] + 8u, cmd.size()) << "payload length";
    }
}

TEST_F(Gps, TheReaderTakesTheReceiverFromItsPortAndAnswersWithTheAssistCommands) {
    CGps gps(3, "GPS Driver");
    gps.SetPower(1);
    gps.Create();
    gps.Enable();
    std::string why;
    int port = -1;
    // The port exists only while the reader runs, so attaching is retried until the thread has
    // opened it.
    ASSERT_TRUE(bbtest::WaitFor([&] { return (port = BoardSerialAttach(kGpsPort, &why)) >= 0; },
                                std::chrono::seconds(5)))
        << why;
    const std::string burst[] = {Sentence("GPGGA,080115.00,3733.9121,N,12659.0633,E,1,08,1.01,38.2,M,18.5,M,,"),
                                 std::string("\x01\xff\x80noise\r\n"), kGsa3,
                                 Sentence("GPGSV,1,1,02,03,62,041,44,07,35,102,38"), Rmc()};
    for (const std::string& line : burst) {
        ASSERT_EQ(write(port, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The reader uses one sentence of each read: on a slow run the burst can
    // come in one read, so the fix and the position are sent again, apart.
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            if (gps.GetStatus() == 2) return true;
            for (const std::string& line : {kGsa3, Rmc()}) {
                if (write(port, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
                // A longer pause than the first round's helps to keep the GSA and the RMC in
                // separate reads; read together, the RMC would win and the GSA be lost.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            return gps.GetStatus() == 2;
        },
        std::chrono::seconds(10)));
    std::vector<uint8_t> got;
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            uint8_t buf[256];
            pollfd p{port, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                const ssize_t n = read(port, buf, sizeof buf);
                if (n > 0) got.insert(got.end(), buf, buf + n);
            }
            // The answer may come in pieces, so it is gathered until 2 x 69 = 138 bytes are there.
            return got.size() >= 2 * (48 + 21);
        },
        std::chrono::seconds(5)));
    std::vector<uint8_t> want;
    for (const auto* c : {CGps::kAssistCmd1, CGps::kAssistCmd1}) want.insert(want.end(), c, c + 48);
    for (const auto* c : {CGps::kAssistCmd2, CGps::kAssistCmd2}) want.insert(want.end(), c, c + 21);
    EXPECT_EQ(got, want);
    gps.SetPower(0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return gps.GetStatus() == 0; }, std::chrono::seconds(5)));
    gps.Destroy();
    close(port);
    std::vector<int> ids;
    for (int id : Ids()) {
        if (id != APP_MSG_ID_UI_GPS_CONNECT) ids.push_back(id);  // the chunks before the fix may connect first
    }
    EXPECT_EQ(ids, (std::vector<int>{APP_MSG_ID_UI_GPS_RECEIVE_OK, APP_MSG_ID_UI_GPS_TIME_SYNC,
                                     APP_MSG_ID_UI_GPS_POWEROFF}));
    EXPECT_LT(BoardSerialAttach(kGpsPort, &why), 0) << "the port is gone with its reader";
}

TEST_F(Gps, TheReplayFeedsTheCardsLogThroughTheParser) {
    board.Write("/mnt/mmc/CONFIG/gps.log", kGsa3 + "x\n" + Rmc());
    CGps gps(3, "GPS Driver");
    gps.SetPower(1);
    gps.Create();
    gps.Enable();
    ASSERT_EQ(gps.StartSimulation(), 1);
    EXPECT_EQ(gps.StartSimulation(), 0) << "one at a time";
    ASSERT_TRUE(bbtest::WaitFor([&] { return gps.GetStatus() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(gps.IsEnable(), 0) << "the receiver's data is dropped meanwhile";
    // The first stop ends the replay and returns 1; with none left the second returns 0.
    EXPECT_EQ(gps.StopSimulation(), 1);
    EXPECT_EQ(gps.StopSimulation(), 0);
    BoardUnlink("/mnt/mmc/CONFIG/gps.log");
    // The start succeeds without the file, which is opened later by the replay itself, so the
    // failure shows only in the log.
    ASSERT_EQ(gps.StartSimulation(), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return Logged("Simulation File(/mnt/mmc/CONFIG/gps.log) Open Error"); },
                                std::chrono::seconds(5)));
    gps.Destroy();
}
