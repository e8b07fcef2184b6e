// grabpack: captures, encodes and writes each channel's stream to files,
// feeding a second branch to a sink that discards it.
#include <cstdio>
#include <string>
#include <vector>

#include "GrabCommon.h"
#include "qenpipeline.h"

namespace {

const char* const kModule = "v4l2srcenc-test";
#define TRACE(level, ...) QZX_Trace(kModule, level, __FILE__, __LINE__, __func__, __VA_ARGS__)

constexpr int kMaxChannels = 5;
// Values per channel, from device to dump path. main reads ten from each channel's start and
// GrabArgs uses the same number for its length check, so template, usage text and main have to
// change together.
constexpr int kValues = 10;

// Order matters more than the keys, since set_ini takes values by position: after total_channel
// they must follow the order in which main reads v[0] to v[9]. The "[ch0]" row is written as a
// heading and takes no position.
const GrabIniRow kTemplate[] = {
    {"total_channel", "1"}, {"[ch0]", ""},         {"device", "/dev/video0"}, {"width", "2560"},
    {"height", "1440"},     {"fps", "30"},         {"buffers", "3"},          {"pixelformat", "6"},
    {"codec", "1"},         {"bitrate", "1"},      {"dump_count", "30"},      {"dump_path", "./grabpack.264"},
};

// The program name goes unused; the parameter is there to fit the usage pointer in GrabTool.
void Usage(const char*) {
    const char* const lines[] = {
        "This is v4l2src video capture test application.",
        "Usage:\n",
        "grabpack [total channel] [device] [width] [height] [fps] [buffers] [pixelformat] [codec] [bitrate] [dump "
        "count][dump path]\n",
    };
    for (const char* l : lines) printf("%s\n", l);
    printf("total channel : 1 ~ %d\n", kMaxChannels);
    GrabPrintDeviceLines(false);
    GrabPrintSizeLines();
    GrabPrintPixelLines(6);
    const char* const more[] = {
        "codec : 1 ~ 2",
        "  1 : QZX_FOURCC_H264 ('H', '2', '6', '4') H.264",
        "  2 : QZX_FOURCC_H265 ('H', '2', '6', '5') H.265",
        "  3 : QZX_FOURCC_MJPG ('M', 'J', 'P', 'G') MJPEG",
        "  4 : QZX_FOURCC_JPEG ('J', 'P', 'E', 'G') JPEG",
        "bitrate : encoding bitrate ( Mbps ) 1~ ",
        "dump count : -1( none ) 0 (infinity) 1~",
        "path : encoded stream dump to path",
    };
    for (const char* l : more) printf("%s\n", l);
}

// Errors are traced and nothing more: the result is 0 for every code and the stop flag is not
// touched, so GrabPlay goes on waiting for a signal. Null names and texts are replaced because %s
// must not be given null.
int test_qen_handler(const char* name, int code, const char* text, int param, void*) {
    TRACE(2, "name:%s code:%d str:%s\n", name != nullptr ? name : "", code, text != nullptr ? text : "");
    if (code >= 0) return 0;
    // The category sits in bits 16 to 23 and the detail in bits 0 to 7. The mask is needed since
    // shifting a negative code drags the sign along: 0x80020001 shifts to 0xFFFF8002, and masking
    // leaves category 2, detail 1.
    const int category = (code >> 16) & 0xFF, low = code & 0xFF;
    if (category == QEN_CATEGORY_ENCODER) {
        if (low == 1)
            TRACE(1, "encoder api error.\n");
        else if (low == QEN_ERR_BUFFER)
            TRACE(1, "buffer error.\n");
        else
            TRACE(1, "encoder error.\n");
    } else {
        TRACE(1, "Unknown category [%s] code:%d str:%s (param:%X)\n", name != nullptr ? name : "", code,
              text != nullptr ? text : "", param);
    }
    return 0;
}

// Entry n - 1 belongs to pixelformat n in the usage text, so the order is fixed. The codes hold
// the first letter in the lowest byte: NV12 is 0x3231564E. main passes the table's length as 6,
// which has to follow any change here.
const GrabPixel kPixels[] = {
    {GrabFourcc('N', 'V', '1', '2'), 2}, {GrabFourcc('P', 'J', 'P', 'G'), -1}, {GrabFourcc('M', 'J', 'P', 'G'), -1},
    {GrabFourcc('Y', 'U', 'Y', 'V'), -1}, {GrabFourcc('I', '4', '2', '0'), -1}, {GrabFourcc('N', 'V', '2', '1'), 2},
};

// The row count comes from the array's size and includes the section row, as set_ini expects.
const GrabTool kTool = {kModule, kTemplate, sizeof kTemplate / sizeof kTemplate[0], kMaxChannels, kValues, Usage,
                        "[total channel] [device] [width] [height] [fps] [buffers] [pixelformat] [codec] [bitrate] "
                        "[dump count] [dump path]"};

}  // namespace

// Works in two passes: the first reads and checks every channel, the second builds the pipeline. A
// bad value in a later channel thus ends the tool before the framework is started, with nothing to
// undo.
int main(int argc, char** argv) {
    std::vector<std::string> args;
    int total = 0;
    const int end = GrabArgs(kTool, argc, argv, &args, &total);
    // Only -1 means go on; 0 is also an exit code, used after a missing INI file.
    if (end >= 0) return end;
    struct Channel {
        std::string device, path;
        int width, height, fps, buffers, format, codec, bitrate, count;
        // profile and level are handed to the encoder only when hasProfile is set.
        uint32_t in, enc, profile, level;
        bool hasProfile;
    };
    int planeMode = 0;
    std::vector<Channel> chans(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) {
        // Channel 0 starts at args[2] and channel 1 at args[12]. GrabArgs has made sure that all
        // ten values are there, and args is not changed while v points into it.
        const std::string* v = &args[static_cast<size_t>(2 + i * kValues)];
        Channel& c = chans[static_cast<size_t>(i)];
        c.device = v[0];
        c.width = GrabInt(v[1].c_str());
        c.height = GrabInt(v[2].c_str());
        c.fps = GrabInt(v[3].c_str());
        c.buffers = GrabInt(v[4].c_str());
        c.format = GrabInt(v[5].c_str());
        c.codec = GrabInt(v[6].c_str());
        c.bitrate = GrabInt(v[7].c_str());
        c.count = GrabInt(v[8].c_str());
        c.path = v[9];
        if (!GrabPixelFormat(kPixels, 6, c.format, i, c.width, c.height, c.fps, c.buffers, &c.in, &planeMode)) {
            Usage(argv[0]);
            return 1;
        }
        // Codecs 3 and 4 are accepted too, but have no profile or level, so those keys are left
        // out of their format.
        c.hasProfile = c.codec == 1 || c.codec == 2;
        switch (c.codec) {
            case 1: c.enc = GrabFourcc('H', '2', '6', '4'), c.profile = 2, c.level = 41; break;
            case 2: c.enc = GrabFourcc('H', '2', '6', '5'), c.profile = 1, c.level = 50; break;
            case 3: c.enc = GrabFourcc('M', 'J', 'P', 'G'), c.profile = c.level = 0; break;
            case 4: c.enc = GrabFourcc('J', 'P', 'E', 'G'), c.profile = c.level = 0; break;
            default:
                printf("invalid codec ch(%d): %d\n", i, c.codec);
                Usage(argv[0]);
                return 1;
        }
        TRACE(2, "ch(%d) device(%s) width(%d) height(%d)\t\t\tfps(%d) infourcc(%d) enc(%d)\n", i, c.device.c_str(),
              c.width, c.height, c.fps, static_cast<int>(c.in), static_cast<int>(c.enc));
        if (!GrabCheckCapture(kModule, i, c.width, c.height, c.fps)) {
            Usage(argv[0]);
            return 1;
        }
        // Mbps to bits per second, held to what the encoder's field holds.
        if (c.bitrate < 1 || c.bitrate > 2000) {
            TRACE(1, "ch(%d): bitrate %d Mbps held to 1 ~ 2000\n", i, c.bitrate);
            // The upper limit also protects the later multiplication: 2000 * 1000000 is
            // 2,000,000,000, just under the int maximum of 2,147,483,647.
            c.bitrate = c.bitrate < 1 ? 1 : 2000;
        }
    }

    void* pipe = GrabPipe(test_qen_handler);
    for (int i = 0; i < total; ++i) {
        const Channel& c = chans[static_cast<size_t>(i)];
        void* src = GrabPlugin("qenv4l2src", "v4l2src", i);
        void* enc = GrabPlugin("qenvideoenc", "videoencoder", i);
        void* capq = GrabPlugin("qenqueue", "capqueue", i);
        void* q1 = GrabPlugin("qenqueue", "queue1", i);
        void* q2 = GrabPlugin("qenqueue", "queue2", i);
        void* tee = GrabPlugin("qentee", "tee", i);
        void* app = GrabPlugin("qenfakesink", "appsink_%d", i);
        void* file = GrabPlugin("qenfilesink", "filesink", i);
        // The cast keeps the low 32 bits, so on a 64-bit system this is only part of the address.
        TRACE(2, "srcplg (%x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(src)));
        TRACE(2, "sinkplg (%x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(file)));
        if (!src || !enc || !capq || !q1 || !q2 || !app || !file) TRACE(2, "can not load some one of plugins.\n");
        for (void* p : {file, app, enc, tee, capq, q1, q2, src})
            if (p != nullptr) qen_pipe_add_plugin(pipe, p);
        // The chain runs src, capq, enc, tee and then splits: q1 leads to the file and q2 to the
        // discarding sink. The tee comes after the encoder, so both branches get the encoded
        // stream and each frame is encoded once.
        qen_plugin_link(src, capq);
        qen_plugin_link(capq, enc);
        qen_plugin_link(enc, tee);
        qen_plugin_link(tee, q1);
        qen_plugin_link(q1, file);
        qen_plugin_link(tee, q2);
        qen_plugin_link(q2, app);

        // Uses the same structure name as GrabCaptureFormat, but leaves out wdr, rotate and input
        // and adds vtotal and 3dnr. A key changed in one place needs a look at the other.
        void* s = qen_structure_new("v4l2fmt");
        GrabPutText(s, "device", c.device);
        const std::pair<const char*, int> cap[] = {
            {"width", c.width}, {"height", c.height}, {"fps_d", c.fps}, {"fps_n", 1}, {"buffers", c.buffers},
            {"pixelformat", static_cast<int>(c.in)}, {"io", 1}, {"channel", i}, {"mplane", planeMode}};
        for (const auto& [k, v] : cap) GrabPutU32(s, k, static_cast<uint32_t>(v));
        GrabPutBool(s, "stoponerr", false);
        GrabPutU32(s, "vtotal", static_cast<uint32_t>(total));
        GrabPutU32(s, "useisp", 1);
        GrabPutU32(s, "3dnr", 2);
        qen_plugin_setformat(src, s);
        qen_object_delete(s);

        s = qen_structure_new("encfmt");
        // infourcc is the code given to the source as pixelformat, because the encoder is fed its
        // frames. encwidth and encheight repeat the capture size, so no scaling is asked for.
        const std::pair<const char*, int> encv[] = {
            {"index", i},          {"width", c.width},    {"height", c.height}, {"encwidth", c.width},
            {"encheight", c.height}, {"infourcc", static_cast<int>(c.in)}, {"encfourcc", static_cast<int>(c.enc)}};
        for (const auto& [k, v] : encv) GrabPutU32(s, k, static_cast<uint32_t>(v));
        if (c.hasProfile) {
            GrabPutU32(s, "profile", c.profile);
            GrabPutU32(s, "level", c.level);
        }
        // bitrate goes from Mbps to bits per second. gop equals the frame rate, which makes a
        // group of pictures one second long: 30 frames at 30 fps.
        const std::pair<const char*, int> rate[] = {{"fps_d", c.fps}, {"fps_n", 1},    {"min_qp", 20}, {"max_qp", 40},
                                                    {"jpeg_qp", 99},  {"bitrate", c.bitrate * 1000000}, {"gop", c.fps}};
        for (const auto& [k, v] : rate) GrabPutU32(s, k, static_cast<uint32_t>(v));
        const char* clk = QZX_GetEnv("ENC_CLK");
        // ENC_CLK applies to channel 0 alone; when it is unset the key is left out rather than
        // sent as 0.
        if (i == 0 && clk != nullptr) GrabPutU32(s, "clk", static_cast<uint32_t>(GrabInt(clk)));
        qen_plugin_setformat(enc, s);
        qen_object_delete(s);

        s = qen_structure_new("filefmt");
        GrabPutI32(s, "multifile", 1);
        GrabPutU32(s, "chunk", 3);
        GrabPutText(s, "filepath", c.path);
        // Stored signed, as the usage text gives -1 the meaning of no dump.
        GrabPutI32(s, "count", c.count);
        qen_plugin_setformat(file, s);
        qen_object_delete(s);
    }

    // Blocks until a stop signal and frees the pipeline, so nothing may touch pipe after it.
    GrabPlay(kTool, pipe);
    return 0;
}
