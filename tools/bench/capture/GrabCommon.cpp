/*
 * Starts, checks and runs a capture tool. GrabArgs takes the argument list from the command line
 * or, with no arguments given, from an INI file through set_ini, and hands it on once the channel
 * count, the list length and the numbers have passed. The tool then turns its strings into format
 * structures and builds a pipeline on the one GrabPipe returns, which GrabPlay runs and tears
 * down. The one piece of shared state is gStop, set by the signal handler or by GrabWaitStop.
 * GrabInstallStop has to run before the pipeline starts its threads, since a new thread inherits
 * the signal mask of its creator.
 */
#include "GrabCommon.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "BbArgs.h"
#include "BoardPath.h"
#include "qenpipeline.h"

// A macro rather than a function, so that the file, line and function handed to the trace are
// those of the caller.
#define TRACE(module, level, ...) QZX_Trace(module, level, __FILE__, __LINE__, __func__, __VA_ARGS__)

namespace {

// 0 means no stop yet, otherwise the signal's number. Nothing sets it back to 0, so a second
// GrabWaitStop in the same process returns at once.
volatile sig_atomic_t gStop = 0;

void OnStop(int sig) { gStop = sig; }

// Reads the whole file at most maxBytes; false when it cannot be read.
bool ReadFile(const char* path, std::string* text, size_t maxBytes) {
    const int fd = BoardOpen(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    // Only a regular file is read. The error is set to EISDIR for everything else, which matters
    // to set_ini: it writes the template only on ENOENT, so a directory or a device under the
    // INI's name is reported as unreadable instead.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return false;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 && text->size() < maxBytes)
        text->append(buf, static_cast<size_t>(n));
    // close may change errno, so the value left by read is kept across it for the caller's
    // message.
    const int err = errno;
    close(fd);
    errno = err;
    // Reaching maxBytes counts as success even if the last read failed, because the text already
    // gathered is as much as the caller asked for.
    return n >= 0 || text->size() >= maxBytes;
}

}  // namespace

// Strips carriage returns too, so a file with CRLF line ends reads the same. For " a b \r" the
// first kept character is at 1 and the last at 3, giving the 3 characters "a b"; blanks inside
// stay.
std::string GrabTrim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Empty lines are kept so that a position in the result matches the line number in the file. A
// final newline adds no extra entry: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> GrabLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(GrabTrim(text.substr(pos, end - pos)));
        pos = end + 1;
    }
    return lines;
}

int create_ini(const char* module, const char* path, const GrabIniRow* rows, int count) {
    FILE* f = BoardFopen(path, "w");
    if (f == nullptr) {
        TRACE(module, 1, "[%s] Fail to open file!!\n", path);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (strchr(rows[i].key, '[') != nullptr)
            fprintf(f, "%s\n", rows[i].key);
        else
            fprintf(f, "%s\t=\t%s\n", rows[i].key, rows[i].value);
    }
    // Output is buffered, so a full disk may show only when fclose flushes; its result is
    // therefore checked like that of the open.
    if (fclose(f) != 0) {
        TRACE(module, 1, "[%s] Fail to open file!!\n", path);
        return -1;
    }
    QZX_Traces("[%s] INI file create!!!\n", path);
    return 0;
}

// On Missing and Unreadable args is left as it was; on NoMemory it is emptied. Missing is returned
// whether or not the template could be written.
GrabIniResult set_ini(const char* module, const char* program, const GrabIniRow* rows, int count,
                      std::vector<std::string>* args) {
    // Beside the program as the board keeps it: on a host in the board root,
    // whatever folder the program was started from.
    const std::string path = BoardProgramPath(program) + ".ini";
    std::string text;
    if (!ReadFile(path.c_str(), &text, 1 << 16)) {
        if (errno != ENOENT) {
            // Never written over: it may hold someone's settings.
            TRACE(module, 1, "[%s] cannot be read: %s\n", path.c_str(), strerror(errno));
            return GrabIniResult::Unreadable;
        }
        create_ini(module, path.c_str(), rows, count);
        return GrabIniResult::Missing;
    }
    try {
        args->clear();
        args->push_back(program);
        int lineNo = 0;
        for (const std::string& line : GrabLines(text)) {
            ++lineNo;
            // Splits at the first "=", so a value may hold more of them: "path = a=b" gives the
            // key "path" and the value "a=b".
            const size_t eq = line.find('=');
            if (eq == std::string::npos) {
                if (!line.empty() && line[0] != '[')
                    TRACE(module, 1, "[%s] line %d has no value, skipped\n", path.c_str(), lineNo);
                continue;
            }
            const std::string key = GrabTrim(line.substr(0, eq));
            std::string value = GrabTrim(line.substr(eq + 1));
            // A skipped line takes no position, so the values after it all move up by one: with
            // "fps =" left empty, the number on the buffers line is read as fps.
            if (value.empty()) {
                TRACE(module, 1, "[%s] line %d (%s) has no value, skipped\n", path.c_str(), lineNo, key.c_str());
                continue;
            }
            // Keys are labels only: values count by position.
            const size_t index = args->size() - 1;
            // Finds the template row with this position, passing over section rows, only to warn
            // about a key that differs. With the rows total_channel, [ch0], device, index 1 passes
            // [ch0] and stops at device. The value is taken whatever the key says, and an index of
            // count or more gets no key check.
            if (index < static_cast<size_t>(count)) {
                int row = 0, seen = 0;
                for (; row < count; ++row) {
                    if (strchr(rows[row].key, '[') != nullptr) continue;
                    if (seen++ == static_cast<int>(index)) break;
                }
                // The row == count test has to come first: it keeps rows[row] from being read past
                // the table when there are fewer value rows than index asks for.
                if (row == count || key != rows[row].key)
                    TRACE(module, 2, "[%s] line %d: key %s taken as value %zu\n", path.c_str(), lineNo, key.c_str(),
                          index + 1);
            }
            if (value.size() > kGrabIniValueMax) {
                TRACE(module, 1, "[%s] line %d: value cut to %zu characters\n", path.c_str(), lineNo, kGrabIniValueMax);
                value.resize(kGrabIniValueMax);
            }
            // args also holds the program path, so a size above the limit means that many values
            // are already stored.
            if (args->size() > kGrabIniValuesMax) {
                TRACE(module, 1, "[%s] more than %zu values, the rest dropped\n", path.c_str(), kGrabIniValuesMax);
                break;
            }
            args->push_back(value);
        }
    } catch (const std::bad_alloc&) {
        TRACE(module, 1, "Allocation Fail!!\n");
        args->clear();
        return GrabIniResult::NoMemory;
    }
    return GrabIniResult::Ok;
}

// Null gives 0, so an environment value can be passed straight in. "30fps" gives 30, "abc" gives 0
// and "99999999999" gives INT_MAX. Where long is no wider than int, strtol itself does the
// limiting.
int GrabInt(const char* text) {
    if (text == nullptr) return 0;
    errno = 0;
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (end == text) return 0;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

void GrabPutU32(void* s, const char* key, uint32_t v) { qen_structure_putvar1(s, QEN_KIND_UINT, key, 4, &v); }
void GrabPutI32(void* s, const char* key, int32_t v) { qen_structure_putvar1(s, QEN_KIND_INT, key, 4, &v); }
void GrabPutBool(void* s, const char* key, bool v) {
    // The entry is written as one byte, so the bool is first turned into a plain 0 or 1.
    const uint8_t b = v ? 1 : 0;
    qen_structure_putvar1(s, QEN_KIND_BOOL, key, 1, &b);
}
void GrabPutText(void* s, const char* key, const std::string& text) {
    // The length passed leaves out the terminating zero.
    qen_structure_putvar1(s, QEN_KIND_TEXT, key, static_cast<int>(text.size()), text.c_str());
}

namespace {

// One set for both blocking and waiting: sigtimedwait is meant for signals that are blocked, so
// the two sides must agree.
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

// The stop signals are held back, so the pipeline's and the link's threads
// started meanwhile are born with them blocked, and the wait takes them.
void GrabInstallStop() {
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    // The handlers go in before the mask: a stop arriving in between then sets gStop instead of
    // ending the process by the default action.
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Restores the default action, so a further SIGINT or SIGTERM ends the process, even during a slow
// teardown.
void GrabRemoveStop() {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

int GrabStopSignal() { return gStop; }

void GrabWaitStop() {
    // Taken from the pending set, a stop that came while held back too; the
    // flag is still looked at, for a handler run by any other thread.
    const sigset_t set = StopSignals();
    // 100,000,000 ns, or 0.1 s. This bounds how late a gStop set by a handler in another thread is
    // noticed; on timeout sigtimedwait gives -1 and the loop looks again.
    const timespec step{0, 100 * 1000 * 1000};
    while (gStop == 0) {
        const int sig = sigtimedwait(&set, nullptr, &step);
        if (sig > 0) gStop = sig;
    }
    // A second stop still pending is delivered here. The handler must therefore still be
    // installed, which is why GrabRemoveStop comes after this call.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool GrabCheckCapture(const char* module, int channel, int width, int height, int fps) {
    if (width < 16 || width > 8192 || height < 16 || height > 8192) {
        TRACE(module, 1, "ch(%d): size %dx%d is outside 16x16 to 8192x8192\n", channel, width, height);
        return false;
    }
    if (fps < 1 || fps > 240) {
        TRACE(module, 1, "ch(%d): fps %d is outside 1 to 240\n", channel, fps);
        return false;
    }
    return true;
}

namespace {

std::string BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

std::string UsageLine(const char* program, const char* synopsis) { return BaseName(program) + " " + synopsis; }

}  // namespace

bool GrabTotal(const char* program, const char* synopsis, const std::vector<std::string>& args, int* total) {
    // A list without a count passes and leaves total alone; GrabArgs sets it to 0 beforehand and
    // refuses the short list itself.
    if (args.size() < 2 || BbArgInt(args[1].c_str(), total)) return true;
    BbArgRefuse(BaseName(program).c_str(), UsageLine(program, synopsis).c_str(), "'%s' is not a channel count",
                args[1].c_str());
    return false;
}

bool GrabNumbers(const char* program, const char* synopsis, const std::vector<std::string>& args, int first,
                 int total, int values) {
    for (int ch = 0; ch < total; ++ch) {
        for (int k = 0; k < values; ++k) {
            if (k == 0 || k == 9) continue;  // the device and the dump path
            // With first 2 and 10 values, value 3 of channel 1 is at 2 + 10 + 3 = 15. Positions
            // past the end of the list pass, as the length is checked by GrabArgs.
            const size_t at = static_cast<size_t>(first + ch * values + k);
            int v = 0;
            if (at >= args.size() || BbArgInt(args[at].c_str(), &v)) continue;
            BbArgRefuse(BaseName(program).c_str(), UsageLine(program, synopsis).c_str(),
                        "value %zu of channel %d, '%s', is not a number", static_cast<size_t>(k + 1), ch,
                        args[at].c_str());
            return false;
        }
    }
    return true;
}

int GrabArgs(const GrabTool& tool, int argc, char** argv, std::vector<std::string>* args, int* total) {
    // Tracing is set up first because set_ini below already reports through it.
    QZX_TraceInit(0);
    QZX_TraceSet(QZX_GetEnv("QZX_TRACE"));
    args->assign(argv, argv + argc);
    if (argc < 2) {
        const GrabIniResult r = set_ini(tool.module, argv[0], tool.rows, tool.rowCount, args);
        if (r != GrabIniResult::Ok) {
            tool.usage(argv[0]);
            return r == GrabIniResult::Unreadable ? 1 : 0;
        }
    }
    // Counted only now, since set_ini may have replaced the list.
    const int n = static_cast<int>(args->size());
    *total = 0;
    if (!GrabTotal(argv[0], tool.synopsis, *args, total)) return kBbExitUsage;
    // The list needs the program, the count and all channel values: 2 channels of 10 need 22
    // entries, so 21 is refused. The channel limit is tested before the multiplication, which
    // keeps the product small.
    if (n < 2 || *total < 0 || *total > tool.maxChannels || n <= tool.values * *total + 1) {
        printf("invalid arguments num(%d)\n", n);
        tool.usage(argv[0]);
        return 1;
    }
    if (!GrabNumbers(argv[0], tool.synopsis, *args, 2, *total, tool.values)) return kBbExitUsage;
    return -1;
}

bool GrabPixelFormat(const GrabPixel* table, int count, int number, int channel, int width, int height, int fps,
                     int buffers, uint32_t* fourcc, int* planeMode) {
    // Numbers start at 1 while the table starts at 0. An entry with code 0 marks a number that is
    // not offered.
    if (number < 1 || number > count || table[number - 1].fourcc == 0) {
        printf("invalid clolor format ch(%d): w(%d)h(%d)fps(%d)bufs(%d)\n", channel, width, height, fps, buffers);
        return false;
    }
    *fourcc = table[number - 1].fourcc;
    if (table[number - 1].planeMode >= 0) *planeMode = table[number - 1].planeMode;
    return true;
}

void* GrabPlugin(const char* type, const char* pattern, int channel) {
    char name[32];
    // The pattern is a printf format and may hold at most one int conversion. Names are cut to 31
    // characters.
    snprintf(name, sizeof name, pattern, channel);
    return qen_plugin_new(type, name);
}

// v must point at ten values in a row. fourcc is not filled here; it has to be looked up from
// format before GrabCaptureFormat uses it.
void GrabReadCapture(const std::string* v, GrabCapture* c) {
    c->device = v[0];
    c->wdr = GrabInt(v[1].c_str());
    c->rot = GrabInt(v[2].c_str());
    c->width = GrabInt(v[3].c_str());
    c->height = GrabInt(v[4].c_str());
    c->fps = GrabInt(v[5].c_str());
    c->buffers = GrabInt(v[6].c_str());
    c->format = GrabInt(v[7].c_str());
    c->dumpCount = GrabInt(v[8].c_str());
    c->dumpPath = v[9];
}

void GrabCaptureFormat(void* source, const GrabCapture& c, int channel, int planeMode, const std::string& ispIni) {
    char env[32];
    snprintf(env, sizeof env, "QEN_CAPTURE_INPUT_%d", channel);
    void* s = qen_structure_new("v4l2fmt");
    GrabPutText(s, "device", c.device);
    // Held as int and stored as uint32_t, so an input of -1 goes in as 0xFFFFFFFF. The rate is a
    // pair: 30 fps is fps_d 30 with fps_n 1.
    const std::pair<const char*, int> cap[] = {
        {"width", c.width},     {"height", c.height},
        {"fps_d", c.fps},       {"fps_n", 1},
        {"buffers", c.buffers}, {"pixelformat", static_cast<int>(c.fourcc)},
        {"io", 1},              {"input", GrabInt(QZX_GetEnv(env))},
        {"wdr", c.wdr},         {"channel", channel},
        {"mplane", planeMode},  {"rotate", c.rot},
        {"useisp", 1}};
    for (const auto& [k, v] : cap) GrabPutU32(s, k, static_cast<uint32_t>(v));
    GrabPutBool(s, "stoponerr", false);
    if (!ispIni.empty()) GrabPutText(s, "ini_path", ispIni);
    qen_plugin_setformat(source, s);
    qen_object_delete(s);
}

void* GrabPipe(QEN_BUS_HANDLER handler) {
    // The framework has to be up before the pipeline is made; GrabPlay ends it again with
    // qen_deinit.
    qen_init(QZX_GetEnv("QEN_PLGCACHE_PATH"));
    void* pipe = qen_pipe_new("pipe");
    qen_pipe_set_bus_handler(pipe, handler, nullptr);
    return pipe;
}

void GrabPlay(const GrabTool& tool, void* pipe) {
    // Comes before PLAYING so that threads started by the state change are born with the stop
    // signals blocked.
    GrabInstallStop();
    TRACE(tool.module, 2, "set to PLAYING\n");
    qen_pipe_set_state(pipe, QEN_STATE_PLAYING);
    GrabWaitStop();
    GrabRemoveStop();
    TRACE(tool.module, 2, "set to NULL\n");
    // Teardown runs in reverse of the setup: stop, free the pipeline, end the framework, and
    // tracing last because the lines above still use it. The caller must not use pipe afterwards.
    qen_pipe_set_state(pipe, QEN_STATE_NULL);
    qen_object_delete(pipe);
    qen_deinit();
    QZX_TraceDeinit();
}

void GrabPrintDeviceLines(bool wdrAndRot) {
    static const char* const kLines[] = {
        "device : video device (/dev/video0)",
        "wdr : 0 ~ 2",
        "  0 : Platform specific function ( Normal )",
        "  1 : Platform specific function ( WDR-ON )",
        "  2 : Camera ( Normal )",
        "rot : rotation capture image ( degree )",
        "  0, 90, 180, 270",
    };
    // Without wdrAndRot only the first line is printed, so the device line has to stay first in
    // the table.
    for (size_t i = 0; i < (wdrAndRot ? sizeof kLines / sizeof kLines[0] : 1); ++i) printf("%s\n", kLines[i]);
}

void GrabPrintSizeLines() {
    printf("width : video output width (640)\nheight : video output height (480)\nfps : video output fps (15)\n"
           "buffers : video output bffers (5)\n");
}

void GrabPrintPixelLines(int upTo) {
    static const char* const kLines[] = {
        "  1 : V4L2_PIX_FMT_NV12 ('N', 'V', '1', '2') UV Combine Y/CbCr 4:2:0",
        "  2 : V4L2_PIX_FMT_PJPG ('P', 'J', 'P', 'G') Pixart 73xx JPEG",
        "  3 : V4L2_PIX_FMT_MJPEG ('M', 'J', 'P', 'G') Motion-JPEG",
        "  4 : V4L2_PIX_FMT_YUYV ('Y', 'U', 'Y', 'V') 16 YUV 4:2:2",
        "  5 : V4L2_PIX_FMT_YUV420 ('Y', 'U', '1', '2') 12 YUV 4:2:0",
        "  6 : V4L2_PIX_FMT_NV21 ('N', 'V', '2', '1') VU Combine Y/CbCr 4:2:0",
        "  7 : V4L2_PIX_FMT_SBGGR12 ('B', 'G', '1', '2') RAW BAYER BGGR12",
        "  8 : V4L2_PIX_FMT_SRGGB12 ('R', 'G', '1', '2') RAW BAYER RGGB12",
    };
    printf("pixelformat : 1 ~ 6\n");
    // Bounded by the table's 8 lines as well as by upTo; 0 or less prints the heading alone.
    for (int i = 0; i < upTo && i < 8; ++i) printf("%s\n", kLines[i]);
}

void GrabPrintInputLines() {
    printf("Environment : QEN_CAPTURE_INPUT_%%d ( select video capture specific input type )\n");
    printf("     export QEN_CAPTURE_INPUT_0=-1 ( or 0, 1, 2, 3 )\n");
}
