// The recorder's command table in-process: every controller command and
// what it posts to RecordThread, stages or sends.
#include "RecordIpc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ControllerPeer.h"
#include "RecordShared.h"
#include "SystemMessage.h"
#include "TestBoard.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "systemmessage.h"

namespace {

// Commands are built by Record and run through RecordIpcHandle on the test's own thread; Posted
// and Sent then drain the internal and the outgoing messages. The services live for the whole
// suite, so SetUp has to reset the shared record and clear both queues, or one test's leftovers
// would be counted by the next.
class RecordIpcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { services_ = new rectest::RecorderServices; }
    static void TearDownTestSuite() {
        delete services_;
    }
    void SetUp() override {
        RecordSharedReset();
        SystemMessageClear();
        IPCMessageClear();
    }

    // The size field is set as given even when there is no data. The caller must keep size within
    // m.data, as the copy does not check it.
    static IPCMessage Record(int id, const void* data, int size) {
        IPCMessage m{};
        m.type = 4000;
        m.id = id;
        m.size = size;
        if (data != nullptr && size > 0) memcpy(m.data, data, static_cast<size_t>(size));
        return m;
    }
    // The ids posted to RecordThread; payloads are freed.
    static std::vector<int> Posted() {
        std::vector<int> ids;
        SystemMessage m;
        // Receiving takes the message off the queue, so a second call returns only what was posted
        // since the first. That lets the table test check one command at a time.
        while (SystemMessageReceive(&m, RECORD_MSG_TYPE_RECORD, 0) > 0) {
            ids.push_back(m.id);
            // Nobody else receives these messages here, so the payload has to be freed on the
            // spot.
            if (m.data != nullptr) bbMemFree(m.data);
        }
        return ids;
    }
    static std::vector<int> Sent(int type) {
        std::vector<int> ids;
        IPCMessage m;
        while (IPCMessageReceive(&m, type, 0) > 0) ids.push_back(m.id);
        return ids;
    }

    static rectest::RecorderServices* services_;
};

rectest::RecorderServices* RecordIpcTest::services_ = nullptr;

TEST_F(RecordIpcTest, EveryCommandPostsItsInternalMessageOrActsItself) {
    struct Row {
        int first, last;  // a run of consecutive commands
        int post;         // the first internal id, -1 for none
    };
    // Within a row both ids rise together: 4018 is the fourth of the run from 4015, so it must
    // post 215 + 3 = 218. A jump in the internal ids needs a new row, as between 4033, which posts
    // 233, and 4034, which posts 235.
    const Row rows[] = {
        {4001, 4014, 201}, {4015, 4023, 215}, {4024, 4025, 224}, {4026, 4027, 226}, {4028, 4033, 228},
        {4034, 4034, 235}, {4035, 4035, 236}, {4036, 4037, 237}, {4038, 4039, 240}, {4040, 4040, 242},
        {4041, 4042, 243}, {4043, 4046, -1},  {4047, 4053, 248}, {4054, 4055, -1},  {4056, 4056, 255},
        {4057, 4057, 260}, {4058, 4061, -1},  {4062, 4062, 261}, {4063, 4063, -1},  {4066, 4068, -1},
        {4069, 4070, 262}, {4071, 4072, 258},
    };
    const CAMWRITER_INFO info = rectest::SmallInfo();
    uint8_t payload[800] = {};
    memcpy(payload, &info, sizeof info);
    for (const Row& r : rows) {
        for (int id = r.first; id <= r.last; ++id) {
            SCOPED_TRACE(id);
            const int size = id == 4068 ? 12 : static_cast<int>(sizeof info);
            EXPECT_TRUE(RecordIpcHandle(Record(id, payload, size)));
            std::vector<int> want;
            // A row with -1 leaves want empty, so the check then demands that nothing at all was
            // posted.
            if (r.post > 0) want.push_back(r.post + (id - r.first));
            EXPECT_EQ(Posted(), want);
        }
    }
    // The commands that answer by themselves.
    Sent(8000);
    // The table pass has already run 4059 and 4060. Both drains drop what it sent, so the checks
    // below count only the commands that follow.
    Sent(1000);
    RecordIpcHandle(Record(4059, payload, 484));
    RecordIpcHandle(Record(4060, payload, 4));
    EXPECT_EQ(Sent(8000), (std::vector<int>{8002, 8004}));
    int32_t timer = 1;
    RecordIpcHandle(Record(4065, &timer, 4));
    timer = 3;
    RecordIpcHandle(Record(4065, &timer, 4));
    EXPECT_EQ(Sent(1000), (std::vector<int>{1124}));
    // The two timer values together give one 1124 to the controller and one 246 to RecordThread.
    // The exact match also shows that 4059 and 4060 posted nothing.
    EXPECT_EQ(Posted(), (std::vector<int>{246}));
    // Only this process's own stop record ends the thread and passes the stop on.
    EXPECT_TRUE(RecordIpcHandle(Record(-1, nullptr, 0)));
    // One more than our own pid is certain to name a different process, so this stop must be
    // ignored.
    const int32_t other = static_cast<int32_t>(getpid()) + 1;
    EXPECT_TRUE(RecordIpcHandle(Record(-1, &other, 4)));
    EXPECT_EQ(Posted(), (std::vector<int>{}));
    const int32_t self = static_cast<int32_t>(getpid());
    // False is the result that ends the receiving thread. The same call posts -1, which hands the
    // stop on.
    EXPECT_FALSE(RecordIpcHandle(Record(-1, &self, 4)));
    EXPECT_EQ(Posted(), (std::vector<int>{-1}));
}

TEST_F(RecordIpcTest, StartsStageTheRecordWithTheRecorderVersionAndLeaveTheLiveOne) {
    struct Case {
        int id;
        const char* version;
    } cases[] = {{4001, "0.20"}, {4004, "0.20"}, {4005, "0.20"}, {4008, "0.20"}, {4013, "9.99"}, {4014, "9.99"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CAMWRITER_INFO info = rectest::SmallInfo();
        strcpy(info.version, "9.99");
        // The low part of the id marks the record, for example 13 for 4013. A staged record left
        // over from the previous case would therefore show the wrong number.
        info.tempOn = static_cast<uint8_t>(c.id - 4000);
        RecordIpcHandle(Record(c.id, &info, sizeof info));
        // The lock lasts to the end of this pass and is free again before the next command is
        // handled.
        std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
        EXPECT_STREQ(RecordStaging().version, c.version);
        EXPECT_EQ(RecordStaging().tempOn, c.id - 4000);
        EXPECT_EQ(RecordLive().tempOn, 0);  // only RecordThread takes the staged record
    }
    // Takes the start messages off the queue and frees their payloads.
    Posted();
}

TEST_F(RecordIpcTest, SingleFieldCommandsWriteOnlyTheirFields) {
    CAMWRITER_INFO info = rectest::SmallInfo();
    info.offReason = 3;
    info.micVolume = 7;
    info.micMute = 1;
    info.pip.pipType = 2;
    info.pip.front.width = 123;
    // All three commands carry the same record with every tested field filled in. A handler that
    // copied more than its own fields would show up in the live volume or picture width, which
    // must stay 0.
    RecordIpcHandle(Record(4046, &info, sizeof info));
    RecordIpcHandle(Record(4040, &info, sizeof info));
    RecordIpcHandle(Record(4036, &info, sizeof info));
    std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
    EXPECT_EQ(RecordLive().offReason, 3);
    EXPECT_EQ(RecordStaging().offReason, 3);
    EXPECT_EQ(RecordLive().micVolume, 0);
    // The volume sits in the low byte and the mute flag in bit 8, so volume 7 with mute on gives 7
    // + 256 = 263.
    EXPECT_EQ(RecordPendingVolume(), 7 | (1 << 8));
    EXPECT_EQ(RecordPendingPip().pipType, 2);
    EXPECT_EQ(RecordPendingPip().front.width, 123);
    EXPECT_EQ(RecordLive().pip.front.width, 0);
}

TEST_F(RecordIpcTest, UserDataReachesTheEngineOnlyWhileEnabledAndRemovalCarriesItsRecord) {
    USERDATA_INFO ud{};
    ud.gpsSpeed = 42;
    RecordIpcHandle(Record(4045, &ud, sizeof ud));
    {
        std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
        // The reset record has user data switched off, so the first 4045 must leave the speed at
        // 0. The same message is sent again after the flag is set, which leaves the flag as the
        // only difference.
        EXPECT_EQ(RecordUserData().gpsSpeed, 0);
        RecordLive().userDataEnable = 1;
    }
    RecordIpcHandle(Record(4045, &ud, sizeof ud));
    {
        std::lock_guard<std::recursive_mutex> lock(RecordInfoLock());
        EXPECT_EQ(RecordUserData().gpsSpeed, 42);
    }
    FILE_REMOVE_INFO fr{};
    fr.type = 1;
    strcpy(fr.path, "/mnt/mmc/INF/20250102_133005_INF_1.avi");
    RecordIpcHandle(Record(4056, &fr, sizeof fr));
    SystemMessage m;
    // This must be an ASSERT: without a message, the checks below would read an m that was never
    // filled in.
    ASSERT_GT(SystemMessageReceive(&m, RECORD_MSG_TYPE_RECORD, 0), 0);
    EXPECT_EQ(m.id, 255);
    ASSERT_NE(m.data, nullptr);
    EXPECT_EQ(m.param2, 136);
    // The path is read from the payload and not from fr. The receiver owns that memory and frees
    // it below.
    EXPECT_STREQ(static_cast<FILE_REMOVE_INFO*>(m.data)->path, fr.path);
    bbMemFree(m.data);
}

}  // namespace
