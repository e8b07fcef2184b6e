/*
 * Runs ConnectMonitor and ConnectOnce against a scripted board and compares the reports to the
 * controller, the commands in the journal and the log. A test queues its first requests, schedules
 * later changes with At and then calls ConnectMonitor, which returns when it takes the EXIT
 * request. Scheduled changes run inside the monitor's own pauses, on the same thread, so their
 * order is fixed and no real time passes. Reports empties the queue, so a test calls it once and
 * keeps the result if it needs it twice.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConnectFixture.h"

using wlantest::ConnectTest;
using wlantest::kPass;

namespace {

using Ids = std::vector<int>;

constexpr int kInsert = IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_INSERT;
constexpr int kRemove = IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_REMOVE;
constexpr int kSuccess = IPC_MSG_ID_MAINCTL_NETWORK_CONNECT_SUCCESS;
constexpr int kFail = IPC_MSG_ID_MAINCTL_NETWORK_CONNECT_FAIL;

// strncpy fills the rest of each field with zeros; the values used here are shorter than their
// fields, so they stay terminated.
NET_CONFIGURATION NetConfig(const char* ssid, const char* pass) {
    NET_CONFIGURATION c{};
    strncpy(c.ssid, ssid, sizeof c.ssid);
    strncpy(c.password, pass, sizeof c.password);
    return c;
}

}  // namespace

class ConnectMonitorTest : public ConnectTest {};

TEST_F(ConnectMonitorTest, ModuleDetectedConnectedAndLost) {
    BuiltInConfig();
    Plug(true);
    Request(IPC_MSG_ID_WLANLINK_CONNECT_START);
    // Unplugging works by rewriting the device list, which the monitor notices at a later poll.
    At(8000, [&] { Plug(false); });
    At(20000, [&] { Request(IPC_MSG_ID_WLANLINK_EXIT); });
    EXPECT_EQ(ConnectMonitor(), 1);

    // When the dongle goes, the lost connection is reported before the lost module.
    EXPECT_EQ(Reports(), (Ids{kInsert, kSuccess, kFail, kRemove}));
    // The access point is started once and then only watched: each iwgetid asks for the name on
    // the air, and the stop follows the loss.
    EXPECT_EQ(JournalWith(" run "),
              (std::vector<std::string>{"run ifconfig ra0 192.168.100.1 netmask 255.255.255.0 up",
                                        "run control_ap start 192.168.100 CAM_a1b2c3 *** 1 11", "run iwgetid -r",
                                        "run iwgetid -r", "run iwgetid -r", "run iwgetid -r",
                                        "run control_ap stop"}));
    EXPECT_EQ(JournalWith(" gpio 195 ").front(), "gpio 195 1");
    EXPECT_EQ(JournalWith(" gpio 195 ").back(), "gpio 195 0");
    EXPECT_EQ(board_.Read("/sys/class/gpio/gpio195/value"), "0\n");
    EXPECT_EQ(board_.Read("/sys/class/gpio/gpio195/direction"), "out\n");
    // The status line on the first poll and then on every fifth.
    EXPECT_GT(log_.find("[WIFI] POWER:0\n"), log_.find("WIFI POWER ON\n"));
    EXPECT_LT(log_.find("[WIFI] POWER:0\n"), log_.find("ifconfig:"));
    // The address is logged once for the connection, although the name was checked four times.
    EXPECT_EQ(Count(log_, "[WIFI] IP:192.168.100.1, ID:\"CAM_a1b2c3\"\n"), 1u) << log_;
    EXPECT_NE(log_.find("[WIFI] start ap:control_ap start 192.168.100 \"CAM_a1b2c3\" 1 11\n"), std::string::npos);
    EXPECT_EQ(log_.find(kPass), std::string::npos);
    EXPECT_NE(log_.find("exit monitor\n"), std::string::npos);
}

TEST_F(ConnectMonitorTest, StopHaltsEveryPollUntilStart) {
    BuiltInConfig();
    Plug(true);
    // Queued before the monitor starts, so it halts polling before any access point exists.
    Request(IPC_MSG_ID_WLANLINK_CONNECT_STOP);
    At(5000, [&] { Request(IPC_MSG_ID_WLANLINK_CONNECT_START); });
    At(12000, [&] { Request(IPC_MSG_ID_WLANLINK_CONNECT_STOP); });
    At(20000, [&] { Request(IPC_MSG_ID_WLANLINK_EXIT); });
    EXPECT_EQ(ConnectMonitor(), 1);

    EXPECT_EQ(Reports(), (Ids{kInsert, kSuccess}));
    const size_t start = log_.find("wlanlink ipc msg : IPC_MSG_ID_WLANLINK_CONNECT_START\n");
    ASSERT_NE(start, std::string::npos);
    EXPECT_LT(log_.find("[WIFI] ap is not run\n"), start);  // the first stop: no access point yet
    // The first and last match being the same means that the line occurs exactly once.
    EXPECT_EQ(log_.rfind("POWER:"), log_.find("POWER:"));  // status lines only while running
    EXPECT_GT(log_.find("POWER:"), start);
    const size_t lastStop = log_.rfind("wlanlink ipc msg : IPC_MSG_ID_WLANLINK_CONNECT_STOP\n");
    // Searching from the last stop onward leaves out the lines logged while the monitor was
    // running.
    EXPECT_EQ(log_.find("ifconfig", lastStop), std::string::npos);  // nothing polled after the stop
    EXPECT_EQ(log_.find("IP:", lastStop), std::string::npos);
    EXPECT_EQ(JournalWith(" run control_ap").back(), "run control_ap stop");
    // Each switch of the power line is journalled twice: off for the first stop, on for the start,
    // off for the second stop. The exit adds nothing.
    EXPECT_EQ(JournalWith(" gpio 195 "),
              (std::vector<std::string>{"gpio 195 0", "gpio 195 0", "gpio 195 1", "gpio 195 1", "gpio 195 0",
                                        "gpio 195 0"}));
}

// All six requests wait in the queue before the monitor runs. Taking them in one go means that
// EXIT is reached before any pause or poll, hence zero sleeps and no status line.
TEST_F(ConnectMonitorTest, WaitingRequestsAreAllTakenBeforeTheNextPoll) {
    BuiltInConfig();
    Plug(true);
    const NET_CONFIGURATION hostile = NetConfig("Home\nAP DRIVER=/tmp/evil.ko", "newpass99");
    const NET_CONFIGURATION good = NetConfig("Home", "newpass99");
    Request(IPC_MSG_ID_WLANLINK_CONNECT_STOP);
    Request(IPC_MSG_ID_WLANLINK_CONNECT_START);
    // An id that the monitor does not know is logged by its number and gets no report.
    Request(9999);
    Request(IPC_MSG_ID_WLANLINK_CONNECT_RECONFIG, &hostile, sizeof hostile);
    Request(IPC_MSG_ID_WLANLINK_CONNECT_RECONFIG, &good, sizeof good);
    Request(IPC_MSG_ID_WLANLINK_EXIT);
    EXPECT_EQ(ConnectMonitor(), 1);

    EXPECT_EQ(sleeps_, 0);
    EXPECT_EQ(log_.find("POWER:"), std::string::npos);
    // Refused or written, each reconfiguration is answered.
    EXPECT_EQ(Reports(), (Ids{IPC_MSG_ID_MAINCTL_NETWORK_WIFI_CONFIG_UPDATE, IPC_MSG_ID_MAINCTL_NETWORK_WIFI_CONFIG_UPDATE}));
    EXPECT_NE(log_.find("wlanlink ipc msg : 9999\n"), std::string::npos);
    // The line break in the name is logged as a question mark, so a request cannot forge a log
    // line.
    EXPECT_NE(log_.find("wlanlink ipc msg : IPC_MSG_ID_WLANLINK_CONNECT_RECONFIG ssid(Home?AP DRIVER=/tmp/evil.ko)\n"),
              std::string::npos);
    EXPECT_NE(log_.find("refused: network name with a control character"), std::string::npos);
    // The refused request came first and left nothing behind; the file holds the values of the
    // second one.
    const std::string copy = board_.Read("/mnt/userdata/network_ap.cfg");
    EXPECT_NE(copy.find("\nSSID=\"CAM_Home\"\nWPAPSK=\"newpass99\"\n"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("evil"), std::string::npos);
    EXPECT_EQ(log_.find("newpass99"), std::string::npos);
    EXPECT_EQ(JournalWith(" gpio 195 "),
              (std::vector<std::string>{"gpio 195 0", "gpio 195 0", "gpio 195 1", "gpio 195 1"}));
}

TEST_F(ConnectMonitorTest, StartWhileConnectedBringsTheAccessPointUpAgainWithoutStoppingIt) {
    BuiltInConfig();
    Plug(true);
    Request(IPC_MSG_ID_WLANLINK_CONNECT_START);
    // The second start repeats the whole sequence, with both reports, ifconfig and control_ap, but
    // without a stop in between.
    At(6000, [&] { Request(IPC_MSG_ID_WLANLINK_CONNECT_START); });
    At(14000, [&] { Request(IPC_MSG_ID_WLANLINK_EXIT); });
    EXPECT_EQ(ConnectMonitor(), 1);

    EXPECT_EQ(Reports(), (Ids{kInsert, kSuccess, kInsert, kSuccess}));
    EXPECT_EQ(JournalWith(" run control_ap").size(), 2u);
    EXPECT_TRUE(JournalWith(" run control_ap stop").empty());
    EXPECT_EQ(JournalWith(" run ifconfig").size(), 2u);
    // Leaving the monitor does not reset the state.
    EXPECT_EQ(gConnect.state, kConnectConnected);
}

TEST_F(ConnectMonitorTest, ANameThatDoesNotMatchIsReportedUntilItDoes) {
    BuiltInConfig();
    Plug(true);
    board_.Write("/run/stubs/iwgetid.out", "OTHER");
    Request(IPC_MSG_ID_WLANLINK_CONNECT_START);
    At(9000, [&] { unlink(board_.Path("/run/stubs/iwgetid.out").c_str()); });
    At(16000, [&] { Request(IPC_MSG_ID_WLANLINK_EXIT); });
    EXPECT_EQ(ConnectMonitor(), 1);

    // The mismatch gives a single failure report, not one for each poll, and the match then gives
    // the success.
    EXPECT_EQ(Reports(), (Ids{kInsert, kFail, kSuccess}));
    EXPECT_NE(log_.find("AP is not detect : OTHER\n"), std::string::npos);
    EXPECT_EQ(gConnect.state, kConnectConnected);
}

TEST_F(ConnectMonitorTest, AMissingMacAddressFailsTheAccessPointStart) {
    BuiltInConfig();
    Plug(true);
    // The access point's name needs digits of this address, so without the file control_ap is not
    // started.
    unlink(board_.Path("/sys/class/net/ra0/address").c_str());
    Request(IPC_MSG_ID_WLANLINK_CONNECT_START);
    At(4000, [&] { Request(IPC_MSG_ID_WLANLINK_EXIT); });
    EXPECT_EQ(ConnectMonitor(), 1);

    // Just the first two reports are compared, since more may follow before the exit at 4000. The
    // failed start is reported as a removed module, and the power ends up off.
    const Ids reports = Reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(Ids(reports.begin(), reports.begin() + 2), (Ids{kInsert, kRemove}));
    EXPECT_NE(log_.find("address File is not existed!\n"), std::string::npos);
    EXPECT_TRUE(JournalWith(" run control_ap start").empty());
    EXPECT_EQ(board_.Read("/sys/class/gpio/gpio195/value"), "0\n");
}

// One run of ConnectOnce. The reports are listed in order, and the last one also decides the
// expected nameResult, so the list must not be empty.
struct OnceCase {
    const char* name;
    bool dongle;
    const char* config;  // lines after the built-in copy's own
    const char* remove;  // a board file taken away, or ""
    std::vector<int> reports;
    const char* logged;
};

class ConnectOnceTest : public ConnectTest, public ::testing::WithParamInterface<OnceCase> {};

TEST_P(ConnectOnceTest, ReportsWhatItFound) {
    const OnceCase& c = GetParam();
    BuiltInConfig(c.config);
    Plug(c.dongle);
    if (*c.remove != '\0') unlink(board_.Path(c.remove).c_str());
    // This makes a single pass without the request loop, so no EXIT has to be queued.
    ConnectOnce();
    EXPECT_EQ(Reports(), c.reports);
    EXPECT_NE(log_.find(c.logged), std::string::npos) << log_;
    EXPECT_EQ(gConnect.nameResult, c.reports.back() == kSuccess ? 1 : 0);
    // The power line is not switched here.
    EXPECT_TRUE(JournalWith(" gpio 195 ").empty());
    if (!c.dongle) {
        // Each failed look at the device list logs one line, so this counts 100 tries before it
        // gives up.
        EXPECT_EQ(Count(log_, "WIFI DONGLE is not detect\n"), 100u);
    }
}

// ConnectOnce reports a found dongle with this id, where the monitor uses kInsert.
constexpr int kDetect = IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_DETECT;

// The failures come from successive stages: no dongle, no access point because the MAC address is
// missing, and no IP address. A case that gets past the dongle reports kDetect first, whatever
// happens later.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectOnceTest,
    ::testing::Values(
        OnceCase{"NoDongle", false, "", "", {IPC_MSG_ID_MAINCTL_NETWORK_WIFI_MODULE_NONE, kFail},
                 "WIFI Dongle detect fail.\n"},
        OnceCase{"Connected", true, "", "", {kDetect, kSuccess}, "IP:192.168.100.1\n"},
        OnceCase{"NoMacAddress", true, "", "/sys/class/net/ra0/address", {kDetect, kFail}, "AP connect fail.\n"},
        // An address that ifconfig cannot give the interface.
        OnceCase{"NoAddress", true, "APIP=nonsense\n", "", {kDetect, kFail}, "Can't get IP address.\n"}),
    [](const ::testing::TestParamInfo<OnceCase>& i) { return std::string(i.param.name); });
