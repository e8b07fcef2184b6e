/*
 * Draws the controls of the windows: a callback receives a control's record, picks images, strings
 * and colours from its state and from shared data, paints them and returns 1. The shared data are
 * the time, line positions, list state and popup count kept here through the setters, plus the
 * play list, integrity and setting values fetched from elsewhere. Setters have to run before the
 * controls that show their values are drawn, and nothing here locks that data. Some callbacks also
 * write to their record, to step an animation or to change the event a button sends, so those
 * records must be writable and must persist between draws.
 */
#include "GuiDrawCallback.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiDrawKit.h"
#include "GuiThumb.h"
#include "GuiWindowIds.h"
#include "setting.h"

using guikit::FillIndex;
using guikit::FillPixel;
using guikit::Picture;
using guikit::Push;
using guikit::StringId;
using guikit::Text8;

namespace {

// Borrowed from the caller of GuiSetSettingListState and never freed here. It must stay valid
// until it is replaced or set to null, which the callbacks treat as an empty list.
SettingListInfo* gListState = nullptr;
int32_t gPopupCount = 0;
GuiTimeValue gTime{};
// For each line the member ending in 0 is the previous position, used to erase, and the one ending
// in 1 is the current position, used to draw.
struct AdasLines {
    int32_t horizon0, horizon1, bonnet0, bonnet1, centre0, centre1;
};
AdasLines gAdas{};

// Rows of this setting show an offset formatted by GuiFormatTimeZone in place of a string from the
// table.
constexpr int32_t kTimeZoneSetting = 139;
constexpr int32_t kAudioRecordSetting = 128;

// States from 10 up give a control its focused look.
bool Focus(int32_t state) { return state >= 10; }

// Eight cached frames of an animation, loaded at the first draw and kept.
struct Frames {
    // Image id of the first frame; the other seven follow it, so 331 stands for images 331 to 338.
    int32_t first;
    SDL_Surface* frame[8];
};
Frames gLoading{331, {}};
Frames gUpgrade{347, {}};

// The record's imageFocus serves as the frame counter: it names the image to draw now and is moved
// on for the next call.
int32_t DrawAnimation(Frames* f, SDL_Surface* surface, ImageInfo* r, int32_t update) {
    // Only frame 0 decides whether loading runs. If it failed to load, the next draw tries again;
    // once it is there, a later frame that is missing is not retried.
    if (f->frame[0] == nullptr) {
        for (int i = 0; i < 8; ++i) {
            // On a repeated attempt, frames already loaded are kept and not loaded a second time,
            // which would lose the old surfaces.
            if (f->frame[i] != nullptr) continue;
            const char* path = GuiGetIndexImagePath(f->first + i);
            f->frame[i] = path != nullptr ? GuiLoadImage(path) : nullptr;
        }
    }
    int32_t index = r->imageFocus - f->first;
    // A counter outside the eight ids, such as one never set, restarts the animation at its first
    // frame.
    if (index < 0 || index > 7) {
        r->imageFocus = f->first;
        index = 0;
    }
    SDL_Surface* img = f->frame[index];
    if (img != nullptr) GuiDrawImage(surface, GuiPoint(r->x, r->y), GuiSize(img->w, img->h), img);
    // The last frame wraps round, 338 to 331 for the loading animation. The counter advances even
    // when the frame had no image to draw.
    r->imageFocus = index == 7 ? f->first : r->imageFocus + 1;
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t ImageByState(SDL_Surface* surface, void* record, int32_t state, int32_t update) {
    const auto* r = static_cast<const ImageInfo*>(record);
    Picture(surface, Focus(state) ? r->imageFocus : r->imageNormal, r->x, r->y);
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

// Arrows of a list page: up enabled when index > 0, down when more rows
// follow the page.
int32_t DrawArrow(SDL_Surface* surface, void* record, int32_t state, int32_t update, int32_t upId, int32_t index,
                  int32_t page, int32_t total) {
    const auto* r = static_cast<const ImageInfo*>(record);
    const bool up = r->id == upId;
    // With 10 rows and a page of 4, index 5 still enables down (5 + 4 < 10), but index 6 does not.
    // A list that fits on one page never enables it.
    const bool enabled = up ? index > 0 : (page < total && index + page < total);
    // 186 and 189 are the pictures of an arrow that is not enabled; such an arrow shows no focus
    // either.
    int32_t image = up ? 186 : 189;
    if (enabled) image = Focus(state) ? r->imageFocus : r->imageNormal;
    Picture(surface, image, r->x, r->y);
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

// A button's image at its image position and its string at its text rect,
// in the look of focus, with the image and string ids moved by shift.
void DrawButtonLook(SDL_Surface* surface, GuiFontTable fonts, const ButtonInfo* r, bool focus, int32_t shift) {
    Picture(surface, (focus ? r->imageFocus : r->imageNormal) + shift, r->imageX, r->imageY);
    const int32_t stringId = focus ? r->stringFocus : r->stringNormal;
    // A negative string id is passed on unmoved, since adding the shift could turn -1 into the
    // real id 0.
    StringId(surface, fonts, r->textX, r->textY, r->textW, r->textH, r->fontSize, focus ? r->textFocus : r->textNormal,
             stringId < 0 ? stringId : stringId + shift, r->valign, r->halign);
}

const char* RowName(const PlayListInfo* info, int32_t k, char* out, size_t size) {
    // out is emptied first, so an index outside the six rows yields an empty name and not leftover
    // bytes. At most 127 bytes of the row's name are read.
    out[0] = '\0';
    if (k < 0 || k >= 6) return out;
    snprintf(out, size, "%.127s", info->rowName[k]);
    return out;
}

// For types 1 and 3 the channel number decides between "R" and "R1"; the other types have a fixed
// tag, and an unlisted one gets "F".
const char* ChannelTag(int32_t pipType, int32_t chNum) {
    switch (pipType) {
        case 1:
        case 3: return chNum <= 2 ? "R" : "R1";
        case 5:
        case 8: return "R1";
        case 6:
        case 7: return "R2";
        case 10: return "R3";
        case 11: return "R4";
        case 13: return "R";
        default: return "F";
    }
}

int32_t KindString(int32_t type) {
    switch (type) {
        case 2:
        case 6:
        case 7: return 203;
        case 3: return 204;
        case 4: return 205;
        case 5: return 206;
        default: return 202;
    }
}

// The value rows of item row i of the current category, or null.
const SettingMenuInfo* ItemRow(const SettingListInfo* st, int32_t i) {
    // Null for a missing list or an index out of range. ValueRow accepts that null in turn, so
    // callers can chain the two and test just the final result.
    if (st == nullptr || st->currentMenu.items == nullptr || i < 0 || i >= st->currentMenu.itemCount) return nullptr;
    return static_cast<const SettingMenuInfo*>(st->currentMenu.items) + i;
}

// The second level below ItemRow: an item's own items are its value rows, and j is checked against
// the count held in that item.
const SettingValueInfo* ValueRow(const SettingMenuInfo* item, int32_t j) {
    if (item == nullptr || item->items == nullptr || j < 0 || j >= item->itemCount) return nullptr;
    return static_cast<const SettingValueInfo*>(item->items) + j;
}

// The horizontal line fills rows 159 and 160 over the full width. The vertical one is two pixels
// wide at centre - 1 and centre, from row 40 down to the bottom at 320. Both ignore the control's
// rectangle.
void DrawGuides(SDL_Surface* surface, int32_t centre) {
    FillIndex(surface, 0, 159, 480, 2, 4);
    FillIndex(surface, centre - 1, 40, 2, 280, 3);
}

}  // namespace

// ---- stores ----

void GuiSetTimeSetValue(int32_t sec, int32_t min, int32_t hour, int32_t mday, int32_t mon, int32_t year, int32_t wday,
                        int32_t yday, int32_t isdst, int32_t extra1, int32_t extra2) {
    gTime = GuiTimeValue{sec, min, hour, mday, mon, year, wday, yday, isdst, extra1, extra2};
}

void GuiGetTimeSetValue(int32_t* sec, int32_t* min, int32_t* hour, int32_t* mday, int32_t* mon, int32_t* year,
                        int32_t* wday, int32_t* yday, int32_t* isdst, int32_t* extra1, int32_t* extra2) {
    // values and outs are paired by index, so both lists must keep the same order. Null pointers
    // are skipped, which lets a caller ask for single fields.
    const int32_t values[11] = {gTime.sec,  gTime.min,  gTime.hour,  gTime.mday,   gTime.mon,   gTime.year,
                                gTime.wday, gTime.yday, gTime.isdst, gTime.extra1, gTime.extra2};
    int32_t* outs[11] = {sec, min, hour, mday, mon, year, wday, yday, isdst, extra1, extra2};
    for (int i = 0; i < 11; ++i) {
        if (outs[i] != nullptr) *outs[i] = values[i];
    }
}

void GuiSetAdasHorizonLine(int32_t previous, int32_t current) { gAdas.horizon0 = previous, gAdas.horizon1 = current; }
void GuiSetAdasBonnetLine(int32_t previous, int32_t current) { gAdas.bonnet0 = previous, gAdas.bonnet1 = current; }
void GuiSetAdasCenterLine(int32_t previous, int32_t current) { gAdas.centre0 = previous, gAdas.centre1 = current; }

// Hands out the current positions; the previous ones are used only for erasing.
void GuiGetAdasLines(int32_t* horizon, int32_t* bonnet, int32_t* centre) {
    if (horizon != nullptr) *horizon = gAdas.horizon1;
    if (bonnet != nullptr) *bonnet = gAdas.bonnet1;
    if (centre != nullptr) *centre = gAdas.centre1;
}

// Keeps the pointer and not a copy, so later changes to the caller's list show at the next draw.
void GuiSetSettingListState(SettingListInfo* state) { gListState = state; }
SettingListInfo* GuiGetSettingListState() { return gListState; }
void GuiSetPopupCount(int32_t count) { gPopupCount = count; }
int32_t GuiGetPopupCount() { return gPopupCount; }

void GuiFormatTimeZone(int32_t offsetSeconds, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    // Whole minutes, with the seconds dropped. The sign is taken off before the split so that
    // hours and minutes are both positive: -12600 gives m = -210 and a = 210, printed as "-03:30".
    const int32_t m = offsetSeconds / 60;
    const int32_t a = m < 0 ? -m : m;
    snprintf(out, static_cast<size_t>(size), "%c%02d:%02d", m >= 0 ? '+' : '-', a / 60, a % 60);
}

// ---- frame animations ----

int32_t GuiDrawLoadingCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t, int32_t update) {
    return DrawAnimation(&gLoading, surface, static_cast<ImageInfo*>(record), update);
}

int32_t GuiDrawUpgradeModeCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t, int32_t update) {
    return DrawAnimation(&gUpgrade, surface, static_cast<ImageInfo*>(record), update);
}

int32_t GuiDrawStartButtonCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t, int32_t update) {
    auto* r = static_cast<ImageInfo*>(record);
    Picture(surface, r->imageFocus, r->x, r->y);
    // Each draw swaps the picture for the next one between 329 and 330, so the button blinks at
    // the rate it is drawn. Any other starting id goes to 329.
    r->imageFocus = r->imageFocus == 329 ? 330 : 329;
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

// ---- images by state and arrows ----

int32_t GuiDrawPlayListImageCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t state, int32_t update) {
    return ImageByState(surface, record, state, update);
}

int32_t GuiDrawKSImageCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t state, int32_t update) {
    return ImageByState(surface, record, state, update);
}

int32_t GuiDrawListArrowCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t state, int32_t update) {
    // Without a list state index, page and total are all 0, which leaves both arrows in their
    // disabled look.
    const SettingListInfo* st = gListState;
    return DrawArrow(surface, record, state, update, LIST_SETTING_LIST_ID_UP, st ? st->listIndex : 0,
                     st ? st->listPage : 0, st ? st->listTotal : 0);
}

int32_t GuiDrawItemArrowCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t state, int32_t update) {
    const SettingListInfo* st = gListState;
    return DrawArrow(surface, record, state, update, LIST_SETTING_ITEM_ID_UP, st ? st->itemIndex : 0,
                     st ? st->itemPage : 0, st ? st->itemTotal : 0);
}

// ---- live view ----

int32_t GuiDrawLiveButtonCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t state,
                                  int32_t update) {
    const auto* r = static_cast<const ButtonInfo*>(record);
    DrawButtonLook(surface, fonts, r, Focus(state), 0);
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawLiveMicCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t state, int32_t update) {
    auto* r = static_cast<ButtonInfo*>(record);
    // A setting of 0 moves the image id, the string id and the event id on by one.
    const int32_t shift = GetSettingValue(kAudioRecordSetting) == 0 ? 1 : 0;
    DrawButtonLook(surface, fonts, r, Focus(state), shift);
    // The event is set along with the look, so the button sends the one that belongs to what was
    // last painted.
    r->eventId = LIVEMENU_ID_VOICE_OFF + shift;
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

// ---- play list ----

int32_t GuiDrawPlayListHeaderCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t,
                                      int32_t update) {
    const auto* r = static_cast<const ButtonInfo*>(record);
    const PlayListInfo* info = GuiGetPlayListInfo();
    Picture(surface, r->imageFocus, r->x, r->y);
    char name[128];
    char text[128];
    // currNum is the number of the first row on the page and listSelectIndex the offset within it:
    // 7 and 2 print as 0009.
    const int32_t n = info->currNum + info->listSelectIndex;
    // List type 0 shows the counter alone; any other adds the name of the selected row.
    if (info->listType != 0) {
        snprintf(text, sizeof text, "[%04d/%04d] %s", n, info->totalNum,
                 RowName(info, info->listSelectIndex, name, sizeof name));
    } else {
        snprintf(text, sizeof text, "[%04d/%04d]", n, info->totalNum);
    }
    Text8(surface, fonts, r->textX, r->textY, r->textW, r->textH, r->fontSize, r->textFocus, text, r->valign,
          r->halign);
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawPlayListRowCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t state,
                                   int32_t update) {
    const auto* r = static_cast<const ButtonInfo*>(record);
    const PlayListInfo* info = GuiGetPlayListInfo();
    const int32_t k = r->id - PLAY_LIST_ID_LIST_0;
    char name[128] = "";
    // The page may be only partly filled. With currNum 7 and totalNum 9, rows 0 to 2 hold files
    // and row 3 is empty.
    const bool present = k >= 0 && k < 6 && info->totalNum >= 1 && info->currNum + k <= info->totalNum;
    if (present) RowName(info, k, name, sizeof name);
    bool focus;
    if (!Focus(state)) {
        if (!present) {
            // Image 58 covers an empty row, so that a name from the page shown before does not
            // stay there.
            Picture(surface, 58, r->imageX, r->imageY);
            if (update) Push(surface, r->x, r->y, r->w, r->h);
            return 1;
        }
        // The selected row keeps its focused look even when the control itself has no focus.
        focus = k == info->listSelectIndex;
    } else {
        // A focused row without a file is neither painted nor pushed.
        if (!present) return 1;
        focus = true;
    }
    Picture(surface, focus ? r->imageFocus : r->imageNormal, r->imageX, r->imageY);
    Text8(surface, fonts, r->textX, r->textY, r->textW, r->textH, r->fontSize, focus ? r->textFocus : r->textNormal,
          name, r->valign, r->halign);
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawPlayListThumbCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t state, int32_t update) {
    const auto* r = static_cast<const ImageInfo*>(record);
    // A plain release changes nothing in the picture, so it returns before any drawing or push.
    if (state == GUI_STATE_UP) return 1;
    const PlayListInfo* info = GuiGetPlayListInfo();
    const int32_t k = r->id - PLAY_LIST_ID_THUMB_0;
    // The check keeps k inside the six status entries; an id outside them counts as status 0.
    const int32_t status = k >= 0 && k < 6 ? info->thumbStatus[k] : 0;
    const bool present = info->currNum + k <= info->totalNum;
    printf("Thumb display. currNum:%d(%d), totalNum:%d, Status:%d, id:%d, focus:%d\n", info->currNum,
           info->listSelectIndex, info->totalNum, status, k, state);
    bool thumb = false;
    if (info->totalNum <= 0) {
        Picture(surface, r->imageNormal, r->x, r->y);
    } else if (k != info->listSelectIndex && state != GUI_STATE_OUT_OF_FOCUS && !Focus(state)) {
        if (!present) {
            Picture(surface, r->imageNormal, r->x, r->y);
        } else {
            // Status 0 shows picture 61 and status 2 picture 62. Only status 1 puts a thumbnail on
            // top of the normal image here.
            Picture(surface, status == 0 ? 61 : (status == 2 ? 62 : r->imageNormal), r->x, r->y);
            thumb = status == 1;
        }
    } else if (status == 0 || status == 2) {
        Picture(surface, status == 0 ? 61 : 62, r->x, r->y);
    } else {
        // For a selected or focused cell the focus image is painted first, because the thumbnail
        // is copied over its middle.
        Picture(surface, r->imageFocus, r->x, r->y);
        thumb = present;
    }
    if (thumb && surface != nullptr) {
        // The pixels are written directly below, so the surface is locked for the copy and
        // unlocked straight after it.
        GuiLockSurface(surface, 1);
        const int bpp = surface->format->BytesPerPixel;
        // The row length is passed in pixels, hence pitch, which is in bytes, divided by the pixel
        // size. The 120x64 thumbnail is centred: a cell 140 wide puts it 10 pixels in.
        CopyThumb2FB(surface->pixels, surface->pitch / bpp, surface->h, bpp, r->x + (r->w - 120) / 2,
                     r->y + (r->h - 64) / 2, k);
        GuiLockSurface(surface, 0);
    }
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawPlayListScrollCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const ImageInfo*>(record);
    const PlayListInfo* info = GuiGetPlayListInfo();
    // Picture receives bw and bh to report the track's size; bh starts as the control's height.
    int bw = 0, bh = r->h;
    Picture(surface, r->imageNormal, r->x, r->y, &bw, &bh);
    // No knob while the page size is unset: the division below needs it.
    if (info->totalNum > 0 && info->pageMax > 0 && info->pageMax < info->totalNum) {
        // Both divisions round up. With 20 files and a page of 6, pages is 25 / 6 = 4, and currNum
        // 7 gives 12 / 6 = page 2.
        const int32_t pages = (info->totalNum + info->pageMax - 1) / info->pageMax;
        int32_t current = (info->currNum + info->pageMax - 1) / info->pageMax;
        // Once the page reaches the end of the list it counts as the last one, even if it did not
        // start on a page boundary.
        if (info->currNum > info->totalNum - info->pageMax) current = pages;
        const char* knobPath = GuiGetIndexImagePath(63);
        SDL_Surface* knob = knobPath != nullptr ? GuiLoadImage(knobPath) : nullptr;
        const int kw = knob != nullptr ? knob->w : 0, kh = knob != nullptr ? knob->h : 0;
        printf("thumb(w:%d,h:%d). curr:%d, total:%d\n", kw, kh, current, pages);
        int y;
        // The first and last file pin the knob to the ends of the track, one pixel inside its
        // border.
        if (info->currNum == 1) {
            y = r->y + 1;
        } else if (info->currNum < info->totalNum) {
            // The free travel is scaled by a whole percentage: track 200, knob 20, page 2 of 4
            // gives 178 * 50 / 100 = 89, so y is r->y + 90. The 64-bit product keeps the
            // multiplication from overflowing.
            y = r->y + 1 + static_cast<int>(static_cast<int64_t>(bh - 2 - kh) * (current * 100 / pages) / 100);
        } else {
            y = r->y + bh - 1 - kh;
        }
        if (knob != nullptr) {
            GuiDrawImage(surface, GuiPoint(r->x + 1, y), GuiSize(kw, kh), knob);
            GuiFreeSurface(knob);
        }
    }
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawPlayListCategoryCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t state,
                                        int32_t update) {
    const auto* r = static_cast<const ButtonInfo*>(record);
    if (state == GUI_STATE_UP) return 1;
    // The category ids follow the order of the file list types, starting at PLAY_LIST_ID_LIST_ALL,
    // so the button of the list in use stays highlighted without focus.
    const bool focus = Focus(state) || r->id - PLAY_LIST_ID_LIST_ALL == GuiGetPlayListInfo()->fileListType;
    DrawButtonLook(surface, fonts, r, focus, 0);
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

// ---- playback ----

int32_t GuiDrawPlayBarCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t, int32_t) {
    const auto* r = static_cast<const ImageInfo*>(record);
    // The fill depends on whether the player is ready: raw pixel 0 if it is, colour index 1 if
    // not. The update argument is ignored, so this control is never pushed from here.
    if (GuiGetPlayListInfo()->playerReady != 0) {
        FillPixel(surface, r->x, r->y, r->w, r->h, 0);
    } else {
        FillIndex(surface, r->x, r->y, r->w, r->h, 1);
    }
    return 1;
}

int32_t GuiDrawPlayProgressCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const ImageInfo*>(record);
    const PlayListInfo* info = GuiGetPlayListInfo();
    // 64-bit values keep r->w * p in range: a width of 480 times 5,000,000 already exceeds 32
    // bits.
    const int64_t t = info->totalTime, p = info->playTime;
    // Full, empty and unknown lengths are settled first, so the division below never sees a total
    // of zero.
    if (t > 0 && p >= t) {
        FillIndex(surface, r->x, r->y, r->w, r->h, 34);
    } else if (p <= 0 || t <= 0) {
        FillIndex(surface, r->x, r->y, r->w, r->h, 33);
    } else {
        // A width of 400 at 30000 of 120000 gives 100 pixels done and 300 left. The two fills meet
        // without overlapping, and an empty part is skipped.
        const int done = static_cast<int>(r->w * p / t);
        if (done > 0) FillIndex(surface, r->x, r->y, done, r->h, 34);
        if (r->w - done > 0) FillIndex(surface, r->x + done, r->y, r->w - done, r->h, 33);
    }
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawPlayInfoCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const StringInfo*>(record);
    const PlayListInfo* info = GuiGetPlayListInfo();
    FillIndex(surface, r->x, r->y, r->w, r->h, r->fillNormal);
    // x runs along the line: each text starts 5 pixels after the drawn width of the one before.
    // room captures x by reference, so it returns the width that is still left at each call.
    int x = r->x + 5;
    auto room = [&]() { return r->w - (x - r->x); };
    char text[128];
    snprintf(text, sizeof text, "[%04d/%04d]", info->currNum, info->totalNum);
    x += Text8(surface, fonts, x, r->y, room(), r->h, r->fontSize, r->textNormal, text, r->valign, r->halign) + 5;
    x += StringId(surface, fonts, x, r->y, room(), r->h, r->fontSize, r->textNormal, KindString(info->currType),
                  r->valign, r->halign) +
         5;
    const struct tm& t = info->currTime;
    // Type 5 shows just the date and time; the others add the channel tag in front and the play
    // position behind.
    if (info->currType == 5) {
        snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
    } else {
        // playTime is in milliseconds, so 125000 prints as 02:05.
        snprintf(text, sizeof text, "%s %04d/%02d/%02d %02d:%02d:%02d %02d:%02d", ChannelTag(info->pipType, info->chNum),
                 t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, info->playTime / 60000,
                 (info->playTime / 1000) % 60);
    }
    Text8(surface, fonts, x, r->y, room(), r->h, r->fontSize, r->textNormal, text, r->valign, r->halign);
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawPlayPauseCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t state, int32_t update) {
    auto* r = static_cast<ImageInfo*>(record);
    // The normal image id tells the two button sets apart: 102 selects images 102-105, anything
    // else 134-137. This works on later draws because imageNormal is not written here.
    const bool video = r->imageNormal == 102;
    const bool focus = Focus(state);
    int32_t image;
    if (GuiGetPlayListInfo()->playStatus == 2) {
        image = video ? (focus ? 103 : 102) : (focus ? 135 : 134);
        // Image and event change together, so that the button sends the action its current picture
        // stands for.
        r->eventId = PLAY_VIDEO_ID_PLAY;
    } else {
        image = video ? (focus ? 105 : 104) : (focus ? 137 : 136);
        r->eventId = PLAY_VIDEO_ID_PAUSE;
    }
    const char* path = GuiGetIndexImagePath(image);
    SDL_Surface* img = path != nullptr ? GuiLoadImage(path) : nullptr;
    if (img != nullptr) {
        // A picture of a different size does not cover the control exactly, so the background is
        // filled first to remove what an earlier picture left around it.
        if (img->w != r->w || img->h != r->h) FillIndex(surface, r->x, r->y, r->w, r->h, focus ? r->fillFocus : r->fillNormal);
        GuiDrawImage(surface, GuiPoint(r->x, r->y), GuiSize(img->w, img->h), img);
        GuiFreeSurface(img);
    }
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

// ---- settings ----

int32_t GuiDrawTimeFieldCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const ButtonInfo*>(record);
    // Only the text rectangle is cleared, and the push below covers just that, so the button's
    // frame around it stays as it is.
    FillIndex(surface, r->textX, r->textY, r->textW, r->textH, r->fillNormal);
    char text[16] = "";
    switch (r->id) {
        // Year and month are kept as in struct tm and need + 1900 and + 1 for display; the other
        // fields are shown as stored.
        case SETTING_TIME_VALUE_ID_YEAR: snprintf(text, sizeof text, "%04d", gTime.year + 1900); break;
        case SETTING_TIME_VALUE_ID_MONTH: snprintf(text, sizeof text, "%02d", gTime.mon + 1); break;
        case SETTING_TIME_VALUE_ID_DAY: snprintf(text, sizeof text, "%02d", gTime.mday); break;
        case SETTING_TIME_VALUE_ID_HOUR: snprintf(text, sizeof text, "%02d", gTime.hour); break;
        case SETTING_TIME_VALUE_ID_MINUTE: snprintf(text, sizeof text, "%02d", gTime.min); break;
        default: break;
    }
    Text8(surface, fonts, r->textX, r->textY, r->textW, r->textH, r->fontSize, r->textNormal, text, r->valign,
          r->halign);
    if (update) Push(surface, r->textX, r->textY, r->textW, r->textH);
    return 1;
}

int32_t GuiDrawSystemInfoCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const StringInfo*>(record);
    FillIndex(surface, r->x, r->y, r->w, r->h, r->fillNormal);
    // One line of the list: the string id of its caption, the setting to read, the string id that
    // stands for value 0, and how many values have a string.
    struct Line {
        int32_t label, setting, firstValue, values;
    };
    // The value is added to the third number: setting 46 at value 2 shows string 107 + 2 = 109.
    static const Line kLines[6] = {{38, 0, 89, 3},   {42, 46, 107, 4}, {43, 47, 111, 4},
                                   {68, 48, 115, 4}, {67, 49, 115, 4}, {72, 124, 172, 3}};
    const int32_t f = r->fontSize, c = r->textNormal;
    char text[96];
    // The application data may be null, in which case the model name stays empty.
    const MAINCTL_INFO* app = GuiGetAppInfo();
    snprintf(text, sizeof text, "Model Name : %.31s", app != nullptr ? app->model : "");
    Text8(surface, fonts, r->x, r->y, r->w, 20, f, c, text, 1, 0);
    snprintf(text, sizeof text, "Version : %d.%d%d", 1, 0, 3);
    Text8(surface, fonts, r->x, r->y + 20, r->w, 20, f, c, text, 1, 0);
    for (int k = 0; k < 6; ++k) {
        const Line& l = kLines[k];
        // The two lines above take the first 40 pixels, so the six settings run from offset 40 to
        // 140 and the block needs a height of 160.
        const int y = r->y + 20 * (k + 2);
        int x = r->x;
        x += StringId(surface, fonts, x, y, r->w, 20, f, c, l.label, 1, 0);
        x += Text8(surface, fonts, x, y, r->w - (x - r->x), 20, f, c, " : ", 1, 0);
        // A value outside its table shows no text.
        const int value = GetSettingValue(l.setting);
        if (value >= 0 && value < l.values) {
            StringId(surface, fonts, x, y, r->w - (x - r->x), 20, f, c, l.firstValue + value, 1, 0);
        }
    }
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawSettingListRowCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t state,
                                      int32_t update) {
    const auto* r = static_cast<const ButtonInfo*>(record);
    const SettingListInfo* st = gListState;
    // Row position plus scroll offset: the third row with listIndex 3 shows item 5. This needs the
    // row ids to be consecutive.
    const int32_t i = r->id - LIST_SETTING_LIST_ID_LIST1 + (st != nullptr ? st->listIndex : 0);
    // The item must lie within listTotal and, inside ItemRow, within the category's own count.
    const SettingMenuInfo* item = st != nullptr && i < st->listTotal ? ItemRow(st, i) : nullptr;
    if (item == nullptr) {
        // Rows past the end are painted with an empty picture, which removes the text of an item
        // shown there before.
        Picture(surface, 175, r->x, r->y);
        if (update) Push(surface, r->x, r->y, r->w, r->h);
        return 1;
    }
    const bool focus = Focus(state);
    Picture(surface, focus ? r->imageFocus : r->imageNormal, r->x, r->y);
    StringId(surface, fonts, r->textX, r->textY, r->textW, r->textH, r->fontSize, focus ? r->textFocus : r->textNormal,
             item->titleId, r->valign, r->halign);
    // The first value row supplies the setting id for the whole item.
    const SettingValueInfo* first = ValueRow(item, 0);
    const int vx = r->x + 222;
    // An item without value rows, or whose first one has setting id -1, has no current value to
    // look up and shows string 192.
    if (first == nullptr || first->settingId == -1) {
        StringId(surface, fonts, vx, r->textY, 170, r->textH, r->fontSize, r->textFocus, 192, 1, 0);
    } else if (first->settingId == kTimeZoneSetting) {
        char zone[16];
        // The stored setting is a position in the time zone list, which has to be turned into an
        // offset in seconds before formatting.
        GuiFormatTimeZone(GetTimeZoneListValue(GetSettingValue(kTimeZoneSetting)), zone, sizeof zone);
        Text8(surface, fonts, vx, r->textY, 170, r->textH, r->fontSize, r->textFocus, zone, 1, 0);
    } else if (const SettingValueInfo* v = ValueRow(item, GetSettingValue(first->settingId))) {
        // The setting's value serves as the index of the value row; one outside the rows gives
        // null above and leaves the right side without text.
        StringId(surface, fonts, vx, r->textY, 170, r->textH, r->fontSize, r->textFocus, v->stringId, 1, 0);
    }
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawSettingItemRowCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t state,
                                      int32_t update) {
    const auto* r = static_cast<const ButtonInfo*>(record);
    const SettingListInfo* st = gListState;
    const int32_t j = r->id - LIST_SETTING_ITEM_ID_LIST1 + (st != nullptr ? st->itemIndex : 0);
    // The values listed belong to the item at listIndex itself, while itemIndex scrolls through
    // them.
    const SettingValueInfo* v =
        st != nullptr && j < st->itemTotal ? ValueRow(ItemRow(st, st->listIndex), j) : nullptr;
    if (v == nullptr) {
        Picture(surface, 178, r->x, r->y);
        if (update) Push(surface, r->x, r->y, r->w, r->h);
        return 1;
    }
    const bool focus = Focus(state);
    Picture(surface, focus ? r->imageFocus : r->imageNormal, r->x, r->y);
    // The value in force is drawn at size 24 to stand out. A negative setting id is never looked
    // up.
    const int32_t size = v->settingId >= 0 && GetSettingValue(v->settingId) == v->value ? 24 : r->fontSize;
    const int32_t colour = focus ? r->textFocus : r->textNormal;
    if (v->settingId == kTimeZoneSetting) {
        char zone[16];
        // j is the position in the time zone list, so each row shows its own offset and not the
        // one in force.
        GuiFormatTimeZone(GetTimeZoneListValue(j), zone, sizeof zone);
        Text8(surface, fonts, r->textX, r->textY, r->textW, r->textH, size, colour, zone, r->valign, r->halign);
    } else {
        StringId(surface, fonts, r->textX, r->textY, r->textW, r->textH, size, colour, v->stringId, r->valign,
                 r->halign);
    }
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

// ---- driver-assistance lines ----

int32_t GuiDrawAdasGuideCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const RectInfo*>(record);
    FillPixel(surface, r->x, r->y, r->w, r->h, 0);
    // Drawn after the clearing, which would wipe the guides. They reach over the full screen, but
    // the push covers only the control's rectangle.
    DrawGuides(surface, gAdas.centre1);
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawAdasLineCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const ImageInfo*>(record);
    // A copy of the positions, so that erasing, drawing and pushing all use the same set.
    const AdasLines a = gAdas;
    printf("x:%d,y:%d,w:%d,h:%d\n", r->x, a.bonnet0, r->w, r->h);
    // When the bonnet or centre line moved, both old places are cleared. The guides are then drawn
    // again, because the clearing may have cut through them.
    if (a.centre0 != a.centre1 || a.bonnet0 != a.bonnet1) {
        FillPixel(surface, r->x, a.bonnet0, r->w, r->h, 0);
        FillPixel(surface, a.centre0 - 1, 40, 2, 280, 0);
        DrawGuides(surface, a.centre1);
    }
    printf("x:%d,y:%d,w:%d,h:%d\n", r->x, a.bonnet1, r->w, r->h);
    Picture(surface, r->imageFocus, r->x, a.bonnet1);
    // The picture covers the centre guide, so that piece is redrawn over it, starting two rows
    // below the picture's top.
    FillIndex(surface, a.centre1 - 1, a.bonnet1 + 2, 2, r->h - 2, 3);
    if (update) {
        // Old and new places are both pushed; without the old ones the erased lines would remain
        // visible on the screen.
        Push(surface, a.centre0 - 1, 40, 2, 280);
        Push(surface, a.centre1 - 1, 40, 2, 280);
        Push(surface, r->x, a.bonnet0, r->w, r->h);
        Push(surface, r->x, a.bonnet1, r->w, r->h);
    }
    return 1;
}

int32_t GuiDrawAdasHorizonCallback(SDL_Surface* surface, GuiFontTable, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const ImageInfo*>(record);
    const AdasLines a = gAdas;
    printf("x:%d,y:%d,w:%d,h:%d\n", r->x, a.horizon0, r->w, r->h);
    if (a.horizon0 != a.horizon1) {
        // The horizon is the bottom row of the picture, not its top: at position 100 with a height
        // of 9 it covers rows 92 to 100.
        FillPixel(surface, r->x, a.horizon0 - r->h + 1, r->w, r->h, 0);
        FillIndex(surface, 0, 159, 480, 2, 4);
        // The vertical guide is fixed at columns 239 and 240 here and does not follow the stored
        // centre line.
        FillIndex(surface, 239, 40, 2, 280, 4);
        // The erased area is pushed even when update is zero; the new picture is pushed only on
        // request.
        Push(surface, r->x, a.horizon0 - r->h + 1, r->w, r->h);
    }
    printf("x:%d,y:%d,w:%d,h:%d\n", r->x, a.horizon1, r->w, r->h);
    Picture(surface, r->imageFocus, r->x, a.horizon1 - r->h + 1);
    FillIndex(surface, 239, a.horizon1 - r->h + 3, 2, r->h - 2, 4);
    if (update) Push(surface, r->x, a.horizon1 - r->h + 1, r->w, r->h);
    return 1;
}

// ---- integrity check ----

int32_t GuiDrawKSRowCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const ButtonInfo*>(record);
    const int32_t k = r->id - KS_INTEGRITY_LIST_ID_ROW_0;
    // An id outside the integrity rows gives null and is drawn like a row without a name, as an
    // empty line.
    const KSIntegrityRow* row = k >= 0 && k < KS_INTEGRITY_ROWS ? &GuiGetKSIntegrityInfo()->row[k] : nullptr;
    if (row == nullptr || row->name[0] == '\0') {
        Picture(surface, 175, r->x, r->y);
    } else {
        Picture(surface, r->imageNormal, r->x, r->y);
        char name[128];
        snprintf(name, sizeof name, "%.127s", row->name);
        Text8(surface, fonts, r->textX, r->textY, r->textW, r->textH, r->fontSize, r->textNormal, name, r->valign,
              r->halign);
        // Status 1 shows string 218 and status 2 string 217, both in colour 2. Any other status
        // shows 216 in the record's own colour.
        const int32_t text = row->status == 1 ? 218 : (row->status == 2 ? 217 : 216);
        const int32_t colour = row->status == 1 || row->status == 2 ? 2 : r->textFocus;
        StringId(surface, fonts, r->x + 318, r->textY, 80, r->textH, r->fontSize, colour, text, 1, 1);
    }
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}

int32_t GuiDrawPopupCountCallback(SDL_Surface* surface, GuiFontTable fonts, void* record, int32_t, int32_t update) {
    const auto* r = static_cast<const StringInfo*>(record);
    const int32_t n = gPopupCount;
    // Without a positive count the string stands alone and keeps the record's own alignment.
    if (n <= 0) {
        StringId(surface, fonts, r->x, r->y, r->w, r->h, r->fontSize, r->textFocus, r->stringFocus, r->valign,
                 r->halign);
    } else {
        char count[24];
        // The trailing space separates the number from the string and is part of the measured
        // width.
        snprintf(count, sizeof count, "%d ", n);
        const int wa = guikit::Text8Width(fonts, r->fontSize, count);
        const int ws = guikit::StringIdWidth(fonts, r->fontSize, r->stringFocus);
        // Number and string are centred as one: widths 20 and 100 in a control of 200 start 40
        // pixels in. If they do not fit, they start at the left edge.
        int x = wa + ws < r->w ? r->x + (r->w - wa - ws) / 2 : r->x;
        // The centring is already in x, so both texts are drawn with a horizontal alignment of 0,
        // and the number's drawn width decides where the string begins.
        x += Text8(surface, fonts, x, r->y, r->w - (x - r->x), r->h, r->fontSize, r->textFocus, count, r->valign, 0);
        StringId(surface, fonts, x, r->y, r->w - (x - r->x), r->h, r->fontSize, r->textFocus, r->stringFocus, r->valign,
                 0);
    }
    if (update) Push(surface, r->x, r->y, r->w, r->h);
    return 1;
}
