// grabsave: captures each channel and dumps its raw frames to a file.
#include <cstdio>
#include <string>
#include <vector>

#include "GrabCommon.h"
#include "qenpipeline.h"

namespace {

// Turns the command line into one GrabCapture per channel, then builds a chain of source, queue
// and file sink for each and plays them all in a single pipe. main works in two passes: the first
// parses and checks every channel and may still leave with the usage text, the second creates the
// plugins, so none exists when a bad value ends the run. kTool hands the argument layout, the INI
// template and Usage to the shared Grab helpers, so these three have to agree with each other.
const char* const kModule = "grabsave-test";
#define TRACE(level, ...) QZX_Trace(kModule, level, __FILE__, __LINE__, __func__, __VA_ARGS__)

constexpr int kMaxChannels = 9;
constexpr int kValues = 10;

// After the count and the section header come a channel's 10 values in argument order, so there
// are kValues + 2 rows. A new value needs a row here and a larger kValues.
const GrabIniRow kTemplate[] = {
    {"total_channel", "1"}, {"[ch0]", ""},         {"device", "/dev/video0"}, {"wdr", "0"},
    {"rot", "0"},           {"width", "2560"},     {"height", "1440"},        {"fps", "30"},
    {"buffers", "3"},       {"pixelformat", "6"},  {"dump_count", "10"},      {"dump_path", "./grabsave.yuv"},
};

// Stands in the order of the format numbers 1 to 8 in the help. The count 8 is written out again
// in main, so a new entry has to change both.
const GrabPixel kPixels[] = {
    {GrabFourcc('N', 'V', '1', '2'), 2}, {GrabFourcc('P', 'J', 'P', 'G'), -1}, {GrabFourcc('M', 'J', 'P', 'G'), -1},
    {GrabFourcc('Y', 'U', 'Y', 'V'), -1}, {GrabFourcc('I', '4', '2', '0'), 2}, {GrabFourcc('N', 'V', '2', '1'), 2},
    {GrabFourcc('H', '2', '6', '4'), 2}, {GrabFourcc('H', '2', '6', '5'), 2},
};

void Usage(const char*) {
    const char* const lines[] = {
        "This is v4l2src video capture test application.",
        "Usage:\n",
        "grabsave [total v channel] [device] [wdr] [rot] [width] [height] [fps] [buffers] [pixelformat] [dump count] "
        "[dump path] [ini_path]\n",
    };
    for (const char* l : lines) printf("%s\n", l);
    GrabPrintDeviceLines(true);
    const char* const more[] = {
        "width : sensor output width (1920)",
        "height : sensor output height (1080)",
        "fps : video output fps (15)",
        "buffers : video output bffers (5)",
        "pixelformat : 1 ~ 5",
        "  1 : QZX_FOURCC_NV12 ('N', 'V', '1', '2') 12 Y/CbCr 4:2:0 UV combined",
        "  2 : QZX_FOURCC_PJPG ('P', 'J', 'P', 'G') Pixart 73xx JPEG",
        "  3 : QZX_FOURCC_MJPG ('M', 'J', 'P', 'G') Motion-JPEG",
        "  4 : QZX_FOURCC_YUYV ('Y', 'U', 'Y', 'V') 16 YUV 4:2:2",
        "  5 : QZX_FOURCC_I420 ('Y', 'U', '1', '2') 12 YUV 4:2:0",
        "  6 : QZX_FOURCC_NV21 ('N', 'V', '2', '1') 21 YUV 4:2:0 VU combined",
        "  7 : QZX_FOURCC_H264 ('Y', 'U', '1', '2') 12 YUV 4:2:0",
        "  8 : QZX_FOURCC_H265 ('N', 'V', '2', '1') 21 YUV 4:2:0 VU combined",
        "dump count : capture frame dump count",
        "dump path  : capture frame dump to path",
        "ini_path   : isp ini path (optional)\n",
    };
    for (const char* l : more) printf("%s\n", l);
    GrabPrintInputLines();
}

int test_qen_handler(const char* name, int code, const char* text, int, void*) {
    TRACE(2, "name:%s code:%d str:%s", name != nullptr ? name : "", code, text != nullptr ? text : "");
    return 0;
}

const GrabTool kTool = {kModule, kTemplate, sizeof kTemplate / sizeof kTemplate[0], kMaxChannels, kValues, Usage,
                        "[total v channel] [device] [wdr] [rot] [width] [height] [fps] [buffers] [pixelformat] "
                        "[dump count] [dump path] [ini_path]"};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    int total = 0;
    const int end = GrabArgs(kTool, argc, argv, &args, &total);
    // A result from 0 up is an exit code and ends the run here; a negative one means carry on with
    // args and total.
    if (end >= 0) return end;
    const int n = static_cast<int>(args.size());
    // Index 0 is the program and 1 the count, so with two channels the values fill args[2] to
    // args[21] and the optional INI path is args[22], present from 23 entries on.
    const bool hasIni = n > kValues * total + 2;
    const std::string ispIni = hasIni ? args[kValues * total + 2] : "";
    // One variable for all channels: each source gets the value it holds once the whole first loop
    // is done.
    int planeMode = 0;
    std::vector<GrabCapture> chans(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) {
        GrabCapture& c = chans[static_cast<size_t>(i)];
        GrabReadCapture(&args[static_cast<size_t>(2 + i * kValues)], &c);
        if (!GrabPixelFormat(kPixels, 8, c.format, i, c.width, c.height, c.fps, c.buffers, &c.fourcc, &planeMode)) {
            Usage(argv[0]);
            return 1;
        }
        TRACE(2, "ch(%d) device(%s) width(%d) height(%d)\t\t\tfps(%d) bufs(%d) wdr(%d)dumpcnt(%d) path(%s)\n", i,
              c.device.c_str(), c.width, c.height, c.fps, c.buffers, c.wdr, c.dumpCount, c.dumpPath.c_str());
        if (!GrabCheckCapture(kModule, i, c.width, c.height, c.fps)) {
            Usage(argv[0]);
            return 1;
        }
    }

    void* pipe = GrabPipe(test_qen_handler);
    for (int i = 0; i < total; ++i) {
        const GrabCapture& c = chans[static_cast<size_t>(i)];
        void* src = GrabPlugin("qenv4l2src", "vcap_%02d", i);
        void* que = GrabPlugin("qenqueue", "vqueue_%02d", i);
        void* sink = GrabPlugin("qenfilesink", "vsink_%02d", i);
        TRACE(2, "srcplg (%x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(src)));
        TRACE(2, "queplg (%x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(que)));
        TRACE(2, "sinkplg (%x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(sink)));
        for (void* p : {sink, que, src})
            if (p != nullptr) qen_pipe_add_plugin(pipe, p);
        qen_plugin_link(src, que);
        qen_plugin_link(que, sink);
        GrabCaptureFormat(src, c, i, planeMode, ispIni);

        // The structure still belongs to main after qen_plugin_setformat and is deleted here, once
        // per channel.
        void* s = qen_structure_new("filefmt");
        GrabPutI32(s, "count", c.dumpCount);
        GrabPutText(s, "filepath", c.dumpPath);
        qen_plugin_setformat(sink, s);
        qen_object_delete(s);
    }

    // Comes after all links are made, so the graph is complete by then. A failed dump is only
    // traced and the capture runs anyway.
    if (qen_pipe_dump(pipe, "./grabsave.txt") != 0) TRACE(1, "./grabsave.txt cannot be written\n");
    GrabPlay(kTool, pipe);
    return 0;
}
