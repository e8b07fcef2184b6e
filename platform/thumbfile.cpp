// The reading side of the thumbnail library: the recorder's JPEG thumbnails
// decoded with libjpeg and scaled to the caller's picture size.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// libjpeg needs size_t and FILE first.
#include <jpeglib.h>

#include "BbLog.h"
#include "thumb.h"

namespace {

BB_LOG_TAG(gLog, "[THUMB] ", "BB_DEBUG_THUMB");

// The handle holds nothing but a tag: no fetch leaves any state in it for the next one, and the
// caller's picture size travels in the record instead.
struct Reader {
    int magic;
};
constexpr int kMagic = 0x7468756d;

// mgr has to stay the first member. libjpeg only knows the jpeg_error_mgr pointer, and OnError
// casts that pointer back to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg expects error_exit not to return, so a fatal error jumps back to the setjmp in Decode.
void OnError(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void Quiet(j_common_ptr) {}

// Decodes a whole JPEG into RGB rows; false for anything broken or cut
// short (libjpeg only warns on a truncated stream).
bool Decode(const uint8_t* data, int size, std::vector<uint8_t>* rgb, int* w, int* h) {
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.output_message = Quiet;
    // Armed before the decompressor is created, so a failure in any later libjpeg call lands here.
    // cinfo starts zeroed, which lets the destroy call work even when creation itself failed.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<uint8_t*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Set between reading the header, which fills in the defaults, and starting the decoder. A
    // grey JPEG then also comes out with three components.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *w = static_cast<int>(cinfo.output_width);
    *h = static_cast<int>(cinfo.output_height);
    // Bounds the buffer below: 4096 x 4096 x 3 is 50,331,648 bytes at the most.
    if (*w <= 0 || *h <= 0 || *w > 4096 || *h > 4096 || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    rgb->assign(static_cast<size_t>(*w) * static_cast<size_t>(*h) * 3, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb->data() + static_cast<size_t>(cinfo.output_scanline) * static_cast<size_t>(*w) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // Read after the finish call, so that warnings about the end of the stream count too.
    const bool whole = err.mgr.num_warnings == 0;
    jpeg_destroy_decompress(&cinfo);
    return whole;
}

}  // namespace

void* thumb_file_open(int flags) {
    (void)flags;
    auto* r = static_cast<Reader*>(malloc(sizeof(Reader)));
    if (r != nullptr) r->magic = kMagic;
    return r;
}

// Splits the path at its last slash into folder and name, fetches that JPEG for channel 0, decodes
// it and scales it. The caller's picture is written only after the whole decode succeeded.
int thumb_file_fetch(void* handle, const char* path, THUMB_FILE_PICTURE* picture) {
    const auto* r = static_cast<const Reader*>(handle);
    if (r == nullptr || r->magic != kMagic || path == nullptr || picture == nullptr || picture->picture == nullptr ||
        picture->width <= 0 || picture->height <= 0) {
        return 0;
    }
    const char* slash = strrchr(path, '/');
    if (slash == nullptr) return 0;
    const std::string folder(path, static_cast<size_t>(slash - path));
    int size = 0;
    uint8_t* jpeg = thumb_fetch_whatever(folder.c_str(), slash + 1, 0, &size);
    if (jpeg == nullptr) {
        BbLogPrint(gLog, 3, "no thumbnail of %s\n", path);
        return 0;
    }
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    const bool ok = Decode(jpeg, size, &rgb, &w, &h);
    // The fetched copy belongs to this function, so it is released before the result is looked at,
    // on success and failure alike.
    free(jpeg);
    if (!ok) {
        BbLogPrint(gLog, -1, "thumbnail of %s is not a whole JPEG\n", path);
        return 0;
    }
    // Nearest-neighbour scaling to the asked size.
    for (int y = 0; y < picture->height; ++y) {
        // The source row stays below h: with h 120 and a height of 240, y 239 gives 119. The
        // product is 64 bits wide, so large sizes do not overflow.
        const int sy = static_cast<int>(static_cast<long long>(y) * h / picture->height);
        for (int x = 0; x < picture->width; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * w / picture->width);
            const uint8_t* s = rgb.data() + (static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 3;
            uint8_t* d = picture->picture +
                         (static_cast<size_t>(y) * static_cast<size_t>(picture->width) + static_cast<size_t>(x)) * 3;
            d[0] = s[2], d[1] = s[1], d[2] = s[0];  // B, G, R as the frame buffer keeps them
        }
    }
    return 1;
}

void thumb_file_close(void* handle) {
    auto* r = static_cast<Reader*>(handle);
    if (r == nullptr || r->magic != kMagic) return;
    r->magic = 0;
    free(r);
}
