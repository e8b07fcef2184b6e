/*
 * Keeps copies of component records in one table per kind and draws them, finds them by touch and
 * moves a key cursor among them. AddComponent fills the tables; DrawComponent is the gate for
 * drawing, checking kind and index before it runs the record's callback or DrawDefault.
 * onMouseEvent remembers the pressed component in hitKind_ and hitIndex_ so that the release can
 * be matched to it. onKeyEvent works on the key array set by SetKeyArray, whose cells name
 * components by kind and index. Both event methods answer with the event id of the component, or
 * 0.
 */
#include "CWindowBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GuiApi.h"
#include "appprocess.h"

namespace {

// Indexed by kind, like the word tables below, so the order must follow the numbering of the
// kinds. AddComponent copies this many bytes; a wrong order would cut a record short or read past
// the caller's.
const size_t kRecordSize[GUI_COMPONENT_KINDS] = {sizeof(RectInfo), sizeof(StringInfo), sizeof(ImageInfo),
                                                 sizeof(ButtonInfo), sizeof(BGButtonInfo)};
const char* const kWord[GUI_COMPONENT_KINDS] = {"rect", "str", "img", "btn", "bgbtn"};
// The overflow message of DrawComponent names background buttons "btn".
const char* const kOverflowWord[GUI_COMPONENT_KINDS] = {"rect", "str", "img", "btn", "btn"};
const char* const kAddWord[GUI_COMPONENT_KINDS] = {"Rect", "String", "Image", "Button", "BGButton"};

bool KindOk(int32_t kind) { return kind >= 0 && kind < GUI_COMPONENT_KINDS; }

// Which of the three words normal, selected, focus a state draws.
int Look(int32_t state) {
    // The result is an offset from a record's normal field: 9 gives 0 (normal), 10 and 11 give 2
    // (focus), 12 and above give 1 (selected).
    if (state < 10) return 0;
    if (state < 12) return 2;
    return 1;
}

// The words every record begins with.
struct Head {
    // HeadOf casts any record to this, so each record type must begin with these five fields in
    // this order.
    int32_t id, x, y, w, h;
};

const Head& HeadOf(const void* record) { return *static_cast<const Head*>(record); }

// The kind must already be checked: any value without a case of its own is read as a background
// button.
int32_t EventOf(int32_t kind, const void* r) {
    switch (kind) {
        case COMPONENT_TYPE_RECT: return static_cast<const RectInfo*>(r)->eventId;
        case COMPONENT_TYPE_STRING: return static_cast<const StringInfo*>(r)->eventId;
        case COMPONENT_TYPE_IMAGE: return static_cast<const ImageInfo*>(r)->eventId;
        case COMPONENT_TYPE_BUTTON: return static_cast<const ButtonInfo*>(r)->eventId;
        default: return static_cast<const BGButtonInfo*>(r)->eventId;
    }
}

GuiDrawCallback CallbackOf(int32_t kind, const void* r) {
    switch (kind) {
        case COMPONENT_TYPE_RECT: return static_cast<const RectInfo*>(r)->callback;
        case COMPONENT_TYPE_STRING: return static_cast<const StringInfo*>(r)->callback;
        case COMPONENT_TYPE_IMAGE: return static_cast<const ImageInfo*>(r)->callback;
        case COMPONENT_TYPE_BUTTON: return static_cast<const ButtonInfo*>(r)->callback;
        default: return static_cast<const BGButtonInfo*>(r)->callback;
    }
}

void Fill(SDL_Surface* s, const Head& h, int32_t colour) {
    // A negative colour means no fill, so what was drawn beneath stays visible.
    if (colour < 0) return;
    GuiDrawFillRect(s, GuiPoint(h.x, h.y), GuiSize(h.w, h.h), GuiGetIndexColor(s, colour));
}

// Loads, draws at x, y in its own size and frees one image id; -1 is none.
void Image(SDL_Surface* s, int32_t imageId, int x, int y) {
    const char* path = GuiGetIndexImagePath(imageId);
    if (path == nullptr) return;
    SDL_Surface* img = GuiLoadImage(path);
    if (img == nullptr) return;
    GuiDrawImage(s, GuiPoint(x, y), GuiSize(img->w, img->h), img);
    GuiFreeSurface(img);
}

void Text(SDL_Surface* s, GuiFontTable fonts, int x, int y, int w, int h, int32_t fontSize, int32_t colour,
          int32_t stringId, int32_t valign, int32_t halign) {
    // A negative string id means no text; this must come before the id is used for the lookup
    // below.
    if (stringId < 0) return;
    SDL_Color c;
    GuiGetIndexRGB(&c, colour);
    TTF_Font* font = fonts != nullptr ? fonts[GuiGetFontIndex(fontSize)] : nullptr;
    GuiDrawUnicodeStringAlign(s, GuiPoint(x, y), GuiSize(w, h), font, GuiGetIndexString(stringId), &c, valign, halign);
}

}  // namespace

CWindowBase::CWindowBase(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h, SDL_Surface* surface,
                         GuiFontTable fonts) {
    const char* level = getenv("BB_DEBUG_DRAW");
    debug_ = level != nullptr ? atoi(level) : 0;
    // Log prints nothing without this buffer, so it is allocated before the first call; debug_ is
    // read earlier still because Log filters by it.
    line_ = static_cast<char*>(bbMemAlloc(1024));
    if (line_ != nullptr) memset(line_, 0, 1024);
    id_ = id;
    name_ = static_cast<char*>(bbMemAlloc(128));
    if (name_ != nullptr) {
        memset(name_, 0, 128);
        // At most 127 characters go into 128 zeroed bytes, so the last byte stays zero and ends a
        // name that was cut.
        if (name != nullptr) strncpy(name_, name, 127);
    }
    Log(0, "%s, ID:%d, Dbg:%d, x:%d, y:%d, width:%d, height:%d\n", GetName(), id, debug_, x, y, w, h);
    x_ = x, y_ = y, w_ = w, h_ = h;
    surface_ = surface;
    fonts_ = fonts;
    Init();
}

CWindowBase::~CWindowBase() {
    Log(0, "~%s\n", GetName());
    // Exit logs the window's name through line_, so both buffers are freed after it.
    Exit();
    bbMemFree(name_);
    name_ = nullptr;
    bbMemFree(line_);
    line_ = nullptr;
}

void CWindowBase::Log(int level, const char* format, ...) {
    if (level > debug_ || line_ == nullptr) return;
    static const char kTag[] = "[CWindowBase] ";
    memcpy(line_, kTag, sizeof kTag);
    va_list ap;
    va_start(ap, format);
    // The text starts on the tag's terminating zero. The tag has 14 characters, which leaves 1010
    // bytes for the text and its own zero.
    vsnprintf(line_ + sizeof kTag - 1, 1024 - (sizeof kTag - 1), format, ap);
    va_end(ap);
    printf("%s", line_);
}

void CWindowBase::Init() {
    Log(0, "%s Init\n", GetName());
    for (int k = 0; k < GUI_COMPONENT_KINDS; ++k) {
        // The pointers are dropped, not freed, so a window that holds components needs Exit before
        // another Init.
        for (void*& p : table_[k]) p = nullptr;
        count_[k] = 0;
    }
    memset(&keys_, 0, sizeof keys_);
    hitKind_ = -1;
    hitIndex_ = -1;
}

void CWindowBase::Exit() {
    Log(0, "%s Exit\n", GetName());
    for (int k = 0; k < GUI_COMPONENT_KINDS; ++k) {
        for (void*& p : table_[k]) {
            bbMemFree(p);
            p = nullptr;
        }
        // With the counts at 0 a remembered hit or key cell may still name an old index, but
        // DrawComponent, OutOfFocus and the enter key compare it with the count and so never reach
        // a freed record.
        count_[k] = 0;
    }
}

// Components are appended, so the new one has the index of the returned count less one: the first
// rect returns 1 and is drawn as index 0. That order also decides which component is drawn later
// and which is hit first within a kind.
int32_t CWindowBase::AddComponent(int32_t kind, const void* record) {
    if (!KindOk(kind)) {
        Log(-1, "%s : Component type error %d\n", GetName(), kind);
        return 0;
    }
    if (record == nullptr) return 0;
    if (count_[kind] >= GUI_COMPONENT_MAX) {
        Log(-1, "%s : Component overflow %d\n", GetName(), kind);
        return 0;
    }
    void* copy = bbMemAlloc(kRecordSize[kind]);
    if (copy == nullptr) return 0;
    // The window owns this copy and the caller may drop its record at once. The copy is byte for
    // byte, so a callback pointer in it must stay valid as long as the component.
    memcpy(copy, record, kRecordSize[kind]);
    table_[kind][count_[kind]] = copy;
    ++count_[kind];
    Log(3, "%s add - %d\n", kAddWord[kind], count_[kind]);
    const Head& h = HeadOf(copy);
    Log(3, "id:%d, x:%d, y:%d, w:%d, h:%d, event:%d\n", h.id, h.x, h.y, h.w, h.h, EventOf(kind, copy));
    auto text = [this](int32_t v, int32_t ha, int32_t font, const int32_t* colour, const int32_t* string) {
        Log(3, "valign:%d, halign:%d, font:%d, text colour:%d/%d/%d, string:%d/%d/%d\n", v, ha, font, colour[0],
            colour[1], colour[2], string[0], string[1], string[2]);
    };
    // Generic because both button types share these field names; only the first three values
    // differ, fill colours for one and background images for the other.
    auto button = [&](const auto& r, const char* fills, const int32_t* fill) {
        Log(3, "%s:%d/%d/%d, image x:%d, y:%d, image:%d/%d/%d\n", fills, fill[0], fill[1], fill[2], r.imageX,
            r.imageY, r.imageNormal, r.imageSelected, r.imageFocus);
        Log(3, "text x:%d, y:%d, w:%d, h:%d\n", r.textX, r.textY, r.textW, r.textH);
        text(r.valign, r.halign, r.fontSize, &r.textNormal, &r.stringNormal);
    };
    switch (kind) {
        case COMPONENT_TYPE_RECT: {
            const auto& r = *static_cast<const RectInfo*>(copy);
            Log(3, "fill:%d/%d/%d\n", r.fillNormal, r.fillSelected, r.fillFocus);
            break;
        }
        case COMPONENT_TYPE_STRING: {
            const auto& r = *static_cast<const StringInfo*>(copy);
            Log(3, "fill:%d/%d/%d\n", r.fillNormal, r.fillSelected, r.fillFocus);
            text(r.valign, r.halign, r.fontSize, &r.textNormal, &r.stringNormal);
            break;
        }
        case COMPONENT_TYPE_IMAGE: {
            const auto& r = *static_cast<const ImageInfo*>(copy);
            Log(3, "fill:%d/%d/%d, image x:%d, y:%d, image:%d/%d/%d\n", r.fillNormal, r.fillSelected, r.fillFocus,
                r.imageX, r.imageY, r.imageNormal, r.imageSelected, r.imageFocus);
            break;
        }
        case COMPONENT_TYPE_BUTTON: {
            const auto& r = *static_cast<const ButtonInfo*>(copy);
            button(r, "fill", &r.fillNormal);
            break;
        }
        default: {
            const auto& r = *static_cast<const BGButtonInfo*>(copy);
            button(r, "background", &r.bgNormal);
            break;
        }
    }
    return count_[kind];
}

int32_t CWindowBase::ComponentCount(int32_t kind) const { return KindOk(kind) ? count_[kind] : 0; }

const void* CWindowBase::Component(int32_t kind, int32_t index) const {
    if (!KindOk(kind) || index < 0 || index >= count_[kind]) return nullptr;
    return table_[kind][index];
}

// Each trio of fields is laid out as normal, selected, focus, so the address of the normal field
// plus look picks the value. Reordering a trio in a record, or putting a field between, would
// change what is drawn. Layers go from back to front: fill or background, image, text.
int32_t CWindowBase::DrawDefault(int32_t kind, void* record, int32_t state, int32_t update) {
    const int look = Look(state);
    SDL_Surface* s = surface_;
    const Head& h = HeadOf(record);
    switch (kind) {
        case COMPONENT_TYPE_RECT: {
            const RectInfo* r = static_cast<const RectInfo*>(record);
            Fill(s, h, (&r->fillNormal)[look]);
            break;
        }
        case COMPONENT_TYPE_STRING: {
            const StringInfo* r = static_cast<const StringInfo*>(record);
            Fill(s, h, (&r->fillNormal)[look]);
            Text(s, fonts_, h.x, h.y, h.w, h.h, r->fontSize, (&r->textNormal)[look], (&r->stringNormal)[look],
                 r->valign, r->halign);
            break;
        }
        case COMPONENT_TYPE_IMAGE: {
            const ImageInfo* r = static_cast<const ImageInfo*>(record);
            Fill(s, h, (&r->fillNormal)[look]);
            Image(s, (&r->imageNormal)[look], h.x, h.y);
            break;
        }
        case COMPONENT_TYPE_BUTTON: {
            const ButtonInfo* r = static_cast<const ButtonInfo*>(record);
            Fill(s, h, (&r->fillNormal)[look]);
            Image(s, (&r->imageNormal)[look], r->imageX, r->imageY);
            Text(s, fonts_, r->textX, r->textY, r->textW, r->textH, r->fontSize, (&r->textNormal)[look],
                 (&r->stringNormal)[look], r->valign, r->halign);
            break;
        }
        default: {
            const BGButtonInfo* r = static_cast<const BGButtonInfo*>(record);
            Image(s, (&r->bgNormal)[look], h.x, h.y);
            Image(s, (&r->imageNormal)[look], r->imageX, r->imageY);
            Text(s, fonts_, r->textX, r->textY, r->textW, r->textH, r->fontSize, (&r->textNormal)[look],
                 (&r->stringNormal)[look], r->valign, r->halign);
            break;
        }
    }
    // Only the component's own rectangle is brought to the screen, so image or text placed outside
    // it waits for a wider update.
    if (update != 0) GuiUpdateRectToScreen(s, GuiPoint(h.x, h.y), GuiSize(h.w, h.h));
    return 1;
}

int32_t CWindowBase::DrawComponent(int32_t kind, int32_t index, int32_t state, int32_t update) {
    if (!KindOk(kind)) {
        Log(-1, "%s : DrawComponent type error %d\n", GetName(), kind);
        return 0;
    }
    if (index < 0 || index >= count_[kind]) {
        Log(-1, "%s : %s DrawComponent id overflow - %d/%d\n", GetName(), kOverflowWord[kind], index, count_[kind]);
        return 0;
    }
    void* record = table_[kind][index];
    // A callback replaces the default drawing entirely: it is handed the update flag too, and its
    // result becomes the result of this call.
    if (GuiDrawCallback cb = CallbackOf(kind, record)) return cb(surface_, fonts_, record, state, update);
    return DrawDefault(kind, record, state, update);
}

void CWindowBase::Draw(int32_t update) {
    // The cell under the key cursor is looked up once, so a full redraw keeps the highlight.
    KeyArrayCell current{-1, -1};
    const bool hasCurrent = CurrentCell(&current);
    // Strings come last and so lie on top of everything else; rects come first as the ground. This
    // differs from the kind order in which onMouseEvent searches.
    static const int32_t kOrder[GUI_COMPONENT_KINDS] = {COMPONENT_TYPE_RECT, COMPONENT_TYPE_IMAGE,
                                                        COMPONENT_TYPE_BUTTON, COMPONENT_TYPE_BGBUTTON,
                                                        COMPONENT_TYPE_STRING};
    for (int32_t kind : kOrder) {
        for (int32_t i = 0; i < count_[kind]; ++i) {
            const bool selected = hasCurrent && current.kind == kind && current.index == i;
            // Drawn with update 0, so the screen changes once, in UpdateArea, and not component by
            // component.
            DrawComponent(kind, i, selected ? GUI_STATE_SELECT : GUI_STATE_NORMAL, 0);
        }
    }
    if (update > 0) UpdateArea();
}

void CWindowBase::DrawComponents(int32_t kind, int32_t update) {
    if (!KindOk(kind)) {
        Log(-1, "%s : DrawComponent type error %d\n", GetName(), kind);
        return;
    }
    // The key cursor is not looked at here: its component is drawn normal as well, unlike in Draw.
    for (int32_t i = 0; i < count_[kind]; ++i) DrawComponent(kind, i, GUI_STATE_NORMAL, 0);
    if (update > 0) UpdateArea();
}

void CWindowBase::Update(int32_t kind, int32_t componentId, int32_t update) {
    if (!KindOk(kind)) {
        Log(-1, "%s : Update type error %d\n", GetName(), kind);
        return;
    }
    for (int32_t i = 0; i < count_[kind]; ++i) {
        // The search is by the record's id, not its index. With duplicate ids only the one added
        // first is drawn, and an unknown id does nothing.
        if (HeadOf(table_[kind][i]).id == componentId) {
            DrawComponent(kind, i, GUI_STATE_NORMAL, update);
            return;
        }
    }
}

void CWindowBase::UpdateSelect(int32_t kind, int32_t componentId) {
    if (!KindOk(kind)) {
        Log(-1, "%s : Update type error %d\n", GetName(), kind);
        return;
    }
    for (int32_t i = 0; i < count_[kind]; ++i) {
        if (HeadOf(table_[kind][i]).id == componentId) {
            // Unlike Update, this always brings the component to the screen.
            DrawComponent(kind, i, GUI_STATE_SELECT, 1);
            return;
        }
    }
}

void CWindowBase::UpdateArea() {
    if (w_ > 0 && h_ > 0) {
        GuiUpdateAreaToScreen(surface_, x_, y_, w_, h_);
    } else {
        Log(-1, "%s : There is no update area\n", GetName());
    }
}

// Nothing is checked here; OutOfFocus tests kind and index before it uses them. The log line has
// level -1, so it shows at the default level too.
void CWindowBase::SetHitComponent(int32_t kind, int32_t index) {
    hitKind_ = kind;
    hitIndex_ = index;
    Log(-1, "SetHitComponent. hitType:%d, hitComponent:%d\n", kind, index);
}

void CWindowBase::GetHitComponent(int32_t* kind, int32_t* index) const {
    if (kind != nullptr) *kind = hitKind_;
    if (index != nullptr) *index = hitIndex_;
}

int32_t CWindowBase::OutOfFocus(int32_t update) {
    int32_t result = 0;
    if (!KindOk(hitKind_)) {
        Log(-1, "%s : OutOfFocus type error %d %d\n", GetName(), hitKind_, hitIndex_);
    } else if (hitIndex_ >= 0 && hitIndex_ < count_[hitKind_] && HeadOf(table_[hitKind_][hitIndex_]).id > 0) {
        DrawComponent(hitKind_, hitIndex_, GUI_STATE_OUT_OF_FOCUS, update);
        result = EventOf(hitKind_, table_[hitKind_][hitIndex_]);
    }
    // The hit is forgotten in every case, even a refused one, so one press cannot be reported
    // twice.
    hitKind_ = -1;
    hitIndex_ = -1;
    return result;
}

int32_t CWindowBase::onMouseEvent(const GuiMouseEvent& event, int32_t update) {
    const int32_t x = event.x, y = event.y;
    const bool remembered = hitKind_ != -1;
    // The right and bottom edges are outside: with x_ 10 and w_ 100, x from 10 to 109 is in the
    // window. A release out here still ends a press that began inside.
    if (!(x >= x_ && x < x_ + w_ && y >= y_ && y < y_ + h_)) {
        return event.type == GUI_MOUSE_UP && remembered ? OutOfFocus(update) : 0;
    }
    const bool down = event.type == GUI_MOUSE_DOWN;
    const int32_t state = down ? GUI_STATE_TOUCH : GUI_STATE_UP;
    // Kinds are searched in number order and each kind in the order of adding, so where components
    // overlap the first match takes the press.
    for (int32_t kind = 0; kind < GUI_COMPONENT_KINDS; ++kind) {
        for (int32_t i = 0; i < count_[kind]; ++i) {
            const void* r = table_[kind][i];
            const Head& h = HeadOf(r);
            const int32_t ev = EventOf(kind, r);
            Log(3, "%d %s - event:%d,x:%d,y:%d,w:%d,h:%d(%d,%d)\n", i, kWord[kind], ev, h.x, h.y, h.w, h.h, x, y);
            // A component with an event id below 1 cannot be touched, so a press passes through it
            // to the ones searched after it.
            if (ev < 1 || !(x >= h.x && x < h.x + h.w && y >= h.y && y < h.y + h.h)) continue;
            Log(3, "%d found object\n", i);
            // Past a press, only the component that took it may match; others under the point are
            // skipped and the search goes on.
            if (!down && !(kind == hitKind_ && i == hitIndex_)) continue;
            if (down) {
                hitKind_ = kind;
                hitIndex_ = i;
            } else {
                hitKind_ = -1;
                hitIndex_ = -1;
            }
            Log(3, "%d hit - %d\n", i, state);
            // The touched component is always shown at once; the update argument matters only on
            // the way through OutOfFocus.
            DrawComponent(kind, i, state, 1);
            return ev;
        }
    }
    // Reached when nothing matched. A release that slid off its component but stayed in the window
    // redraws that component as out of focus and returns its event id.
    return event.type == GUI_MOUSE_UP && remembered ? OutOfFocus(update) : 0;
}

void CWindowBase::SetKeyArray(const KeyArrayInfo& info) {
    keys_ = info;
    // cell holds GUI_KEY_ARRAY_MAX rows and columns, so larger sizes are cut before the loops here
    // and in MoveKey run over it.
    if (keys_.arrayVSize > GUI_KEY_ARRAY_MAX) keys_.arrayVSize = GUI_KEY_ARRAY_MAX;
    if (keys_.arrayHSize > GUI_KEY_ARRAY_MAX) keys_.arrayHSize = GUI_KEY_ARRAY_MAX;
    Log(3, "arrayType        : %x\n", keys_.arrayType);
    Log(3, "arrayVSize       : %x\n", keys_.arrayVSize);
    Log(3, "arrayHSize       : %x\n", keys_.arrayHSize);
    const char* head = keys_.arrayType == KEY_ARRAY_VERTICAL     ? "vComponent       : \n"
                       : keys_.arrayType == KEY_ARRAY_HORIZONTAL ? "hComponent       : \n"
                                                                 : "matrixComponent       : \n";
    Log(3, "%s", head);
    for (int32_t r = 0; r < keys_.arrayVSize; ++r) {
        for (int32_t c = 0; c < keys_.arrayHSize; ++c)
            Log(3, "%x[%x], ", keys_.cell[r][c].kind, keys_.cell[r][c].index);
    }
    Log(3, "enableKeys       : %x\n", keys_.enableKeys);
    Log(3, "upKeys           : %x\n", keys_.upKeys);
    Log(3, "downKeys         : %x\n", keys_.downKeys);
    Log(3, "leftKeys         : %x\n", keys_.leftKeys);
    Log(3, "rightKeys        : %x\n", keys_.rightKeys);
    Log(3, "enterKeys        : %x\n", keys_.enterKeys);
    Log(3, "currentVComponent: %x\n", keys_.currentVComponent);
    Log(3, "currentHComponent: %x\n", keys_.currentHComponent);
}

bool CWindowBase::CurrentCell(KeyArrayCell* cell) const {
    int r = -1, c = -1;
    switch (keys_.arrayType) {
        // Positions count from 1 and cells from 0: position 3 of a vertical array is cell[2][0].
        // Position 0 gives r = -1, which means there is no cursor.
        case KEY_ARRAY_VERTICAL: r = keys_.currentVComponent - 1, c = 0; break;
        case KEY_ARRAY_HORIZONTAL: r = 0, c = keys_.currentHComponent - 1; break;
        case KEY_ARRAY_MATRIX:
        case KEY_ARRAY_MATRIX_SKIP: r = keys_.currentVComponent - 1, c = keys_.currentHComponent - 1; break;
        default: return false;
    }
    if (r < 0 || c < 0 || r >= GUI_KEY_ARRAY_MAX || c >= GUI_KEY_ARRAY_MAX) return false;
    *cell = keys_.cell[r][c];
    // A negative kind marks an empty cell. The index is not checked here, so a caller that reads
    // the table must do it.
    return cell->kind >= 0;
}

// Moves the cursor by one row (dv) or column (dh), wrapping; in a matrix a
// move goes on over empty cells. False when a matrix line holds fewer than
// two components to move between.
bool CWindowBase::MoveKey(int dv, int dh) {
    const bool matrix = keys_.arrayType == KEY_ARRAY_MATRIX || keys_.arrayType == KEY_ARRAY_MATRIX_SKIP;
    const int rows = keys_.arrayVSize, cols = keys_.arrayHSize;
    int v = keys_.currentVComponent, h = keys_.currentHComponent;
    if (keys_.arrayType == KEY_ARRAY_VERTICAL) h = 1;
    if (keys_.arrayType == KEY_ARRAY_HORIZONTAL) v = 1;
    if (matrix) {
        if (v < 1) v = 1;
        if (h < 1) h = 1;
        int filled = 0;
        const int n = dv != 0 ? rows : cols;
        for (int k = 0; k < n; ++k) {
            const KeyArrayCell& c = dv != 0 ? keys_.cell[k][h - 1] : keys_.cell[v - 1][k];
            if (c.kind >= 0) ++filled;
        }
        // With at least two filled cells in the line, the search below finds one other than the
        // current cell before it has gone round.
        if (filled < 2) return false;
    }
    const int n = dv != 0 ? rows : cols;
    int pos = dv != 0 ? v : h;
    const int step = dv != 0 ? dv : dh;
    // With n = 3, a step of 1 from 3 gives 4 and wraps to 1, and a step of -1 from 1 gives 0 and
    // wraps to 3. In a matrix row whose middle cell is empty, a step right from 1 passes 2 and
    // stops at 3.
    for (int tries = 0; tries < n; ++tries) {
        pos += step;
        if (pos < 1) pos = n;
        if (pos > n) pos = 1;
        if (!matrix) break;
        const KeyArrayCell& c = dv != 0 ? keys_.cell[pos - 1][h - 1] : keys_.cell[v - 1][pos - 1];
        if (c.kind >= 0) break;
    }
    KeyArrayCell old{-1, -1};
    // The old component must be redrawn before the position changes, because CurrentCell reads it
    // from keys_.
    if (CurrentCell(&old)) DrawComponent(old.kind, old.index, GUI_STATE_NORMAL, 1);
    // A one-line array changes only its own position. A matrix stores both, so a start raised to 1
    // above is kept.
    if (keys_.arrayType != KEY_ARRAY_HORIZONTAL) keys_.currentVComponent = dv != 0 ? pos : v;
    if (keys_.arrayType != KEY_ARRAY_VERTICAL) keys_.currentHComponent = dh != 0 ? pos : h;
    KeyArrayCell now{-1, -1};
    if (CurrentCell(&now)) DrawComponent(now.kind, now.index, GUI_STATE_SELECT, 1);
    return true;
}

int32_t CWindowBase::onKeyEvent(int32_t value, int32_t key) {
    Log(3, "onKeyEvent key:%x\n", key);
    // A handler takes over completely: it gets even keys that enableKeys would refuse, and its
    // result is returned unchanged.
    if (keys_.keyHandler != nullptr) return keys_.keyHandler(value, key);
    const int32_t type = keys_.arrayType;
    // Init zeroes the sizes, so until SetKeyArray gives the array a size, keys end in the error
    // below and MoveKey never runs over an empty line.
    const bool ok =
        (type == KEY_ARRAY_VERTICAL && keys_.arrayVSize > 0) ||
        (type == KEY_ARRAY_HORIZONTAL && keys_.arrayHSize > 0) ||
        ((type == KEY_ARRAY_MATRIX || type == KEY_ARRAY_MATRIX_SKIP) && keys_.arrayVSize > 0 && keys_.arrayHSize > 0);
    if (!ok) {
        Log(-1, "onKeyEvent array error. type:%d, hsize:%d, vsize:%d\n", type, keys_.arrayHSize, keys_.arrayVSize);
        return 0;
    }
    // Keys are bit masks, so one group can hold several keys. A key must be in enableKeys as well
    // as in its group to have an effect.
    if ((key & keys_.enableKeys) == 0) {
        Log(3, "disable key:%x/%x\n", key, keys_.enableKeys);
        return 0;
    }
    const bool vertical = type != KEY_ARRAY_HORIZONTAL;
    const bool horizontal = type != KEY_ARRAY_VERTICAL;
    if ((key & keys_.upKeys) != 0 || (key & keys_.downKeys) != 0) {
        // Up wins if both groups match. In a horizontal array the key is used up without a move,
        // and a move itself reports no event.
        if (vertical) MoveKey((key & keys_.upKeys) != 0 ? -1 : 1, 0);
        return 0;
    }
    if ((key & keys_.leftKeys) != 0 || (key & keys_.rightKeys) != 0) {
        if (horizontal) MoveKey(0, (key & keys_.leftKeys) != 0 ? -1 : 1);
        return 0;
    }
    if ((key & keys_.enterKeys) != 0) {
        KeyArrayCell cell{-1, -1};
        // SetKeyArray does not compare cells with the components added, so the index is checked
        // here before the table is read below.
        if (!CurrentCell(&cell) || cell.index < 0 || cell.index >= ComponentCount(cell.kind)) return 0;
        DrawComponent(cell.kind, cell.index, GUI_STATE_ENTER, 1);
        return EventOf(cell.kind, table_[cell.kind][cell.index]);
    }
    Log(3, "invalid key:%x/%x\n", key, keys_.enableKeys);
    return 0;
}
