// The play folder menu: the folder choices open the play list of that kind,
// the settings choice the settings, and a minute without a touch returns to
// recording with one request.
#include <gtest/gtest.h>

#include "CPlayFolderMenu.h"
#include "GuiApp.h"
#include "GuiStatusInfo.h"
#include "ScreenHarness.h"

namespace {

class PlayFolderMenu : public ::testing::Test {
protected:
    CPlayFolderMenu* M() { return dynamic_cast<CPlayFolderMenu*>(GuiAppGetScreen(3)); }
    screentest::Harness h_;
};

TEST_F(PlayFolderMenu, ChoicesOpenTheirListOrTheSettings) {
    struct Case {
        int32_t id, screen, kind;
    };
    for (const Case& c : {Case{2302, 4, 0}, Case{2303, 4, 1}, Case{2305, 4, 3}, Case{2307, 4, 5}, Case{2308, 6, -1},
                          Case{2301, 3, -1}}) {
        GuiAppChange(3);
        M()->OnMenuEvent(c.id);
        EXPECT_EQ(GuiAppGetActiveId(), c.screen) << c.id;
        if (c.kind >= 0) {
            EXPECT_EQ(GuiGetPlayListInfo()->fileListType, c.kind) << c.id;
        }
    }
}

TEST_F(PlayFolderMenu, IdleTimeReturnsToRecordingOnce) {
    GuiAppChange(3);
    h_.Advance(59000);
    h_.Touch(1, 1);  // a release anywhere restarts the minute
    h_.Advance(59000);
    EXPECT_TRUE(h_.Requests().empty());
    h_.Advance(1000);
    EXPECT_EQ(h_.Requests(), (std::vector<screentest::Request>{{325, 0, 0}}));
    h_.Picture("playfoldermenu-record-begin");
    h_.Advance(120000);
    EXPECT_TRUE(h_.Requests().empty());
    EXPECT_EQ(GuiAppGetActiveId(), 3) << "the controller's answer switches, not the menu";
}

}  // namespace
