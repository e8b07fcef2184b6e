#include "qenbb_rtsp.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <jpeglib.h>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "BbLog.h"

namespace {

BB_LOG_TAG(gRtspLog, "[QENBB] ", "BB_DEBUG_QENBB");

using Steady = std::chrono::steady_clock;

// What the live pipeline's need-data asks for; outlives the stream when a
// pipeline is still being taken down, and then ends it.
struct LiveFeed {
    std::mutex mu;
    bool open = true;
    QenRtspFrames frames;
    std::atomic<int> channel{0};
    int fps = 30;
};

// One media (one pipeline) of the live factory: its own frame clock.
struct LiveMedia {
    // GStreamer calls need-data one at a time, but maybe from another thread
    // after a state change; the lock makes that order plain.
    std::mutex mu;
    std::shared_ptr<LiveFeed> feed;
    uint64_t frame = 0;
    Steady::time_point start;
    QenRtspPicture last;
    QenRtspPicture sent;  // last, with the standard tables
    int width = 0, height = 0;  // of the caps set
};

struct Server {
    int kind = 0;  // 1 live, 2 VOD
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GstRTSPServer* server = nullptr;
    guint source = 0;
    std::thread thread;
    std::shared_ptr<LiveFeed> feed;
    std::string vodPath;
};

std::mutex gMu;  // one start or stop at a time
std::unique_ptr<Server> gServer;

// libjpeg's errors end the one call that met them.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void OnJpegError(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }

// The picture with the standard Huffman tables, losslessly (its coefficients
// are copied): MJPEG over RTP carries no tables, so a receiver decodes only
// those. The engine writes optimised tables. Empty on a broken picture.
std::vector<uint8_t> StandardTables(const uint8_t* data, size_t size) {
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    JpegError inErr{}, outErr{};
    in.err = jpeg_std_error(&inErr.mgr);
    inErr.mgr.error_exit = OnJpegError;
    out.err = jpeg_std_error(&outErr.mgr);
    outErr.mgr.error_exit = OnJpegError;
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    std::vector<uint8_t> result;
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    if (setjmp(inErr.jump) == 0 && setjmp(outErr.jump) == 0) {
        jpeg_mem_src(&in, data, static_cast<unsigned long>(size));
        jpeg_read_header(&in, TRUE);
        jvirt_barray_ptr* coef = jpeg_read_coefficients(&in);
        jpeg_copy_critical_parameters(&in, &out);
        out.optimize_coding = FALSE;
        jpeg_mem_dest(&out, &mem, &memSize);
        jpeg_write_coefficients(&out, coef);
        jpeg_finish_compress(&out);
        jpeg_finish_decompress(&in);
        result.assign(mem, mem + memSize);
    }
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    free(mem);
    return result;
}

// The part of an engine frame that holds the picture: up to the comment
// segments that pad it to the bit rate (after the scan; the scan itself
// never holds FF FE).
size_t PictureBytes(const uint8_t* data, size_t size) {
    size_t i = 2;
    while (i + 4 <= size && data[i] == 0xFF && data[i + 1] != 0xDA) i += 2 + (static_cast<size_t>(data[i + 2]) << 8 | data[i + 3]);
    for (; i + 1 < size; ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xFE) return i;
    }
    return size;
}

// The size in a JPEG's frame header (SOF0 to SOF2); false when none is found.
bool JpegSize(const std::vector<uint8_t>& j, int* width, int* height) {
    size_t i = 2;
    while (i + 9 <= j.size() && j[i] == 0xFF) {
        const uint8_t marker = j[i + 1];
        const size_t len = static_cast<size_t>(j[i + 2]) << 8 | j[i + 3];
        if (marker >= 0xC0 && marker <= 0xC2) {
            *height = j[i + 5] << 8 | j[i + 6];
            *width = j[i + 7] << 8 | j[i + 8];
            return *width > 0 && *height > 0;
        }
        i += 2 + len;
    }
    return false;
}

void NeedData(GstAppSrc* src, guint, gpointer data) {
    auto* m = static_cast<LiveMedia*>(data);
    std::lock_guard<std::mutex> mediaLock(m->mu);
    const GstClockTime duration = GST_SECOND / static_cast<uint64_t>(m->feed->fps);
    if (m->frame == 0) m->start = Steady::now();
    // Real-time pacing: the frame is handed over when it is due.
    const auto due = m->start + std::chrono::nanoseconds(m->frame * duration);
    if (due > Steady::now()) std::this_thread::sleep_until(due);
    QenRtspPicture pic;
    {
        std::lock_guard<std::mutex> lock(m->feed->mu);
        if (!m->feed->open) {
            gst_app_src_end_of_stream(src);
            return;
        }
        pic = m->feed->frames(m->feed->channel.load());
    }
    // A channel without a picture of its own keeps showing the last one.
    if (pic == nullptr || pic->empty()) pic = m->last;
    if (pic == nullptr) {
        gst_app_src_end_of_stream(src);
        return;
    }
    if (pic != m->last || m->sent == nullptr) {
        m->sent = std::make_shared<const std::vector<uint8_t>>(StandardTables(pic->data(), pic->size()));
    }
    m->last = pic;
    pic = m->sent;
    if (pic->empty()) {
        gst_app_src_end_of_stream(src);
        return;
    }
    // The payloader takes the picture's size from the caps; a channel of
    // another size renegotiates them.
    int width = 0, height = 0;
    if (JpegSize(*pic, &width, &height) && (width != m->width || height != m->height)) {
        GstCaps* caps = gst_caps_new_simple("image/jpeg", "framerate", GST_TYPE_FRACTION, m->feed->fps, 1, "width",
                                            G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
        gst_app_src_set_caps(src, caps);
        gst_caps_unref(caps);
        m->width = width;
        m->height = height;
    }
    GstBuffer* buf = gst_buffer_new_memdup(pic->data(), pic->size());
    GST_BUFFER_PTS(buf) = m->frame * duration;
    GST_BUFFER_DURATION(buf) = duration;
    ++m->frame;
    gst_app_src_push_buffer(src, buf);
}

void FreeLiveMedia(gpointer data) {
    auto* m = static_cast<LiveMedia*>(data);
    { std::lock_guard<std::mutex> lock(m->mu); }  // after the last need-data
    delete m;
}

void ConfigureLive(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data) {
    auto* s = static_cast<Server*>(data);
    GstElement* bin = gst_rtsp_media_get_element(media);
    GstElement* src = gst_bin_get_by_name_recurse_up(GST_BIN(bin), "src");
    if (src != nullptr) {
        auto* m = new LiveMedia;
        m->feed = s->feed;
        GstAppSrcCallbacks cb{};
        cb.need_data = NeedData;
        gst_app_src_set_callbacks(GST_APP_SRC(src), &cb, m, FreeLiveMedia);
        gst_object_unref(src);
    }
    gst_object_unref(bin);
}

// The clip's frames on their way to the payloader: each new picture gets
// the standard tables; the frames that repeat it reuse the result.
struct VodTables {
    std::mutex mu;  // as LiveMedia's
    std::vector<uint8_t> key;
    GstBuffer* out = nullptr;
};

void FreeVodTables(gpointer data) {
    auto* t = static_cast<VodTables*>(data);
    { std::lock_guard<std::mutex> lock(t->mu); }  // after the last buffer
    if (t->out != nullptr) gst_buffer_unref(t->out);
    delete t;
}

GstPadProbeReturn ToStandardTables(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* t = static_cast<VodTables*>(data);
    std::lock_guard<std::mutex> lock(t->mu);
    GstBuffer* buf = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buf == nullptr || !gst_buffer_map(buf, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
    const size_t keyLen = PictureBytes(map.data, map.size);
    if (t->out == nullptr || t->key.size() != keyLen || memcmp(t->key.data(), map.data, keyLen) != 0) {
        std::vector<uint8_t> pic = StandardTables(map.data, map.size);
        if (t->out != nullptr) gst_buffer_unref(t->out);
        t->out = pic.empty() ? nullptr : gst_buffer_new_memdup(pic.data(), pic.size());
        t->key.assign(map.data, map.data + keyLen);
    }
    gst_buffer_unmap(buf, &map);
    if (t->out == nullptr) return GST_PAD_PROBE_DROP;
    GstBuffer* copy = gst_buffer_copy(t->out);  // shares the memory
    gst_buffer_copy_into(copy, buf, GST_BUFFER_COPY_TIMESTAMPS, 0, static_cast<gsize>(-1));
    gst_buffer_unref(buf);
    GST_PAD_PROBE_INFO_DATA(info) = copy;
    return GST_PAD_PROBE_OK;
}

void ConfigureVod(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data) {
    auto* s = static_cast<Server*>(data);
    GstElement* bin = gst_rtsp_media_get_element(media);
    GstElement* file = gst_bin_get_by_name_recurse_up(GST_BIN(bin), "file");
    // The location is set on the element, never spliced into the pipeline's
    // text, so no name of a clip can change the pipeline.
    if (file != nullptr) {
        g_object_set(file, "location", s->vodPath.c_str(), nullptr);
        gst_object_unref(file);
    }
    GstElement* pay = gst_bin_get_by_name_recurse_up(GST_BIN(bin), "pay0");
    if (pay != nullptr) {
        GstPad* sink = gst_element_get_static_pad(pay, "sink");
        gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, ToStandardTables, new VodTables, FreeVodTables);
        gst_object_unref(sink);
        gst_object_unref(pay);
    }
    gst_object_unref(bin);
}

GstRTSPFilterResult RemoveClient(GstRTSPServer*, GstRTSPClient*, gpointer) { return GST_RTSP_FILTER_REMOVE; }
GstRTSPFilterResult RemoveSession(GstRTSPSessionPool*, GstRTSPSession*, gpointer) { return GST_RTSP_FILTER_REMOVE; }

// Sessions of clients that vanished without a TEARDOWN end at their time-out.
gboolean Cleanup(gpointer data) {
    auto* s = static_cast<Server*>(data);
    GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(s->server);
    gst_rtsp_session_pool_cleanup(pool);
    g_object_unref(pool);
    return G_SOURCE_CONTINUE;
}

// On the server's own thread: every client and session goes, then the loop.
gboolean Shutdown(gpointer data) {
    auto* s = static_cast<Server*>(data);
    gst_rtsp_server_client_filter(s->server, RemoveClient, nullptr);
    GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(s->server);
    gst_rtsp_session_pool_filter(pool, RemoveSession, nullptr);
    g_object_unref(pool);
    g_main_loop_quit(s->loop);
    return G_SOURCE_REMOVE;
}

void Destroy(Server* s) {
    if (s->source != 0) {
        GSource* src = g_main_context_find_source_by_id(s->context, s->source);
        if (src != nullptr) g_source_destroy(src);
    }
    if (s->server != nullptr) g_object_unref(s->server);
    if (s->loop != nullptr) g_main_loop_unref(s->loop);
    if (s->context != nullptr) g_main_context_unref(s->context);
}

int Start(const QenRtspWhere& where, std::unique_ptr<Server> s, const char* launch,
          void (*configure)(GstRTSPMediaFactory*, GstRTSPMedia*, gpointer)) {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
    if (gServer != nullptr) {
        BbLogPrint(gRtspLog, 0, "stream refused: one already runs\n");
        return -1;
    }
    std::string mount = where.mount;
    if (mount.empty() || mount[0] != '/') mount.insert(0, "/");
    const std::string port = std::to_string(where.port);
    s->context = g_main_context_new();
    s->loop = g_main_loop_new(s->context, FALSE);
    s->server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(s->server, where.address.c_str());
    gst_rtsp_server_set_service(s->server, port.c_str());
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(s->server);
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launch);
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    gst_rtsp_media_factory_set_protocols(factory,
                                         static_cast<GstRTSPLowerTrans>(GST_RTSP_LOWER_TRANS_UDP | GST_RTSP_LOWER_TRANS_TCP));
    g_signal_connect(factory, "media-configure", G_CALLBACK(configure), s.get());
    gst_rtsp_mount_points_add_factory(mounts, mount.c_str(), factory);  // takes the factory
    g_object_unref(mounts);
    s->source = gst_rtsp_server_attach(s->server, s->context);
    if (s->source == 0) {
        BbLogPrint(gRtspLog, -1, "stream: cannot listen on %s:%d\n", where.address.c_str(), where.port);
        Destroy(s.get());
        return -1;
    }
    GSource* tick = g_timeout_source_new_seconds(2);
    g_source_set_callback(tick, Cleanup, s.get(), nullptr);
    g_source_attach(tick, s->context);
    g_source_unref(tick);
    GMainLoop* loop = s->loop;
    GMainContext* context = s->context;
    s->thread = std::thread([loop, context] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    BbLogPrint(gRtspLog, 1, "stream %s on rtsp://%s:%d%s\n", s->kind == 1 ? "live" : "vod", where.address.c_str(),
               where.port, mount.c_str());
    gServer = std::move(s);
    return 0;
}

}  // namespace

bool QenRtspAvailable() { return true; }

int QenRtspStartLive(const QenRtspWhere& where, int channel, int fps, QenRtspFrames frames) {
    std::lock_guard<std::mutex> lock(gMu);
    auto s = std::make_unique<Server>();
    s->kind = 1;
    s->feed = std::make_shared<LiveFeed>();
    s->feed->frames = std::move(frames);
    s->feed->channel = channel;
    s->feed->fps = fps > 0 && fps <= 60 ? fps : 30;
    return Start(where, std::move(s), "( appsrc name=src is-live=true format=time ! rtpjpegpay name=pay0 pt=26 )",
                 ConfigureLive);
}

int QenRtspStartVod(const QenRtspWhere& where, const std::string& hostPath) {
    std::lock_guard<std::mutex> lock(gMu);
    auto s = std::make_unique<Server>();
    s->kind = 2;
    s->vodPath = hostPath;
    return Start(where, std::move(s),
                 "( filesrc name=file ! avidemux name=d d.video_0 ! queue ! rtpjpegpay name=pay0 pt=26 )",
                 ConfigureVod);
}

int QenRtspSetChannel(int channel) {
    std::lock_guard<std::mutex> lock(gMu);
    if (gServer == nullptr || gServer->kind != 1) return -1;
    gServer->feed->channel = channel;
    return 0;
}

int QenRtspStop() {
    std::lock_guard<std::mutex> lock(gMu);
    if (gServer == nullptr) return 0;
    std::unique_ptr<Server> s = std::move(gServer);
    if (s->feed != nullptr) {
        std::lock_guard<std::mutex> feedLock(s->feed->mu);
        s->feed->open = false;
        s->feed->frames = nullptr;
    }
    g_main_context_invoke(s->context, Shutdown, s.get());
    if (s->thread.joinable()) s->thread.join();
    Destroy(s.get());
    BbLogPrint(gRtspLog, 1, "stream stopped\n");
    return 0;
}

int QenRtspKind() {
    std::lock_guard<std::mutex> lock(gMu);
    return gServer != nullptr ? gServer->kind : 0;
}
