// A scenario test of single events: the settings store reset to its defaults
// and loaded, a supply that holds the board up, and helpers to set the
// recording state, handle one event and take what the handlers posted.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AppRecord.h"
#include "AppRecordState.h"
#include "AppScenario.h"
#include "appprocess.h"
#include "setting.h"
#include "systemmessage.h"

namespace bbtest {

using PostedEvents = std::vector<std::pair<int, int>>;  // id, param1

// The events the handlers posted, in order, taken off the loop's queue.
inline PostedEvents TakePosted() {
    PostedEvents out;
    SystemMessage m{};
    while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 0) == 1) {
        out.emplace_back(m.id, m.param1);
        if (m.data != nullptr) bbMemFree(m.data);
    }
    return out;
}

inline std::vector<int> PostedIds() {
    std::vector<int> ids;
    for (const auto& e : TakePosted()) ids.push_back(e.first);
    return ids;
}

class LoopEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingTestReset();
        s_.Board().Write("/run/dc_in", "1");
        AppRecordSettingLoad(1);
        TakePosted();
        s_.TakeDriverCalls();
        s_.TakeIpc();
        s_.TakeLog();
    }
    void State(bool recording, bool parking) {
        AppRecordStateEdit([&](MAINCTL_INFO& i) {
            i.recordStatus = recording ? 1 : 0;
            i.recordMode = parking ? 1 : 0;
        });
    }
    // One event handled; true when it ended the loop.
    bool Handle(int id, int param1 = 0) {
        s_.Post(id, param1);
        return s_.Pump(1);
    }
    AppScenario s_;
};

}  // namespace bbtest
