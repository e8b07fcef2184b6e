// The OBD adapter driver: its line parser over answers and broadcasts, and
// the worker's set-up sequence against an adapter played on the other end
// of a pseudo-terminal.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CLog.h"
#include "CObd.h"
#include "DriverFixture.h"
#include "PtyPeer.h"
#include "setting.h"

namespace {

const char kFull[] = "OBD+SBR+MES=55,2500,12600,1234,30,ON,OFF,ON,-45,D,ON\r\n";

class ObdParse : public DriverFixture {
protected:
    // The struct starts as zeros, so when the driver gives nothing out because the link is not
    // ready, valid reads 0.
    OBD_INFO Info() {
        OBD_INFO i{};
        drv.GetObdInfo(&i);
        return i;
    }
    bbtest::TestBoard board;
    CObd drv{21, "OBD Driver", false};
};

TEST_F(ObdParse, ABroadcastFillsTheElevenValuesInOrder) {
    // Nothing is given out before the first broadcast made the link ready.
    EXPECT_EQ(drv.ParseObdMessage(kFull), 12);
    EXPECT_EQ(Info().valid, 0);
    drv.ParseObdMessage("OBD+INF+VER=1.02,build7\r\n");
    EXPECT_STREQ(drv.GetVersion(), "1.02");
    // The broadcast above was parsed and stored before the link was ready. SetReady() only opens
    // the way out, so the values appear without a second broadcast.
    drv.SetReady(1);
    const OBD_INFO i = Info();
    EXPECT_STREQ(i.version, "1.02");
    EXPECT_EQ(i.valid, 1);
    EXPECT_EQ(i.speed, 55);
    EXPECT_EQ(i.rpm, 2500);
    EXPECT_EQ(i.battery, 12600);
    EXPECT_EQ(i.distance, 1234u);
    EXPECT_EQ(i.accelerator, 30);
    EXPECT_EQ(i.brake, 1);
    EXPECT_EQ(i.lamp, 2);  // right off, left on
    EXPECT_EQ(i.steering, -45);
    EXPECT_EQ(i.gear, 'D');
    EXPECT_EQ(i.onOff, 1);
    // The level is not a field of the broadcast; the driver works it out from the engine speed and
    // road speed just received.
    EXPECT_EQ(i.eco, CObd::GetEcoLevel(2500, 55));
    EXPECT_EQ(drv.GetEngineOn(), 1);
}

TEST_F(ObdParse, BrokenBroadcastsChangeNothingAndBadFieldsAreSkipped) {
    drv.SetReady(1);
    ASSERT_EQ(drv.ParseObdMessage(kFull), 12);
    const OBD_INFO before = Info();
    const char* const broken[] = {
        "OBD+SBR+MES=55,2500,12600,1234,30,ON,OFF,ON,-45,D\r\n",        // ten fields
        "OBD+SBR+MES=1,2,3,4,5,ON,ON,ON,1,P,ON,7\r\n",                    // twelve
        "OBD+SBR+MES=1,2,3,4,5,ERROR,ON,ON,1,P,ON\r\n",                   // an error field
        "OBD+SBR+MES=1,2,3,4,5,ON,ON,ON,1,P,ON",                          // no line end
        "NO DATA\r\n",
        "",
        "\xff\xfe=\x01\r\n",
    };
    for (const char* b : broken) {
        EXPECT_NE(drv.ParseObdMessage(b), 12) << b;
        const OBD_INFO now = Info();
        EXPECT_EQ(now.speed, before.speed) << b;
        EXPECT_EQ(now.rpm, before.rpm) << b;
        EXPECT_EQ(now.gear, before.gear) << b;
    }
    EXPECT_TRUE(Logged("Broadcasting Message is underlow error(13):10/11\n"));
    EXPECT_TRUE(Logged("Broadcasting Message is overlow error(13):"));
    EXPECT_TRUE(Logged("OBD Message - error message. Invalid:"));
    // One trailing comma is fine; a bad field keeps its old value only.
    EXPECT_EQ(drv.ParseObdMessage("OBD+SBR+MES=9x,*,12000,1300,0,OFF,ON,OFF,X,Q,OFF,\r\n"), 12);
    // "9x", "*", "X" and "Q" are skipped one by one, so speed, engine speed, steering and gear
    // stay as they were. The level stays too, as both its inputs did, while the good fields of the
    // same line are taken.
    const OBD_INFO after = Info();
    EXPECT_EQ(after.speed, 55);
    EXPECT_EQ(after.rpm, 2500);
    EXPECT_EQ(after.eco, before.eco);
    EXPECT_EQ(after.battery, 12000);
    EXPECT_EQ(after.lamp, 1);
    EXPECT_EQ(after.steering, -45);
    EXPECT_EQ(after.gear, 'D');
    EXPECT_EQ(after.onOff, 0);
}

TEST_F(ObdParse, EngineSpeedEMeansOnWithoutAReadingAndSixtyNineIsANumber) {
    drv.SetReady(1);
    EXPECT_EQ(drv.ParseObdMessage("OBD+SBR+MES=0,E,12600,1,0,OFF,OFF,OFF,0,P,OFF\r\n"), 12);
    EXPECT_EQ(Info().rpm, 0);
    EXPECT_EQ(drv.GetEngineOn(), 1);
    // 69 is the character code of 'E'. A parser that kept the letter as its code would mix up the
    // two, so this line must give a reading of 69 and not report the engine as on.
    EXPECT_EQ(drv.ParseObdMessage("OBD+SBR+MES=0,69,12600,1,0,OFF,OFF,OFF,0,P,OFF\r\n"), 12);
    EXPECT_EQ(Info().rpm, 69);
    EXPECT_EQ(drv.GetEngineOn(), 0);
}

TEST_F(ObdParse, AnswersOfTheSetUpSteps) {
    struct Row {
        const char* line;
        int code;
    };
    // For the steps shown with both results, an even code is success and the next odd one failure;
    // 16 is a line that fits no step. "BRPP" shows that names are compared whole, and "12.6" that
    // the voltage must be a whole number.
    const Row rows[] = {
        {"OBD+SBR+BRP=OK\r\n", 0},   {"OBD+SBR+BRP=NG\r\n", 1},  {"OBD+INF+VER=12345\r\n", 2},
        {"OBD+SRR+BAT=12600\r\n", 4}, {"OBD+SRR+BAT=12.6\r\n", 5}, {"OBD+SRR+BAT=\r\n", 5},
        {"OBD+INF+PWR=OK\r\n", 6},   {"OBD+INF+PWR=ERR\r\n", 7},  {"OBD+SBR+BMC=OK\r\n", 8},
        {"OBD+SBR+BMC=\r\n", 9},     {"OBD+SBR+BRT=OK\r\n", 10},  {"OBD+SBR+BRT=NO\r\n", 11},
        {"OBD+SBR+XYZ=OK\r\n", 16},  {"OBD+SBR+BRPP=OK\r\n", 16}, {"OBD+SBR+BRP\r\n", 16},
    };
    for (const Row& r : rows) EXPECT_EQ(drv.ParseObdMessage(r.line), r.code) << r.line;
    // 18000 is the lowest reading taken as a 24 V system. The type follows each new reading, so
    // 17999 brings it back to 12.
    drv.ParseObdMessage("OBD+SRR+BAT=18000\r\n");
    EXPECT_EQ(drv.GetSystemVoltageType(), 24);
    drv.ParseObdMessage("OBD+SRR+BAT=17999\r\n");
    EXPECT_EQ(drv.GetSystemVoltageType(), 12);
    EXPECT_EQ(drv.GetBattery(), 17999);
}

TEST(ObdEco, TheLevelTable) {
    struct Row {
        int rpm, speed, level;
    };
    // Pairs such as 1600 and 1601 at speed 30 sit on both sides of a limit. The limits rise with
    // the speed: 2400 is level 1 at speed 70 but level 0 at 130.
    const Row rows[] = {{900, 0, 1},    {950, 0, 2},    {1600, 30, 0},  {1601, 30, 1},  {2001, 30, 2},
                        {1800, 70, 0},  {2400, 70, 1},  {2000, 90, 0},  {2601, 90, 2},  {2500, 100, 1},
                        {2200, 120, 0}, {2400, 130, 0}, {3000, 130, 1}, {3001, 200, 2}};
    for (const Row& r : rows) EXPECT_EQ(CObd::GetEcoLevel(r.rpm, r.speed), r.level) << r.rpm << " " << r.speed;
}

TEST_F(ObdParse, WithItsSwitchOnEachWholeLineGoesToTheOBDLog) {
    CLog log(20, "Log Driver", nullptr, nullptr, false);
    ASSERT_EQ(log.OBDEnable(), 1);
    drv.SetLog(&log);
    drv.ParseObdMessage("OBD+SBR+BRP=OK\r\n");  // switch off: not handed over
    drv.SetLogEnable(1);
    drv.ParseObdMessage(kFull);
    drv.ParseObdMessage("OBD+SBR+BRP=OK");  // no line end: no line to log
    drv.ParseObdMessage("OBD+INF+VER=1.02\r\n");
    log.LogClose();
    std::vector<std::string> lines;
    std::istringstream in(board.Read("/mnt/mmc/CONFIG/obdlog.txt"));
    // The clock is not fixed in this fixture, so the time stamp is cut off up to its bracket.
    // getline() removes only the "\n", which is why the expected lines still end in "\r".
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(l.find(']') + 1));
    EXPECT_EQ(lines, (std::vector<std::string>{" Start\r",
                                               ",OBD+SBR+MES=55,2500,12600,1234,30,ON,OFF,ON,-45,D,ON\r",
                                               ",OBD+INF+VER=1.02\r", " End\r"}));
}

TEST_F(ObdParse, TheCardsReplayFeedsTheParser) {
    EXPECT_EQ(drv.StartSimulation(), 0);  // no obd.log on the card
    // The replay file starts with a line that is no OBD message, so the replay has to get past it
    // to reach the broadcast.
    std::ofstream(board.Path("/mnt/mmc/CONFIG/obd.log")) << "x\r\n" << kFull;
    ASSERT_EQ(drv.StartSimulation(), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return Info().speed == 55; }, std::chrono::seconds(5)));
    EXPECT_EQ(drv.GetReady(), 1);
    EXPECT_EQ(drv.GetConnect(), 1);
    drv.StopSimulation();
    EXPECT_TRUE(WaitLogged("end ongps debug Thread\n"));
}

class ObdLink : public DriverFixture {
protected:
    bbtest::TestBoard board;
    PtyPeer peer{board, "/dev/ttyAMA1"};
};

TEST_F(ObdLink, TheSetUpRunsStepByStepAndRepeatsAStepThatFails) {
    CObd drv(21, "OBD Driver");
    drv.Enable();
    // The driver sends a command only once the step before it has succeeded, so each read here
    // also checks how the last answer was judged. A skipped or extra command would show up at the
    // next read.
    EXPECT_EQ(peer.ReadLine(), "OBD+SBR+BRP<0\r\n");
    peer.Write("OBD+SBR+BRP=OK\r\n");
    EXPECT_EQ(peer.ReadLine(), "OBD+INF+VER?\r\n");
    // Garbage and a failure repeat the step.
    peer.Write("NO DATA\r\n");
    EXPECT_EQ(peer.ReadLine(), "OBD+INF+VER?\r\n");
    peer.Write("OBD+INF+VER=2.10,A\r\n");
    EXPECT_EQ(peer.ReadLine(), "OBD+SRR+BAT?\r\n");
    peer.Write("OBD+SRR+BAT=X\r\n");
    EXPECT_EQ(peer.ReadLine(), "OBD+SRR+BAT?\r\n");
    peer.Write("OBD+SRR+BAT=24100\r\n");
    // 24100 is above the 18000 limit, so the driver must ask for the 24 V cut-off, sent in
    // millivolts. The off time goes out in seconds, and a setting of 0 becomes 2592000, which is
    // 30 days.
    const int limit = static_cast<int>(GetLowBatteryVoltageValue(24) * 1000.0f);
    const int off = GetParkOffTimeValue() == 0 ? 2592000 : GetParkOffTimeValue() / 1000;
    EXPECT_EQ(peer.ReadLine(), "OBD+INF+PWR<ENB," + std::to_string(limit) + "," + std::to_string(off) + "\r\n");
    peer.Write("OBD+INF+PWR=OK\r\n");
    // The eleven names stand in the order in which the parser reads the broadcast fields. Changing
    // the order here without the parser would put values under the wrong names.
    EXPECT_EQ(peer.ReadLine(), "OBD+SBR+BMC<SPD,RPM,BAT,TDK,ACP,FBK,RLL,LLL,SWA,GEP,SBK\r\n");
    peer.Write("OBD+SBR+BMC=OK\r\n");
    EXPECT_EQ(peer.ReadLine(), "OBD+SBR+BRT<1000\r\n");
    peer.Write("OBD+SBR+BRT=OK\r\n");
    // Finished set-up steps alone don't make the link ready; the first broadcast does. The worker
    // thread reads it, hence the wait below.
    EXPECT_EQ(drv.GetReady(), 0);
    peer.Write(kFull);
    ASSERT_TRUE(bbtest::WaitFor([&] { return drv.GetReady() == 1; }, std::chrono::seconds(5)));
    OBD_INFO i{};
    drv.GetObdInfo(&i);
    EXPECT_EQ(i.speed, 55);
    EXPECT_STREQ(i.version, "2.10");
    EXPECT_EQ(drv.GetConnect(), 1);
    EXPECT_EQ(drv.GetSystemVoltageType(), 24);
    drv.Destroy();
    // Leaving stops the broadcast.
    EXPECT_EQ(peer.ReadLine(), "OBD+SBR+BRP<0\r\n");
}

TEST_F(ObdLink, ASilentAdapterIsGivenUpAfterTwoRetries) {
    CObd drv(21, "OBD Driver");
    // Short waits keep the test quick. The loop below reads three equal commands, the first try
    // and its two retries, before the driver gives up with -1.
    drv.SetRetryMs(100, 200);
    drv.Enable();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(peer.ReadLine(), "OBD+SBR+BRP<0\r\n") << i;
    ASSERT_TRUE(bbtest::WaitFor([&] { return drv.GetReady() == -1; }, std::chrono::seconds(5)));
    EXPECT_EQ(drv.GetConnect(), -1);
    EXPECT_TRUE(Logged("----->>>>> OBD Not response. retry(2)\n"));
    EXPECT_TRUE(WaitLogged("NO OBD"));
    OBD_INFO i{};
    drv.GetObdInfo(&i);
    EXPECT_EQ(i.valid, 0);
    // A late answer still connects.
    peer.Write("OBD+SBR+BRP=OK\r\n");
    // The late answer is taken as the success of step one, so the set-up goes on with the version
    // request, and the connection state goes from -1 to 1.
    EXPECT_EQ(peer.ReadLine(), "OBD+INF+VER?\r\n");
    EXPECT_EQ(drv.GetConnect(), 1);
}

}  // namespace
