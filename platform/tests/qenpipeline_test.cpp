// The capture pipeline's graphs and what its sinks leave behind: raw frames
// of the declared size, an MJPEG clip ffprobe reads, pixels in the frame
// buffer.
#include "qenpipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "BoardScreen.h"
#include "ClipProbe.h"
#include "TestBoard.h"

namespace {

// The first character lands in the lowest byte: "NV21" gives 0x3132564E. The last one is cast to
// unsigned before its shift by 24, so it can't reach the sign bit of an int. The text needs at
// least four characters.
uint32_t Fourcc(const char* c) { return c[0] | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24; }

// Sets a plug-in's format from (key, int) pairs and optional texts.
void Format(void* plugin, const char* name, std::vector<std::pair<const char*, int>> ints,
            std::vector<std::pair<const char*, std::string>> texts = {}) {
    // The structure is deleted here, before the pipe plays, so the settings have to outlive it;
    // the dump test reads them back later. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void* s = qen_structure_new(name);
    for (auto& [k, v] : ints) ASSERT_EQ(qen_structure_putvar1(s, QEN_KIND_UINT, k, 4, &v), 0);
    for (auto& [k, v] : texts) ASSERT_EQ(qen_structure_putvar1(s, QEN_KIND_TEXT, k, static_cast<int>(v.size()), v.c_str()), 0);
    ASSERT_EQ(qen_plugin_setformat(plugin, s), 0);
    qen_object_delete(s);
}

// The tests delete the pipe alone and no plug-in added here. EXPECT is used because ASSERT does
// not compile in a function that returns a value.
void* Add(void* pipe, const char* type, const char* name) {
    void* p = qen_plugin_new(type, name);
    EXPECT_NE(p, nullptr) << type;
    EXPECT_EQ(qen_pipe_add_plugin(pipe, p), 0);
    return p;
}

// -1 marks a missing file, so a wait can poll before the sink has made it, and 0 stays free for an
// empty one.
off_t SizeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void* Source(void* pipe, const char* format, int w, int h) {
    void* src = Add(pipe, "qenv4l2src", "vcap_00");
    Format(src, "v4l2fmt", {{"width", w}, {"height", h}, {"fps_d", 200}, {"fps_n", 1},
                            {"pixelformat", static_cast<int>(Fourcc(format))}, {"channel", 0}},
           {{"device", "/dev/video0"}});
    return src;
}

TEST(QenPipeline, FileSinkWritesRawFramesOfTheDeclaredSizeAfterTheSkippedOnes) {
    bbtest::TestBoard board;
    void* pipe = qen_pipe_new("pipe");
    void* src = Source(pipe, "NV21", 64, 48);
    void* q = Add(pipe, "qenqueue", "que_00");
    void* sink = Add(pipe, "qenfilesink", "dump_00");
    Format(sink, "filefmt", {{"count", 3}, {"skip", 2}}, {{"filepath", "/mnt/mmc/dump.yuv"}});
    ASSERT_EQ(qen_plugin_link(src, q), 0);
    ASSERT_EQ(qen_plugin_link(q, sink), 0);
    ASSERT_EQ(qen_pipe_set_state(pipe, QEN_STATE_PLAYING), 0);
    const std::string out = board.Path("/mnt/mmc/dump.yuv");
    // A luma plane of 64 x 48 = 3072 bytes and half as much chroma make 4608 bytes a frame, so the
    // wait ends at 13824.
    const off_t frame = 64 * 48 * 3 / 2;
    // More frames than the count pass by; the file keeps only three.
    ASSERT_TRUE(bbtest::WaitFor([&] { return SizeOf(out) == 3 * frame; }, std::chrono::seconds(5)));
    // The wait ends the moment the third frame is in; without this pause a fourth one could arrive
    // unseen by the size check below.
    std::this_thread::sleep_for(bbtest::Deadline(std::chrono::milliseconds(50)));  // frames past the count go by
    ASSERT_EQ(qen_pipe_set_state(pipe, QEN_STATE_NULL), 0);
    EXPECT_EQ(SizeOf(out), 3 * frame);
    // NV21 puts V before U: the second bar (yellow) has V high and U low.
    const std::string bytes = ReadAll(out);
    // Each V,U pair serves two pixels, so byte 12 of the row is the V of pixels 12 and 13 and the
    // next byte their U. Both pixels lie in the second bar, which spans 8 to 15.
    const size_t chroma = 64 * 48 + 12;  // row 0 of the chroma plane, x 12 (second 8-pixel bar)
    EXPECT_GT(static_cast<uint8_t>(bytes[chroma]), 128);
    EXPECT_LT(static_cast<uint8_t>(bytes[chroma + 1]), 64);
    qen_object_delete(pipe);
}

TEST(QenPipeline, EncoderBranchWritesAnMjpegClipFfprobeReads) {
    bbtest::TestBoard board;
    void* pipe = qen_pipe_new("pipe");
    void* src = Source(pipe, "NV12", 320, 240);
    void* enc = Add(pipe, "qenvideoenc", "videoencoder");
    Format(enc, "encfmt", {{"encwidth", 320}, {"encheight", 240}, {"encfourcc", static_cast<int>(Fourcc("H264"))}});
    void* tee = Add(pipe, "qentee", "tee");
    void* q1 = Add(pipe, "qenqueue", "queue1");
    void* q2 = Add(pipe, "qenqueue", "queue2");
    void* file = Add(pipe, "qenfilesink", "filesink");
    void* fake = Add(pipe, "qenfakesink", "appsink_0");
    Format(file, "filefmt", {{"count", 5}}, {{"filepath", "/mnt/mmc/enc.avi"}});
    for (auto [a, b] : std::vector<std::pair<void*, void*>>{{src, enc}, {enc, tee}, {tee, q1}, {q1, file}, {tee, q2}, {q2, fake}})
        ASSERT_EQ(qen_plugin_link(a, b), 0);
    // Static, so the lambda reaches it without a capture and still turns into a plain function
    // pointer; atomic, because the handler may run on another thread than the wait.
    static std::atomic<int> done{0};
    qen_pipe_set_bus_handler(pipe, [](const char*, int code, const char*, int, void*) { return code == 4 ? ++done, 0 : 0; },
                             nullptr);
    ASSERT_EQ(qen_pipe_set_state(pipe, QEN_STATE_PLAYING), 0);
    const std::string out = board.Path("/mnt/mmc/enc.avi");
    ASSERT_TRUE(bbtest::WaitFor([&] { return done.load() == 1; }, std::chrono::seconds(5)));
    qen_object_delete(pipe);  // stops and closes the clip
    const bbtest::ClipProbe probe = bbtest::ProbeClip(out);
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 240);
    EXPECT_EQ(probe.frames, 5);
}

TEST(QenPipeline, DisplaySinkDrawsTheTurnedPictureIntoItsWindowOfTheFrameBuffer) {
    bbtest::TestBoard board;
    void* pipe = qen_pipe_new("pipe");
    void* src = Source(pipe, "I420", 160, 96);
    void* ipp = Add(pipe, "qenimagepp", "imgpp_00");
    // Turned by 90 degrees the 160 x 96 picture becomes 96 x 160, exactly the window set below, so
    // no scaling shifts the pixels that are checked.
    Format(ipp, "ippfmt", {{"enable", 1}, {"degree", 90}});
    void* disp = Add(pipe, "qendispsink", "disp_00");
    Format(disp, "dispfmt", {{"enable", 1}, {"dispx", 10}, {"dispy", 20}, {"dispw", 96}, {"disph", 160}},
           {{"device", "/dev/fb0"}});
    ASSERT_EQ(qen_plugin_link(src, ipp), 0);
    ASSERT_EQ(qen_plugin_link(ipp, disp), 0);
    const std::string fb = board.Path("/dev/fb0");
    // Reads the whole frame buffer anew on each call, so a wait sees fresh content. A pixel takes
    // 4 bytes: (58, 22) starts at 22 * kBoardFbStride + 232.
    auto pixel = [&](int x, int y) {
        const std::string b = ReadAll(fb);
        return b.substr(static_cast<size_t>(y) * kBoardFbStride + x * 4, 4);
    };
    ASSERT_EQ(qen_pipe_set_state(pipe, QEN_STATE_PLAYING), 0);
    // The point lies 48 across and 2 down in the window; its fourth byte reads 0xff once the
    // picture is drawn there.
    ASSERT_TRUE(bbtest::WaitFor([&] { return pixel(58, 22)[3] == '\xff'; }, std::chrono::seconds(5)));
    qen_object_delete(pipe);
    // Turned a quarter clockwise the bars run across: white on top, yellow next.
    const std::string white = pixel(58, 22), yellow = pixel(58, 20 + 30);
    EXPECT_GT(static_cast<uint8_t>(white[0]), 200);
    // Blue comes first, then green and red, so yellow is high in bytes 1 and 2 and low in byte 0.
    // After the turn the bars are 160 / 8 = 20 rows deep: row 30 of the window is in the second,
    // row 2 in the first.
    EXPECT_GT(static_cast<uint8_t>(yellow[2]), 200);
    EXPECT_GT(static_cast<uint8_t>(yellow[1]), 200);
    EXPECT_LT(static_cast<uint8_t>(yellow[0]), 60);
    EXPECT_EQ(pixel(0, 0), std::string(4, '\0'));        // outside the window
    // Columns 10 to 105 belong to the window, so 106 is the first one that must stay untouched.
    EXPECT_EQ(pixel(10 + 96, 20), std::string(4, '\0'));  // right of it
}

int gPlaying = 0;
int Bus(const char*, int code, const char*, int, void*) {
    if (code == QEN_STATE_PLAYING) ++gPlaying;
    return 0;
}

TEST(QenPipeline, DumpDescribesPluginsSettingsAndLinksAndRefusedTypesGiveNoPlugin) {
    bbtest::TestBoard board;
    setenv("BB_QEN_FAIL", "qenvideoenc,qenavbsink", 1);
    EXPECT_EQ(qen_plugin_new("qenvideoenc", "videoencoder"), nullptr);
    EXPECT_EQ(qen_plugin_new("qenavbsink", "avbsink"), nullptr);
    EXPECT_EQ(qen_plugin_new("qenwhatever", "x"), nullptr);
    // The environment is shared by the whole process, and the encoder test needs qenvideoenc to
    // work.
    unsetenv("BB_QEN_FAIL");
    void* pipe = qen_pipe_new("pipe");
    ASSERT_EQ(qen_pipe_set_bus_handler(pipe, Bus, nullptr), 0);
    void* src = Source(pipe, "YUYV", 32, 16);
    void* sink = Add(pipe, "qenfakesink", "disp_00");
    void* s = qen_structure_new("dispfmt");
    const int32_t rect[4] = {1, 2, 3, 4};
    const uint8_t no = 0;
    ASSERT_EQ(qen_structure_putvar1(s, QEN_KIND_BUFFER, "disprect", 16, rect), 0);
    ASSERT_EQ(qen_structure_putvar1(s, QEN_KIND_BOOL, "sync", 1, &no), 0);
    // A refused kind leaves the structure usable: the format set from it just below is still
    // accepted.
    EXPECT_EQ(qen_structure_putvar1(s, 42, "odd", 4, rect), -1);
    ASSERT_EQ(qen_plugin_setformat(sink, s), 0);
    qen_object_delete(s);
    ASSERT_EQ(qen_plugin_link(src, sink), 0);
    EXPECT_EQ(qen_pipe_add_plugin(pipe, sink), -1);  // already in it
    const std::string dump = board.Path("/run/graph.txt");
    setenv("BB_QEN_DUMP", dump.c_str(), 1);
    ASSERT_EQ(qen_pipe_set_state(pipe, QEN_STATE_PLAYING), 0);
    unsetenv("BB_QEN_DUMP");
    qen_object_delete(pipe);
    const std::string text = ReadAll(dump);
    // Each line is searched for by itself, so their order is not tested. The number after a key is
    // not the value's size: the one-byte bool shows 7, the 16-byte buffer 9. The buffer is printed
    // byte by byte, low byte first, so 1 reads 01 00 00 00.
    for (const char* line : {"pipe pipe\n", "plugin vcap_00 qenv4l2src\n", "set vcap_00 v4l2fmt width 4 32\n",
                             "set vcap_00 v4l2fmt device 8 /dev/video0\n",
                             "set disp_00 dispfmt disprect 9 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00\n",
                             "set disp_00 dispfmt sync 7 false\n", "link vcap_00 disp_00\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(gPlaying, 1);
}

}  // namespace
