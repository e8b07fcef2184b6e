// The rear table of both records follows the rear camera driver: a camera
// pulled out leaves no width behind in the controller's record either.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "AppRecordInfo.h"
#include "AppScenario.h"
#include "AppShared.h"
#include "DeviceDrv.h"

namespace {

// Each helper takes just its own record's lock and releases it on return, so the test never holds
// both at once.
int ControllerWidth() {
    std::lock_guard<std::mutex> lock(AppInfoLock());
    return AppGetInfo()->rearResolution[0];
}

int RecorderWidth() {
    std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
    return camwriterInfo.rearResolution[0];
}

}  // namespace

TEST(RearCamInfo, AnUnpluggedCameraClearsTheWidthInBothRecords) {
    bbtest::AppScenario s([](bbtest::TestBoard& b) { b.Write("/sys/devices/platform/n5/status0", "7\n"); });
    CRearCam* rear = rearcamDrv;
    // The driver picks up the status file in its own time, so poll for up to five seconds instead
    // of reading at once.
    ASSERT_TRUE(bbtest::WaitFor([&] { return rear->IsReady() == 1; }, std::chrono::seconds(5)));
    AppRearCamInfoUpdate();
    EXPECT_EQ(ControllerWidth(), 1920);
    EXPECT_EQ(RecorderWidth(), 1920);
    rear->Enable();
    s.Board().Write("/sys/devices/platform/n5/status0", "0\n");
    // Wait until the driver has seen the 0; an earlier update could still copy the old connection
    // and its width of 1920.
    ASSERT_TRUE(bbtest::WaitFor([&] { return rear->GetRearConnect(0) == 0; }, std::chrono::seconds(5)));
    AppRearCamInfoUpdate();
    EXPECT_EQ(ControllerWidth(), -1);
    EXPECT_EQ(RecorderWidth(), -1);
    {
        // One lock spans both reads, so they describe the same state.
        std::lock_guard<std::recursive_mutex> lock(AppRecordInfoLock());
        EXPECT_EQ(camwriterInfo.rearTotal, 0);
        EXPECT_EQ(camwriterInfo.rearConnect[0], 0);
    }
}
