/*
 * Runs two checks over the card's recordings and pages through their results. One check looks up
 * each path named in the deletion log, the other judges the recordings found in the EVENT and USER
 * folders. Reload with a load type runs them to the end between a wait popup and a result popup.
 * Both fill the same rows_ table and counters, from which CopyPage hands five rows at a time to
 * the record shared with the list window. Touches come back as window ids that open the list, turn
 * its pages or leave the screen.
 */
#include "CKSIntegrity.h"

#include <dirent.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BoardPath.h"
#include "CListSetting.h"
#include "GuiApp.h"
#include "GuiPopup.h"
#include "GuiWindows.h"
#include "ScreenShared.h"
#include "appprocess.h"

namespace {

const char kDeleteLog[] = "/mnt/userdata/logfile.txt";
const char kCardDir[] = "/mnt/mmc";
const char kDeleteList[] = "delete_list.txt";
const char* const kChangeFolders[] = {"EVENT", "USER"};
// Matched without regard to case: "12345678_123456_ABC_1.MP4" fits, while the same name with _0
// before the dot does not, as that digit must be 1 to 9.
const char kNamePattern[] = "^[0-9]{8}+_[0-9]{6}+_[A-Z]{3}+_[1-9]{1}\\.[A-Z]{2}[A-Z0-9]{1}$";
const char kDashes[] = "-------------------------------------------------------\n";

constexpr int32_t kChangeBack = 3007, kChangeEnter = 3008, kDeleteBack = 3009, kDeleteEnter = 3010;
// The list's five row buttons use kRow0 to kRow0 + 4, that is 3015 to 3019, so these ids must stay
// free.
constexpr int32_t kListLive = 3011, kListBack = 3012, kListUp = 3013, kListDown = 3014, kRow0 = 3015;
constexpr int32_t kSettingScreen = 6;

// A recording that is still a regular file with content is taken as kept
// as recorded; one that became anything else counts as changed.
int32_t RegularFileVerdict(const std::string& boardPath) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as changed even when its target is a
    // proper file.
    if (BoardLstat(boardPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return CKSIntegrity::kChanged;
    return CKSIntegrity::kOk;
}

// The board path a log line names, with "." and ".." steps taken as the
// file system would but never above "/" (a relative path counts from "/"),
// so the existence test stays below the board root whatever the line says.
std::string BoardFileOf(const std::string& path) {
    std::string out;
    size_t start = 0;
    // The bound includes the end of the text, so the step after the last slash is handled too;
    // start then moves past the size and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string step = path.substr(start, end - start);
        if (step == "..") {
            // Drops the last step kept so far: "/mnt/mmc/EVENT/../USER/a" becomes
            // "/mnt/mmc/USER/a". With nothing left to drop, out stays empty, so "../a" becomes
            // "/a".
            const size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (!step.empty() && step != ".") {
            out += "/" + step;
        }
        start = end + 1;
    }
    return out.empty() ? "/" : out;
}

struct EventName {
    int32_t id;
    const char* name;
};
// More than log names: onMouseEvent ignores an id that is not listed here, so a new button needs
// an entry as well as a switch case.
const EventName kEvents[] = {
    {kChangeBack, "KS_INTEGRITY_CHANGE_BACK"}, {kChangeEnter, "KS_INTEGRITY_CHANGE_ENTER"},
    {kDeleteBack, "KS_INTEGRITY_DELETE_BACK"}, {kDeleteEnter, "KS_INTEGRITY_DELETE_ENTER"},
    {kListLive, "KS_INTEGRITY_LIST_ID_LIVE"},  {kListBack, "KS_INTEGRITY_LIST_ID_BACK"},
    {kListUp, "KS_INTEGRITY_LIST_ID_UP"},      {kListDown, "KS_INTEGRITY_LIST_ID_DOWN"},
};

// Null when the screen is absent or of another class; callers test for it.
CListSetting* SettingScreen() { return dynamic_cast<CListSetting*>(GuiAppGetScreen(kSettingScreen)); }

}  // namespace

CKSIntegrity::CKSIntegrity(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface,
                           TTF_Font** fonts)
    : CPlainScreen(id, name, debugVariable, surface, fonts), verdict_(RegularFileVerdict) {}

CKSIntegrity::~CKSIntegrity() { CKSIntegrity::Exit(); }

// The window was created with the earlier surface and fonts, so it is taken down once the base
// class has been reset.
void CKSIntegrity::Reset(SDL_Surface* surface, TTF_Font** fonts) {
    CPlainScreen::Reset(surface, fonts);
    Show(nullptr);
}

void CKSIntegrity::Show(CWindowBase* window) { ScreenShowWindow(&window_, window); }

// count_ tells how many rows are allocated, so it may only be zeroed after the loop. A repeated
// call finds rows_ null and just clears the counters.
void CKSIntegrity::FreeRows() {
    if (rows_ != nullptr) {
        for (int32_t i = 0; i < count_; ++i) bbMemFree(rows_[i]);
        bbMemFree(rows_);
        rows_ = nullptr;
    }
    count_ = ok_ = fail_ = page_ = 0;
}

void CKSIntegrity::Exit() {
    Log(0, "Exit\n");
    Show(nullptr);
    exit_ = 1;
    FreeRows();
}

// Only opens the screen to events; the checks run in the overload with a load type.
void CKSIntegrity::Reload() { exit_ = 0; }

// Puts a zeroed row at rows_[count_] but leaves count_ alone: the caller fills the row and then
// raises the count. Until then a second call would overwrite the pointer. Returns null without a
// table or memory, and both checks then stop adding rows.
KSIntegrityRow* CKSIntegrity::AddRow(const char* who) {
    if (rows_ == nullptr) return nullptr;
    auto* row = static_cast<KSIntegrityRow*>(bbMemAlloc(sizeof(KSIntegrityRow)));
    if (row == nullptr) {
        Log(-1, "%s. memory allocate error.\n", who);
        return nullptr;
    }
    std::memset(row, 0, sizeof *row);
    rows_[count_] = row;
    return row;
}

void CKSIntegrity::Report(const char* what) {
    Log(0, "%s", kDashes);
    Log(0, "%s Report. List:%d, OK:%d, Fail:%d\n", what, count_, ok_, fail_);
    Log(0, "%s", kDashes);
}

void CKSIntegrity::DeleteIntegirity() {
    ok_ = fail_ = 0;
    const std::string listPath = std::string(kCardDir) + "/" + kDeleteList;
    // Opened before the log is looked for, so a list from an earlier run is emptied even when
    // there is no log. If it cannot be opened, the check still runs and just writes no list.
    FILE* list = BoardFopen(listPath.c_str(), "wb");
    if (list == nullptr) Log(-1, "DeleteIntegirity. delete list(%s) open fail.\n", listPath.c_str());
    struct stat st {};
    FILE* log = nullptr;
    // When either step fails, log stays null, the loop is skipped and the report shows zeros.
    if (BoardStat(kDeleteLog, &st) != 0) Log(-1, "DeleteIntegirity. delete log(%s) is not found.\n", kDeleteLog);
    else if ((log = BoardFopen(kDeleteLog, "rb")) == nullptr)
        Log(-1, "DeleteIntegirity. delete log(%s) open fail.\n", kDeleteLog);
    char* line = nullptr;
    size_t cap = 0;
    ssize_t n = 0;
    // Whole lines: a long path is one path, not several pieces. Every line
    // is checked, the last one also without its line end.
    while (log != nullptr && (n = getline(&line, &cap, log)) > 0) {
        const std::string raw(line, static_cast<size_t>(n));
        // Cuts at the first line feed, carriage return or zero byte, so "a.MP4\r\n" is looked up
        // as "a.MP4". raw keeps the bytes as read for the list file.
        std::string path = raw.substr(0, raw.find('\n'));
        path = path.substr(0, path.find('\r'));
        path = path.substr(0, path.find('\0'));
        if (path.empty()) continue;  // a blank line names no file
        KSIntegrityRow* row = AddRow("DeleteIntegirity");
        if (row == nullptr) break;
        const bool missing = BoardAccess(BoardFileOf(path).c_str(), F_OK) != 0;
        if (missing) {
            row->status = kDeleted;
            ++fail_;
            if (list != nullptr) std::fwrite(raw.data(), 1, raw.size(), list);
        } else {
            row->status = kOk;
            ++ok_;
        }
        const size_t slash = path.rfind('/');
        std::snprintf(row->name, sizeof row->name, "%s",
                      slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
        Log(3, "DeleteIntegirity. %s File is %s.\n", row->name, missing ? "DELETED" : "OK");
        // Leaves when count_ reaches kMaxRows, since the next AddRow would write past the table.
        if (++count_ > kMaxRows - 1) {
            Log(-1, "DeleteIntegirity. list limit. count:%d\n", count_);
            break;
        }
    }
    // getline allocates this buffer with malloc, so it goes back through free and not bbMemFree.
    std::free(line);
    if (log != nullptr) std::fclose(log);
    if (list != nullptr) std::fclose(list);
    Report("DeleteIntegirity");
}

// Rows are made only for names that fit the pattern. A missing or unreadable folder is logged and
// the other one is still checked; a full table or failed allocation sets full, which ends the
// whole check.
void CKSIntegrity::ChangeIntegirity() {
    ok_ = fail_ = 0;
    bool full = false;
    for (const char* folder : kChangeFolders) {
        if (full) break;
        const std::string dir = std::string(kCardDir) + "/" + folder;
        struct stat st {};
        if (BoardStat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            Log(-1, "folder  - %s is not exist.\n", dir.c_str());
            continue;
        }
        Log(1, "folder  - %s\n", dir.c_str());
        DIR* d = BoardOpendir(dir.c_str());
        if (d == nullptr) {
            Log(-1, "folder open error - %s\n", dir.c_str());
            continue;
        }
        while (dirent* e = readdir(d)) {
            const std::string path = dir + "/" + e->d_name;
            struct stat es {};
            const bool isDir = BoardLstat(path.c_str(), &es) == 0 && S_ISDIR(es.st_mode);
            if (isDir || e->d_name[0] == '.') {
                Log(3, "%s/%s subfolder skip\n", folder, e->d_name);
                continue;
            }
            if (PatternMatch(kNamePattern, e->d_name) != 1) continue;
            Log(3, "Check - %s\n", e->d_name);
            KSIntegrityRow* row = AddRow("ChangeIntegirity");
            if (row == nullptr) {
                full = true;
                break;
            }
            std::snprintf(row->name, sizeof row->name, "%s", e->d_name);
            // Without a verdict function each recording counts as OK.
            row->status = verdict_ != nullptr && verdict_(path) == kChanged ? kChanged : kOk;
            if (row->status == kChanged) ++fail_;
            else ++ok_;
            Log(3, "ChangeIntegirity. %s File is %s.\n", row->name, row->status == kChanged ? "CHANGED" : "OK");
            if (++count_ > kMaxRows - 1) {
                Log(-1, "ChangeIntegirity. list limit. count:%d\n", count_);
                full = true;
                break;
            }
        }
        // The breaks above leave only the inner loop, so the folder is closed on those paths too.
        closedir(d);
    }
    Report("ChangeIntegirity");
}

// Returns 1 for a match and 0 for no match or a pattern that does not compile. The pattern is
// compiled anew on each call and freed only after a successful compile.
int32_t CKSIntegrity::PatternMatch(const char* pattern, const char* name) {
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
        Log(-1, "PatternMatch regular expresstion fail  - %s\n", pattern);
        return 0;
    }
    const bool match = regexec(&re, name, 0, nullptr, 0) == 0;
    Log(4, match ? "PatternMatch success  - %s\n" : "PatternMatch not match  - %s\n", name);
    regfree(&re);
    return match ? 1 : 0;
}

// Load type 1 runs the deletion check, 2 the change check and 3 both. For type 3, with four files
// missing and two changed, the result popup gets changeFail 2 and deleteFail 4, while rows_ ends
// up holding the change check's rows.
void CKSIntegrity::Reload(int32_t loadType, int32_t param) {
    (void)param;
    Log(0, "Reload. type:%d\n", loadType);
    returnApp_ = GuiAppKSIntegrityReturn();
    FreeRows();
    rows_ = static_cast<KSIntegrityRow**>(bbMemAlloc(sizeof(KSIntegrityRow*) * kMaxRows));
    if (rows_ != nullptr) std::memset(rows_, 0, sizeof(KSIntegrityRow*) * kMaxRows);
    else Log(-1, "Reload. memory allocate error.\n");
    const int32_t x = area_[0], y = area_[1], w = area_[2], h = area_[3];
    Show(nullptr);
    // Shown first because the checks run inside this call and return only when finished.
    Show(GuiCreateKSIntegrityWaitPopup(surface_, fonts_, x, y, w, h, loadType));
    int32_t deleteFail = 0, changeFail = 0;
    if (loadType == 1 || loadType == 3) {
        DeleteIntegirity();
        deleteFail = fail_;
    }
    if (loadType == 2 || loadType == 3) {
        if (loadType == 3) {
            // Frees the rows but keeps the table for the second check; FreeRows would release it,
            // and AddRow would then return null.
            for (int32_t i = 0; i < count_; ++i) bbMemFree(rows_[i]);
            if (rows_ != nullptr) std::memset(rows_, 0, sizeof(KSIntegrityRow*) * kMaxRows);
            count_ = ok_ = fail_ = page_ = 0;
        }
        ChangeIntegirity();
        changeFail = fail_;
    }
    Show(nullptr);
    Show(GuiCreateKSIntegrityResultPopup(surface_, fonts_, x, y, w, h, loadType, changeFail, deleteFail));
    exit_ = 0;
}

// Zeroes the shared record first, so slots past the last row stay blank instead of showing the
// page before.
void CKSIntegrity::CopyPage() {
    KSIntegrityInfo* info = GuiGetKSIntegrityInfo();
    std::memset(info, 0, sizeof *info);
    for (int32_t k = 0; k < 5; ++k)
        if (const KSIntegrityRow* r = Row(page_ + k)) info->row[k] = *r;
}

void CKSIntegrity::ShowList(int32_t type) {
    page_ = 0;
    // The window is not passed any rows, so the shared record has to be filled before it is
    // created.
    CopyPage();
    Show(nullptr);
    Show(GuiCreateKSIntegrityWindow(surface_, fonts_, area_[0], area_[1], area_[2], area_[3], type));
}

void CKSIntegrity::LeaveBack() {
    if (returnApp_ == kSettingScreen) {
        // Exit comes before the switch, so this screen has dropped its window and rows when the
        // other one takes over.
        Exit();
        GuiAppKSIntegrityToSetting();
        if (CListSetting* s = SettingScreen()) s->GotoInformationList();
        return;
    }
    Show(nullptr);
    Show(GuiCreateRecordBeginPopup(surface_, fonts_, area_[0], area_[1], area_[2], area_[3]));
    Exit();
    GuiAppKSIntegrityRecordStart();
}

void CKSIntegrity::LeaveLive() {
    // The way to the live view exists only when the setting screen is the caller; otherwise this
    // acts like the back button.
    if (returnApp_ != kSettingScreen) return LeaveBack();
    Exit();
    GuiAppKSIntegrityToLive();
    if (CListSetting* s = SettingScreen()) s->GotoLive();
}

void CKSIntegrity::onTimerEvent(int32_t id) {
    if (exit_ > 0) return Log(-1, "onTimerEvent. Already exit. Skip\n");
    Log(-1, "TIMER event : Not used TIMER event - %ld\n", static_cast<long>(id));
}

void CKSIntegrity::onUserEvent(GuiUserEvent event) {
    if (exit_ > 0) return Log(-1, "onUserEvent. Already exit. Skip\n");
    if (const char* name = ScreenLoggedUserEventName(event.id)) return Log(2, "USER event : %s\n", name);
    Log(-1, "USER event : Not used USER event - %ld\n", static_cast<long>(event.id));
}

void CKSIntegrity::onMouseEvent(GuiMouseEvent event) {
    if (exit_ > 0) return Log(-1, "onMouseEvent. Already exit. Skip\n");
    bool released = false;
    const int32_t id = ScreenTouch(this, window_, event, &released);
    if (id <= 0) return;
    bool known = false;
    for (const EventName& e : kEvents)
        if (e.id == id) {
            Log(1, "Event : %s\n", e.name);
            known = true;
        }
    if (!known) return;
    switch (id) {
        case kChangeBack:
        case kDeleteBack:
        case kListBack: return LeaveBack();
        case kChangeEnter: return ShowList(2);
        case kDeleteEnter: return ShowList(1);
        case kListLive: return LeaveLive();
        case kListUp:
            // page_ is the index of the first row shown and moves in fives from 0, so below 5
            // means the first page.
            if (page_ < 5) return;
            page_ -= 5;
            break;
        case kListDown:
            // With 7 rows, page_ 0 moves to 5, and there 5 + 5 >= 7 stops it; with exactly 5 rows
            // it never leaves 0.
            if (page_ + 5 >= count_) return;
            page_ += 5;
            break;
        default: return;
    }
    // Reached only after a page change: the new rows are copied before the five row buttons are
    // updated.
    CopyPage();
    if (window_ != nullptr)
        for (int32_t k = 0; k < 5; ++k) window_->Update(COMPONENT_TYPE_BUTTON, kRow0 + k, 1);
}
