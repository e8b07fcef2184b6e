// The media reader on clips of the host engine's writer and on broken files.
#include "qzxreader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "TestBoard.h"
#include "qenbb_avi.h"

namespace {

// Opens in binary mode and truncates, so each call leaves exactly these bytes; the temporary
// stream closes at the end of the statement, before the reader opens the file.
void Put(const bbtest::TestBoard& b, const std::string& path, const std::string& bytes) {
    std::ofstream(b.Path(path), std::ios::binary) << bytes;
}

// Least significant byte first, as RIFF stores its sizes: Le32(100) gives the bytes 0x64, 0, 0, 0.
std::string Le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

TEST(QzxReader, ARecordingTellsItsTracksAndBrokenFilesAreRefused) {
    bbtest::TestBoard board;
    QenAviWriter w;
    QenAviWriter::Format f;
    f.width = 64;
    f.height = 48;
    f.fps = 10;
    f.audioRate = 16000;
    ASSERT_TRUE(w.Open("/mnt/mmc/clip.avi", f));
    const std::vector<uint8_t> jpeg = QenJpegTestPicture(64, 48, 1, 50);
    // No sound is written, yet one audio track is expected below, so the track count comes from
    // the declared format and not from audio data.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(w.WriteVideo(jpeg.data(), jpeg.size(), 0));
    ASSERT_TRUE(w.Close());
    QZX_READER* r = nullptr;
    ASSERT_EQ(QZXReaderOpen(&r, "/mnt/mmc/clip.avi"), 0);
    QZX_READER_INFO info{};
    ASSERT_EQ(QZXReaderGetInfo(r, &info), 0);
    EXPECT_EQ(info.videoTracks, 1);
    EXPECT_EQ(info.audioTracks, 1);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.frames, 10);
    EXPECT_EQ(QZXReaderClose(r), 0);

    const std::string riff = "RIFF" + Le32(100) + "AVI ";
    // A LIST size counts its four-byte type, so 4 is an empty list and 16 is the type, an
    // eight-byte chunk header and "vids". The size 0xfffffff0 would wrap a 32-bit sum: 20 +
    // 0xfffffff0 gives 4.
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"not RIFF", std::string(64, 'x')},
        {"cut header", riff + "LIST"},
        {"a list longer than the file", riff + "LIST" + Le32(0xfffffff0u) + "hdrl"},
        {"a chunk longer than its list", riff + "LIST" + Le32(16) + "hdrl" + "strh" + Le32(0x7fffffffu) + "vids"},
        {"no stream", riff + "LIST" + Le32(4) + "hdrl"},
    };
    for (const auto& b : broken) {
        Put(board, "/mnt/mmc/bad.avi", b.second);
        // The pointer starts as non-null junk, so the null check below proves that a failed open
        // writes it.
        r = reinterpret_cast<QZX_READER*>(1);
        EXPECT_EQ(QZXReaderOpen(&r, "/mnt/mmc/bad.avi"), -1) << b.first;
        EXPECT_EQ(r, nullptr) << b.first;
    }
    EXPECT_EQ(QZXReaderOpen(&r, "/mnt/mmc/none.avi"), -1);
    EXPECT_EQ(QZXReaderGetInfo(nullptr, &info), -1);
}

}  // namespace
