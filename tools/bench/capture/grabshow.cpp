// grabshow: captures each channel, shows it on the display (turned by the
// image post-processor when asked) and dumps frames to a file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GrabCommon.h"
#include "qenpipeline.h"

namespace {

// Builds a branching pipe per channel: a tee splits the camera's frames into a display branch and
// a file branch, each behind its own queue. main first parses and checks all channels, so a bad
// value ends the run before a plugin is made. The display values then choose the shape of the
// display branch: a fake sink, a display sink, or an image post-processor and a further queue in
// front of the display sink. The format blocks further down test the same values or the plugin
// pointers, so they must stay in step with the part that builds the branch.
const char* const kModule = "grabshow-test";
#define TRACE(level, ...) QZX_Trace(kModule, level, __FILE__, __LINE__, __func__, __VA_ARGS__)

constexpr int kMaxChannels = 10;
constexpr int kValues = 17;

// Two leading rows and then 17 channel rows, in the order that main reads as v[0] to v[16].
// kValues has to stay equal to the number of rows minus 2.
const GrabIniRow kTemplate[] = {
    {"total_channel", "1"}, {"[ch0]", ""},       {"device", "/dev/video0"}, {"wdr", "0"},
    {"rot", "0"},           {"width", "1920"},   {"height", "1080"},        {"fps", "30"},
    {"buffers", "3"},       {"pixelformat", "6"}, {"dump_count", "30"},     {"dump_path", "./grabshow.yuv"},
    {"disp_enable", "1"},   {"ipp_rot", "90"},   {"disp_x", "0"},           {"disp_y", "0"},
    {"disp_w", "800"},      {"disp_h", "480"},   {"zorder", "1"},
};

void Usage(const char* prog) {
    printf("This is %s video capture test application.\n", prog);
    printf("Usage:\n");
    printf("%s [total channel] [device] [wdr] [rot] [width] [height] [fps] [buffers] [pixelformat] [dump count] "
           "[dump path] [disp enable] [rotate] [disp x] [disp y] [disp w] [disp h] [zorder] [ini_path]\n\n",
           prog);
    printf("total channel : 1 ~ %d\n", kMaxChannels);
    GrabPrintDeviceLines(true);
    GrabPrintSizeLines();
    GrabPrintPixelLines(8);
    const char* const lines[] = {
        "dump count : capture frame dump count",
        "dump path : capture frame dump path",
        "disp enable : 0(disable), 1(enable)",
        "rotate : for display 0, 90, 180, 270",
        "disp x, y, w, h : display position",
        "zorder : display zorder",
        "   0 : none ( not set )",
        "   1 : lowest",
        "   2 : low",
        "   3 : middle",
        "   4 : high",
        "   5 : top",
        "ini_path : ispini [fullpath] (optional)\n",
    };
    for (const char* l : lines) printf("%s\n", l);
    GrabPrintInputLines();
}

// A channel: the capture values, then the display's.
struct Channel : GrabCapture {
    // dispRot is in degrees and chooses the plugins only while dispEnable is not 0. w and h are
    // the size on the display, apart from the inherited width and height of the captured picture.
    int dispEnable = 0, dispRot = 0, x = 0, y = 0, w = 0, h = 0, zorder = 0;
};

const GrabPixel kPixels[] = {
    {GrabFourcc('N', 'V', '1', '2'), 2}, {GrabFourcc('P', 'J', 'P', 'G'), -1}, {GrabFourcc('M', 'J', 'P', 'G'), -1},
    {GrabFourcc('Y', 'U', 'Y', 'V'), -1}, {GrabFourcc('I', '4', '2', '0'), -1}, {GrabFourcc('N', 'V', '2', '1'), 2},
    {GrabFourcc('B', 'G', '1', '2'), 1}, {GrabFourcc('R', 'G', '1', '2'), 1},
};

int grab_qen_handler(const char* name, int code, const char* text, int param, void*) {
    name = name != nullptr ? name : "";
    text = text != nullptr ? text : "";
    TRACE(code >= 0 && code <= 4 ? 2 : 1, "[%s] code:%d str:%s (param:%X)\n", name, code, text, param);
    // Bits 16 to 23 carry the category and bits 0 to 7 the detail: 0x80030002, a negative int,
    // gives category 3 and low 2. The masks also remove the sign bits that shifting a negative
    // code brings in.
    const int category = (code >> 16) & 0xFF, low = code & 0xFF;
    TRACE(1, "category(%d:%x) code(%d:%x)\n", category, category, low, low);
    // Only negative codes are sorted further, with the capture time-out told apart from other
    // capture errors. The handler returns 0 on each path, so an error is reported but not passed
    // on through the result.
    if (code < 0) {
        if (category == QEN_CATEGORY_CAPTURE && low == QEN_ERR_TIMEOUT)
            TRACE(2, "[%s] timeout (%d)\n", name, code);
        else if (category == QEN_CATEGORY_CAPTURE)
            TRACE(2, "[%s] Unknown error (%d)\n", name, code);
        else
            TRACE(1, "Unknown category [%s] code:%d str:%s (param:%X)\n", name, low, text, param);
    }
    return 0;
}

const GrabTool kTool = {kModule, kTemplate, sizeof kTemplate / sizeof kTemplate[0], kMaxChannels, kValues, Usage,
                        "[total channel] [device] [wdr] [rot] [width] [height] [fps] [buffers] [pixelformat] [dump "
                        "count] [dump path] [disp enable] [rotate] [disp x] [disp y] [disp w] [disp h] [zorder] "
                        "[ini_path]"};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    int total = 0;
    const int end = GrabArgs(kTool, argc, argv, &args, &total);
    if (end >= 0) return end;
    const int n = static_cast<int>(args.size());
    // The optional INI path sits behind the last channel's 17 values: args[19] with one channel,
    // args[36] with two.
    const bool hasIni = n > kValues * total + 2;
    const std::string ispIni = hasIni ? args[kValues * total + 2] : "";
    // Shared by all channels and carried from one GrabPixelFormat call to the next; the build loop
    // passes the final value to each source.
    int planeMode = 1;
    std::vector<Channel> chans(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) {
        // v points at the channel's first value, args[2] for the first channel and args[19] for
        // the second. GrabReadCapture fills the inherited capture part, and the display part is
        // taken from v[10] on.
        const std::string* v = &args[static_cast<size_t>(2 + i * kValues)];
        Channel& c = chans[static_cast<size_t>(i)];
        GrabReadCapture(v, &c);
        c.dispEnable = GrabInt(v[10].c_str());
        c.dispRot = GrabInt(v[11].c_str());
        c.x = GrabInt(v[12].c_str());
        c.y = GrabInt(v[13].c_str());
        c.w = GrabInt(v[14].c_str());
        c.h = GrabInt(v[15].c_str());
        c.zorder = GrabInt(v[16].c_str());
        if (!GrabPixelFormat(kPixels, 8, c.format, i, c.width, c.height, c.fps, c.buffers, &c.fourcc, &planeMode)) {
            Usage(argv[0]);
            return 1;
        }
        TRACE(2,
              "ch(%d) device(%s) rot(%d) width(%d) height(%d) \t\t\tfps(%d) infourcc(%d) enable(%d) rotate(%d) "
              "dispx(%d) dispy(%d) dispw(%d) disph(%d) zorder(%d)\n",
              i, c.device.c_str(), c.rot, c.width, c.height, c.fps, static_cast<int>(c.fourcc), c.dispEnable,
              c.dispRot, c.x, c.y, c.w, c.h, c.zorder);
        if (!GrabCheckCapture(kModule, i, c.width, c.height, c.fps)) {
            Usage(argv[0]);
            return 1;
        }
    }

    void* pipe = GrabPipe(grab_qen_handler);
    for (int i = 0; i < total; ++i) {
        const Channel& c = chans[static_cast<size_t>(i)];
        void* vcap = GrabPlugin("qenv4l2src", "vcap_%02d", i);
        void* tee = GrabPlugin("qentee", "tee_%02d", i);
        void* que = GrabPlugin("qenqueue", "que_%02d", i);
        // These stay null unless the channel is shown and turned. The linking and format steps
        // below rely on that to tell the shapes of the branch apart.
        void* imgpp = nullptr;
        void* dispque = nullptr;
        void* disp = nullptr;
        if (c.dispEnable == 0) {
            disp = GrabPlugin("qenfakesink", "disp_%02d", i);
        } else {
            // A turn needs the post-processor and one more queue between it and the sink. At 0
            // degrees neither is made, and with the display off the angle is not looked at.
            if (c.dispRot != 0) {
                imgpp = GrabPlugin("qenimagepp", "imgpp_%02d", i);
                dispque = GrabPlugin("qenqueue", "dispque_%02d", i);
            }
            disp = GrabPlugin("qendispsink", "disp_%02d", i);
        }
        void* dumpque = GrabPlugin("qenqueue", "dumpque_%02d", i);
        void* dump = GrabPlugin("qenfilesink", "dump_%02d", i);
        TRACE(2, "srcplg (%x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(vcap)));
        TRACE(2, "sinkplg (%x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(disp)));
        // Goes from the sinks back to the source; a null entry is a stage this channel does not
        // have.
        for (void* p : {disp, dispque, imgpp, que, dump, dumpque, tee, vcap})
            if (p != nullptr) qen_pipe_add_plugin(pipe, p);
        qen_plugin_link(vcap, tee);
        qen_plugin_link(tee, que);
        // The turned path is used only if both extra stages exist, otherwise que feeds the sink
        // directly.
        if (imgpp != nullptr && dispque != nullptr) {
            qen_plugin_link(que, imgpp);
            qen_plugin_link(imgpp, dispque);
            qen_plugin_link(dispque, disp);
        } else {
            qen_plugin_link(que, disp);
        }
        qen_plugin_link(tee, dumpque);
        qen_plugin_link(dumpque, dump);

        GrabCaptureFormat(vcap, c, i, planeMode, ispIni);

        if (imgpp != nullptr) {
            void* s = qen_structure_new("ippfmt");
            // The source window starts at 0,0 and covers the whole picture, and both fourccs are
            // the same, so neither a crop nor a colour conversion is asked for, just the turn by
            // dispRot.
            const std::pair<const char*, int> ipp[] = {
                {"process", 4},         {"enable", 1},          {"imgw", c.width},   {"imgh", c.height},
                {"imgsx", 0},           {"imgsy", 0},           {"imgsw", c.width},  {"imgsh", c.height},
                {"dstw", c.width},      {"dsth", c.height},     {"infourcc", static_cast<int>(c.fourcc)},
                {"outfourcc", static_cast<int>(c.fourcc)},      {"degree", c.dispRot}, {"flip", 0}};
            for (const auto& [k, v] : ipp) GrabPutU32(s, k, static_cast<uint32_t>(v));
            qen_plugin_setformat(imgpp, s);
            qen_object_delete(s);
        }
        // The fake sink gets no format, so the whole block is left out when the display is off.
        if (c.dispEnable != 0) {
            // A quarter turn swaps the sides of the picture that reaches the sink: 1920x1080
            // turned by 90 or 270 is announced as imgw 1080 and imgh 1920, while 0 and 180 keep
            // 1920 by 1080.
            const bool swap = c.dispRot == 90 || c.dispRot == 270;
            void* s = qen_structure_new("dispfmt");
            GrabPutText(s, "device", "/dev/fb0");
            GrabPutU32(s, "channel", static_cast<uint32_t>(i));
            GrabPutU32(s, "enable", static_cast<uint32_t>(c.dispEnable));
            // The display position goes out twice: here as four signed values in one 16-byte
            // buffer, and below as single unsigned fields, where a negative position wraps (-1
            // becomes 0xFFFFFFFF).
            const int32_t rect[4] = {c.x, c.y, c.w, c.h};
            qen_structure_putvar1(s, QEN_KIND_BUFFER, "disprect", sizeof rect, rect);
            const std::pair<const char*, int> disp4[] = {
                {"dispx", c.x}, {"dispy", c.y}, {"dispw", c.w}, {"disph", c.h}, {"dispzorder", c.zorder},
                {"imgw", swap ? c.height : c.width}, {"imgh", swap ? c.width : c.height},
                {"infourcc", static_cast<int>(c.fourcc)}, {"flip", 0}, {"rotation", c.dispRot}};
            for (const auto& [k, v] : disp4) GrabPutU32(s, k, static_cast<uint32_t>(v));
            GrabPutBool(s, "sync", false);
            qen_plugin_setformat(disp, s);
            qen_object_delete(s);
        }
        void* s = qen_structure_new("filefmt");
        GrabPutI32(s, "count", c.dumpCount);
        GrabPutText(s, "filepath", c.dumpPath);
        // A dump of a single frame also asks for a skip of 10; for other counts the field is not
        // set at all.
        if (c.dumpCount == 1) GrabPutI32(s, "skip", 10);
        qen_plugin_setformat(dump, s);
        qen_object_delete(s);
    }

    GrabPlay(kTool, pipe);
    return 0;
}
