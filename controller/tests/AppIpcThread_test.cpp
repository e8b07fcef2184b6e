// The IPC App thread running for real: records sent on the message queue,
// the events it posts taken from the controller's queue, its answers and
// forwards read back from the message queue.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppIpcThread.h"
#include "AppShared.h"
#include "BbLog.h"
#include "PhoneRecords.h"
#include "TestBoard.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "systemmessage.h"

namespace {

// The translation as the controller's IPC thread documents it, ids -> events.
const char* kNoParams =
    "1007->210, 1010->250, 1011->251, 1012->226, 1014->252, 1015->253, 1017->258, 1018->259, 1019->262, "
    "1020->264, 1021->265, 1022->266, 1023->268, 1024->270, 1026->272, 1027->273, 1028->274, 1029->282, "
    "1030->288, 1031->276, 1032->279, 1042->322, 1046->340, 1047->341, 1049->343, 1050->344, 1053->347, "
    "1054->348, 1055->349, 1056->350, 1057->351, 1066->352, 1070->357, 1071->358, 1076->363, 1079->366, "
    "1080->367, 1086->334, 1087->335, 1088->336, 1089->370, 1090->371, 1092->467, 1094->469, 1124->402, "
    "1130->408, 1133->411, 1136->414, 1137->1005, 1158->422, 1160->424, 1161->425, 1162->426, 1163->427, "
    "1164->429, 1165->430, 1166->431, 1167->432, 1168->433, 1169->434, 1170->435, 1171->436, 1172->437, "
    "1173->438, 1174->439, 1175->440, 1176->441, 1181->451, 1192->450, 1198->455, 1199->456, 1200->457, "
    "1202->458, 1203->459, 1212->460, 1213->461, 1214->462, 1215->462, 1221->338, 1222->339, 1225->464, "
    "1235->239, 1003->101, 1009->203, 1096->246, 1184->442, 1185->443, 1186->444, 1187->445, 1191->449, "
    "1207->463";
// The first payload word becomes param1 and param2 stays 0.
const char* kParam =
    "1005->208, 1006->209, 1008->211, 1013->227, 1025->271, 1033->312, 1034->313, 1035->314, 1036->315, "
    "1037->317, 1038->318, 1039->319, 1040->320, 1041->321, 1044->324, 1045->325, 1048->342, 1051->345, "
    "1052->346, 1058->326, 1067->353, 1068->354, 1069->355, 1072->359, 1073->360, 1074->361, 1075->362, "
    "1091->466, 1093->468, 1119->397, 1120->398, 1125->403, 1129->407, 1142->416, 1157->421, 1159->423, "
    "1188->446, 1189->447, 1190->448, 1204->356, 4054->409";
// The first two payload words become param1 and param2, in that order.
const char* kParam2 = "1016->254, 1061->1009, 1062->1010, 1063->1011, 1064->1012, 1065->1013";
// The payload is stored in the recorder information; the event itself carries two zeros.
const char* kRecorderState =
    "1097->375, 1098->376, 1099->377, 1100->378, 1101->379, 1102->380, 1103->381, 1104->382, 1105->383, "
    "1106->384, 1107->385, 1108->386, 1110->388, 1112->390, 1113->391, 1115->393, 1121->399, 1122->400, "
    "1123->401, 1126->404";
// The payload is handed on as text, with param1 at 0 and the text length in param2.
const char* kFileName = "1109->387, 1111->389, 1114->392, 1116->394, 1117->395, 1128->406, 1132->410";
// Events with a payload of their own.
const char* kRecord = "1043->323, 1182->452, 1196->453, 1197->454";

// Splits the text at commas and reads each piece as "from->to"; the blank in the scan format skips
// leading spaces. A piece that does not match is dropped silently, and a repeated left id keeps
// its last value.
std::map<int, int> Pairs(const char* text) {
    std::map<int, int> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int a = 0, b = 0;
        if (sscanf(item.c_str(), " %d->%d", &a, &b) == 2) out[a] = b;
    }
    return out;
}

// Log text comes from the IPC thread while the test thread reads it, so both sides take this lock.
// The text is not cleared between tests and keeps growing, so a test should look for wording of
// its own.
std::mutex gLogMutex;
std::string gLog;

void Sink(const char* text, void*) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog += text;
}

constexpr int kMarker = 99999;

// An event as the tests compare it, with the payload copied out so that the received block can be
// freed at once.
struct Event {
    int id, p1, p2;
    std::string payload;
};

class IpcAppThread : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink goes in first to catch start-up messages. Both queues must exist before the
        // thread starts, because it receives from one and posts to the other; TearDown therefore
        // stops the thread before it removes them.
        BbLogSetSink(Sink, nullptr);
        ASSERT_EQ(IPCMessageInit(1, "Mainctl"), 1);
        SystemMessageInit(APP_MSG_KEY, "Mainctl");
        ASSERT_EQ(AppIpcThreadStart(), 0);
    }
    void TearDown() override {
        AppIpcThreadStop();
        SystemMessageRemove();
        IPCMessageRemove();
        BbLogSetSink(nullptr, nullptr);
    }

    // wireSize is the size the record claims to have; -1 means the true one. A test can thus claim
    // 5000 bytes while it supplies 800.
    static void Send(int id, const void* payload, int size, int wireSize = -1) {
        IPCMessage m;
        // Bytes beyond the payload are zero and not leftovers from the stack, which keeps results
        // for short payloads repeatable.
        memset(&m, 0, sizeof m);
        m.type = IPC_MSG_TYPE_MAINCTL;
        m.id = id;
        m.size = wireSize >= 0 ? wireSize : size;
        // The copy is bounded by the data area even if a test passes a larger size.
        if (payload != nullptr) memcpy(m.data, payload, static_cast<size_t>(std::min(size, IPC_MSG_DATA_MAX)));
        ASSERT_EQ(IPCMessageSend(&m), 1);
    }

    // Sends the record, then a marker record; returns the events posted in
    // between (the marker's is taken off).
    std::vector<Event> Exchange(int id, const void* payload, int size, int wireSize = -1) {
        Send(id, payload, size, wireSize);
        // The test hook posts any id it is given: one no event has.
        const int32_t marker = kMarker;
        // The marker follows the record through the same queue, so once its event comes back the
        // record has been dealt with completely. Forwards, log lines and shared state can then be
        // checked without sleeping.
        Send(IPC_MSG_ID_MAINCTL_IPC_TESTER, &marker, 4);
        std::vector<Event> out;
        const auto deadline = std::chrono::steady_clock::now() + bbtest::Deadline(std::chrono::seconds(10));
        while (std::chrono::steady_clock::now() < deadline) {
            SystemMessage m{};
            if (SystemMessageReceiveBlocked(&m, APP_MSG_TYPE_UI) != 1) continue;
            if (m.id == kMarker) return out;
            Event e{m.id, m.param1, m.param2, ""};
            if (m.data != nullptr) {
                // param2 is the byte count of the payload. The block belongs to the receiver,
                // which frees it after copying.
                e.payload.assign(static_cast<const char*>(m.data), static_cast<size_t>(m.param2));
                bbMemFree(m.data);
            }
            out.push_back(e);
        }
        ADD_FAILURE() << "no marker after id " << id;
        return out;
    }

    // Drains all queued records of one type in the order they were sent; the first receive that
    // does not return 1 ends the loop.
    static std::vector<IPCMessage> Sent(int type) {
        std::vector<IPCMessage> out;
        IPCMessage m;
        while (IPCMessageReceive(&m, type, 1) == 1) out.push_back(m);
        return out;
    }

    bbtest::TestBoard board;
};

TEST_F(IpcAppThread, EveryTypeThousandIdPostsItsEventOrNothing) {
    const std::map<int, int> plain = Pairs(kNoParams), param = Pairs(kParam), param2 = Pairs(kParam2),
                             state = Pairs(kRecorderState), file = Pairs(kFileName), record = Pairs(kRecord);
    // In little-endian memory the words are 04 03 02 01, 0d 0c 0b 0a, 07 00 00 00. The first zero
    // is the tenth byte, so read as text they are 9 characters long, which is the 9 expected for
    // the file name events.
    const int32_t words[3] = {0x01020304, 0x0a0b0c0d, 7};
    std::vector<int> ids;
    for (int id = 1000; id <= 1240; ++id) {
        // The test hook is left out because it would post words[0] as an event id instead of
        // following a table.
        if (id != IPC_MSG_ID_MAINCTL_IPC_TESTER) ids.push_back(id);
    }
    ids.push_back(4054);
    for (int id : ids) {
        const std::vector<Event> got = Exchange(id, words, sizeof words);
        // Forwards are thrown away here so that they do not pile up in the message queue over the
        // whole range of ids.
        Sent(IPC_MSG_TYPE_CAMWRITER);
        Sent(IPC_MSG_TYPE_CONNECT);
        std::ostringstream want, have;
        // An id found in no table leaves want empty and must post nothing. For ids in kRecord just
        // the event id is compared, since their parameters depend on their own payloads.
        if (plain.count(id)) want << plain.at(id) << ":0:0";
        if (param.count(id)) want << param.at(id) << ":" << words[0] << ":0";
        if (param2.count(id)) want << param2.at(id) << ":" << words[0] << ":" << words[1];
        if (state.count(id)) want << state.at(id) << ":0:0";
        if (file.count(id)) want << file.at(id) << ":0:9";  // the twelve bytes read as a text of 9
        if (record.count(id)) want << record.at(id);
        for (const Event& e : got) {
            have << e.id;
            if (!record.count(id)) have << ":" << e.p1 << ":" << e.p2;
        }
        EXPECT_EQ(have.str(), want.str()) << "id " << id;
    }
    // 1131 and the recorder state reports replaced the recorder information.
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    EXPECT_EQ(memcmp(&camwriterInfo, words, sizeof words), 0);
}

TEST_F(IpcAppThread, UnknownIdsAreLoggedAndChangeNothing) {
    uint8_t before;
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        before = camwriterInfo.version[0];
    }
    // None of these ids is in the tables. 4055 lies directly after 4054, which is handled, and 0
    // lies outside the range the loop above covers.
    for (int id : {1095, 1216, 1059, 1234, 0, 4055}) {
        EXPECT_TRUE(Exchange(id, "x", 1).empty()) << id;
        // Taken only after Exchange has returned: the sink needs the same mutex, so holding it
        // during the exchange would block the logging thread and the marker would not come back.
        std::lock_guard<std::mutex> lock(gLogMutex);
        EXPECT_NE(gLog.find("app ipc msg : Unknown msg - " + std::to_string(id) + "\n"), std::string::npos) << id;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        EXPECT_EQ(camwriterInfo.version[0], before);
    }
    EXPECT_TRUE(Sent(IPC_MSG_TYPE_CAMWRITER).empty());
}

TEST_F(IpcAppThread, ShortEmptyAndOversizedPayloads) {
    // A parameter shorter than a word is widened with zero bytes.
    const uint8_t two[2] = {0x34, 0x12};
    std::vector<Event> e = Exchange(IPC_MSG_ID_MAINCTL_SD_FORMAT_NOTI, two, 2);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].p1, 0x1234);
    e = Exchange(IPC_MSG_ID_MAINCTL_SD_FORMAT_NOTI, nullptr, 0);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].p1, 0);

    // An unterminated name of 800 bytes, claimed to be 5000: 799 characters.
    const std::string name(800, 'n');
    // The claimed size must not be believed. One place goes to the terminator, so 799 of the 800
    // characters remain.
    e = Exchange(IPC_MSG_ID_MAINCTL_ENCODING_GSENSOR_STOPPED, name.data(), 800, 5000);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].id, 387);
    EXPECT_EQ(e[0].p2, 799);
    EXPECT_EQ(e[0].payload, std::string(799, 'n'));

    // A short state report changes only the bytes it carries.
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        // The fill pattern makes any byte written past the first four visible in the loop below.
        memset(&camwriterInfo, 0x5a, sizeof camwriterInfo);
    }
    const uint8_t four[4] = {1, 2, 3, 4};
    e = Exchange(IPC_MSG_ID_MAINCTL_ENCODING_STOPPED, four, 4);
    ASSERT_EQ(e.size(), 1u);
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        const auto* b = reinterpret_cast<const uint8_t*>(&camwriterInfo);
        EXPECT_EQ(memcmp(b, four, 4), 0);
        for (size_t i = 4; i < sizeof camwriterInfo; ++i) ASSERT_EQ(b[i], 0x5a) << i;
    }
    // An oversized update replaces the whole record, posts nothing and
    // writes nothing beyond it.
    std::vector<uint8_t> full(IPC_MSG_DATA_MAX, 0xc3);
    // The size field claims 5000 here as well, more than the data area holds.
    EXPECT_TRUE(Exchange(IPC_MSG_ID_MAINCTL_ENCODING_UPDATE, full.data(), IPC_MSG_DATA_MAX, 5000).empty());
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        const auto* b = reinterpret_cast<const uint8_t*>(&camwriterInfo);
        for (size_t i = 0; i < sizeof camwriterInfo; ++i) ASSERT_EQ(b[i], 0xc3) << i;
    }
}

TEST_F(IpcAppThread, TestHookPostsByItsSize) {
    const int32_t w[3] = {258, 5, 6};
    struct Case {
        int size;
        const char* want;
    };
    // Twelve bytes carry id, param1 and param2; eight leave param2 at 0; four carry the id alone.
    // Other sizes post nothing, be it 5, which is no whole number of words, or 16, which is one
    // word too many.
    const Case cases[] = {{12, "258:5:6"}, {8, "258:5:0"}, {4, "258:0:0"}, {5, ""}, {0, ""}, {16, ""}};
    for (const Case& c : cases) {
        // The fourth word goes out only in the 16 byte case.
        int32_t buf[4] = {w[0], w[1], w[2], 9};
        std::string have;
        for (const Event& e : Exchange(IPC_MSG_ID_MAINCTL_IPC_TESTER, buf, c.size)) {
            have += std::to_string(e.id) + ":" + std::to_string(e.p1) + ":" + std::to_string(e.p2);
        }
        EXPECT_EQ(have, c.want) << "size " << c.size;
    }
}

TEST_F(IpcAppThread, ForwardsAndAnswersByteForByte) {
    NET_CONFIGURATION net{};
    // The ten characters are copied without a terminator; the zeroed structure supplies it.
    memcpy(net.ssid, "BlackboxAP", 10);
    memcpy(net.password, "a secret phrase", 15);
    EXPECT_TRUE(Exchange(IPC_MSG_ID_MAINCTL_NETWORK_SET_NETCONFIGURATION, &net, sizeof net).empty());
    std::vector<IPCMessage> out = Sent(IPC_MSG_TYPE_CONNECT);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, IPC_MSG_ID_WLANLINK_CONNECT_RECONFIG);
    // The literal sizes in this test pin the wire layout, so a changed structure fails here even
    // though the code still compiles.
    EXPECT_EQ(out[0].size, 96);
    EXPECT_EQ(memcmp(out[0].data, &net, sizeof net), 0);

    const int32_t track = 3;
    Exchange(IPC_MSG_ID_MAINCTL_NETWORK_VOD_CHANGETRACK, &track, 4);
    BOOKMARK_INFO mark{};
    mark.channel = 1;
    mark.index = 22;
    mark.offset = 333;
    Exchange(IPC_MSG_ID_MAINCTL_NETWORK_BOOKMARK_START, &mark, sizeof mark);
    Exchange(IPC_MSG_ID_MAINCTL_BITRATE_MODE_OFF, nullptr, 0);
    out = Sent(IPC_MSG_TYPE_CAMWRITER);
    // The three requests were sent before the queue is read, so the forwards must also keep their
    // order.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].id, IPC_MSG_ID_CAMWRITER_NETWORK_VOD_CHANGEVTRACK);
    EXPECT_EQ(out[0].size, 4);
    EXPECT_EQ(memcmp(out[0].data, &track, 4), 0);
    EXPECT_EQ(out[1].id, IPC_MSG_ID_CAMWRITER_NETWORK_BOOKMARK_START);
    EXPECT_EQ(out[1].size, 144);
    EXPECT_EQ(memcmp(out[1].data, &mark, sizeof mark), 0);
    EXPECT_EQ(out[2].id, IPC_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_OFF);
    // The request was empty, yet the command carries 776 bytes: the controller fills in the
    // payload itself.
    EXPECT_EQ(out[2].size, 776);
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        EXPECT_NE(gLog.find("Bookmark channel:1, index:22, offset:333\n"), std::string::npos);
    }

    // The live view start keeps the stream record and sends the recorder
    // information with the bit-rate command.
    STREAM_INFO live{};
    memcpy(live.ipaddress, "192.168.1.2", 11);
    live.port = 5004;
    live.audio = 1;
    const std::vector<Event> e = Exchange(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_START, &live, sizeof live);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].id, 442);
    out = Sent(IPC_MSG_TYPE_CAMWRITER);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, IPC_MSG_ID_CAMWRITER_ENCODING_BITRATE_MODE_ON);
    {
        // The IPC thread writes the stream record, so the test reads it under the record's own
        // lock.
        std::lock_guard<std::mutex> lock(AppStreamInfoLock());
        EXPECT_EQ(AppGetStreamInfo()->port, 5004);
    }
    // A change takes only the camera, bit rate and frame rate.
    STREAM_INFO change{};
    // A decoy value: the port must still be 5004 after the change.
    change.port = 1;
    change.video = 2;
    change.bitrate = 3000000;
    change.fps = 15;
    Exchange(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_CHANGE, &change, sizeof change);
    // Locked after the exchange, since the IPC thread updates the same record while it handles the
    // change.
    std::lock_guard<std::mutex> lock(AppStreamInfoLock());
    EXPECT_EQ(AppGetStreamInfo()->port, 5004);
    EXPECT_EQ(AppGetStreamInfo()->video, 2);
    EXPECT_EQ(AppGetStreamInfo()->bitrate, 3000000);
    EXPECT_EQ(AppGetStreamInfo()->fps, 15);
}

TEST_F(IpcAppThread, NetworkInfoKeepsThePassPhraseOutOfTheLog) {
    STREAM_INFO s{};
    memcpy(s.ipaddress, "224.1.1.1", 9);
    s.port = 5004;
    memcpy(s.mount, "live", 4);
    // Both texts fill their 48 bytes without a terminator.
    memset(s.ssid, 'S', sizeof s.ssid);
    memset(s.passwd, 'P', sizeof s.passwd);
    EXPECT_TRUE(Exchange(IPC_MSG_ID_MAINCTL_NETWORK_INFO, &s, sizeof s).empty());
    const std::vector<IPCMessage> out = Sent(IPC_MSG_TYPE_CAMWRITER);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, IPC_MSG_ID_CAMWRITER_NETWORK_STREAM_INFO);
    // The forward carries the whole record unchanged, pass phrase included; the log alone leaves
    // the phrase out.
    EXPECT_EQ(out[0].size, 484);
    EXPECT_EQ(memcmp(out[0].data, &s, sizeof s), 0);
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        // Eight letters are enough to detect even a partly printed pass phrase, which is 48 of
        // them.
        EXPECT_EQ(gLog.find("PPPPPPPP"), std::string::npos);
        // The name fills all 48 bytes, so one gives way to the terminator and 47 characters are
        // logged.
        EXPECT_NE(gLog.find("mainctlNetDeviceConfig ssid:" + std::string(47, 'S') + "\n"), std::string::npos);
    }
    // The network configuration is read on the IPC thread only; it is
    // stopped here so the test thread may look.
    AppIpcThreadStop();
    const NET_CONFIGURATION net = AppIpcNetConfiguration();
    EXPECT_EQ(strlen(net.ssid), 47u);
    EXPECT_EQ(std::string(net.password), std::string(47, 'P'));
}

TEST_F(IpcAppThread, BackDoorAndStopWithinAReceive) {
    Exchange(IPC_MSG_ID_MAINCTL_BACKDOOR_ENTER, nullptr, 0);
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        // The flag is set by the IPC thread itself, and the marker in Exchange guarantees that
        // this has happened before it is read.
        EXPECT_EQ(AppGetInfo()->backDoor, 1);
    }
    Exchange(IPC_MSG_ID_MAINCTL_BACKDOOR_EXIT, nullptr, 0);
    {
        std::lock_guard<std::mutex> lock(AppInfoLock());
        EXPECT_EQ(AppGetInfo()->backDoor, 0);
    }
    // The receive blocks until a record comes: only the stop's wake ends it.
    AppIpcThreadStop();
    EXPECT_FALSE(AppIpcThreadExists());
}

}  // namespace

// The level of the message threads stays theirs: a thread or a process
// started from one begins at the normal level.
TEST(PromptThread, RaisedForTheCallerOnlyNotForWhatItStarts) {
    // Reads a thread's nice value from its stat file. The thread name in parentheses may hold
    // blanks or brackets, so parsing begins after the last ')'. The next field is number 3 and the
    // nice value is number 19. The result 99 lies outside the range -20 to 19 and means it was not
    // found.
    auto nice = [](pid_t tid) {
        std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::istringstream in(s.substr(s.rfind(')') + 2));
        std::string field;
        for (int i = 3; in >> field; ++i) {
            if (i == 19) return std::stoi(field);
        }
        return 99;
    };
    const int own = nice(static_cast<pid_t>(syscall(SYS_gettid)));
    int raised = 99, threadStarted = 99, childStarted = 99;
    // The level is raised on a thread of its own, which then ends, so the test's thread keeps its
    // level; the last check confirms that.
    std::thread t([&] {
        AppPromptThread();
        raised = nice(static_cast<pid_t>(syscall(SYS_gettid)));
        // On Linux, a who of 0 means the calling thread, so this reads the level of the new thread
        // and not that of its parent.
        std::thread inner([&] { threadStarted = getpriority(PRIO_PROCESS, 0); });
        inner.join();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        // The child makes a few system calls and leaves through _exit, so it does not run the exit
        // handlers or flush the buffers it copied from the test process.
        if (child == 0) {
            const int n = getpriority(PRIO_PROCESS, 0);
            _exit(write(fds[1], &n, sizeof n) == sizeof n ? 0 : 1);
        }
        // Waiting before reading cannot hang on the pipe, because one int fits into its buffer and
        // the child can finish without a reader.
        waitpid(child, nullptr, 0);
        ASSERT_EQ(read(fds[0], &childStarted, sizeof childStarted), static_cast<ssize_t>(sizeof childStarted));
        close(fds[0]);
        close(fds[1]);
    });
    t.join();
    // A level still at 0 means the system refused the raise. The test is then skipped, as the
    // checks below would prove nothing about what is inherited.
    if (raised == 0) GTEST_SKIP() << "no right to raise a thread's level here";
    EXPECT_EQ(raised, -10);
    EXPECT_EQ(threadStarted, 0);
    EXPECT_EQ(childStarted, 0);
    EXPECT_EQ(nice(static_cast<pid_t>(syscall(SYS_gettid))), own) << "the test's own thread";
}
