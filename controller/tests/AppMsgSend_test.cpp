/*
 * Calls the message senders and reads back what they put on two queues: the system message queue,
 * whose events carry a pointer to a payload, and the IPC queue, whose records hold their bytes
 * inline. The fixture opens both queues before each test and removes them afterwards, so unread
 * messages don't reach the next test. Messages of one type are taken in the order they were sent,
 * so the order of the checks follows the order of the calls. Expected sizes are written as
 * numbers, so a change in a record's layout shows up here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppIpcSend.h"
#include "AppShared.h"
#include "AppUiMsg.h"
#include "TestBoard.h"
#include "appprocess.h"
#include "ipcmessage.h"
#include "systemmessage.h"

namespace {

class Senders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(IPCMessageInit(1, "Mainctl"), 1);
        ASSERT_EQ(SystemMessageInit(APP_MSG_KEY, "Mainctl"), 1);
    }
    void TearDown() override {
        IPCMessageRemove();
        SystemMessageRemove();
    }
    bool Take(int type, IPCMessage* m) { return IPCMessageReceive(m, type, 1) == 1; }
    // The caller owns the payload of the event it gets and releases it with bbMemFree. If the
    // receive fails, the zeroed message is returned and the test goes on with a recorded failure.
    SystemMessage TakeEvent() {
        SystemMessage m{};
        EXPECT_EQ(SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0), 1);
        return m;
    }
    bbtest::TestBoard board;
};

}  // namespace

TEST_F(Senders, RecDoneCarriesTheNameWithItsNulOrNothing) {
    AppUiMsgSendRecDone(APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED, nullptr);
    AppUiMsgSendRecDone(APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED, "/mnt/mmc/EVENT/20240101_101010_EVT_1.avi");
    SystemMessage a = TakeEvent();
    // A null name still posts the event, with size 0 and no payload.
    EXPECT_EQ(a.param2, 0);
    EXPECT_EQ(a.data, nullptr);
    SystemMessage b = TakeEvent();
    EXPECT_EQ(b.id, APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED);
    ASSERT_NE(b.data, nullptr);
    // The name has 40 characters (15 for the folder, 15 for date and time, 6 for "_EVT_1", 4 for
    // ".avi"). param2 leaves the NUL out, yet the string compare below relies on the payload being
    // terminated.
    EXPECT_EQ(b.param2, 40);
    EXPECT_STREQ(static_cast<char*>(b.data), "/mnt/mmc/EVENT/20240101_101010_EVT_1.avi");
    bbMemFree(b.data);
}

TEST_F(Senders, RecordPayloadsAreCopiedAtTheirExactSize) {
    SD_STATUS_INFO sd{};
    sd.sd1Status = 1;
    sd.sd2Status = -1;
    AppUiMsgSendSDStatus(APP_MSG_ID_UI_SD_STATUS, sd);
    GPS_RMC_INFO rmc{};
    AppUiMsgSendGpsRmc(APP_MSG_ID_UI_GPS_TIME_SYNC, rmc);
    AppUiMsgSendParam2(APP_MSG_ID_UI_KEY_DOWN, 0x1000001, 7);
    SystemMessage s = TakeEvent();
    EXPECT_EQ(s.param2, 16);
    EXPECT_EQ(memcmp(s.data, &sd, 16), 0);
    bbMemFree(s.data);
    SystemMessage g = TakeEvent();
    EXPECT_EQ(g.param2, 65);
    bbMemFree(g.data);
    SystemMessage k = TakeEvent();
    EXPECT_EQ(k.param1, 0x1000001);
    // Here param2 is the caller's second number and not a payload size, so there is nothing to
    // free.
    EXPECT_EQ(k.param2, 7);
    AppAdasMsgSendParam(APP_MSG_ID_UI_LDWS, 3);
    SystemMessage adas{};
    // The ADAS sender uses a message type of its own, so TakeEvent, which asks for the UI type,
    // can't fetch this one.
    EXPECT_EQ(SystemMessageReceive(&adas, APP_MSG_TYPE_ADAS, 0), 1);
    EXPECT_EQ(adas.param1, 3);
}

TEST_F(Senders, RecordInfoAndUserDataGate) {
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        // recordStatus -1 closes the gate: the callback still returns 0 but queues nothing. The
        // lock's block ends before the callback is called.
        camwriterInfo.recordStatus = -1;
    }
    uint8_t ud[54] = {1, 2, 3};
    EXPECT_EQ(AppUserDataCallback(ud, sizeof ud), 0);
    IPCMessage m;
    EXPECT_FALSE(Take(IPC_MSG_TYPE_CAMWRITER, &m));  // before the first recorder start
    {
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        camwriterInfo.recordStatus = 1;
    }
    AppUserDataCallback(ud, sizeof ud);
    ASSERT_TRUE(Take(IPC_MSG_TYPE_CAMWRITER, &m));
    EXPECT_EQ(m.id, IPC_MSG_ID_CAMWRITER_ENCODING_USERDATA_UPDATE);
    EXPECT_EQ(m.size, 54);
    // A byte other than zero shows that the 54 bytes were really copied.
    EXPECT_EQ(m.data[2], 3);

    AppIpcSendRecordInfo(IPC_MSG_ID_CAMWRITER_ENCODING_START);
    ASSERT_TRUE(Take(IPC_MSG_TYPE_CAMWRITER, &m));
    EXPECT_EQ(m.size, 776);
    EXPECT_EQ(memcmp(m.data, &camwriterInfo, 776), 0);
    // The record fills 776 bytes; the rest of the data area must reach the receiver as zeros.
    for (int i = 776; i < IPC_MSG_DATA_MAX; ++i) ASSERT_EQ(m.data[i], 0);
}

TEST_F(Senders, SizesLayoutsAndTheEightHundredByteCap) {
    std::vector<uint8_t> big(1000, 0x7e);
    uint8_t one = 1;
    // Three odd calls in a row: size 0 with a pointer copies nothing, 1000 bytes are cut to 800,
    // and a null pointer with size 4 is sent as size 0. All three still arrive as messages.
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_POSTSTATUS, 0, &one);
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_GETINFORESP, 1000, big.data());
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_SESSION_EXTEND, 4, nullptr);
    IPCMessage m;
    ASSERT_TRUE(Take(IPC_MSG_TYPE_HTTPD, &m));
    EXPECT_EQ(m.size, 0);
    EXPECT_EQ(m.data[0], 0);
    ASSERT_TRUE(Take(IPC_MSG_TYPE_HTTPD, &m));
    EXPECT_EQ(m.size, 800);
    ASSERT_TRUE(Take(IPC_MSG_TYPE_HTTPD, &m));
    EXPECT_EQ(m.size, 0);

    AppIpcSendWifiFile(IPC_MSG_ID_WIFI_FILE_SEND, 2, "/mnt/mmc/EVENT/a.avi");
    ASSERT_TRUE(Take(IPC_MSG_TYPE_WIFI, &m));
    // The payload is a 4-byte file type followed by the 20 characters of the path. The size of 24
    // leaves out the NUL, but byte 24 is zero, so the receiver can read the path as a string.
    EXPECT_EQ(m.size, 4 + 20);
    int32_t ft;
    memcpy(&ft, m.data, 4);
    EXPECT_EQ(ft, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.data) + 4, 20), "/mnt/mmc/EVENT/a.avi");
    EXPECT_EQ(m.data[24], 0);

    AppIpcSendPlayer(IPC_MSG_ID_CLIPVIEW_STOP);
    ASSERT_TRUE(Take(IPC_MSG_TYPE_CLIPVIEW, &m));
    EXPECT_EQ(m.id, IPC_MSG_ID_CLIPVIEW_STOP);
    EXPECT_EQ(m.size, 0);

    {
        // The block gives the lock back before the send. It is a plain std::mutex, so holding it
        // across a call that locks it too would deadlock.
        std::lock_guard<std::mutex> lock(AppStreamInfoLock());
        strcpy(AppGetStreamInfo()->ipaddress, "192.168.1.1");
    }
    AppIpcSendStreamInfo();
    ASSERT_TRUE(Take(IPC_MSG_TYPE_CAMWRITER, &m));
    EXPECT_EQ(m.id, IPC_MSG_ID_CAMWRITER_NETWORK_STREAM_INFO);
    EXPECT_EQ(m.size, 484);
    // The address is at offset 0 of the 484-byte record, so the data can be read as a string
    // directly.
    EXPECT_STREQ(reinterpret_cast<char*>(m.data), "192.168.1.1");
}
