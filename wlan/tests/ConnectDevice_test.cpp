/*
 * Checks how a dongle is found in the USB device list and how the access point's address follows
 * from APIP. The detection cases write or remove the list and call ConnectDongleDetect twice,
 * first with logging and then without. The address cases load a configuration, call ConnectApUp
 * and compare the commands that the board's journal recorded.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConnectFixture.h"

using wlantest::ConnectTest;

namespace {

// Builds one entry of the list. The id line comes before the product line, so a scan meets the id
// first, which the WLAN cases depend on.
std::string Device(const char* prodId, const char* product) {
    return std::string("T:  Bus=01 Lev=01 Prnt=01 Port=00 Cnt=01 Dev#=  2 Spd=480  MxCh= 0\n") +
           "P:  Vendor=0bda ProdID=" + prodId + " Rev= 0.00\n" + "S:  Product=" + product + "\n";
}

struct DetectCase {
    const char* name;
    std::string devices;  // "-": no device list at all
    int want;
};

}  // namespace

class ConnectDetectTest : public ConnectTest, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(ConnectDetectTest, KnownDonglesByTheirProductId) {
    const DetectCase& c = GetParam();
    if (c.devices == "-") {
        unlink(board_.Path("/sys/kernel/debug/usb/devices").c_str());
    } else {
        board_.Write("/sys/kernel/debug/usb/devices", c.devices);
    }
    EXPECT_EQ(ConnectDongleDetect(1), c.want);
    if (c.want != 0) {
        // The id is logged in decimal: 0x8179 appears as 33145.
        EXPECT_NE(log_.find("WIFI DONGLE ProdID : " + std::to_string(c.want) + "\n"), std::string::npos);
    } else if (c.devices == "-") {
        EXPECT_NE(log_.find("/sys/kernel/debug/usb/devices file is not exist\n"), std::string::npos);
    } else {
        EXPECT_NE(log_.find("WIFI DONGLE is not detect\n"), std::string::npos);
    }
    // Cleared so that the check below sees the second call's output alone.
    log_.clear();
    EXPECT_EQ(ConnectDongleDetect(0), c.want);
    if (c.devices != "-") {
        EXPECT_EQ(log_, "");  // quiet
    }
}

// Ids match in lower case only. Normally the scan goes on after a match and the last one wins, so
// 8179 followed by c811 gives c811. Id 902d stops it, and so does a product line with "wlan" in
// either case, which keeps whatever was found up to then: 8179 in the last case, nothing in the
// one before.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectDetectTest,
    ::testing::Values(
        DetectCase{"NoList", "-", 0},
        DetectCase{"RootHubOnly", Device("0002", "EHCI Host Controller"), 0},
        DetectCase{"Id8179", Device("8179", "802.11n NIC"), 0x8179},
        DetectCase{"IdC821", Device("c821", "Wireless"), 0xc821},
        DetectCase{"IdC811", Device("c811", "Wireless"), 0xc811},
        DetectCase{"Id902d", Device("902d", "Wireless"), 0x902d},
        DetectCase{"UnknownId", Device("7601", "Wireless"), 0},
        DetectCase{"UpperCaseIdIsAnotherId", Device("C821", "Wireless"), 0},
        DetectCase{"ALaterMatchReplaces", Device("8179", "A") + Device("c811", "B"), 0xc811},
        DetectCase{"Id902dEndsTheScan", Device("902d", "A") + Device("8179", "B"), 0x902d},
        DetectCase{"AWlanProductEndsTheScan", Device("0002", "usb wlan bridge") + Device("8179", "B"), 0},
        DetectCase{"TheWlanLineAfterAMatchKeepsIt", Device("8179", "802.11n WLAN Adapter") + Device("c811", "B"),
                   0x8179}),
    [](const ::testing::TestParamInfo<DetectCase>& i) { return std::string(i.param.name); });

struct ApipCase {
    const char* apip;
    const char* address;
    const char* subnet;
};

class ConnectApipTest : public ConnectTest, public ::testing::WithParamInterface<ApipCase> {};

TEST_P(ConnectApipTest, TheInterfaceGetsTheSubnetAndOne) {
    // The fixture's copy already has an APIP line; this one comes later and so replaces it.
    BuiltInConfig(std::string("APIP=") + GetParam().apip + "\n");
    ASSERT_EQ(ConnectApUp(), 1);
    // This is the fixture's virtual clock, so no real second passes.
    EXPECT_EQ(nowMs_, 1000);  // the pause after ifconfig
    EXPECT_EQ(JournalWith(" run "),
              (std::vector<std::string>{
                  std::string("run ifconfig ra0 ") + GetParam().address + " netmask 255.255.255.0 up",
                  std::string("run control_ap start ") + GetParam().subnet + " CAM_a1b2c3 *** 1 11"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectApipTest,
                         ::testing::Values(ApipCase{"192.168.100.1", "192.168.100.1", "192.168.100"},
                                           ApipCase{"10.0.0.7", "10.0.0.1", "10.0.0"},
                                           ApipCase{"nodots", "nodots.1", "nodots"}));
