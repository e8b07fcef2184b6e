// lensalign: streams one to five cameras for lens focusing (each encoded
// unless the camera delivers the target codec already) to an AVB sink and a
// file sink, with the focus link moving the sensor's crop window.
#include <arpa/inet.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BbArgs.h"
#include "BoardPath.h"
#include "BoardRunner.h"
#include "GrabCommon.h"
#include "focusnet.h"
#include "qenpipeline.h"

namespace {

// Parses and checks all channels first, then builds a chain of camera, queue, text filter,
// optional encoder and tee for each, with the tee feeding a file sink and an AVB sink. While the
// chains are built, ReadCard may replace the bitrate, ISP and encoder values with those on the
// card. Once the pipe plays, main reads the focus file, which can start the focus link and give
// the last AVB sink a MAC address. It then waits for a stop signal and takes things down in order:
// link, pipe, library, trace.
const char* const kModule = "lensalign";
#define TRACE(level, ...) QZX_Trace(kModule, level, __FILE__, __LINE__, __func__, __VA_ARGS__)

constexpr int kMaxChannels = 5;
// Counts a channel's own arguments, from the device to the dump path. The channel count and the
// network device stand before them, so channel i starts at argv[3 + 10 * i].
constexpr int kValues = 10;
constexpr const char* kApiDir = "/mnt/mmc/apifile";
constexpr const char* kApiIni = "/mnt/mmc/apifile/config.ini";
constexpr const char* kFocusFile = "/mnt/mmc/focus.txt";
constexpr const char* kSynopsis =
    "[total channel] [ethname] [device] [width] [height] [fps] [buffers] [pixelformat] [codec] [bitrate] "
    "[dump count] [dump path] [ispcfg]";

void Usage(const char* prog) {
    printf("This is focus application.\n");
    printf("Usage:\n\n");
    printf("%s %s\n\n\n", prog, kSynopsis);
    printf("total channel : 1 ~ %d\n\n", kMaxChannels);
    const char* const lines[] = {
        "ethernet : ehternet device name ( eth1 )",
        "device : video device (/dev/video0)",
        "width : video output width (640)",
        "height : video output height (480)",
        "fps : video output fps (15)",
        "buffers : video output bffers (5)",
        "pixelformat : 1 ~ 6",
        "  1 : ('N', 'V', '1', '2') UV Combine Y/CbCr 4:2:0",
        "  2 : ('P', 'J', 'P', 'G') Pixart 73xx JPEG",
        "  3 : ('M', 'J', 'P', 'G') Motion-JPEG",
        "  4 : ('Y', 'U', 'Y', 'V') 16 YUV 4:2:2",
        "  5 : ('Y', 'U', '1', '2') 12 YUV 4:2:0",
        "  6 : ('N', 'V', '2', '1') VU Combine Y/CbCr 4:2:0",
        "  7 : ('H', '2', '6', '4') H.264 Bitstream",
        "codec : 1 ~ 2",
        "  1 : QZX_FOURCC_H264 ('H', '2', '6', '4') H.264",
        "  2 : QZX_FOURCC_H265 ('H', '2', '6', '5') H.265",
        "  3 : QZX_FOURCC_MJPG ('M', 'J', 'P', 'G') MJPEG",
        "bitrate : video encoding bitrate",
        "dump count : -1( none ) 0 (infinity) 1~",
        "path : encoded stream dump to path",
        "ispcfg : isp config path (optional)\n",
    };
    for (const char* l : lines) printf("%s\n", l);
}

// Seven entries in the order of the format numbers 1 to 7 in the help. The 7 given to
// GrabPixelFormat in main has to follow the size of this table.
const GrabPixel kPixels[] = {
    {GrabFourcc('N', 'V', '1', '2'), 2}, {GrabFourcc('P', 'J', 'P', 'G'), -1}, {GrabFourcc('M', 'J', 'P', 'G'), -1},
    {GrabFourcc('Y', 'U', 'Y', 'V'), -1}, {GrabFourcc('I', '4', '2', '0'), 1}, {GrabFourcc('N', 'V', '2', '1'), 2},
    {GrabFourcc('H', '2', '6', '4'), -1},
};

int lensalign_qen_handler(const char* name, int code, const char* text, int, void*) {
    TRACE(2, "name:%s code:%d str:%s", name != nullptr ? name : "", code, text != nullptr ? text : "");
    return 0;
}

// The plain numbers come from the command line. in is the fourcc the camera delivers and target
// the one wanted at the sinks; main compares them to decide on an encoder. profile and level stay
// -1 for a codec that sets none, and are then not sent to the encoder.
struct Channel {
    std::string device, dumpPath;
    int width, height, fps, buffers, format, codec, bitrate, dumpCount;
    uint32_t in = 0, target = 0;
    int profile = -1, level = -1;
};

// taken says that the card's bitrate was accepted; without it the numbers stay 0 and main falls
// back on its own values. apifile is independent of that: it depends only on the directory being
// readable and can be true with no config.ini at all.
struct CardSettings {
    bool apifile = false;
    bool taken = false;
    uint32_t bitrate = 0;
    int hdr = 0, dnr = 0, deblock = 0;
};

// The card's capture, ISP and encoder overrides, and its eth0 address.
CardSettings ReadCard() {
    // main calls this once for each channel, so the file is read, and an address in it applied,
    // each time.
    CardSettings cs;
    cs.apifile = BoardAccess(kApiDir, R_OK) == 0;
    std::string text;
    if (!BoardReadText(kApiIni, &text, 1 << 16)) return cs;
    long bitrate = 0;
    // Start values that mean "not given". For deblock that is -10 and not -1, since values from -9
    // up are accepted from the file.
    int hdr = -1, dnr = -1, deblock = -10;
    std::string ip;
    for (const std::string& line : GrabLines(text)) {
        // The split is at the first '=', so a value may contain another. Lines without one are
        // passed over, the case of a key does not matter, and for a repeated key the last value
        // counts.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = GrabTrim(line.substr(0, eq)), value = GrabTrim(line.substr(eq + 1));
        if (strcasecmp(key.c_str(), "bitrate") == 0)
            bitrate = GrabInt(value.c_str());
        else if (strcasecmp(key.c_str(), "Cam0_HDR") == 0)
            hdr = GrabInt(value.c_str());
        else if (strcasecmp(key.c_str(), "3dnr_level") == 0)
            dnr = GrabInt(value.c_str());
        else if (strcasecmp(key.c_str(), "deblock") == 0)
            deblock = GrabInt(value.c_str());
        else if (strcasecmp(key.c_str(), "ipaddress") == 0)
            ip = value;
        else
            TRACE(2, "%s: unknown key %s ignored\n", kApiIni, key.c_str());
    }
    // Printed before the values are judged, so this shows what the file said and not what is used.
    // A missing HDR or 3DNR entry is still -1 here and prints as 4294967295.
    QZX_Traces("\nCUSTOM CAP+ISP+ENC SETTING!\n");
    QZX_Traces("  BITRATE : %u\n", static_cast<unsigned>(bitrate));
    QZX_Traces("  HDR     : %u\n", static_cast<unsigned>(hdr));
    QZX_Traces("  3DNR_LV : %u\n", static_cast<unsigned>(dnr));
    QZX_Traces("  DEBLOCK : %d\n\n", deblock);
    // The bitrate switches the whole group on. At 1000000 or less, hdr, dnr and deblock from the
    // file are dropped with it. With bitrate=4000000 as the only key, the group is taken and the
    // other three become 0.
    if (bitrate > 1000000) {
        cs.taken = true;
        cs.bitrate = static_cast<uint32_t>(bitrate);
        cs.hdr = hdr >= 0 ? hdr : 0;
        cs.dnr = dnr >= 0 ? dnr : 0;
        cs.deblock = deblock > -10 ? deblock : 0;
    }
    // The address does not depend on the bitrate test above. addr only receives the parse result;
    // the command gets the text.
    in_addr addr{};
    if (!ip.empty()) {
        // Only a dotted-decimal address reaches the command, as one argument.
        if (inet_pton(AF_INET, ip.c_str(), &addr) == 1) {
            QZX_Traces("\nNETWORK SETTING!\n");
            QZX_Traces("  IP  : %s\n", ip.c_str());
            QZX_Traces("  CMD : ifconfig eth0 %s up\n", ip.c_str());
            BoardRun({"ifconfig", "eth0", ip, "up"});
        } else {
            TRACE(1, "%s: ipaddress %.32s is not an IPv4 address, not set\n", kApiIni, ip.c_str());
        }
    }
    return cs;
}

// Ends the life of s: the structure is deleted once the plugin has been given it, so a caller has
// to make a new one before using the variable again.
void Set(void* plugin, void* s) {
    qen_plugin_setformat(plugin, s);
    qen_object_delete(s);
}

// The text filter is given a callback even though nothing is to be done with the data, so this one
// ignores its arguments and returns 0.
int CallbackNothing(void*, void*, int) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    QZX_TraceInit(0);
    QZX_TraceSet("*:2");
    // A first check for short command lines; the exact number of arguments can be tested only once
    // total is known.
    if (argc < 10) {
        Usage(argv[0]);
        return 1;
    }
    const std::vector<std::string> args(argv, argv + argc);
    int total = 0;
    if (!GrabTotal(argv[0], kSynopsis, args, &total)) return kBbExitUsage;
    // The last value of the last channel is argv[10 * total + 2], so argc must be at least 13 for
    // one channel and 23 for two. The parsing loop indexes argv without further checks and depends
    // on this.
    if (total < 0 || total > kMaxChannels || argc <= kValues * total + 2) {
        printf("invalid arguments num(%d)\n", argc);
        Usage(argv[0]);
        return 1;
    }
    if (!GrabNumbers(argv[0], kSynopsis, args, 3, total, kValues)) return kBbExitUsage;
    const std::string eth = argv[2];
    TRACE(2, "using ethernet %s.\n", eth.c_str());
    int planeMode = 0;
    std::string ispCfg;
    std::vector<Channel> chans(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) {
        char** v = argv + 3 + i * kValues;
        Channel& c = chans[static_cast<size_t>(i)];
        c.device = v[0];
        c.width = GrabInt(v[1]);
        c.height = GrabInt(v[2]);
        c.fps = GrabInt(v[3]);
        c.buffers = GrabInt(v[4]);
        c.format = GrabInt(v[5]);
        c.codec = GrabInt(v[6]);
        c.bitrate = GrabInt(v[7]);
        c.dumpCount = GrabInt(v[8]);
        c.dumpPath = v[9];
        if (i == 0 && argc > 13) {
            struct stat st {};
            if (BoardStat(argv[13], &st) == 0) {
                QZX_Traces("\x1b[33mISP Config Found. (%s)\x1b[0m\n", argv[13]);
                ispCfg = argv[13];
            } else {
                QZX_Traces("\x1b[31mNo such ISP config!! (%s)\x1b[0m\n", argv[13]);
            }
        }
        if (!GrabPixelFormat(kPixels, 7, c.format, i, c.width, c.height, c.fps, c.buffers, &c.in, &planeMode)) {
            Usage(argv[0]);
            return 1;
        }
        // Only the two H.26x codecs set a profile and level. A number outside 1 to 3 ends the run
        // while there is still no pipe to take down.
        switch (c.codec) {
            case 1: c.target = GrabFourcc('H', '2', '6', '4'), c.profile = 3, c.level = 50; break;
            case 2: c.target = GrabFourcc('H', '2', '6', '5'), c.profile = 1, c.level = 50; break;
            case 3: c.target = GrabFourcc('M', 'J', 'P', 'G'); break;
            default:
                printf("invalid codec ch(%d): %d\n", i, c.codec);
                Usage(argv[0]);
                return 1;
        }
        TRACE(2, "ch(%d) device(%s) width(%d) height(%d)\t\t\tfps(%d) infourcc(%d) enc(%d) bitrate(%d)\n", i,
              c.device.c_str(), c.width, c.height, c.fps, static_cast<int>(c.in), static_cast<int>(c.target),
              c.bitrate);
        if (!GrabCheckCapture(kModule, i, c.width, c.height, c.fps)) {
            Usage(argv[0]);
            return 1;
        }
        // Rounds up to a multiple of 16: 1080 becomes 1088, while 480 stays 480. The check above
        // sees the height as given; the camera, the text filter and the encoder all get the
        // rounded one.
        c.height = (c.height + 15) / 16 * 16;
    }

    void* pipe = GrabPipe(lensalign_qen_handler);
    // Ends up as the AVB sink of the last channel, the one that receives the MAC address from the
    // focus file.
    void* lastAvb = nullptr;
    for (int i = 0; i < total; ++i) {
        Channel& c = chans[static_cast<size_t>(i)];
        void* src = qen_plugin_new("qenv4l2src", "v4l2src");
        void* capq = qen_plugin_new("qenqueue", "capqueue");
        void* enc = nullptr;
        void* encq = nullptr;
        // Format 7 with codec 1 is H.264 on both sides, and format 3 with codec 3 is MJPG on both,
        // so neither needs an encoder. Format 7 with codec 2 does.
        const bool wantEnc = c.in != c.target;
        if (wantEnc) {
            enc = qen_plugin_new("qenvideoenc", "videoencoder");
            encq = qen_plugin_new("qenqueue", "encq");
        }
        void* text = qen_plugin_new("qenfakefilter", "textfilter");
        void* q1 = qen_plugin_new("qenqueue", "queue1");
        void* q2 = qen_plugin_new("qenqueue", "queue2");
        void* tee = qen_plugin_new("qentee", "tee");
        void* avb = qen_plugin_new("qenavbsink", "avbsink");
        void* file = qen_plugin_new("qenfilesink", "filesink");
        TRACE(2, "srcplg (%x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(src)));
        TRACE(2, "sinkplg (%x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(file)));
        if (!src || (wantEnc && !enc) || !capq || !q1 || !q2 || !avb || !file)
            TRACE(2, "can not load some one of plugins.\n");
        // Both stages have to exist. If either did not load, the text filter is linked straight to
        // the tee and the sinks get the camera's own format.
        const bool withEnc = enc != nullptr && encq != nullptr;
        // Runs from the sinks back to the source, and a null entry is a stage that is absent or
        // did not load.
        for (void* p : {file, avb, withEnc ? enc : nullptr, withEnc ? encq : nullptr, tee, text, capq, q1, q2, src})
            if (p != nullptr) qen_pipe_add_plugin(pipe, p);
        qen_plugin_link(src, capq);
        qen_plugin_link(capq, text);
        if (withEnc) {
            qen_plugin_link(text, encq);
            qen_plugin_link(encq, enc);
            qen_plugin_link(enc, tee);
        } else {
            qen_plugin_link(text, tee);
        }
        qen_plugin_link(tee, q1);
        qen_plugin_link(q1, file);
        qen_plugin_link(tee, q2);
        qen_plugin_link(q2, avb);

        // Has to come before the format blocks, as they use cs and the bitrate that it may
        // replace.
        const CardSettings cs = ReadCard();
        if (cs.taken) c.bitrate = static_cast<int>(cs.bitrate);

        void* s = qen_structure_new("v4l2fmt");
        GrabPutText(s, "device", c.device);
        // Only channel 0 goes through the ISP. Without accepted card settings wdr is 0 and 3dnr is
        // 2; with them, a missing 3dnr_level gives 0 and not 2.
        const std::pair<const char*, int> cap[] = {
            {"width", c.width}, {"height", c.height}, {"fps_d", c.fps}, {"fps_n", 1}, {"buffers", c.buffers},
            {"pixelformat", static_cast<int>(c.in)}, {"io", 1}, {"channel", i}, {"mplane", planeMode},
            {"useisp", i == 0 ? 1 : 0}, {"wdr", cs.hdr}, {"3dnr", cs.taken ? cs.dnr : 2}, {"rotate", 0}};
        for (const auto& [k, v] : cap) GrabPutU32(s, k, static_cast<uint32_t>(v));
        GrabPutBool(s, "autosync", true);
        GrabPutU32(s, "vtotal", 1);
        if (!ispCfg.empty() && i == 0) GrabPutText(s, "ini_path", ispCfg);
        if (cs.apifile) GrabPutU32(s, "iq-serv", 1);
        Set(src, s);

        s = qen_structure_new("textfmt");
        // Static, because the callback record carries a pointer to the row, which must stay valid
        // after this loop pass. Each channel has a row of its own, so a later one does not
        // overwrite it.
        static int32_t sizes[kMaxChannels][2];
        sizes[i][0] = c.width;
        sizes[i][1] = c.height;
        const QEN_CALLBACK cb = {sizes[i], CallbackNothing};
        qen_structure_putvar1(s, QEN_KIND_CALLBACK, "data-callback", sizeof cb, &cb);
        Set(text, s);

        if (withEnc) {
            s = qen_structure_new("encfmt");
            const std::pair<const char*, int> e[] = {
                {"index", i}, {"width", c.width}, {"height", c.height}, {"encwidth", c.width},
                {"encheight", c.height}, {"infourcc", static_cast<int>(c.in)}, {"encfourcc", static_cast<int>(c.target)}};
            for (const auto& [k, v] : e) GrabPutU32(s, k, static_cast<uint32_t>(v));
            if (c.profile >= 0) {
                GrabPutU32(s, "profile", static_cast<uint32_t>(c.profile));
                GrabPutU32(s, "level", static_cast<uint32_t>(c.level));
            }
            // gop equals the frame rate, so at 30 fps a group of 30 frames is asked for, which is
            // one second of video. The bitrate is the card's if that was taken.
            const std::pair<const char*, int> r[] = {{"fps_d", c.fps}, {"fps_n", 1},          {"min_qp", 30},
                                                     {"max_qp", 45},  {"bitrate", c.bitrate}, {"gop", c.fps}};
            for (const auto& [k, v] : r) GrabPutU32(s, k, static_cast<uint32_t>(v));
            // Sent as a signed value because the card may ask for a negative level.
            GrabPutI32(s, "deblock", cs.deblock);
            GrabPutU32(s, "clk", 510);
            QZX_Traces("%s\n\t VENC Custom Clock: %d Mhz%s\n\n", "\x1b[33m", 510, "\x1b[0m");
            Set(enc, s);
        }
        s = qen_structure_new("filefmt");
        GrabPutText(s, "filepath", c.dumpPath);
        // Signed as well, since the help gives -1 the meaning of no dump and 0 that of an endless
        // one.
        GrabPutI32(s, "count", c.dumpCount);
        Set(file, s);
        s = qen_structure_new("avbfmt");
        GrabPutText(s, "ethname", eth);
        Set(avb, s);
        lastAvb = avb;
    }

    // Comes before PLAYING, so that a stop signal arriving while the cameras start is already
    // provided for.
    GrabInstallStop();
    TRACE(2, "set to PLAYING\n");
    qen_pipe_set_state(pipe, QEN_STATE_PLAYING);

    // The file is optional. Without it no link is started, and focusnet_stop finds no thread and
    // returns at once.
    if (FILE* f = BoardFopen(kFocusFile, "r")) {
        // Room for 127 characters, a newline and the terminating zero.
        char line[129];
        // n counts the lines read, not the lines accepted, so the second line is taken as the MAC
        // address even if the first was refused or too short.
        for (int n = 0; n < 2 && fgets(line, sizeof line, f) != nullptr; ++n) {
            const size_t len = strcspn(line, "\r\n");
            // A buffer without a line end means there is more to come, unless the file has ended:
            // a last line without a newline sets the end-of-file flag and is accepted.
            if (line[len] == '\0' && !feof(f)) {
                // More than 127 characters: the rest of the line is skipped.
                TRACE(1, "%s: line %d is longer than 127 characters, refused\n", kFocusFile, n + 1);
                int ch;
                while ((ch = fgetc(f)) != EOF && ch != '\n') {
                }
                continue;
            }
            line[len] = '\0';
            if (len <= 6) continue;
            if (n == 0) {
                char* colon = strchr(line, ':');
                // Turns away a line with no colon, one with nothing behind it and one that begins
                // with it, so both halves hold at least one character.
                if (colon == nullptr || colon[1] == '\0' || colon == line) {
                    TRACE(1, "%s: no address:port in line 1\n", kFocusFile);
                    continue;
                }
                *colon = '\0';
                TRACE(2, "server addr(%s) port(%s)\n", line, colon + 1);
                focusnet_start(line, GrabInt(colon + 1));
            } else if (lastAvb != nullptr) {
                // Reaches the sink while the pipe is already playing, as a second avbfmt that
                // holds just the MAC address; the network device was set in the first.
                void* s = qen_structure_new("avbfmt");
                GrabPutText(s, "macaddress", line);
                Set(lastAvb, s);
            }
        }
        fclose(f);
    }

    GrabWaitStop();
    TRACE(1, "recevied signal (%d)", GrabStopSignal());
    GrabRemoveStop();
    // The link goes first, so no crop write can come in while the pipe is taken down. Its thread
    // also traces, so it has to be gone before QZX_TraceDeinit.
    focusnet_stop();
    TRACE(2, "set to NULL\n");
    // The pipe is set to NULL before it is deleted, and qen_deinit follows only when no pipe is
    // left.
    qen_pipe_set_state(pipe, QEN_STATE_NULL);
    qen_object_delete(pipe);
    qen_deinit();
    QZX_TraceDeinit();
    return 0;
}
