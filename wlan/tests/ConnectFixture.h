// The Wi-Fi manager in the test's own process, on a fresh board root and
// queue key: the test plays the controller on the real queue, the outside
// programs are the board root's stand-ins, and the monitor's pauses move a
// virtual clock that runs the test's scripted changes when their time comes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BbLog.h"
#include "Connect.h"
#include "TestBoard.h"
#include "bbgpio.h"
#include "ipcmessage.h"

namespace wlantest {

constexpr char kDongle[] =
    "T:  Bus=01 Lev=01 Prnt=01 Port=00 Cnt=01 Dev#=  2 Spd=480  MxCh= 0\n"
    "D:  Ver= 2.00 Cls=00(>ifc ) Sub=00 Prot=00 MxPS=64 #Cfgs=  1\n"
    "P:  Vendor=0bda ProdID=8179 Rev= 0.00\n"
    "S:  Manufacturer=Realtek\n"
    "S:  Product=802.11n NIC\n";
constexpr char kRootHub[] =
    "T:  Bus=01 Lev=00 Prnt=00 Port=00 Cnt=00 Dev#=  1 Spd=480  MxCh= 1\n"
    "P:  Vendor=1d6b ProdID=0002 Rev= 4.09\n"
    "S:  Product=EHCI Host Controller\n";
constexpr char kPass[] = "correct-horse-9";

class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("BB_DEBUG_WIFI", "9", 1);
        ConnectReset();
        BbLogSetSink(&ConnectTest::Capture, this);
        ConnectLogInit();
        ASSERT_EQ(IPCMessageInit(0, "wlantest"), 1);
        ConnectSetSleepHook(&ConnectTest::Sleep, this);
    }

    void TearDown() override {
        ConnectSetSleepHook(nullptr, nullptr);
        BbLogSetSink(nullptr, nullptr);
        if (gConnect.power != nullptr) bbGpioDeinit(gConnect.power);
        gConnect.power = nullptr;
        unsetenv("BB_DEBUG_WIFI");
    }

    // A built-in copy with the access point's name, pass phrase and address.
    void BuiltInConfig(const std::string& extra = "") {
        board_.Write("/mnt/blackbox/bin/network_ap.cfg",
                     "INTERFACE=ra0\nAPIP=192.168.100.1\nSSID=CAM\nWPAPSK=" + std::string(kPass) + "\n" + extra);
        ASSERT_EQ(ConnectLoadConfig(), 1);
    }

    void Plug(bool dongle) {
        board_.Write("/sys/kernel/debug/usb/devices", std::string(kRootHub) + (dongle ? kDongle : ""));
    }

    void Request(int id, const void* payload = nullptr, int size = 0) {
        IPCMessage msg;
        memset(&msg, 0, sizeof msg);
        msg.type = IPC_MSG_TYPE_CONNECT;
        msg.id = id;
        msg.size = size;
        if (size > 0) memcpy(msg.data, payload, static_cast<size_t>(size));
        ASSERT_EQ(IPCMessageSend(&msg), 1);
    }

    // Reports sent to the controller since the last call, in order.
    std::vector<int> Reports() {
        std::vector<int> ids;
        IPCMessage msg;
        while (IPCMessageReceive(&msg, IPC_MSG_TYPE_MAINCTL, 1) > 0) {
            ids.push_back(msg.id);
            last_ = msg;
        }
        return ids;
    }

    // Runs action once when the virtual clock reaches atMs.
    void At(int atMs, std::function<void()> action) { script_.push_back({atMs, std::move(action)}); }

    std::vector<std::string> JournalWith(const std::string& text) const {
        std::vector<std::string> lines;
        for (const auto& l : board_.Journal()) {
            if (l.find(text) != std::string::npos) lines.push_back(l.substr(l.find(' ', l.find(' ') + 1) + 1));
        }
        return lines;
    }

    static size_t Count(const std::string& hay, const std::string& needle) {
        size_t n = 0;
        for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
        return n;
    }

    bbtest::TestBoard board_;
    std::string log_;
    int nowMs_ = 0;
    int sleeps_ = 0;
    IPCMessage last_{};

private:
    struct Step {
        int atMs;
        std::function<void()> action;
    };

    static void Capture(const char* text, void* ctx) { static_cast<ConnectTest*>(ctx)->log_ += text; }

    static void Sleep(int ms, void* ctx) {
        auto* self = static_cast<ConnectTest*>(ctx);
        self->nowMs_ += ms;
        ++self->sleeps_;
        for (auto& s : self->script_) {
            if (s.action && self->nowMs_ >= s.atMs) {
                auto action = std::move(s.action);
                s.action = nullptr;
                action();
            }
        }
        // A monitor that never ends would hang the test: stop it after a virtual hour.
        if (self->nowMs_ > 3600 * 1000) gConnectRun = 0;
    }

    std::vector<Step> script_;
};

}  // namespace wlantest
