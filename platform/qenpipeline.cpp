// Host pipeline: frames are pushed from each source's thread through the
// links, synchronously, so a queue is only a pass-through here.
#include "qenpipeline.h"

#include <fcntl.h>
#include <cstdio>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BbLog.h"
#include "BoardPath.h"
#include "BoardScreen.h"
#include "qenbb_avi.h"

// Builds small media graphs in software and runs them. A caller makes plug-ins, sets their
// formats, adds them to a pipeline, links them and sets it to PLAYING, which starts a thread for
// each capture source. That thread makes one test picture and hands it at the frame rate to Push,
// which calls itself down the links until a sink writes, draws or drops the frame. Errors and
// state changes go to the caller through the pipeline's bus handler. Stopping joins the threads
// before it closes files and clears per-run state, because the sinks use that state without a
// lock.
BB_LOG_TAG(gQenLog, "[QEN] ", "BB_DEBUG_QEN");

namespace {

// Packs four characters with the first in the lowest byte, so "MJPG" becomes 0x47504A4D. Being
// constexpr, it can be compared with format values held as plain integers.
constexpr uint32_t Fourcc(const char* c) {
    return static_cast<uint32_t>(static_cast<uint8_t>(c[0])) | static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(c[3])) << 24;
}

// Formats whose bytes go through the JPEG or AVI paths. TestPicture fills all of them, H264 and
// H265 included, with a JPEG.
bool Compressed(uint32_t fourcc) {
    return fourcc == Fourcc("MJPG") || fourcc == Fourcc("PJPG") || fourcc == Fourcc("JPEG") ||
           fourcc == Fourcc("H264") || fourcc == Fourcc("H265");
}

// Bytes of one raw frame; 0 for a compressed or unknown format.
size_t RawBytes(uint32_t fourcc, int w, int h) {
    // Widened before the multiplication so that it is not done in int. 640x480 gives 307200
    // pixels: 460800 bytes at 3/2 bytes a pixel, 614400 at 2.
    const size_t px = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (fourcc == Fourcc("NV12") || fourcc == Fourcc("NV21") || fourcc == Fourcc("I420")) return px * 3 / 2;
    if (fourcc == Fourcc("YUYV") || fourcc == Fourcc("BG12") || fourcc == Fourcc("RG12")) return px * 2;
    return 0;
}

// Three bytes in R, G, B order without padding; Rgb24 copies the struct straight into its buffer
// and relies on that layout.
struct Rgb {
    uint8_t r, g, b;
};

// Integer BT.601 conversion to limited range, the 128 rounding the division by 256. White
// (255,255,255) gives Y = 56228 / 256 + 16 = 235, and black gives 16; both have U and V at 128.
void ToYuv(Rgb c, uint8_t* y, uint8_t* u, uint8_t* v) {
    *y = static_cast<uint8_t>((66 * c.r + 129 * c.g + 25 * c.b + 128) / 256 + 16);
    *u = static_cast<uint8_t>((-38 * c.r - 74 * c.g + 112 * c.b + 128) / 256 + 128);
    *v = static_cast<uint8_t>((112 * c.r - 94 * c.g - 18 * c.b + 128) / 256 + 128);
}

// The inverse of ToYuv, in the same limited range: Y 235 gives (298 * 219 + 128) >> 8 = 255.
// Clipping is needed because luma above 235 or strong chroma leaves the byte range; Y 255 alone
// comes to 278.
Rgb FromYuv(int y, int u, int v) {
    const int c = y - 16, d = u - 128, e = v - 128;
    auto clip = [](int x) { return static_cast<uint8_t>(std::clamp(x, 0, 255)); };
    return {clip((298 * c + 409 * e + 128) >> 8), clip((298 * c - 100 * d - 208 * e + 128) >> 8),
            clip((298 * c + 516 * d + 128) >> 8)};
}

// One picture, shared by every frame that shows it; its RGB form is made
// once, when a display or an encoder first asks for it.
struct Picture {
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    std::once_flag rgbOnce;
    std::vector<uint8_t> rgb;  // width x height x 3, empty when undecodable

    // The reference points into this Picture, so the caller must keep its shared_ptr while using
    // it.
    const std::vector<uint8_t>& Rgb24();
};

// Decodes to packed RGB, or returns an empty vector when the header does not show exactly w x h.
std::vector<uint8_t> DecodeJpeg(const std::vector<uint8_t>& jpeg, int w, int h) {
    std::vector<uint8_t> out;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    // The engine's own pictures only: a broken one is refused by its size check.
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // The size must match before any row is read, because the output buffer and the row offsets
    // below are computed from w and h, not from the header.
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && static_cast<int>(cinfo.image_width) == w &&
        static_cast<int>(cinfo.image_height) == h) {
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        out.resize(static_cast<size_t>(w) * h * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &out[static_cast<size_t>(cinfo.output_scanline) * w * 3];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// Converts on the first call and returns the stored result afterwards; call_once makes a second
// thread wait for a conversion in progress. An unknown format or too few bytes leaves rgb empty,
// which callers must test.
const std::vector<uint8_t>& Picture::Rgb24() {
    std::call_once(rgbOnce, [this] {
        if (Compressed(fourcc)) {
            rgb = DecodeJpeg(bytes, width, height);
            return;
        }
        if (RawBytes(fourcc, width, height) == 0 || bytes.size() < RawBytes(fourcc, width, height)) return;
        rgb.resize(static_cast<size_t>(width) * height * 3);
        const size_t px = static_cast<size_t>(width) * height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                // Offset of the chroma pair shared by a 2x2 block. With width 640, pixel (5, 3)
                // gives 1 * 640 + 4 = 644, the same as (4, 2), so the pair lies at px + 644 and px
                // + 645.
                const size_t c = static_cast<size_t>(y / 2) * width + (x & ~1);
                int Y = bytes[i], U = 128, V = 128;
                if (fourcc == Fourcc("NV12")) {
                    U = bytes[px + c];
                    V = bytes[px + c + 1];
                } else if (fourcc == Fourcc("NV21")) {
                    V = bytes[px + c];
                    U = bytes[px + c + 1];
                } else if (fourcc == Fourcc("I420")) {
                    // I420 keeps U and V in separate quarter-size planes, V after U. With width
                    // 640, pixel (5, 3) reads entry 1 * 320 + 2 = 322 of each.
                    const size_t q = static_cast<size_t>(y / 2) * (width / 2) + x / 2;
                    U = bytes[px + q];
                    V = bytes[px + px / 4 + q];
                } else if (fourcc == Fourcc("YUYV")) {
                    // Two neighbouring pixels share four bytes: Y0 U Y1 V. For x = 5 in the first
                    // row p is 8, so Y is byte 10, U byte 9 and V byte 11.
                    const size_t p = (static_cast<size_t>(y) * width + (x & ~1)) * 2;
                    Y = bytes[p + (x & 1) * 2];
                    U = bytes[p + 1];
                    V = bytes[p + 3];
                } else {
                    // U and V stay at 128, so the sensor formats show as grey without any
                    // demosaicing.
                    Y = bytes[i * 2 + 1];  // 12-bit Bayer samples, high byte
                }
                const Rgb out = FromYuv(Y, U, V);
                memcpy(&rgb[i * 3], &out, 3);
            }
        }
    });
    return rgb;
}

// The host engine's test picture in a capture format.
std::shared_ptr<Picture> TestPicture(uint32_t fourcc, int w, int h, int channel) {
    // An unsupported format or a failed decode returns a picture without bytes, never a null
    // pointer. RunSource tests for that before it starts pushing.
    auto pic = std::make_shared<Picture>();
    pic->fourcc = fourcc;
    pic->width = w;
    pic->height = h;
    if (Compressed(fourcc)) {
        pic->bytes = QenJpegTestPicture(w, h, channel, 75);
        return pic;
    }
    const size_t raw = RawBytes(fourcc, w, h);
    if (raw == 0) return pic;
    // The JPEG test picture decoded gives the same bars as the recordings.
    const std::vector<uint8_t> rgb = DecodeJpeg(QenJpegTestPicture(w, h, channel, 90), w, h);
    if (rgb.empty()) return pic;
    pic->bytes.assign(raw, 0);
    const size_t px = static_cast<size_t>(w) * h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            uint8_t Y, U, V;
            ToYuv({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}, &Y, &U, &V);
            // Chroma is taken from the top-left pixel of each 2x2 block, without averaging, and
            // written once per block.
            const bool chroma = (x % 2 == 0) && (y % 2 == 0);
            const size_t c = static_cast<size_t>(y / 2) * w + x;
            if (fourcc == Fourcc("NV12")) {
                pic->bytes[i] = Y;
                if (chroma) pic->bytes[px + c] = U, pic->bytes[px + c + 1] = V;
            } else if (fourcc == Fourcc("NV21")) {
                pic->bytes[i] = Y;
                if (chroma) pic->bytes[px + c] = V, pic->bytes[px + c + 1] = U;
            } else if (fourcc == Fourcc("I420")) {
                pic->bytes[i] = Y;
                const size_t q = static_cast<size_t>(y / 2) * (w / 2) + x / 2;
                // With odd sizes q can run past the quarter plane, so the bound drops those
                // samples. For 3x3, px / 4 is 2 and pixel (2, 2) gives q = 2, which is skipped.
                if (chroma && q < px / 4) pic->bytes[px + q] = U, pic->bytes[px + px / 4 + q] = V;
            } else if (fourcc == Fourcc("YUYV")) {
                pic->bytes[i * 2] = Y;
                // The even pixel of a pair supplies U and the odd one V, filling the shared Y0 U
                // Y1 V group.
                pic->bytes[i * 2 + 1] = (x % 2 == 0) ? U : V;
            } else {
                // The 12-bit sample sits in the upper bits of a little-endian word, with luma's
                // low four bits repeated below it: Y 0xEB becomes 0xEBB0. Rgb24 reads back just
                // the high byte.
                pic->bytes[i * 2] = static_cast<uint8_t>(Y << 4);
                pic->bytes[i * 2 + 1] = Y;
            }
        }
    }
    return pic;
}

// What travels down the links. Copying it copies a pointer and an angle, so turning a frame leaves
// the shared pixels alone. The size helpers need a picture and swap its sides for a quarter turn:
// 640x480 at 90 reports 480x640.
struct Frame {
    std::shared_ptr<Picture> picture;
    int rotation = 0;  // degrees the picture is to be turned clockwise when shown
    int width() const { return rotation % 180 ? picture->height : picture->width; }
    int height() const { return rotation % 180 ? picture->width : picture->height; }
};

// One typed value. Callbacks use their own field and leave bytes empty.
struct Entry {
    int kind = 0;
    std::vector<uint8_t> bytes;  // ints little-endian, texts without NUL
    QEN_CALLBACK callback{};
};

// Keys stay in the order they were put and may repeat; the later one wins once they reach a
// plug-in's settings.
struct Structure {
    std::string name;
    std::vector<std::pair<std::string, Entry>> entries;
};

struct Pipe;

// One node of the graph. The downstream pointers do not own their targets, and pipe stays null
// until the plug-in is added. Formats keep the full history for the dump, while settings hold the
// latest value of each key and are what the running code reads.
struct Plugin {
    std::string type;
    std::string name;
    Pipe* pipe = nullptr;
    std::vector<Plugin*> downstream;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, Entry>>>> formats;  // in order set
    std::map<std::string, Entry> settings;

    // Sink and encoder state, touched only by the one source thread feeding it.
    int fd = -1;
    // Set after a failed open so that the sink reports once instead of retrying with each frame;
    // CloseSinks clears it for the next run.
    bool fdFailed = false;
    std::unique_ptr<QenAviWriter> avi;
    long frames = 0;
    // The encoder's last input and result. Holding lastIn keeps that picture alive, so its address
    // cannot be reused by a new one and mistaken for a match.
    std::shared_ptr<Picture> lastIn, lastOut;

    // A missing key, or a value under four bytes such as a one-byte bool, gives def. A flag read
    // through here must therefore be set as an integer.
    int Int(const char* key, int def) const {
        auto it = settings.find(key);
        if (it == settings.end() || it->second.bytes.size() < 4) return def;
        int32_t v;
        memcpy(&v, it->second.bytes.data(), 4);
        return v;
    }
    std::string Text(const char* key) const {
        auto it = settings.find(key);
        if (it == settings.end() || it->second.kind != QEN_KIND_TEXT) return "";
        return std::string(it->second.bytes.begin(), it->second.bytes.end());
    }
    bool Has(const char* key) const { return settings.count(key) != 0; }
};

// mutex and cv guard running, and the handler has a lock of its own, so posting does not hold up a
// stop request. The pipeline owns its plug-ins and their source threads, and the threads must be
// joined before it is destroyed.
struct Pipe {
    std::string name;
    QEN_BUS_HANDLER handler = nullptr;
    void* user = nullptr;
    std::vector<std::unique_ptr<Plugin>> plugins;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable cv;
    bool running = false;
    std::mutex busMutex;

    // The handler runs on the posting thread with busMutex held. It must not replace the handler
    // or cause another post on the same pipeline, since this mutex is not recursive. It must not
    // stop the pipeline from a source thread either, because that thread would join itself.
    void Post(const std::string& from, int code, const char* text, int param) {
        std::lock_guard<std::mutex> lock(busMutex);
        if (handler != nullptr) handler(from.c_str(), code, text, param, user);
    }
};

// Objects handed out are tagged so qen_object_delete knows what it frees.
enum class Kind : uint32_t { Pipe = 0x51504950, Structure = 0x51535452, Plugin = 0x51504c47 };
// The public handle. Its tag lets the As functions turn a null or wrong-kind handle into null,
// which the API reports as -1; the handle itself must still be alive.
struct Object {
    Kind kind;
    void* body;
};

Pipe* AsPipe(void* o) {
    auto* obj = static_cast<Object*>(o);
    return obj != nullptr && obj->kind == Kind::Pipe ? static_cast<Pipe*>(obj->body) : nullptr;
}
Structure* AsStructure(void* o) {
    auto* obj = static_cast<Object*>(o);
    return obj != nullptr && obj->kind == Kind::Structure ? static_cast<Structure*>(obj->body) : nullptr;
}
Plugin* AsPlugin(void* o) {
    auto* obj = static_cast<Object*>(o);
    return obj != nullptr && obj->kind == Kind::Plugin ? static_cast<Plugin*>(obj->body) : nullptr;
}

// Plug-in objects live as long as their plug-in: free ones here, those in a
// pipeline with it.
std::mutex gObjectsMutex;
std::map<Plugin*, std::unique_ptr<Object>> gPluginObjects;
// Owns plug-ins that no pipeline has taken yet. Being in this map is also what allows a plug-in to
// be added.
std::map<Plugin*, std::unique_ptr<Plugin>> gFreePlugins;

// The type names that can be made. Push handles the sinks, encoder and image processor by name and
// lets the rest pass frames on.
const char* const kTypes[] = {"qenv4l2src", "qenqueue", "qentee", "qenvideoenc", "qenfakefilter", "qenimagepp",
                              "qenfakesink", "qendispsink", "qenfilesink", "qenavbsink"};

// Lets the environment make chosen types fail to be created. "qentee,qenfilesink" fails those two;
// items are compared exactly, so a space after the comma prevents a match.
bool TypeFails(const std::string& type) {
    const char* fail = getenv("BB_QEN_FAIL");
    if (fail == nullptr) return false;
    std::stringstream ss(fail);
    std::string item;
    while (std::getline(ss, item, ',')) {
        if (item == type) return true;
    }
    return false;
}

// Declared early because Encode and Push call each other.
void Push(Plugin* p, const Frame& f);

// Scales the picture into the window by nearest neighbour, applies the rotation and writes the
// visible rows to the framebuffer. The device opens on the first frame, even when the display is
// disabled.
void DrawDisplay(Plugin* p, const Frame& f) {
    if (p->fd < 0 && !p->fdFailed) {
        std::string dev = p->Text("device");
        if (dev.empty()) dev = "/dev/fb0";
        p->fd = BoardOpen(dev.c_str(), O_WRONLY | O_CLOEXEC);
        if (p->fd < 0) {
            p->fdFailed = true;
            BbLogPrint(gQenLog, -1, "%s: no display %s, frames are dropped\n", p->name.c_str(), dev.c_str());
            p->pipe->Post(p->name, QenError(QEN_CATEGORY_CAPTURE, QEN_ERR_OPEN), "display cannot be opened", 0);
        }
    }
    if (p->fd < 0 || p->Int("enable", 1) == 0) return;
    const std::vector<uint8_t>& rgb = f.picture->Rgb24();
    if (rgb.empty()) return;
    const int dx = p->Int("dispx", 0), dy = p->Int("dispy", 0);
    const int dw = p->Int("dispw", kBoardFbWidth), dh = p->Int("disph", kBoardFbHeight);
    if (dw <= 0 || dh <= 0) return;
    // Only the part of the window on the screen is drawn. With dispx -10 and dispw 100 this covers
    // columns 0 to 89, while the scaling below still counts from -10, so the picture is cropped,
    // not squeezed.
    const int x0 = std::max(dx, 0), x1 = std::min(dx + dw, kBoardFbWidth);
    const int y0 = std::max(dy, 0), y1 = std::min(dy + dh, kBoardFbHeight);
    if (x0 >= x1 || y0 >= y1) return;
    const int W = f.picture->width, H = f.picture->height;
    const int rw = f.width(), rh = f.height();
    std::vector<uint8_t> row(static_cast<size_t>(x1 - x0) * 4);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // The point of the turned picture, then of the picture as captured.
            const int u = static_cast<int>(static_cast<int64_t>(x - dx) * rw / dw);
            // 64-bit products keep large offsets from overflowing. As the offset stays below dh,
            // the result stays below rh: row 99 of a 100-row window on a 480-row picture reads 99
            // * 480 / 100 = 475.
            const int v = static_cast<int>(static_cast<int64_t>(y - dy) * rh / dh);
            int sx = u, sy = v;
            switch (f.rotation) {
                // Undoes the clockwise turn. At 90 degrees the shown top-left (0, 0) comes from
                // column 0, row H - 1, the bottom-left of the captured picture.
                case 90: sx = v, sy = H - 1 - u; break;
                case 180: sx = W - 1 - u, sy = H - 1 - v; break;
                case 270: sx = W - 1 - v, sy = u; break;
                default: break;
            }
            const uint8_t* s = &rgb[(static_cast<size_t>(sy) * W + sx) * 3];
            uint8_t* d = &row[static_cast<size_t>(x - x0) * 4];
            // The framebuffer takes blue, green, red and then an opaque fourth byte.
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 0xFF;
        }
        if (pwrite(p->fd, row.data(), row.size(), static_cast<off_t>(y) * kBoardFbStride + x0 * 4) < 0) {
            BbLogPrint(gQenLog, -1, "%s: display write failed\n", p->name.c_str());
            return;
        }
    }
}

// Dumps a window of frames. A negative or missing count writes nothing, and zero sets no limit.
// With skip 2 and count 3, frames 3, 4 and 5 are written. Compressed pictures go into an AVI and
// raw ones are appended bare; either way the pixels are stored unturned.
void WriteFile(Plugin* p, const Frame& f) {
    const int count = p->Int("count", -1);
    if (count < 0) return;
    ++p->frames;
    if (p->frames <= p->Int("skip", 0)) return;
    if (count > 0 && p->frames - p->Int("skip", 0) > count) return;
    const std::string path = p->Text("filepath");
    if (path.empty() || p->fdFailed) return;
    const Picture& pic = *f.picture;
    if (Compressed(pic.fourcc)) {
        if (!p->avi) {
            p->avi = std::make_unique<QenAviWriter>();
            QenAviWriter::Format fmt;
            // The AVI takes its size from the first compressed picture that passes the skip count,
            // which is why it opens here and not at start.
            fmt.width = pic.width;
            fmt.height = pic.height;
            fmt.fps = std::max(1, p->Int("fps", 30));
            if (!p->avi->Open(path, fmt)) {
                p->avi.reset();
                p->fdFailed = true;
                p->pipe->Post(p->name, QenError(QEN_CATEGORY_CAPTURE, QEN_ERR_OPEN), "file cannot be opened", 0);
                return;
            }
        }
        p->avi->WriteVideo(pic.bytes.data(), pic.bytes.size(), 0);
    } else {
        if (p->fd < 0) {
            p->fd = BoardOpen(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (p->fd < 0) {
                p->fdFailed = true;
                BbLogPrint(gQenLog, -1, "%s: %s cannot be opened\n", p->name.c_str(), path.c_str());
                p->pipe->Post(p->name, QenError(QEN_CATEGORY_CAPTURE, QEN_ERR_OPEN), "file cannot be opened", 0);
                return;
            }
        }
        if (write(p->fd, pic.bytes.data(), pic.bytes.size()) != static_cast<ssize_t>(pic.bytes.size()))
            BbLogPrint(gQenLog, -1, "%s: short write\n", p->name.c_str());
    }
    // The counter moves on with each frame, so this equality holds once per run: with skip 2 and
    // count 3, at frame 5. A failed open returns earlier and does not announce completion.
    if (count > 0 && p->frames - p->Int("skip", 0) == count) p->pipe->Post(p->name, 4, "dump done", count);
}

void Encode(Plugin* p, const Frame& f) {
    // Pictures are compared by identity. A source repeats one picture for its whole run, so it is
    // encoded once and then reused; new encoder settings take effect with a new picture or after a
    // stop.
    if (f.picture != p->lastIn) {
        const int w = p->Int("encwidth", f.width()), h = p->Int("encheight", f.height());
        auto out = std::make_shared<Picture>();
        out->fourcc = Fourcc("MJPG");
        out->width = w;
        out->height = h;
        const std::vector<uint8_t>& rgb = f.picture->Rgb24();
        // Nothing is scaled or turned here, so the real pixels are encoded only at their own size.
        // Any other size yields the test picture for "index": a 640x480 frame turned by 90 asks
        // for 480x640 by default and lands there.
        if (!rgb.empty() && w == f.picture->width && h == f.picture->height) {
            out->bytes = QenJpegEncode(w, h, 75, [&rgb, w](int y) { return &rgb[static_cast<size_t>(y) * w * 3]; });
        } else {
            out->bytes = QenJpegTestPicture(w, h, p->Int("index", 0), 75);
        }
        p->lastIn = f.picture;
        p->lastOut = out;
    }
    // An empty result stays cached, so the error is posted for each frame that repeats the
    // picture.
    if (p->lastOut->bytes.empty()) {
        p->pipe->Post(p->name, QenError(QEN_CATEGORY_ENCODER, QEN_ERR_BUFFER), "buffer error", 0);
        return;
    }
    // A fresh frame starts with rotation 0, so a turn requested upstream does not continue past
    // the encoder.
    Frame out;
    out.picture = p->lastOut;
    for (Plugin* d : p->downstream) Push(d, out);
}

// Runs on the source's thread and finishes each branch, in link order, before starting the next,
// so a slow sink delays those after it. The links must not form a loop, or the recursion would not
// end.
void Push(Plugin* p, const Frame& f) {
    if (p->type == "qenfilesink") return WriteFile(p, f);
    if (p->type == "qendispsink") return DrawDisplay(p, f);
    if (p->type == "qenfakesink" || p->type == "qenavbsink") return;
    if (p->type == "qenvideoenc") return Encode(p, f);
    Frame out = f;
    // Only the angle changes, and turns add up: 270 plus 180 gives 450 % 360 = 90. DrawDisplay
    // applies it to pixels.
    if (p->type == "qenimagepp" && p->Int("enable", 1) != 0) out.rotation = (f.rotation + p->Int("degree", 0)) % 360;
    for (Plugin* d : p->downstream) Push(d, out);
}

// Body of a source thread. If no picture can be made it posts an error and ends, while the
// pipeline still counts as running until Stop joins it.
void RunSource(Pipe* pipe, Plugin* src) {
    const int w = src->Int("width", 640), h = src->Int("height", 480);
    const uint32_t fourcc = static_cast<uint32_t>(src->Int("pixelformat", static_cast<int>(Fourcc("NV12"))));
    int fpsD = src->Int("fps_d", 30), fpsN = src->Int("fps_n", 1);
    if (fpsD <= 0) fpsD = 30;
    if (fpsN <= 0) fpsN = 1;
    Frame frame;
    if (w > 0 && h > 0 && w <= 8192 && h <= 8192) frame.picture = TestPicture(fourcc, w, h, src->Int("channel", 0));
    if (!frame.picture || frame.picture->bytes.empty()) {
        BbLogPrint(gQenLog, -1, "%s: no picture of %dx%d in %08x\n", src->name.c_str(), w, h, fourcc);
        pipe->Post(src->name, QenError(QEN_CATEGORY_CAPTURE, QEN_ERR_TIMEOUT), "no frame", 0);
        return;
    }
    // fps_d is the frame count and fps_n the seconds they take: 30 and 1 give 33333 microseconds,
    // 25 and 1 give 40000.
    const auto period = std::chrono::microseconds(1000000LL * fpsN / fpsD);
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(pipe->mutex);
    while (pipe->running) {
        // The lock is dropped while frames travel so that Stop can clear running during a slow
        // write; the loop sees it after the push.
        lock.unlock();
        for (Plugin* d : src->downstream) Push(d, frame);
        lock.lock();
        // Deadlines advance from the schedule, not from the current time, so a late frame shortens
        // the next wait and the average rate holds. The predicate ends the wait early on a stop.
        next += period;
        pipe->cv.wait_until(lock, next, [pipe] { return !pipe->running; });
    }
}

// Takes no lock, so the source threads must already be joined. Clearing the counters and cached
// pictures makes the next run apply skip and count afresh and reopen its outputs.
void CloseSinks(Pipe* pipe) {
    for (auto& p : pipe->plugins) {
        if (p->avi) {
            p->avi->Close();
            p->avi.reset();
        }
        if (p->fd >= 0) close(p->fd);
        p->fd = -1;
        p->fdFailed = false;
        p->frames = 0;
        p->lastIn.reset();
        p->lastOut.reset();
    }
}

void Stop(Pipe* pipe) {
    {
        // Clearing the flag under the mutex keeps a source from testing it and then missing the
        // notification before it sleeps. The sinks close after the joins, when the last push is
        // over.
        std::lock_guard<std::mutex> lock(pipe->mutex);
        pipe->running = false;
    }
    pipe->cv.notify_all();
    for (auto& t : pipe->threads) t.join();
    pipe->threads.clear();
    CloseSinks(pipe);
}

// Text form of a value for the dump: buffers become spaced hex, so bytes 1 and 171 read "01 ab",
// and a callback shows just that word.
std::string Value(const Entry& e) {
    char buf[32];
    switch (e.kind) {
        case QEN_KIND_INT:
        case QEN_KIND_UINT: {
            int32_t v = 0;
            memcpy(&v, e.bytes.data(), std::min<size_t>(4, e.bytes.size()));
            snprintf(buf, sizeof buf, e.kind == QEN_KIND_INT ? "%d" : "%u", e.kind == QEN_KIND_INT ? v : static_cast<uint32_t>(v));
            return buf;
        }
        case QEN_KIND_BOOL: return e.bytes.empty() || e.bytes[0] == 0 ? "false" : "true";
        case QEN_KIND_TEXT: return std::string(e.bytes.begin(), e.bytes.end());
        case QEN_KIND_BUFFER: {
            std::string s;
            for (size_t i = 0; i < e.bytes.size(); ++i) {
                snprintf(buf, sizeof buf, "%s%02x", i ? " " : "", e.bytes[i]);
                s += buf;
            }
            return s;
        }
        default: return "callback";
    }
}

}  // namespace

void* qen_pipe_new(const char* name) {
    auto* pipe = new Pipe;
    pipe->name = name != nullptr ? name : "";
    return new Object{Kind::Pipe, pipe};
}

// Post holds the same lock during a call, so once this returns the previous handler is no longer
// running and its user data is out of use here.
int qen_pipe_set_bus_handler(void* pipeObj, QEN_BUS_HANDLER handler, void* user) {
    Pipe* pipe = AsPipe(pipeObj);
    if (pipe == nullptr) return -1;
    std::lock_guard<std::mutex> lock(pipe->busMutex);
    pipe->handler = handler;
    pipe->user = user;
    return 0;
}

// Returns null for an unknown type or one made to fail. The handle belongs to the registry and
// later goes with the pipeline; a null name falls back to the type.
void* qen_plugin_new(const char* type, const char* name) {
    if (type == nullptr) return nullptr;
    if (std::find_if(std::begin(kTypes), std::end(kTypes), [type](const char* t) { return strcmp(t, type) == 0; }) ==
            std::end(kTypes) ||
        TypeFails(type)) {
        BbLogPrint(gQenLog, 0, "plug-in type %s cannot be made\n", type);
        return nullptr;
    }
    auto plugin = std::make_unique<Plugin>();
    plugin->type = type;
    plugin->name = name != nullptr ? name : type;
    Plugin* raw = plugin.get();
    std::lock_guard<std::mutex> lock(gObjectsMutex);
    auto obj = std::make_unique<Object>(Object{Kind::Plugin, raw});
    Object* handle = obj.get();
    gPluginObjects[raw] = std::move(obj);
    gFreePlugins[raw] = std::move(plugin);
    return handle;
}

int qen_pipe_add_plugin(void* pipeObj, void* pluginObj) {
    Pipe* pipe = AsPipe(pipeObj);
    Plugin* plugin = AsPlugin(pluginObj);
    if (pipe == nullptr || plugin == nullptr) return -1;
    std::lock_guard<std::mutex> lock(gObjectsMutex);
    // Only a plug-in still in the free map can be taken, so adding it twice, or to a second
    // pipeline, returns -1.
    auto it = gFreePlugins.find(plugin);
    if (it == gFreePlugins.end()) return -1;
    // Sinks and encoders post errors through this pointer, so whatever is linked below a source
    // must be added before playing.
    plugin->pipe = pipe;
    pipe->plugins.push_back(std::move(it->second));
    gFreePlugins.erase(it);
    return 0;
}

// Any type may have several outputs, and linking the same pair twice delivers each frame twice.
// Only a link to itself is refused, so callers must keep longer loops out.
int qen_plugin_link(void* upObj, void* downObj) {
    Plugin* up = AsPlugin(upObj);
    Plugin* down = AsPlugin(downObj);
    if (up == nullptr || down == nullptr || up == down) return -1;
    up->downstream.push_back(down);
    return 0;
}

void* qen_structure_new(const char* name) {
    auto* s = new Structure;
    s->name = name != nullptr ? name : "";
    return new Object{Kind::Structure, s};
}

// Copies the value, so the caller's memory may go afterwards. Size limits only text and buffers;
// integers read four bytes, a bool one and a callback its full struct, whatever size says. Text
// stops at its first NUL or at size, so "abc" with size 4 stores three bytes.
int qen_structure_putvar1(void* structObj, int kind, const char* key, int size, const void* value) {
    Structure* s = AsStructure(structObj);
    if (s == nullptr || key == nullptr || value == nullptr || size < 0) return -1;
    Entry e;
    e.kind = kind;
    const auto* v = static_cast<const uint8_t*>(value);
    switch (kind) {
        case QEN_KIND_INT:
        case QEN_KIND_UINT: e.bytes.assign(v, v + 4); break;
        case QEN_KIND_BOOL: e.bytes.assign(v, v + 1); break;
        case QEN_KIND_TEXT: e.bytes.assign(v, v + strnlen(static_cast<const char*>(value), static_cast<size_t>(size))); break;
        case QEN_KIND_BUFFER: e.bytes.assign(v, v + size); break;
        case QEN_KIND_CALLBACK: memcpy(&e.callback, value, sizeof e.callback); break;
        default: return -1;
    }
    s->entries.emplace_back(key, std::move(e));
    return 0;
}

int qen_plugin_setformat(void* pluginObj, void* structObj) {
    Plugin* p = AsPlugin(pluginObj);
    Structure* s = AsStructure(structObj);
    if (p == nullptr || s == nullptr) return -1;
    // Entries are copied, so the structure may be deleted or reused. Setting fps to 30 and later
    // to 15 leaves 15 in the settings, while the dump lists both.
    p->formats.emplace_back(s->name, s->entries);
    for (const auto& [key, e] : s->entries) p->settings[key] = e;
    return 0;
}

int qen_object_delete(void* object) {
    auto* obj = static_cast<Object*>(object);
    if (obj == nullptr) return -1;
    if (Structure* s = AsStructure(obj)) {
        delete s;
    } else if (Pipe* pipe = AsPipe(obj)) {
        // The threads must be joined first: they use the plug-ins, and destroying a joinable
        // std::thread ends the program.
        Stop(pipe);
        std::lock_guard<std::mutex> lock(gObjectsMutex);
        // The plug-ins' handles are released while the pipeline still holds the pointers that key
        // the map; after this the caller's plug-in handles are dangling.
        for (auto& p : pipe->plugins) gPluginObjects.erase(p.get());
        delete pipe;
    } else {
        return -1;  // plug-ins go with their pipeline
    }
    delete obj;
    return 0;
}

// Accepts only NULL and PLAYING. Playing twice is harmless and starts no second set of threads; a
// source added while playing starts with the next run.
int qen_pipe_set_state(void* pipeObj, int state) {
    Pipe* pipe = AsPipe(pipeObj);
    if (pipe == nullptr) return -1;
    if (state == QEN_STATE_NULL) {
        Stop(pipe);
        return 0;
    }
    if (state != QEN_STATE_PLAYING) return -1;
    {
        std::lock_guard<std::mutex> lock(pipe->mutex);
        if (pipe->running) return 0;
        // Set before any thread starts, since RunSource leaves its loop as soon as it finds this
        // false.
        pipe->running = true;
    }
    if (const char* dump = getenv("BB_QEN_DUMP")) qen_pipe_dump(pipeObj, dump);
    for (auto& p : pipe->plugins) {
        if (p->type == "qenv4l2src") {
            // The file sinks write at the capture rate.
            for (auto& q : pipe->plugins)
                if (q->type == "qenfilesink" && !q->Has("fps")) {
                    Entry e;
                    e.kind = QEN_KIND_INT;
                    int32_t fps = std::max(1, p->Int("fps_d", 30) / std::max(1, p->Int("fps_n", 1)));
                    e.bytes.assign(reinterpret_cast<uint8_t*>(&fps), reinterpret_cast<uint8_t*>(&fps) + 4);
                    q->settings["fps"] = e;
                }
            pipe->threads.emplace_back(RunSource, pipe, p.get());
        }
    }
    // Posted after the threads start, so a source's error can reach the handler before this
    // message.
    pipe->Post(pipe->name, QEN_STATE_PLAYING, "playing", 0);
    return 0;
}

// Writes the graph as text: the pipeline, each plug-in followed by its settings in the order
// given, then the links, so both names of a link have already appeared. A rate derived at start is
// not listed, because the lines come from formats. A short write counts as failure.
int qen_pipe_dump(void* pipeObj, const char* path) {
    Pipe* pipe = AsPipe(pipeObj);
    if (pipe == nullptr || path == nullptr) return -1;
    std::string text = "pipe " + pipe->name + "\n";
    for (const auto& p : pipe->plugins) {
        text += "plugin " + p->name + " " + p->type + "\n";
        for (const auto& [fmt, entries] : p->formats)
            for (const auto& [key, e] : entries)
                text += "set " + p->name + " " + fmt + " " + key + " " + std::to_string(e.kind) + " " + Value(e) + "\n";
    }
    for (const auto& p : pipe->plugins)
        for (Plugin* d : p->downstream) text += "link " + p->name + " " + d->name + "\n";
    const int fd = BoardOpen(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok ? 0 : -1;
}
