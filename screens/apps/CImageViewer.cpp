/*
 * Scans the card folder into a fixed table of paths and draws one of those pictures at a time.
 * Reload allocates the table if needed, fills it through Scan and shows the first entry or a "No
 * Image!" text; Exit frees it. A tap then only moves index_ and calls Show, so files added later
 * appear after the next Reload. Message paints both the status texts and the path behind each
 * picture.
 */
#include "CImageViewer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BoardPath.h"
#include "GuiApi.h"
#include "GuiResource.h"
#include "appprocess.h"

namespace {

// Takes the text after the dot, without the dot itself; case does not matter, so "JPG" passes like
// "jpg".
bool IsImageExtension(const char* ext) {
    return strcasecmp(ext, "png") == 0 || strcasecmp(ext, "jpg") == 0 || strcasecmp(ext, "bmp") == 0;
}

}  // namespace

CImageViewer::CImageViewer(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                           TTF_Font** fonts)
    : CScreenPage(id, name, debugVariable, surface, fonts) {
    Log(0, "Init\n");
}

CImageViewer::~CImageViewer() {
    Log(0, "~%s\n", name_ ? name_ : "");
    CImageViewer::Exit();
}

void CImageViewer::Exit() {
    Log(0, "Exit\n");
    exit_ = 1;
    bbMemFree(list_);
    // The null pointer makes the next Reload allocate a new table and ImagePath return null
    // meanwhile.
    list_ = nullptr;
}

void CImageViewer::Message(const char* text, int colour, int fontSlot) {
    if (surface_ == nullptr) return;
    GuiDrawFillRect(surface_, GuiPoint(area_[0], area_[1]), GuiSize(area_[2], area_[3]), GuiGetIndexColor(surface_, 1));
    SDL_Color c;
    GuiGetIndexRGB(&c, colour);
    GuiDrawStringAlign(surface_, GuiPoint(area_[0], area_[1]), GuiSize(area_[2], area_[3]),
                       fonts_ != nullptr ? fonts_[fontSlot] : nullptr, text, &c, 1, 1);
    GuiUpdateArea(surface_, area_[0], area_[1], area_[2], area_[3], 1);
}

void CImageViewer::Reload() {
    if (list_ == nullptr) list_ = static_cast<char(*)[kPathSize]>(bbMemAlloc(kMaxImages * kPathSize));
    Message("Image Scan...", 0, 3);
    Scan();
    if (total_ == 0) {
        Message("No Image!", 5, 3);
    } else {
        index_ = 0;
        Show(0);
    }
    // Cleared last, once the list is scanned and the first screen is drawn.
    exit_ = 0;
}

void CImageViewer::Scan() {
    char folder[32];
    std::snprintf(folder, sizeof folder, "%s%s", "/mnt", "/mmc");
    total_ = 0;
    Log(0, "folder:%s\n", folder);
    DIR* dir = BoardOpendir(folder);
    if (dir == nullptr) {
        Log(-1, "folder open error - %s\n", folder);
        return;
    }
    // Entries stay in the order readdir gives them; nothing sorts them.
    while (dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        bool isDir = e->d_type == DT_DIR;
        // Some file systems do not report the entry type, so stat has to tell folders from files
        // there.
        if (e->d_type == DT_UNKNOWN) {
            char path[512];
            std::snprintf(path, sizeof path, "%s/%s", folder, name);
            struct stat st {};
            isDir = BoardStat(path, &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir || name[0] == '.') {
            Log(0, "%s/%s subfolder skip\n", folder, name);
            continue;
        }
        const char* dot = std::strchr(name, '.');
        if (dot == nullptr) {
            Log(0, "no externsion. %s/%s file skip\n", folder, name);
            continue;
        }
        if (!IsImageExtension(dot + 1)) {
            Log(0, "no image file. %s/%s file skip\n", folder, name);
            continue;
        }
        // A longer path is cut to what its 64-byte block holds.
        char path[320];
        std::snprintf(path, sizeof path, "%s/%s", folder, name);
        const size_t n = std::min(std::strlen(path), static_cast<size_t>(kPathSize - 1));
        std::memcpy(list_[total_], path, n);
        list_[total_][n] = '\0';
        Log(0, "insert[%d]:%s\n", total_, list_[total_]);
        // Stops once kMaxImages entries are stored, before a further one would be written past the
        // table.
        if (++total_ >= kMaxImages) break;
    }
    closedir(dir);
    Log(0, "m_imageTotal:%d\n", total_);
}

void CImageViewer::Show(int index) {
    if (index < 0 || index >= total_) return;
    Log(0, "load[%d/%d]:%s\n", index + 1, total_, list_[index]);
    // The path stays on the black area while the picture loads, and stays
    // alone there when it cannot be loaded.
    Message(list_[index], 0, 1);
    if (surface_ == nullptr) return;
    SDL_Surface* img = GuiLoadImage(list_[index]);
    if (img != nullptr) {
        // Drawn from the area's top left corner at the picture's own size, without scaling to the
        // area.
        GuiDrawImage(surface_, GuiPoint(area_[0], area_[1]), GuiSize(img->w, img->h), img);
        GuiFreeSurface(img);
    }
    GuiUpdateArea(surface_, area_[0], area_[1], area_[2], area_[3], 1);
}

void CImageViewer::onKeyEvent(int32_t type, int32_t key) {
    if (Exited("onKeyEvent")) return;
    LogKey(type, key);
}

void CImageViewer::onTimerEvent(int32_t id) {
    if (Exited("onTimerEvent")) return;
    LogTimer(id);
}

void CImageViewer::onMouseEvent(GuiMouseEvent event) {
    if (Exited("onMouseEvent")) return;
    LogMouse(event);
    // Acts on release only; with fewer than two pictures there is nothing to change to, so the
    // screen is not redrawn.
    if (event.type != 212 || total_ < 2) return;
    const int w = area_[2];
    // The middle column belongs to the left half: for a width of 480, x 0 to 240 goes back and 241
    // to 480 goes forward. With three pictures, going back from index 0 gives 2, and going forward
    // from 2 gives 0.
    if (event.x >= 0 && event.x <= w / 2) index_ = index_ == 0 ? total_ - 1 : index_ - 1;
    else if (event.x > w / 2 && event.x <= w) index_ = index_ == total_ - 1 ? 0 : index_ + 1;
    else return;
    Show(index_);
}

void CImageViewer::onUserEvent(GuiUserEvent event) {
    if (Exited("onUserEvent")) return;
    Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
}
