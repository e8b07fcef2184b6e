// The log switches read at a recording start and the close of the logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "AppLogOption.h"
#include "AppScenario.h"
#include "AppTimer.h"

namespace {

using bbtest::AnyHas;

// A card status event pumped through the loop leads to the first read of the switches. The direct
// AppLogOptionCheck that follows returns 1 and skips, and only AppLogOptionReset lets a later
// check read the files again and return 0.
TEST(LogOption, TheFirstRecordingStartReadsTheSwitchesLaterOnesOnlyReopen) {
    bbtest::AppScenario s([](bbtest::TestBoard& b) {
        std::ofstream(b.Path("/mnt/mmc/CONFIG/autowakeup.txt")) << "45\n";
        // Nothing is written here, so the file is empty: its mere presence gives "Radar debug
        // Check : 1", while autowakeup.txt also supplies a number, the 45.
        std::ofstream(b.Path("/mnt/mmc/CONFIG/radar_debug.txt"));
        std::ofstream(b.Path("/mnt/mmc/CONFIG/autoevent.txt")) << "5\n";
    });
    s.PostData(APP_MSG_ID_UI_SD_STATUS, &s.CardReport(), sizeof(SD_STATUS_INFO));
    s.Pump();
    std::vector<std::string> log = s.TakeLog();
    EXPECT_TRUE(AnyHas(log, ">>>>>>>autoWakeupCheck: 1, autoWakeupDuration: 45 <<<<<<<<\n"));
    EXPECT_TRUE(AnyHas(log, "Radar debug Check : 1 \n"));

    EXPECT_EQ(AppLogOptionCheck(), 1);
    EXPECT_TRUE(AnyHas(s.TakeLog(), "AppLogOptionCheck skip. already checked.\n"));
    AppLogOptionReset();
    EXPECT_EQ(AppLogOptionCheck(), 0);
    EXPECT_FALSE(AnyHas(s.TakeLog(), "skip. already checked"));

    // Closing with the test timers stops the automatic event test.
    ASSERT_EQ(s.ArmedTimers().count(APP_TIMER_ID_AUTO_EVENT), 1u);
    // With 0 as first argument the event test's timer stays armed; with 1 it is gone.
    AppLogClose(0, 1);
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_AUTO_EVENT), 1u);
    AppLogClose(1, 1);
    EXPECT_EQ(s.ArmedTimers().count(APP_TIMER_ID_AUTO_EVENT), 0u);
}

}  // namespace
