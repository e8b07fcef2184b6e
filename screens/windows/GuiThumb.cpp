/*
 * Keeps a fixed set of picture slots and copies them, whole or in part, into a caller's pixel
 * buffer. ThumbInit must come first, as it allocates the slots that the other calls share through
 * gCache. GetThumbList then ties a slot to a path and fetches the picture only when the slot holds
 * something else, after which CopyThumb2FB or CropThumb2FB can paint it. ThumbClear forgets the
 * contents but keeps the memory, while ThumbDeInit releases everything and allows a new ThumbInit
 * with other sizes. Nothing here locks gCache.
 */
#include "GuiThumb.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "thumb.h"

namespace {

// One cell's picture; the first six fields are the record the thumbnail
// library fills.
struct ThumbSlot {
    THUMB_FILE_PICTURE pic;
    char path[128];
    // Filled means that a fetch was tried for path, not that it succeeded.
    int32_t status;  // -1 empty, 1 filled
};

struct ThumbCache {
    bool ready = false;
    int32_t count = 0;
    size_t size = 0;  // bytes per picture
    // Owned here, as is the picture buffer inside each slot; count is the number of usable
    // entries.
    ThumbSlot* slots = nullptr;
    void* handle = nullptr;
    char* line = nullptr;
    int debug = 0;
};
ThumbCache gCache;

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
void ThumbLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ThumbLog(int level, const char* format, ...) {
    // Higher levels are more detailed: at the default of 0, levels -1 and 0 are printed and 3 is
    // not. The line buffer exists only between ThumbInit and ThumbDeInit.
    if (gCache.line == nullptr || level > gCache.debug) return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(gCache.line, 1024, format, ap);
    va_end(ap);
    printf("[THUMB] %s", gCache.line);
}

// Only the key is dropped and the pixels stay. The copy calls do not check status, so GetThumbList
// has to refill the slot before it is painted.
void Empty(ThumbSlot* s) {
    s->status = -1;
    s->path[0] = '\0';
}

// Copies rows [sy, sy + height) and columns [sx, sx + width) of a slot's
// picture to (x, y) of a buffer; pixels outside the buffer are skipped.
void CopyPart(const ThumbSlot& s, uint8_t* pixels, int32_t fbWidth, int32_t fbHeight, int32_t fbBpp, int32_t x,
              int32_t y, int32_t sx, int32_t sy, int32_t width, int32_t height) {
    // Three bytes are written per pixel, so a smaller pixel size is refused. With four bytes per
    // pixel the fourth keeps its value.
    if (pixels == nullptr || fbBpp < 3 || s.pic.picture == nullptr) return;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t srcY = sy + row, dstY = y + row;
        // Clipping skips pixels without shifting the rest: with x = -10, columns 0 to 9 are
        // dropped and column 10 lands at 0.
        if (srcY < 0 || srcY >= s.pic.height || dstY < 0 || dstY >= fbHeight) continue;
        for (int32_t col = 0; col < width; ++col) {
            const int32_t srcX = sx + col, dstX = x + col;
            if (srcX < 0 || srcX >= s.pic.width || dstX < 0 || dstX >= fbWidth) continue;
            const uint8_t* src = s.pic.picture + (static_cast<size_t>(srcY) * static_cast<size_t>(s.pic.width) +
                                                  static_cast<size_t>(srcX)) * 3;
            // Rows are taken to be packed, with no padding. In a buffer 480 wide with 4 bytes per
            // pixel, (2, 1) is at (480 + 2) * 4 = 1928.
            uint8_t* dst = pixels + (static_cast<size_t>(dstY) * static_cast<size_t>(fbWidth) +
                                     static_cast<size_t>(dstX)) * static_cast<size_t>(fbBpp);
            dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
        }
    }
}

}  // namespace

void ThumbInit(int32_t total, int32_t width, int32_t height) {
    // A second call changes nothing, even with other sizes; ThumbDeInit has to come first.
    if (gCache.ready) {
        ThumbLog(-1, "ThumbInit. Already thumlibst is initialized.\n");
        return;
    }
    const char* level = getenv("BB_DEBUG_THUMB");
    gCache.debug = level != nullptr ? atoi(level) : 0;
    gCache.line = static_cast<char*>(calloc(1, 1024));
    // A negative value would turn into a huge size in the casts below.
    if (total < 0) total = 0;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    gCache.size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    // The extra entry keeps the request above zero bytes when total is 0, since calloc may then
    // return null. It is never used as a slot.
    gCache.slots = static_cast<ThumbSlot*>(calloc(static_cast<size_t>(total) + 1, sizeof(ThumbSlot)));
    // If the allocation failed, a count of 0 makes the later index checks turn down every slot.
    gCache.count = gCache.slots != nullptr ? total : 0;
    for (int32_t i = 0; i < gCache.count; ++i) {
        ThumbSlot& s = gCache.slots[i];
        s.pic.width = width;
        s.pic.height = height;
        s.pic.format = 1;
        s.pic.picture = static_cast<uint8_t*>(calloc(gCache.size + 1, 1));
        // calloc leaves status at 0, which is neither of the two states, so the slot is marked
        // empty explicitly.
        Empty(&s);
    }
    ThumbLog(0, "ThumbInit. total:%d, width:%d, height:%d, size:%d\n", total, width, height,
             static_cast<int>(gCache.size));
    gCache.ready = true;
}

void ThumbDeInit() {
    if (!gCache.ready) {
        // The cache's log line does not exist yet: say it plainly.
        printf("[THUMB] ThumbDeInit. thumlibst is not initialized.\n");
        return;
    }
    // The pictures hang off the slots, so they must be freed before the array.
    for (int32_t i = 0; i < gCache.count; ++i) free(gCache.slots[i].pic.picture);
    free(gCache.slots);
    gCache.slots = nullptr;
    if (gCache.handle != nullptr) thumb_file_close(gCache.handle);
    gCache.handle = nullptr;
    free(gCache.line);
    gCache.line = nullptr;
    gCache.count = 0;
    gCache.ready = false;
}

// After this even an unchanged path is fetched again, which is also how a failed thumbnail gets
// another try.
void ThumbClear() {
    if (!gCache.ready) return;
    for (int32_t i = 0; i < gCache.count; ++i) Empty(&gCache.slots[i]);
}

int32_t GetThumbList(int32_t index, const char* path) {
    if (!gCache.ready) {
        printf("[THUMB] GetThumbList. thumlibst is not initialized.\n");
        return -1;
    }
    if (path == nullptr || path[0] == '\0' || index < 0 || index >= gCache.count) {
        ThumbLog(0, "GetThumbList Error. index:%d, path:(%s)\n", index, path != nullptr ? path : "");
        return -1;
    }
    ThumbLog(3, "GetThumbList Start. index:%d, path:%s\n", index, path);
    ThumbSlot& s = gCache.slots[index];
    // The stored path holds at most 127 characters, so only that many are compared; otherwise a
    // longer path would never match its own shortened copy.
    if (s.status != 1 || strncmp(s.path, path, sizeof s.path - 1) != 0) {
        Empty(&s);
        // Opened on the first miss and kept until ThumbDeInit. If opening fails the handle stays
        // null, and the next miss tries again.
        if (gCache.handle == nullptr) gCache.handle = thumb_file_open(0);
        const bool ok = gCache.handle != nullptr && s.pic.picture != nullptr && thumb_file_fetch(gCache.handle, path, &s.pic) != 0;
        if (ok) {
            ThumbLog(0, "GetThumbList OK. index:%d, path:%s\n", index, path);
        } else {
            ThumbLog(-1, "GetThumbList Error. index:%d, path:%s\n", index, path);
            // Wipes what the slot showed before, so a failed fetch does not leave another
            // recording's picture under this path.
            if (s.pic.picture != nullptr) memset(s.pic.picture, 0, gCache.size);
        }
        // Done after a failure too, so a bad file is not fetched again on each call. strncpy adds
        // no terminator when the path fills the field, hence the explicit one.
        strncpy(s.path, path, sizeof s.path - 1);
        s.path[sizeof s.path - 1] = '\0';
        s.status = 1;
    }
    ThumbLog(3, "GetThumbList End. thumbStatus:%d\n", s.status);
    return s.status;
}

void CopyThumb2FB(void* pixels, int32_t fbWidth, int32_t fbHeight, int32_t fbBpp, int32_t x, int32_t y,
                  int32_t index) {
    if (!gCache.ready) {
        printf("[THUMB] CopyThumb2FB. thumlibst is not initialized.\n");
        return;
    }
    const bool valid = index >= 0 && index < gCache.count;
    // A bad index gives size 0 for the log lines and skips the copy.
    const int32_t w = valid ? gCache.slots[index].pic.width : 0;
    const int32_t h = valid ? gCache.slots[index].pic.height : 0;
    ThumbLog(3,
             "CopyThumb2FB Start. fbWidth:%d, fbHeight:%d, fbBpp:%d, fbX:%d, fbY:%d, width:%d, height:%d, bpp:%d, "
             "index:%d\n",
             fbWidth, fbHeight, fbBpp, x, y, w, h, 3, index);
    if (valid) CopyPart(gCache.slots[index], static_cast<uint8_t*>(pixels), fbWidth, fbHeight, fbBpp, x, y, 0, 0, w, h);
    ThumbLog(3,
             "CopyThumb2FB End. fbWidth:%d, fbHeight:%d, fbBpp:%d, fbX:%d, fbY:%d, width:%d, height:%d, bpp:%d, "
             "index:%d\n",
             fbWidth, fbHeight, fbBpp, x, y, w, h, 3, index);
}

// Unlike CopyThumb2FB, the caller chooses the part: width by height pixels from (sx, sy) in the
// slot go to (x, y). A part reaching past the picture is cut by CopyPart, leaving those buffer
// pixels unchanged.
void CropThumb2FB(void* pixels, int32_t fbWidth, int32_t fbHeight, int32_t fbBpp, int32_t x, int32_t y, int32_t sx,
                  int32_t sy, int32_t width, int32_t height, int32_t index) {
    if (!gCache.ready) {
        printf("[THUMB] CopyThumb2FB. thumlibst is not initialized.\n");
        return;
    }
    ThumbLog(3,
             "CropThumb2FB Start. fbWidth:%d, fbHeight:%d, fbBpp:%d, fbX:%d, fbY:%d, width:%d, height:%d, bpp:%d, "
             "index:%d\n",
             fbWidth, fbHeight, fbBpp, x, y, width, height, 3, index);
    if (index >= 0 && index < gCache.count) {
        CopyPart(gCache.slots[index], static_cast<uint8_t*>(pixels), fbWidth, fbHeight, fbBpp, x, y, sx, sy, width,
                 height);
    }
    ThumbLog(3,
             "CropThumb2FB End. fbWidth:%d, fbHeight:%d, fbBpp:%d, fbX:%d, fbY:%d, width:%d, height:%d, bpp:%d, "
             "index:%d\n",
             fbWidth, fbHeight, fbBpp, x, y, width, height, 3, index);
}
