// The thumbnail store: pictures kept by recording name on the recording's
// card, found again, dropped with their recording, and nothing else touched.
#include "thumb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "TestBoard.h"

namespace {

std::string Fetch(const char* folder, const char* name, int channel = 0) {
    int size = -1;
    uint8_t* data = thumb_fetch_whatever(folder, name, channel, &size);
    if (data == nullptr) return "";
    std::string out(reinterpret_cast<char*>(data), static_cast<size_t>(size));
    free(data);
    return out;
}

int Insert(void* db, const char* path, const std::string& jpeg) {
    const THUMB_DB_ENTRY e{path, 0, 0, reinterpret_cast<const uint8_t*>(jpeg.data()), static_cast<int32_t>(jpeg.size())};
    return thumb_db_insert(db, &e);
}

}  // namespace

TEST(Thumb, PicturesAreKeptByRecordingNameOnTheirCardAndDroppedWithIt) {
    bbtest::TestBoard board;
    void* db = thumb_db_open(0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Insert(db, "/mnt/mmc/INF/20250102_133005_INF_1.tmp", "front"), 0);
    EXPECT_EQ(Insert(db, "/mnt/mmc/INF/20250102_133005_INF_2.tmp", "rear"), 0);
    EXPECT_EQ(Insert(db, "/mnt/mmc1/EVENT/20250102_133005_EVT_1.tmp", "card2"), 0);
    // Found by the finished name, with or without a folder, and by channel.
    EXPECT_EQ(Fetch(nullptr, "20250102_133005_INF_1.avi"), "front");
    EXPECT_EQ(Fetch("/mnt/mmc/INF", "20250102_133005_INF_1.avi", 2), "rear");
    EXPECT_EQ(Fetch(nullptr, "20250102_133005_EVT_1.avi"), "card2");
    EXPECT_EQ(Fetch("/mnt/mmc/EVENT", "20250102_133005_EVT_1.avi"), "");
    EXPECT_EQ(board.Read("/mnt/mmc/CONFIG/.thumb/20250102_133005_INF_1.jpg"), "front");

    // Names that are no recording's base name find and store nothing.
    board.Write("/mnt/mmc/CONFIG/setting.jpg", "settings");
    for (const char* bad : {"../setting.avi", "/mnt/mmc/CONFIG/setting", ".thumb", "a;b.avi", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Fetch(nullptr, bad), "");
        EXPECT_EQ(thumb_db_delete(db, bad), -1);
    }
    EXPECT_EQ(Fetch("/tmp", "20250102_133005_INF_1.avi"), "");
    EXPECT_EQ(Insert(db, "/mnt/userdata/20250102_133005_INF_1.tmp", "x"), -1);
    EXPECT_EQ(Insert(db, "/mnt/mmc/INF/../../x.tmp", "x"), -1);
    EXPECT_EQ(board.Read("/mnt/mmc/CONFIG/setting.jpg"), "settings\n");

    EXPECT_EQ(thumb_db_delete(db, "20250102_133005_INF_2"), 0);
    EXPECT_EQ(Fetch(nullptr, "20250102_133005_INF_2.avi"), "");
    // Only the recording that is still on its card keeps its thumbnail.
    board.Write("/mnt/mmc/INF/20250102_133005_INF_1.avi", "clip");
    EXPECT_EQ(thumb_db_cleanup(db), 0);
    EXPECT_EQ(Fetch(nullptr, "20250102_133005_INF_1.avi"), "front");
    EXPECT_EQ(Fetch(nullptr, "20250102_133005_EVT_1.avi"), "");

    // Closed, nothing is stored until it is opened again.
    thumb_db_close_all();
    EXPECT_EQ(Insert(db, "/mnt/mmc/INF/20250102_133006_INF_1.tmp", "late"), -1);
    EXPECT_EQ(thumb_db_open(0), db);
    EXPECT_EQ(Insert(db, "/mnt/mmc/INF/20250102_133006_INF_1.tmp", "late"), 0);
    EXPECT_EQ(thumb_db_open(7), nullptr);
}
