/*
 * Checks how the network configuration is parsed, chosen among its three copies, saved, and turned
 * into access point settings and a channel range. A test writes files under the board root, calls
 * ConnectReset and ConnectLoadConfig, and then reads the global gConnect. The reset matters
 * because gConnect is shared state that outlives a load. Saving goes the other way:
 * ConnectSaveUserConfig writes the user copy and leaves gConnect alone, so the tests reset and
 * load again to see the new values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "ConnectFixture.h"
#include "setting.h"

using wlantest::ConnectTest;
using wlantest::kPass;

namespace {

// The three places a configuration can lie, in the order in which the loader prefers them.
constexpr char kCard[] = "/mnt/mmc/network_ap.cfg";
constexpr char kUser[] = "/mnt/userdata/network_ap.cfg";
constexpr char kBuiltIn[] = "/mnt/blackbox/bin/network_ap.cfg";

// Copies the bytes as they are, control characters included. Shorter values end in the zeros of
// c{}, but a value as long as its field is left without a NUL, which the PassFillingItsField case
// relies on.
NET_CONFIGURATION NetConfig(const std::string& ssid, const std::string& pass) {
    NET_CONFIGURATION c{};
    memcpy(c.ssid, ssid.data(), std::min(ssid.size(), sizeof c.ssid));
    memcpy(c.password, pass.data(), std::min(pass.size(), sizeof c.password));
    return c;
}

}  // namespace

class ConnectConfigTest : public ConnectTest {
protected:
    // The reset between writing and loading keeps values of an earlier load out of the result. A
    // failed assertion here returns from Load only, not from the test that called it.
    void Load(const char* path, const std::string& text) {
        board_.Write(path, text);
        ConnectReset();
        ASSERT_EQ(ConnectLoadConfig(), 1);
    }
};

// The field is a function rather than a value because the cases are built before any configuration
// is loaded; the test calls it after Load.
struct ParseCase {
    const char* name;
    std::string text;
    std::function<std::string()> field;
    const char* want;
};

class ConnectParseTest : public ConnectConfigTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ConnectParseTest, LinesBecomeTheStoredValues) {
    Load(kBuiltIn, GetParam().text);
    EXPECT_EQ(GetParam().field(), GetParam().want);
}

std::string Ssid() { return gConnect.ssid; }
std::string Mount() { return gConnect.streamInfo.mount; }
// Given as text so that numeric and string fields share one comparison.
std::string Port() { return std::to_string(gConnect.streamInfo.port); }

// Stored names carry double quotes whether or not the file had them. The model marker gives way to
// the model name, so CAM##_##MODEL_NAME is stored as CAM_TALO_FHD. A configured mount gains a
// slash, which counts against its field: the slash and the 14 letters a to n make 15 characters.
// The overlong line has 305 characters before SSID=EVIL, well past kConnectLineMax, so its end
// must be dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectParseTest,
    ::testing::Values(
        ParseCase{"PlainNameIsQuoted", "SSID=CAM\n", Ssid, "\"CAM\""},
        ParseCase{"QuotedNameIsKept", "SSID=\"CAM X\"\n", Ssid, "\"CAM X\""},
        ParseCase{"ModelMarker", "SSID=CAM##_##MODEL_NAME\n", Ssid, "\"CAM_TALO_FHD\""},
        ParseCase{"QuotedModelMarker", "SSID=\"CAM##_##MODEL_NAME\"\r\n", Ssid, "\"CAM_TALO_FHD\""},
        ParseCase{"LaterLineWins", "SSID=ONE\nSSID=TWO\n", Ssid, "\"TWO\""},
        ParseCase{"BlanksAroundTheEqualsSignMakeAnotherKey", "SSID = CAM\n", Ssid, ""},
        ParseCase{"LowerCaseKeyIsAnotherKey", "ssid=CAM\n", Ssid, ""},
        ParseCase{"NoEqualsSign", "SSID CAM\n", Ssid, ""},
        ParseCase{"ValueEndsAtTheCarriageReturn", "SSID=CAM\rjunk\n", Ssid, "\"CAM\""},
        ParseCase{"DefaultMount", "SSID=CAM\n", Mount, "live"},
        ParseCase{"MountGetsASlash", "STREAM MNT=cam\n", Mount, "/cam"},
        ParseCase{"MountIsCutToItsField", "STREAM MNT=abcdefghijklmnopqrstuvwxyz\n", Mount, "/abcdefghijklmn"},
        ParseCase{"NumberWithoutDigitsIsZero", "STREAM PORT=abc\n", Port, "0"},
        ParseCase{"LeadingNumberIsTaken", "STREAM PORT=  8554x\n", Port, "8554"},
        ParseCase{"DefaultPort", "SSID=CAM\n", Port, "9010"},
        // The tail of an overlong line is not read as a line of its own.
        ParseCase{"OverlongLineTail", "UUID=" + std::string(300, 'u') + "SSID=EVIL\n", Ssid, ""}),
    [](const ::testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

// The same value can be cut at different lengths: 70 letters of interface name become 63 in
// gConnect but 15 in the stream record. The quoted name of 62 characters fits gConnect.ssid whole,
// while the stream record keeps 47 of them, the opening quote and 46 letters, and so loses the
// closing quote.
TEST_F(ConnectConfigTest, TheStreamRecordAndTheInterfaceAreCutToTheirFields) {
    Load(kBuiltIn, "INTERFACE=" + std::string(70, 'i') + "\nSTREAM ENC=" + std::string(40, 'e') + "\nSSID=" +
                       std::string(60, 's') + "\nSTREAM WIDTH=1280\nSTREAM VIDEO=2\n");
    EXPECT_EQ(std::string(gConnect.iface), std::string(63, 'i'));
    EXPECT_EQ(std::string(gConnect.streamInfo.iface), std::string(15, 'i'));
    EXPECT_EQ(std::string(gConnect.streamInfo.encfourcc), std::string(31, 'e'));
    EXPECT_EQ(std::string(gConnect.streamInfo.ssid), "\"" + std::string(46, 's'));
    EXPECT_EQ(std::string(gConnect.ssid), "\"" + std::string(60, 's') + "\"");
    EXPECT_EQ(gConnect.streamInfo.width, 1280);
    EXPECT_EQ(gConnect.streamInfo.video, 2);
    // The file has no STREAM IP line, so this is the default.
    EXPECT_EQ(std::string(gConnect.streamInfo.ipaddress), "224.1.1.1");
}

TEST_F(ConnectConfigTest, TheCardCopyWinsThenTheUserCopyThenTheBuiltInOne) {
    board_.Write(kBuiltIn, "SSID=BUILTIN\n");
    board_.Write(kUser, "SSID=USER\n");
    board_.Write(kCard, "SSID=CARD\nAPIP=192.168.100.1\n");
    ConnectReset();
    ASSERT_EQ(ConnectLoadConfig(), 1);
    EXPECT_STREQ(gConnect.ssid, "\"CARD\"");
    // A name from the card is used exactly as written; the user copy further down sets macSuffix
    // to 1.
    EXPECT_EQ(gConnect.macSuffix, 0);
    // The card's name goes to the access point without the MAC digits.
    ASSERT_EQ(ConnectApStart(), 1);
    // The first argument is APIP without its last part, the pass phrase is journalled as ***, and
    // 1 11 is the default channel range.
    EXPECT_EQ(JournalWith(" run control_ap").back(), "run control_ap start 192.168.100 CARD *** 1 11");

    // Taking the copies away one at a time uncovers the next in order. With none left, the load
    // returns 0.
    unlink(board_.Path(kCard).c_str());
    ConnectReset();
    ASSERT_EQ(ConnectLoadConfig(), 1);
    EXPECT_STREQ(gConnect.ssid, "\"USER\"");
    EXPECT_EQ(gConnect.macSuffix, 1);

    unlink(board_.Path(kUser).c_str());
    ConnectReset();
    ASSERT_EQ(ConnectLoadConfig(), 1);
    EXPECT_STREQ(gConnect.ssid, "\"BUILTIN\"");

    unlink(board_.Path(kBuiltIn).c_str());
    ConnectReset();
    EXPECT_EQ(ConnectLoadConfig(), 0);
}

TEST_F(ConnectConfigTest, AFirstCopyThatCannotBeReadGivesTheDefaultsAndNoOtherCopy) {
    board_.Write(kUser, "SSID=USER\n");
    // A directory at this path exists but yields no lines. The loader still settles on it, returns
    // 1 with the defaults and does not go on to the user copy.
    ASSERT_EQ(mkdir(board_.Path(kCard).c_str(), 0755), 0);
    ConnectReset();
    EXPECT_EQ(ConnectLoadConfig(), 1);
    EXPECT_STREQ(gConnect.ssid, "");
    EXPECT_EQ(gConnect.streamInfo.port, 9010);
}

TEST_F(ConnectConfigTest, ASavedUserCopyReadsBackAndKeepsThePassPhraseToItsOwner) {
    Load(kBuiltIn,
         "INTERFACE=ra0\nAP DRIVER=/lib/8188eu.ko\nSTREAM MNT=cam\nSTREAM WIDTH=1280\nAPIP=192.168.100.1\n"
         "SSID=CAM##_##MODEL_NAME\nWPAPSK=" + std::string(kPass) + "\nUUID=u-1\n");
    // Empty fields mean no change, yet the saved name already has its model marker resolved and
    // both values are quoted.
    ASSERT_EQ(ConnectSaveUserConfig(NetConfig("", "")), 1);
    EXPECT_NE(board_.Read(kUser).find("\nSSID=\"CAM_TALO_FHD\"\nWPAPSK=\"" + std::string(kPass) + "\"\n"),
              std::string::npos);
    // The new name is joined to the built-in copy's CAM with an underscore, giving CAM_Home.
    ASSERT_EQ(ConnectSaveUserConfig(NetConfig("Home", "newpass99")), 1);
    // The saved file lists its keys in a fixed order, not in that of the loaded text, and keys
    // without a value are written empty.
    EXPECT_EQ(board_.Read(kUser),
              "INTERFACE=ra0\nDRIVER=\nAP DRIVER=/lib/8188eu.ko\nIP=\nPORT=\nSTREAM IP=\nSTREAM MNT=cam\n"
              "STREAM PORT=\nSTREAM VIDEO=\nSTREAM ENC=\nSTREAM WIDTH=1280\nSTREAM HEIGHT=\nSTREAM BITRATE=\n"
              "STREAM FPS=\nUUID=u-1\nAPIP=192.168.100.1\nAuthMode=\nEncrypType=\nSSID=\"CAM_Home\"\n"
              "WPAPSK=\"newpass99\"\n");
    // The file holds the pass phrase, so only its owner may read it, and the .new file beside it
    // must be gone after a successful save.
    struct stat st {};
    ASSERT_EQ(stat(board_.Path(kUser).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(access(board_.Path("/mnt/userdata/network_ap.cfg.new").c_str(), F_OK), 0);
    // What runs now stays as it was until the next start.
    EXPECT_STREQ(gConnect.ssid, "\"CAM_TALO_FHD\"");

    ConnectReset();
    ASSERT_EQ(ConnectLoadConfig(), 1);
    EXPECT_STREQ(gConnect.ssid, "\"CAM_Home\"");
    EXPECT_STREQ(gConnect.wpapsk, "\"newpass99\"");
    EXPECT_STREQ(gConnect.streamInfo.passwd, "\"newpass99\"");
    EXPECT_STREQ(gConnect.streamInfo.mount, "/cam");
    EXPECT_EQ(gConnect.streamInfo.port, 0);  // written empty, read as 0
    EXPECT_EQ(gConnect.streamInfo.width, 1280);

    // Empty fields keep the current name and pass phrase.
    ASSERT_EQ(ConnectSaveUserConfig(NetConfig("", "")), 1);
    EXPECT_NE(board_.Read(kUser).find("\nSSID=\"CAM_Home\"\nWPAPSK=\"newpass99\"\n"), std::string::npos);

    // The save is logged line by line, but neither pass phrase nor even the WPAPSK key may appear.
    EXPECT_NE(log_.find("[Save User Network Config]\nINTERFACE=ra0\n"), std::string::npos);
    EXPECT_NE(log_.find("SSID:\"CAM_TALO_FHD\"\n"), std::string::npos);  // level 3 lines are on
    EXPECT_EQ(log_.find(kPass), std::string::npos);
    EXPECT_EQ(log_.find("newpass99"), std::string::npos);
    EXPECT_EQ(log_.find("WPAPSK"), std::string::npos);
}

// The prefix comes from the built-in copy, not from the current name OLD, so without that copy
// only the underscore is left.
TEST_F(ConnectConfigTest, WithoutABuiltInCopyTheNewNameHasNoPrefix) {
    unlink(board_.Path(kBuiltIn).c_str());
    Load(kUser, "SSID=OLD\nWPAPSK=oldpass12\n");
    ASSERT_EQ(ConnectSaveUserConfig(NetConfig("Home", "")), 1);
    EXPECT_NE(board_.Read(kUser).find("\nSSID=\"_Home\"\nWPAPSK=\"oldpass12\"\n"), std::string::npos);
}

TEST_F(ConnectConfigTest, AFailedWriteKeepsTheOldCopy) {
    Load(kBuiltIn, "SSID=CAM\n");
    // rmdir succeeds only on an empty directory, which holds here because no user copy was
    // written. The save then has nowhere to create its file.
    ASSERT_EQ(rmdir(board_.Path("/mnt/userdata").c_str()), 0);
    EXPECT_EQ(ConnectSaveUserConfig(NetConfig("Home", "newpass99")), -1);
    EXPECT_NE(log_.find("[Save User Network Config] can't create new config file(/mnt/userdata/network_ap.cfg)\n"),
              std::string::npos);
}

// An empty ssid or pass leaves that value unchanged, so a case can test one field alone.
struct HostileCase {
    const char* name;
    std::string ssid;
    std::string pass;
    bool accepted;
};

class ConnectHostileTest : public ConnectConfigTest, public ::testing::WithParamInterface<HostileCase> {};

// A refusal must leave no trace on disk: the user copy is unchanged byte for byte and no .new file
// remains.
TEST_P(ConnectHostileTest, RefusedValuesLeaveTheCopyAsItWas) {
    const HostileCase& c = GetParam();
    const std::string before = "SSID=\"OLD\"\nWPAPSK=\"oldpass12\"\n";
    Load(kUser, before);
    const int r = ConnectSaveUserConfig(NetConfig(c.ssid, c.pass));
    if (c.accepted) {
        EXPECT_EQ(r, 1);
        EXPECT_NE(board_.Read(kUser), before);
        return;
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(board_.Read(kUser), before);
    EXPECT_NE(access(board_.Path("/mnt/userdata/network_ap.cfg.new").c_str(), F_OK), 0);
    EXPECT_NE(log_.find("[Save User Network Config] refused: "), std::string::npos);
    // Searching for the first six characters also finds a pass phrase that was logged in part. An
    // empty one is skipped because it would be found in any text.
    if (!c.pass.empty()) {
        EXPECT_EQ(log_.find(c.pass.substr(0, 6)), std::string::npos) << log_;
    }
}

// The limits are tested from both sides: a name of 32 bytes passes and 33 is refused, a pass
// phrase of 8 characters passes and 7 is refused. A line break would let a value add a line of its
// own, such as AP DRIVER, to the saved file. One bad field refuses the whole request, even with a
// good name beside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectHostileTest,
    ::testing::Values(
        HostileCase{"NameWithNewline", "Home\nAP DRIVER=/tmp/evil.ko", "", false},
        HostileCase{"NameWithCarriageReturn", "Home\rAPIP=1.2.3.4", "", false},
        HostileCase{"NameWithControlCharacter", std::string("Ho\x01me"), "", false},
        HostileCase{"NameWithDelete", "Home\x7f", "", false},
        HostileCase{"NameWithQuote", "Ho\"me", "", false},
        HostileCase{"NameOf33Bytes", std::string(33, 'n'), "", false},
        HostileCase{"PassTooShort", "", "seven77", false},
        HostileCase{"PassWithNewline", "", "goodpass\nAP DRIVER=/x.ko", false},
        HostileCase{"PassWithTab", "", "good\tpass", false},
        HostileCase{"PassNotAscii", "", "pass\xc3\xa9word", false},
        HostileCase{"GoodNameWithBadPass", "Home", "short", false},
        HostileCase{"NameOf32Bytes", std::string(32, 'n'), "", true},
        HostileCase{"Utf8Name", "Caf\xc3\xa9", "", false},
        HostileCase{"PassOf8", "", "eight888", true},
        HostileCase{"PassWithQuoteAndBlanks", "", "a \"quoted\" pass", true},
        // An unterminated field is read as its first 47 characters.
        HostileCase{"PassFillingItsField", "", std::string(48, 'p'), true}),
    [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// The built-in copy names no interface, so the user copy holds "INTERFACE=".
TEST_F(ConnectConfigTest, APassPhraseWithQuotesReachesTheAccessPointAsTyped) {
    // The pass phrase is stored with quotes around its own quotes. Loading must remove just the
    // outer pair, or the access point would get a different phrase.
    Load(kBuiltIn, "SSID=CAM\nAPIP=10.0.0.7\n");
    ASSERT_EQ(ConnectSaveUserConfig(NetConfig("", "a \"quoted\" pass")), 1);
    ConnectReset();
    ASSERT_EQ(ConnectLoadConfig(), 1);
    ASSERT_EQ(ConnectApStart(), 1);
    EXPECT_EQ(board_.Read("/run/net/ap_psk"), "a \"quoted\" pass\n");
    // The name was read from the user copy, so the MAC digits are added to it.
    EXPECT_EQ(board_.Read("/run/net/ap_ssid"), "CAM_a1b2c3\n");
    // The empty INTERFACE value still ends in ra0.
    EXPECT_STREQ(gConnect.iface, "ra0");
}

struct ChannelCase {
    const char* name;
    int timeZone;
    const char* file;  // nullptr: no channel file
    int lowest, highest;
};

// Writes the time zone through the settings and an optional channel file, then asks for the range.
class ConnectChannelTest : public ConnectConfigTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ConnectChannelTest, RangeFromTheTimeZoneAndTheChannelFile) {
    const ChannelCase& c = GetParam();
    ASSERT_EQ(SetNetTimeZoneSettingValue(c.timeZone), 1);
    ASSERT_EQ(SettingSave(0), 1);
    if (c.file != nullptr) board_.Write("/mnt/userdata/network_ap_channel.cfg", c.file);
    if (c.file != nullptr && *c.file == '\0') {
        // BoardSetValue ends every value with a line end; an empty file is empty.
        ASSERT_EQ(truncate(board_.Path("/mnt/userdata/network_ap_channel.cfg").c_str(), 0), 0);
    }
    // Starting at -1 shows an output that was never set, as no expected channel is negative.
    int lo = -1, hi = -1;
    ConnectChannelRange(&lo, &hi);
    EXPECT_EQ(lo, c.lowest);
    EXPECT_EQ(hi, c.highest);
}

// Time zone 22 raises the lowest channel to 5, and its neighbour 21 does not. A channel file
// overrides the time zone and gives both ends the same number, so "6" means 6 to 6. Only the
// leading number of its first line counts: "13 high" gives 13 and the 2 below it is ignored. An
// empty file falls back to the time zone.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectChannelTest,
                         ::testing::Values(ChannelCase{"Default", 0, nullptr, 1, 11},
                                           ChannelCase{"TimeZone22", 22, nullptr, 5, 11},
                                           ChannelCase{"TimeZone21", 21, nullptr, 1, 11},
                                           ChannelCase{"ChannelFile", 22, "6\n", 6, 6},
                                           ChannelCase{"OnlyTheFirstLine", 0, "13 high\n2\n", 13, 13},
                                           ChannelCase{"EmptyChannelFile", 22, "", 5, 11}),
                         [](const ::testing::TestParamInfo<ChannelCase>& i) { return std::string(i.param.name); });
