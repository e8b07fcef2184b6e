// The log driver's files on the card: the boot log's fixed image, byte by
// byte, and the text logs.
#include <string>

#include "CLog.h"
#include "CTemp.h"
#include "DriverFixture.h"

namespace {

constexpr const char* kBootLog = "/mnt/mmc/CONFIG/boot.log";

time_t Fixed() { return 1773475200; }  // 2026-03-14 08:00:00 UTC

// The header takes 50 bytes like a record: four digits, 44 spaces and the two bytes of the line
// end. That keeps record n at byte n * 50, with the header itself as slot 0.
std::string Header(int count) {
    char h[8];
    snprintf(h, sizeof h, "%04d", count);
    return std::string(h) + std::string(44, ' ') + "\r\n";
}

// A record as its slot holds it: the first 50 bytes, zeros after a short one.
std::string Slot(const std::string& text) {
    // The time stamp with its space is 22 bytes and the line end 2, which leaves 26 for the text.
    // A text of 26 fills the slot exactly, one of 25 leaves a single zero, and one of 27 pushes
    // the "\n" out.
    std::string r = "[2026/03/14-08:00:00] " + text + "\r\n";
    r.resize(50, '\0');
    return r;
}

class Log : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        // The expected stamps are written in UTC, so the zone is pinned and tzset() makes the C
        // library take it up. Otherwise the host's own zone would shift every "08:00:00".
        setenv("TZ", "UTC", 1);
        tzset();
        CLog::SetClock(Fixed);
        // The switch for the boot log is that this file exists; it may be empty. Once it is gone,
        // BootEnable() returns 0, as a later test shows.
        board.Write("/mnt/mmc/CONFIG/bootlog.txt", "");
    }
    void TearDown() override {
        // The clock is set on the class and not on one object, so a function left in place would
        // still be there for the tests that follow.
        CLog::SetClock(nullptr);
        DriverFixture::TearDown();
    }
    std::string SlotAt(int i) { return board.Read(kBootLog).substr(static_cast<size_t>(i) * 50, 50); }
};

}  // namespace

TEST_F(Log, AFreshBootLogIsTheFixedImageWithItsBootRecord) {
    CLog log(20, "Log Driver", nullptr, nullptr, false);
    // Both start at -1 so that the zeros expected below prove that BootEnable() wrote them. The
    // counts cover what the log held before this start: the boot record just added is not in them.
    int boots = -1, offs = -1;
    ASSERT_EQ(log.BootEnable(1, &boots, &offs), 1);
    EXPECT_EQ(log.IsBootLogReady(), 1);
    std::string want = Header(1) + Slot("BOOT 0.0V 000`C 1CH      ");
    want.resize(kBootLogSize, '\0');
    EXPECT_EQ(board.Read(kBootLog), want) << "a voltage below 10 V leaves a zero after the line end";
    EXPECT_EQ(boots, 0);
    EXPECT_EQ(offs, 0);
}

TEST_F(Log, RecordTextsAndTheirCuts) {
    const struct {
        int type, code;
        const char* text;
    } rows[] = {
        {1, 0, "DRIVE ON                  "},
        {12, 0, "OFF-HIGH TEMP 0.0V 000`C "},
        {18, 0, "START-ERROR               "},
        {18, 0x1b, "START-ERROR:001b          "},
        {20, 0, "ENC-ERROR(0000)           "},
        {20, -1, "ENC-ERROR                 "},
        {23, 11, "BB-ERROR(000b)            "},
        {31, 0, "SLEEP IN 0.0V 000`C      "},
        {20, 0x12345, "ENC-ERROR(12345)           "},
    };
    CLog log(20, "Log Driver", nullptr, nullptr, false);
    ASSERT_EQ(log.BootEnable(0, nullptr, nullptr), 1);
    // BootEnable() has already put its boot record in slot 1, with 0 as its first argument too, so
    // the first pushed record lands in slot 2.
    int slot = 2;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // The text is checked twice, once from RecordText() and once as the driver stored it. The
        // two agree because this driver has no sources for voltage and temperature and so records
        // 0.0V and 000.
        EXPECT_EQ(CLog::RecordText(row.type, row.code, 0.0f, 0, 0), row.text);
        log.BootLogPush(0, row.type, row.code);
        EXPECT_EQ(SlotAt(slot++), Slot(row.text));
    }
    EXPECT_EQ(SlotAt(slot - 1).substr(48), " \r") << "a code of five digits loses the line end";
    EXPECT_EQ(CLog::RecordText(3, 0, 12.6f, 45, 0), "DRIVE TO PARK 12.6V 045`C ");
    EXPECT_EQ(CLog::RecordText(0, 0, 12.6f, 45, 1), "BOOT 12.6V 045`C 2CH      ");
    log.BootLogPush(0, 16, 0);
    EXPECT_TRUE(Logged("Boot Log Type is invalid(16):UNKNOWN"));
    // One boot record and the nine rows make ten; the refused type must not raise the count.
    EXPECT_EQ(board.Read(kBootLog).substr(0, 4), "0010") << "type 16 wrote nothing";
}

TEST_F(Log, AFullLogDropsItsOldestRecordAndAPowerOffWritesOnce) {
    // A card whose log holds 799 records: the boot record is the 800th, the
    // next one drops record 1.
    std::string image = Header(799);
    // Record 1 is the only boot, and the multiples of 100 up to 700 are power-offs, hence the
    // counts of 1 and 7 expected below. Record 1 differs from record 2, so dropping it can be seen
    // in slot 1.
    for (int i = 1; i <= 799; ++i) image += Slot(i % 100 == 0 ? "OFF-KEY                   " : i == 1 ? "BOOT 12.6V 045`C 1CH      " : "DRIVE ON                  ");
    image.resize(kBootLogSize, '\0');
    board.Write(kBootLog, image);
    CLog log(20, "Log Driver", nullptr, nullptr, false);
    int boots = 0, offs = 0;
    ASSERT_EQ(log.BootEnable(1, &boots, &offs), 1);
    EXPECT_EQ(boots, 1);
    EXPECT_EQ(offs, 7);
    EXPECT_EQ(SlotAt(0), Header(800));
    EXPECT_EQ(SlotAt(800), Slot("BOOT 0.0V 000`C 1CH      "));
    // With 1 as the first argument the second push is ignored, while the pushes with 0 in the test
    // above were all written.
    log.BootLogPush(1, 7, 0);
    log.BootLogPush(1, 7, 0);
    const std::string after = board.Read(kBootLog);
    ASSERT_EQ(after.size(), static_cast<size_t>(kBootLogSize));
    // The count stays at 800 while the records move down one slot: record 2 is now in slot 1, the
    // boot record went from slot 800 to 799, and the new record took slot 800.
    EXPECT_EQ(after.substr(0, 50), Header(800));
    EXPECT_EQ(after.substr(50, 50), Slot("DRIVE ON                  ")) << "record 1 dropped";
    EXPECT_EQ(after.substr(799 * 50, 50), Slot("BOOT 0.0V 000`C 1CH      "));
    EXPECT_EQ(after.substr(800 * 50, 50), Slot("OFF-DC OUT                ")) << "one record for two pushes";
    EXPECT_EQ(after.substr(801 * 50), std::string(kBootLogSize - 801 * 50, '\0'));
}

TEST_F(Log, ABrokenHeaderCountsAsNoRecordsAndAMissingSwitchKeepsTheLogOff) {
    // Read as a signed number the header would give -12, and a slot worked out from that would lie
    // before the file. The driver takes it as zero records, so the boot record becomes number 1.
    board.Write(kBootLog, "-012" + std::string(100, 'x'));
    CLog log(20, "Log Driver", nullptr, nullptr, false);
    ASSERT_EQ(log.BootEnable(1, nullptr, nullptr), 1);
    EXPECT_EQ(SlotAt(0), Header(1));
    EXPECT_EQ(board.Read(kBootLog).size(), static_cast<size_t>(kBootLogSize)) << "rewritten at its full size";
    BoardUnlink("/mnt/mmc/CONFIG/bootlog.txt");
    CLog off(20, "Log Driver", nullptr, nullptr, false);
    EXPECT_EQ(off.BootEnable(1, nullptr, nullptr), 0);
    off.BootLogPush(0, 1, 0);
    EXPECT_TRUE(Logged("BootLogPush Error. Boot Log is not ready\n"));
}

TEST_F(Log, TheTextLogsHaveTheirStartLinesLinesAndEndLines) {
    // The temperature driver is filled by hand with 45, the value the log line shows as 045. It is
    // declared before the log that points to it, so it is destroyed after it.
    CTemp temp(8, "Temp Driver", nullptr, nullptr, nullptr, false);
    temp.Refill(45);
    CLog log(20, "Log Driver", nullptr, &temp, false);
    log.Enable();
    EXPECT_EQ(log.TemperatureEnable(), 1);
    EXPECT_EQ(log.GpsEnable(), 1);
    // One cycle writes the single temperature line between Start and End. The GPS log gets its
    // line from GpsPush(), whose text brings its own line end, so none is added.
    log.Cycle();
    log.GpsPush("$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n");
    log.GSensorPush(0.1f, -0.2f, 1.0f);  // not open: only logged
    EXPECT_TRUE(Logged("GSensor Log is not enable\n"));
    EXPECT_EQ(log.IsLogOpen(), 1);
    log.LogClose();
    EXPECT_EQ(log.IsLogOpen(), 0);
    EXPECT_EQ(board.Read("/mnt/mmc/CONFIG/templog.txt"),
              "[2026/03/14-08:00:00] Start\r\n"
              "[2026/03/14-08:00:00],TEMP:045'C, CPU:000'C, ISP:000'C LCD:0, Mem:000%, Cpu:000%, LCD(on) \r\n"
              "[2026/03/14-08:00:00] End\r\n");
    EXPECT_EQ(board.Read("/mnt/mmc/CONFIG/gpslog.txt"),
              "[2026/03/14-08:00:00] Start\r\n"
              "[2026/03/14-08:00:00],$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n"
              "[2026/03/14-08:00:00] End\r\n");
}

TEST_F(Log, WhileProtectedNothingIsOpenedWrittenOrClosed) {
    CLog log(20, "Log Driver", nullptr, nullptr, false);
    ASSERT_EQ(log.BootEnable(0, nullptr, nullptr), 1);
    EXPECT_EQ(log.GpsEnable(), 1);
    log.LogProtect(1);
    // BootLogPush() returns nothing, so comparing the whole file before and after is how the
    // refusal is seen.
    const std::string before = board.Read(kBootLog);
    log.BootLogPush(0, 1, 0);
    EXPECT_EQ(board.Read(kBootLog), before);
    // Each row pairs a log's open call with its own query and the line logged on refusal, so one
    // loop covers the five logs through member pointers.
    const struct {
        int (CLog::*open)();
        int (CLog::*isOpen)();
        const char* line;
    } kOpens[] = {
        {&CLog::GpsEnable, &CLog::IsGpsLogOpen, "[BOOT LOG] GpsEnable protect\n"},
        {&CLog::VoltageEnable, &CLog::IsVoltageLogOpen, "[BOOT LOG] VoltageEnable protect\n"},
        {&CLog::TemperatureEnable, &CLog::IsTemperatureLogOpen, "[BOOT LOG] TemperatureEnable protect\n"},
        {&CLog::GSensorEnable, &CLog::IsGSensorLogOpen, "[BOOT LOG] GSensorEnable protect\n"},
        {&CLog::OBDEnable, &CLog::IsOBDLogOpen, "[BOOT LOG] OBDEnable protect\n"},
    };
    for (const auto& o : kOpens) {
        EXPECT_EQ((log.*o.open)(), 0) << o.line;
        EXPECT_TRUE(Logged(o.line));
    }
    // Only the log open before the protection is open, and it stays so for
    // the close once the protection ends.
    for (const auto& o : kOpens) EXPECT_EQ((log.*o.isOpen)(), o.open == &CLog::GpsEnable ? 1 : 0) << o.line;
    log.LogClose();
    EXPECT_TRUE(Logged("[BOOT LOG] LogClose protect\n"));
    EXPECT_EQ(log.IsGpsLogOpen(), 1) << "left open";
    log.LogProtect(0);
    log.LogClose();
    EXPECT_EQ(log.IsLogOpen(), 0);
    // The End line shows that the second LogClose() really closed the file that the protected one
    // had left open.
    EXPECT_NE(board.Read("/mnt/mmc/CONFIG/gpslog.txt").find("] End\r\n"), std::string::npos);
}
