/*
 * Pages through the recordings of one folder kind and hands the chosen one to the player screen.
 * The state lives in the shared PlayListInfo that Reload fetches: currNum is the 1-based number of
 * the first item on the page and listSelectIndex the row within it. ReadFolder builds the list and
 * places the page, PageFill copies the visible rows into the record, and PlayListOn creates the
 * window over them. Touches arrive through OnComponentEvent, which moves, sorts, switches the view
 * or plays. In thumbnail view the images load one after another, ThumbRequest and ThumbLoaded
 * calling for each other until the page is full.
 */
#include "CPlayList.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "FileList.h"
#include "GuiApp.h"
#include "GuiIpcSend.h"
#include "GuiPopup.h"
#include "GuiThumb.h"
#include "GuiWindows.h"
#include "GuiUiThread.h"
#include "IpcMessage.h"
#include "setting.h"
#include "timer.h"

namespace {

enum : int32_t {
    kTimerThumb = 12,
    kTimerExit = 14,
    kTimerPopup = 43,
    kExitMs = 60000,
    kReqEnterPlay = 385,
    kReqDecoderStart = 326,
    kReqDecoderStop = 327,
    kReqExitPlay = 325,
    kReqListType = 315,
};

// Folder button of a kind, which loses its highlight when the kind changes.
int32_t FolderButton(int32_t kind) {
    // Several kinds share a button: 6 and 8 use that of kind 1, and 7 and 9 that of kind 3. A kind
    // outside the table, such as 12, gives -1, which makes ReadFolder skip the highlight update.
    static const int32_t kButton[] = {2026, 2027, 2028, 2029, 2030, 2031, 2027, 2029, 2027, 2029};
    return kind >= 0 && kind < 10 ? kButton[kind] : -1;
}

const char* const kFolderNames[] = {"PLAY_LIST_ID_LIST_ALL",    "PLAY_LIST_ID_LIST_DRIVE",
                                    "PLAY_LIST_ID_LIST_EVENT",  "PLAY_LIST_ID_LIST_PARK",
                                    "PLAY_LIST_ID_LIST_MANUAL", "PLAY_LIST_ID_LIST_SNAPSHOT",
                                    "PLAY_LIST_ID_LIST_MY"};
// Runs parallel to kFolderNames, both indexed by id - 2026. The last button, 2032, stands for kind
// 12 and not 6, so the index can't serve as the kind.
const int32_t kFolderKinds[] = {0, 1, 2, 3, 4, 5, 12};

// The log name of a button that leaves the list for recording.
const char* ReturnName(int32_t id) {
    // OnComponentEvent also sends 2016 and 2017 here, and they share the default name.
    switch (id) {
        case 2033: return "PLAY_LIST_ID_LIST_HOME";
        case 2034: return "PLAY_LIST_ID_LIST_LIVE";
        case 2051: return "PLAY_LIST_ID_LIST_GOTO_ROOT";
        case 2052: return "PLAY_LIST_ID_LIST_GOTO_HOME";
        case 2053: return "PLAY_LIST_ID_LIST_GOTO_DRIVE";
        case 2054: return "PLAY_LIST_ID_LIST_GOTO_PARK";
        default: return "PLAY_LIST_ID_LIST_RETURN";
    }
}

}  // namespace

CPlayList::CPlayList(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                     TTF_Font** fonts)
    : CScreenKit(id, name, debugVariable, surface, fonts) {}

CPlayList::~CPlayList() { CPlayList::Exit(); }

void CPlayList::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    CPlainScreen::Reset(surface, fonts);
    DeleteWindow(window_);
}

// Leaves decoderStarted_ alone on purpose of the flow to screen 5: going there and back keeps the
// decoder marked as started, and RecordStart is what stops it.
void CPlayList::Exit() {
    Log(0, "Exit\n");
    thumbRunning_ = 0;
    exit_ = 1;
    KillTimer(kTimerExit);
    KillTimer(kTimerThumb);
    KillTimer(kTimerPopup);
    ThumbDeInit();
    DeleteWindow(window_);
}

void CPlayList::ScanCards() {
    PlaySDScanInit(0);
    // The second card is scanned onto the first one's items: a scan of its
    // own would clear them.
    if (GuiGetAppInfo()->memoryAssignArg >= 2)
        for (int playType : {1, 3, 4, 2}) FolderScan(1, playType);
}

void CPlayList::Reload() {
    thumbRunning_ = 0;
    GuiUiCommand(kReqEnterPlay);
    // The flag survives Exit, so the start request goes out once per visit from recording, not on
    // each return from the player.
    if (decoderStarted_ == 0) {
        decoderStarted_ = 1;
        GuiUiCommand(kReqDecoderStart);
    }
    ThumbInit(6, 120, 64);
    info_ = GuiGetPlayListInfo();
    PlayListInfo& p = *info_;
    // The screen comes up as text rows, four to a page, whichever view was shown before;
    // ViewChange sets six for thumbnails.
    p.pageMax = 4;
    p.listType = 0;
    p.sortType = 1;
    Log(0, "CPlayList - Reload - listType:%d, fileListType:%d, totalNum:%d, currNum:%d, listSelectIndex:%d, "
           "pageMax:%d, sortType:%d\n",
        p.listType, p.fileListType, p.totalNum, p.currNum, p.listSelectIndex, p.pageMax, p.sortType);
    // GotoPlayVideo and the player leave currNum as the number of one item, and here it becomes a
    // page start plus a row again. With 4 rows and 20 items, item 7 gives row 6 % 4 = 2 on the
    // page starting at 5. A page that would run past the end is pulled back: item 18 of 19 first
    // gives start 17, then 19 - 4 + 1 = 16 with row 2.
    const int32_t c = p.currNum, P = p.pageMax, T = p.totalNum;
    if (c > 0 && c <= P) {
        p.currNum = 1;
        p.listSelectIndex = c - 1;
    } else if (c > P) {
        p.listSelectIndex = (c - 1) % P;
        p.currNum = ((c - 1) / P) * P + 1;
        if (p.currNum + P > T || (p.currNum + P < T && T - (p.currNum + P) < P)) {
            p.currNum = T - P + 1;
            p.listSelectIndex = c > p.currNum ? c - p.currNum : 0;
        }
    }
    // Passing 0 keeps the position just worked out, provided it still lies inside the newly built
    // list.
    ReadFolder(p.fileListType, 0);
    StartTimer(kTimerExit, kExitMs);
    KillTimer(kTimerThumb);
    KillTimer(kTimerPopup);
    exit_ = 0;
}

// The value of first decides what happens to the position. 1 comes from a folder button and does
// nothing if that kind is already shown; 0 keeps currNum and the row while currNum is within 1 to
// the new total; 2 comes from a sort change and places the page anew even though the kind is the
// same. An empty list gets currNum 0, which the other methods guard against by testing totalNum.
void CPlayList::ReadFolder(int32_t kind, int32_t first) {
    PlayListInfo& p = *info_;
    if (first == 1 && kind == p.fileListType) {
        Log(-1, "CPlayList - ReadFolder - same type. readfolder skip.\n");
        return;
    }
    const int32_t old = p.fileListType;
    p.fileListType = kind;
    if (kind != old && window_ != nullptr && FolderButton(old) > 0)
        window_->Update(COMPONENT_TYPE_BUTTON, FolderButton(old), 1);
    p.totalNum = MakePlayList(kind, p.sortType);
    const int32_t T = p.totalNum, P = p.pageMax;
    if (T <= 0) {
        p.currNum = 0;
        p.listSelectIndex = 0;
    } else if (first == 0 && p.currNum >= 1 && p.currNum <= T) {
    } else if (p.sortType == 0) {
        p.currNum = 1;
        p.listSelectIndex = 0;
    } else if (T > P) {
        // With sortType 1 the list opens at its end with the last item selected: 10 items and 4
        // rows give start 7 and row 3, which is item 10.
        p.currNum = T - P + 1;
        p.listSelectIndex = P - 1;
    } else {
        p.currNum = 1;
        p.listSelectIndex = (T - 1) % P;
    }
    Log(0, "CPlayList - ReadFolder - fisrt:%d, sortType:%d, fileListType:%d, totalNum:%d, currNum:%d, "
           "listSelectIndex:%d\n",
        first, p.sortType, p.fileListType, p.totalNum, p.currNum, p.listSelectIndex);
    // Cleared before PageFill, because in thumbnail view PageFill calls ThumbRequest, which stores
    // a new path here.
    std::memset(p.currPath, 0, sizeof p.currPath);
    PageFill();
    p.playStatus = 0;
    p.totalTime = 0;
    p.playTime = 0;
    p.currType = 1;
    PlayListOn();
}

// Rows are wiped first, so a page with fewer items than rows shows no names left from the previous
// page. The loops stop at 6 as well as at pageMax, since that is the number of slots used for a
// page.
void CPlayList::PageFill() {
    PlayListInfo& p = *info_;
    std::memset(p.rowName, 0, sizeof p.rowName);
    std::memset(p.rowTime, 0, sizeof p.rowTime);
    std::memset(p.rowType, 0, sizeof p.rowType);
    p.thumbCursor = 0;
    // 0 means not loaded yet; ThumbLoaded later sets 1 for an image and 2 for a failure.
    for (int i = 0; i < 6 && i < p.pageMax; ++i) p.thumbStatus[i] = 0;
    if (p.totalNum > 0 && p.currNum <= p.totalNum)
        for (int i = 0; i < p.pageMax && i < 6 && p.currNum + i <= p.totalNum; ++i) {
            char name[64] = {};
            GetPlayListFileName(p.currNum + i, name);
            std::snprintf(p.rowName[i], sizeof p.rowName[i], "%s", name);
            GetPlayListTM(p.currNum + i, &p.rowTime[i]);
            int type = 0;
            GetPlayListType(p.currNum + i, &type);
            p.rowType[i] = type;
        }
    if (p.listType == 1 && p.totalNum > 0) ThumbRequest();
}

// The window is created anew rather than redrawn because the choice between rows and thumbnails is
// made when it is created. PageFill should have run before, as the rows come from the shared
// record.
void CPlayList::PlayListOn() {
    PlayListInfo& p = *info_;
    DeleteWindow(window_);
    window_ = GuiCreatePlayListWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3], p.listType != 0);
    Log(0, "CPlayList - PlayListOn - fileListType:%d, totalNum:%d, currNum:%d, listSelectIndex:%d\n",
        p.fileListType, p.totalNum, p.currNum, p.listSelectIndex);
    window_->Draw(1);
}

// Picks the item for slot thumbCursor and posts a message instead of loading it here, so input can
// be handled between two images. The load itself is done by ThumbLoaded, which reads the path left
// in currPath.
void CPlayList::ThumbRequest() {
    PlayListInfo& p = *info_;
    std::memset(p.currPath, 0, sizeof p.currPath);
    char path[128] = {};
    GetPlayListFilePath(p.currNum + p.thumbCursor, path);
    std::snprintf(p.currPath, sizeof p.currPath, "%s", path);
    int type = 0;
    GetPlayListType(p.currNum + p.thumbCursor, &type);
    p.currType = type;
    Log(0, "Thumb - %s, Type - %d\n", p.currPath, type == 5 ? 1 : 0);
    thumbRunning_ = 1;
    GuiIpcSendSelf(IPC_MSG_ID_PANELVIEW_PLAYER_THUMB_OK);
}

// Loads the image for the current slot, then asks for the next one. The chain ends at the last
// slot or the last item: with currNum 5 and 8 items, slot 3 is item 8 and no further request
// follows. A failed image gets status 2 and doesn't stop the rest. Switching to text rows ends the
// chain at the first test.
void CPlayList::ThumbLoaded() {
    PlayListInfo& p = *info_;
    if (p.listType != 1) return;
    const int32_t cursor = p.thumbCursor;
    if (cursor < 0 || cursor >= 6) return;
    p.thumbStatus[cursor] = GetThumbList(cursor, p.currPath) > 0 ? 1 : 2;
    if (window_ != nullptr) window_->Update(COMPONENT_TYPE_IMAGE, 2009 + cursor, 1);
    if (cursor + p.currNum < p.totalNum && cursor < p.pageMax - 1) {
        ++p.thumbCursor;
        ThumbRequest();
    } else {
        thumbRunning_ = 0;
    }
}

// Kind 0 is a text row, counted from 2002: the press (up 0) selects it and the release plays it.
// Kind 1 is a thumbnail, counted from 2009, and arrives on release: the first one selects, and
// another on the same image plays.
void CPlayList::GotoPlayVideo(int32_t kind, int32_t id, int32_t up) {
    PlayListInfo& p = *info_;
    Log(0, "GotoPlayVideo. type:%d, index:%d, updown:%d, select:%d\n", kind, id, up, p.listSelectIndex);
    if (kind == 0) {
        const int32_t r = id - 2002;
        // Turns away rows below the last item and ids beyond the page, such as 2006 to 2008 with
        // four rows.
        if (p.totalNum <= 0 || p.totalNum < p.currNum + r || r >= p.pageMax) return;
        const int32_t old = p.listSelectIndex;
        p.listSelectIndex = r;
        if (window_ != nullptr) {
            window_->Update(COMPONENT_TYPE_BUTTON, 2000, 1);
            window_->Update(COMPONENT_TYPE_BUTTON, 2002 + old, 1);
        }
        if (up == 0) return;
    } else {
        const int32_t r = id - 2009;
        if (r < 0 || r >= p.pageMax || r >= 6) return;
        // An image that is pending or failed can't be selected, so it can't be played from this
        // view either.
        if (p.thumbStatus[r] != 1) {
            Log(-1, "Thumb status is not OK(%d). Select skip.\n", p.thumbStatus[r]);
            return;
        }
        if (p.totalNum <= 0 || p.totalNum < p.currNum + r) return;
        if (r != p.listSelectIndex && window_ != nullptr) {
            const int32_t old = p.listSelectIndex;
            p.listSelectIndex = r;
            window_->Update(COMPONENT_TYPE_IMAGE, 2009 + old, 1);
            window_->Update(COMPONENT_TYPE_BUTTON, 2000, 1);
            return;
        }
        if (up == 0 || r != p.listSelectIndex) return;
    }
    Exit();
    Log(0, "Play. currNum:%d, listSelectIndex:%d, Num:%d\n", p.currNum, p.listSelectIndex, p.totalNum);
    // The player takes currNum as the number of the file to play, so the row is folded in: page
    // start 5 and row 2 become 7. Clearing the row keeps it from being counted twice.
    p.currNum += p.listSelectIndex;
    p.listSelectIndex = 0;
    GuiAppChange(5);
}

// F and S refer to the shared fields, so assigning them moves the list at once. A move that leads
// nowhere clears changed and saves the refill and the redraw.
void CPlayList::ListMove(int32_t id) {
    PlayListInfo& p = *info_;
    const int32_t T = p.totalNum, P = p.pageMax;
    int32_t& F = p.currNum;
    int32_t& S = p.listSelectIndex;
    bool changed = true;
    auto firstPage = [&] {
        if (F > 1) {
            F = 1;
            S = 0;
        } else if (S != 0) {
            S = 0;
        } else {
            changed = false;
        }
    };
    // Called when the whole list fits on one page, where the row index of the last item is T - 1.
    auto lastRow = [&] {
        if (S != T - 1) S = T - 1;
        else changed = false;
    };
    auto lastPage = [&] {
        if (T <= P) lastRow();
        else if (F <= T - P) {
            F = T - P + 1;
            S = P - 1;
        } else if (F == T - P + 1 && S < P - 1) {
            S = P - 1;
        } else {
            changed = false;
        }
    };
    if (T > 0) switch (id) {
            case 2018: firstPage(); break;
            case 2019:
            case 2020: {
                // Going back, 2019 moves one page and 2020 three, stopping at item 1. With 4 rows,
                // a page starting at 6 goes to 2 or to 1.
                const int32_t step = id == 2019 ? P : 3 * P;
                if (F > 1) {
                    F = F > step ? F - step : 1;
                    S = 0;
                } else {
                    firstPage();
                }
                break;
            }
            case 2021:
            case 2022: {
                // Going forward the order is reversed: 2022 moves one page and 2021 three.
                const int32_t step = id == 2022 ? P : 3 * P;
                if (T <= P) lastRow();
                else if (T >= F + step) {
                    // The start is capped so that the last page stays full: with 20 items and 4
                    // rows, one page on from 15 would be 19 but becomes 17.
                    F = F + step < T - P + 1 ? F + step : T - P + 1;
                    S = 0;
                } else if (id == 2021) {
                    // With less than the three page step ahead, the jump goes to the end instead:
                    // from 10 in a list of 20, start 17 and row 3.
                    Log(0, "Recursive call ListMove\n");
                    lastPage();
                } else if (F == T - P + 1 && S < P - 1) {
                    S = P - 1;
                } else {
                    changed = false;
                }
                break;
            }
            case 2023: lastPage(); break;
            default: break;
        }
    if (!changed) return;
    PageFill();
    Log(0, "ListMove [%d/%d] - %d, %d\n", F, T, S, P);
    if (window_ != nullptr) window_->Draw(1);
}

// The page size changes with the view, so the old start may not fit and is worked out again by
// sort order. Ten items with sortType 1 start at 7 as text rows and at 5 as thumbnails. The choice
// is also written to the settings.
void CPlayList::ViewChange(int32_t id) {
    PlayListInfo& p = *info_;
    Log(0, "Prev listSelectIndex:%d,totalNum:%d,pageMax:%d,currNum:%d\n", p.listSelectIndex, p.totalNum, p.pageMax,
        p.currNum);
    p.listType = id == 2024 ? 0 : 1;
    p.pageMax = id == 2024 ? 4 : 6;
    const int32_t T = p.totalNum, P = p.pageMax;
    p.listSelectIndex = 0;
    if (T <= 0) p.currNum = 0;
    else if (p.sortType == 0) p.currNum = 1;
    else p.currNum = P < T ? T - P + 1 : 1;
    Log(0, "Next listSelectIndex:%d,totalNum:%d,pageMax:%d,currNum:%d\n", 0, p.totalNum, p.pageMax, p.currNum);
    SetSettingUpdate();
    SetPlayListTypeValue(p.listType);
    PageFill();
    PlayListOn();
    ThumbClear();
    Log(0, "%s ------> Play List Type Change Request. : %d\n", name_, GetSettingValue(SETTING_ID_PLAY_LIST_TYPE));
    GuiUiCommand(kReqListType);
}

// The popup is created after Exit, which would otherwise delete it. The flag limits the decoder
// stop to one request for a start, even if a timer and a touch both lead here.
void CPlayList::RecordStart() {
    Exit();
    if (decoderStarted_ > 0) {
        decoderStarted_ = 0;
        GuiUiCommand(kReqDecoderStop);
    }
    DeleteWindow(window_);
    window_ = GuiCreateRecordBeginPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]);
    window_->Draw(1);
    Log(0, "%s ------> Record Start Request.\n", name_);
    GuiUiParamCommand(kReqExitPlay, 0);
}

// A press acts on text rows alone, to move the selection under the finger; other components wait
// for the release. An id of 0 or less means there is nothing to act on.
void CPlayList::OnComponentEvent(int32_t id, bool up, int32_t x, int32_t y) {
    if (!up) {
        if (id >= 2002 && id <= 2008) {
            Log(1, "Event : PLAY_LIST_ID_LIST_%d\n", id - 2001);
            GotoPlayVideo(0, id, 0);
        }
        return;
    }
    if (id <= 0) return;
    if (id >= 2002 && id <= 2008) {
        Log(1, "Event : PLAY_LIST_ID_LIST_%d\n", id - 2001);
        GotoPlayVideo(0, id, 1);
    } else if (id >= 2009 && id <= 2014) {
        Log(1, "Event : PLAY_LIST_ID_THUMB_%d. thumb status:%d\n", id - 2008, info_->thumbStatus[id - 2009]);
        GotoPlayVideo(1, id, 1);
    } else if (id == 2016 || id == 2017 || id == 2033 || id == 2034 || (id >= 2051 && id <= 2054)) {
        Log(1, "Event : %s\n", ReturnName(id));
        RecordStart();
    } else if (id >= 2018 && id <= 2023) {
        Log(1, "Event : PLAY_LIST_ID_LIST_TOP - %d\n", id);
        ListMove(id);
    } else if (id == 2024 || id == 2025) {
        Log(1, "Event : %s\n", id == 2024 ? "PLAY_LIST_ID_LIST_LIST" : "PLAY_LIST_ID_LIST_THUMB");
        ViewChange(id);
    } else if (id >= 2026 && id <= 2032) {
        Log(1, "Event : %s\n", kFolderNames[id - 2026]);
        ReadFolder(kFolderKinds[id - 2026], 1);
    } else if (id >= 2035 && id <= 2037) {
        Log(1, "Event : %s\n", id == 2036   ? "PLAY_LIST_ID_LIST_SORT_DESCEND"
                               : id == 2037 ? "PLAY_LIST_ID_LIST_SORT_ASCEND"
                                            : "PLAY_LIST_ID_LIST_SORT");
        // 2036 and 2037 set a fixed order, while 2035 flips the present one. The 2 passed below
        // gets past the same kind test and moves the page to the start or the end to suit the
        // order.
        info_->sortType = id == 2036 ? 0 : id == 2037 ? 1 : (info_->sortType == 0 ? 1 : 0);
        ReadFolder(info_->fileListType, 2);
    } else if (id == 2050) {
        Log(1, "Event : PLAY_LIST_ID_LIST_GOTO_SETTING\n");
        Log(0, "%s ------> Setting Start Request.\n", name_);
        GuiAppChange(6);
    } else if (id == 2055) {
        Log(1, "Event : PLAY_LIST_ID_LIST_GOTO_PLAYFOLDER\n");
        GuiAppGotoSetting();
    } else if (id == 2058) {
        Log(1, "Event : PLAY_LIST_ID_LIST_GOTO_POS(x:%d, y:%d)\n", x, y);
    } else {
        Log(-1, "Event ID Error - %d event\n", id);
    }
}

void CPlayList::onMouseEvent(GuiMouseEvent event) {
    if (Inactive("onMouseEvent")) return;
    if (window_ == nullptr) return Log(-1, "MOUSE event : UI NULL\n");
    if (!LogMouse(event)) return;
    if (event.type == 211) {
        OnComponentEvent(window_->onMouseEvent(event, 1), false);
        return;
    }
    // Restarted on a release, so the return to recording is counted from the last completed touch.
    StartTimer(kTimerExit, kExitMs);
    OnComponentEvent(window_->onMouseEvent(event, 1), true, event.x, event.y);
}

void CPlayList::onTimerEvent(int32_t id) {
    if (Inactive("onTimerEvent")) return;
    PlayListInfo& p = *info_;
    if (id == kTimerExit) {
        Log(1, "TIMER event : GUI_TIMER_ID_PLAY_LIST_EXIT\n");
        RecordStart();
    } else if (id == kTimerThumb) {
        Log(1, "TIMER event : GUI_TIMER_ID_PLAY_THUMB_LIST %d+%d <= %d\n", p.currNum, p.thumbCursor, p.totalNum);
        if (p.listType == 1) {
            Log(0, "%s ------> Thumb Stop.\n", name_);
            // Stopped before the load, so that one tick leads to one image.
            KillTimer(kTimerThumb);
            ThumbLoaded();
        }
    } else if (id == kTimerPopup) {
        Log(1, "TIMER event : GUI_TIMER_ID_PLAYLIST_POPUP_TIMEOUT. type:%d\n", popupType_);
        KillTimer(kTimerPopup);
        if (popupType_ >= 0) {
            if (popupType_ == 1) ReadFolder(p.fileListType, 0);
            else PlayListOn();
            popupType_ = -1;
        }
    } else {
        Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
    }
}

void CPlayList::onUserEvent(GuiUserEvent event) {
    if (Inactive("onUserEvent")) return;
    if (window_ == nullptr) return Log(-1, "USER event : UI NULL\n");
    PlayListInfo& p = *info_;
    switch (event.id) {
        case 387:
            Log(2, "USER event : GUI_MSG_ID_UI_EXIT_PLAY\n");
            Log(0, "%s ------> Thumb Stop.\n", name_);
            KillTimer(kTimerThumb);
            break;
        case 402:
            Log(0, "USER event : GUI_MSG_ID_UI_PLAYER_THUMB_OK %d %d+%d <= %d\n", 402, p.currNum, p.thumbCursor,
                p.totalNum);
            ThumbLoaded();
            break;
        case 403: break;
        default:
            if (!LogStandardUser(event.id))
                Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
    }
}
