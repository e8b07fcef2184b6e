// What a driver test looks at: a fresh board root, the controller's event
// queue the drivers post to, and the log lines they print.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "BbLog.h"
#include "BoardPath.h"
#include "SystemMessage.h"
#include "TestBoard.h"
#include "systemmessage.h"

class DriverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        BbLogSetSink(&DriverFixture::Sink, this);
        SystemMessageInit(APP_MSG_KEY, "Mainctl");
    }
    void TearDown() override {
        SystemMessageRemove();
        BbLogSetSink(nullptr, nullptr);
    }

    // The ids of the events posted since the last look.
    std::vector<int> Events() {
        std::vector<int> ids;
        SystemMessage m{};
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) == 1) ids.push_back(m.id);
        return ids;
    }
    std::vector<std::string> TakeLog() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        out.swap(log_);
        return out;
    }
    // Whether a line since the last look holds text (the lines are kept).
    bool Logged(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& l : log_) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Waits until a line holds text.
    bool WaitLogged(const std::string& text, int ms = 5000) {
        return bbtest::WaitFor([&] { return Logged(text); }, std::chrono::milliseconds(ms));
    }
    int CountLogged(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const std::string& l : log_) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Journal lines holding text.
    int Journaled(const std::string& text) {
        int n = 0;
        for (const std::string& l : board.Journal()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    bbtest::TestBoard board;

private:
    static void Sink(const char* text, void* self) {
        auto* f = static_cast<DriverFixture*>(self);
        std::lock_guard<std::mutex> lock(f->mutex_);
        f->log_.emplace_back(text);
    }
    std::mutex mutex_;
    std::vector<std::string> log_;
};
