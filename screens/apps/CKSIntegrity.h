// The integrity check screen: the deleted-file check (the file manager's log
// of recorded files against what is still on the card, rewriting the card's
// delete list) and the change check (the event and manual recordings), a
// result popup and a paged list of the files with their status. Runs on the
// screens' thread only.
#pragma once

#include <cstdint>
#include <string>

#include "CApplicationBase.h"
#include "CWindowBase.h"
#include "GuiStatusInfo.h"

class CKSIntegrity : public CPlainScreen {
public:
    static constexpr int32_t kMaxRows = 30000;
    enum Status : int32_t { kOk = 0, kDeleted = 1, kChanged = 2 };
    // Judges one recording of the change check: kOk or kChanged.
    using Verdict = int32_t (*)(const std::string& boardPath);

    CKSIntegrity(int32_t id, const char* name, const char* debugVariable, SDL_Surface* surface, TTF_Font** fonts);
    ~CKSIntegrity() override;

    void Reset(SDL_Surface* surface, TTF_Font** fonts) override;
    void Exit() override;
    void Reload() override;
    // Runs the checks: 1 deleted files, 2 changed files, 3 both.
    void Reload(int32_t loadType, int32_t param) override;
    void onTimerEvent(int32_t id) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // 6 (settings) or 1 (live view): where the screen goes back to.
    void SetReturnApp(int32_t app) { returnApp_ = app; }
    void SetVerdict(Verdict verdict) { verdict_ = verdict; }

    int32_t RowCount() const { return count_; }
    int32_t OkCount() const { return ok_; }
    int32_t FailCount() const { return fail_; }
    int32_t PageStart() const { return page_; }
    const KSIntegrityRow* Row(int32_t i) const { return i >= 0 && i < count_ && rows_ ? rows_[i] : nullptr; }
    CWindowBase* Window() const { return window_; }

    // The recording name pattern of the change check; 1 on a whole match.
    int32_t PatternMatch(const char* pattern, const char* name);

private:
    void Show(CWindowBase* window);
    void FreeRows();
    KSIntegrityRow* AddRow(const char* who);
    void DeleteIntegirity();
    void ChangeIntegirity();
    void Report(const char* what);
    void ShowList(int32_t type);
    void CopyPage();
    void LeaveBack();
    void LeaveLive();

    CWindowBase* window_ = nullptr;
    KSIntegrityRow** rows_ = nullptr;
    int32_t count_ = 0, ok_ = 0, fail_ = 0, page_ = 0;
    int32_t returnApp_ = 0;
    Verdict verdict_ = nullptr;
};
