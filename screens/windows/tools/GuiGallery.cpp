/*
 * Builds the list of named scenes that render windows, popups and direct drawings.
 * GuiGalleryScenes draws nothing itself: it returns closures, and a window scene runs its setup,
 * builds its window, draws it and deletes it once its closure is called. The setups write shared
 * state (settings, play list info, integrity info), which stays until something overwrites it, so
 * a scene without a setup shows what was left. GuiGallerySampleThumbnails stores pictures under
 * the paths the thumbnail scene asks for, so it belongs before that scene.
 */
#include "GuiGallery.h"

#include <cstdio>
#include <cstring>

#include "GuiApi.h"
#include "GuiApp.h"
#include "GuiDirectDraw.h"
#include "GuiDrawCallback.h"
#include "GuiPopup.h"
#include "GuiThumb.h"
#include "GuiWindows.h"
#include "qenbb_avi.h"
#include "setting.h"
#include "thumb.h"

namespace {

using Build = std::function<CWindowBase*(SDL_Surface*, GuiFontTable)>;

// The index ties several things together: the list row, the thumbnail cell and the stored picture
// with the same number. PlayList and Thumbnails loop over six names, Integrity over the first
// four.
const char* const kNames[6] = {"20260304_090507_INF_1.avi", "20260304_091007_EVT_1.avi", "20260304_091507_PRK_1.avi",
                               "20260304_092007_USR_1.avi", "20260304_092507_INF_1.avi", "20260304_093007_INF_1.avi"};

// Draws a window whole; state > 0 redraws its first component of kind in
// that state (a touched look).
void DrawWindow(CWindowBase* w, int kind = -1, int index = 0, int state = 0) {
    // A builder that yields no window leaves the surface untouched.
    if (w == nullptr) return;
    w->Draw(0);
    // The redraw hinges on kind, so the default -1 skips it whatever state says. It follows Draw
    // so that the touched look lies over the finished window.
    if (kind >= 0) w->DrawComponent(kind, index, state, 0);
    // The window belongs to this function, so a builder must hand over an object made with new.
    delete w;
}

// Turns a builder into a scene. The closure copies the arguments, since it runs long after this
// call has returned.
GuiGalleryScene Window(const std::string& name, Build build, std::function<void()> setup = nullptr, int kind = -1,
                       int index = 0, int state = 0) {
    return GuiGalleryScene{name, [=](SDL_Surface* s, GuiFontTable f) {
                               // Setup goes before build, so the state is in place whether a
                               // window reads it while being built or while being drawn.
                               if (setup) setup();
                               DrawWindow(build(s, f), kind, index, state);
                           }};
}

// Starts from cleared list info, so that fields set by an earlier scene and not by this one do not
// carry over. Callers that add more fields must therefore do so after this call.
void PlayList(int listType, int total, int curr, int select, int fileListType) {
    GuiClearPlayListInfo();
    PlayListInfo* p = GuiGetPlayListInfo();
    p->listType = listType;
    p->fileListType = fileListType;
    p->totalNum = total;
    p->currNum = curr;
    p->listSelectIndex = select;
    // Type 0 has 4 entries to a page and other types 6, so 9 files fill three pages as text but
    // two as thumbnails.
    p->pageMax = listType == 0 ? 4 : 6;
    // Six names are written whatever total and pageMax say, so an empty list still carries row
    // names. snprintf cuts a name that is too long and keeps the terminator.
    for (int k = 0; k < 6; ++k) snprintf(p->rowName[k], sizeof p->rowName[k], "%s", kNames[k]);
}

void Thumbnails() {
    PlayList(1, 9, 1, 1, 0);
    PlayListInfo* p = GuiGetPlayListInfo();
    // Closing before opening lets the scene be drawn again from a new start.
    ThumbDeInit();
    ThumbInit(6, 120, 64);
    for (int k = 0; k < 6; ++k) {
        const std::string path = std::string("/mnt/mmc/INF/") + kNames[k];
        GetThumbList(k, path.c_str());
        // The states are set by hand, not taken from the fetch above: cell 4 gets 0 and the others
        // 1, then cell 5 is changed to 2. This gives one picture with three different states.
        p->thumbStatus[k] = k == 4 ? 0 : 1;  // cell 4 still loading
    }
    p->thumbStatus[5] = 2;  // cell 5 failed
}

void Playback(int status, int type, int pipType, int total, int played, int ready) {
    // Must come first, because it clears the info that the lines below extend.
    PlayList(0, 9, 3, 0, 0);
    PlayListInfo* p = GuiGetPlayListInfo();
    p->playStatus = status;
    p->currType = type;
    p->pipType = pipType;
    p->chNum = 2;
    p->totalTime = total;
    p->playTime = played;
    p->playerReady = ready;
    // Years count from 1900 and months from 0, so 126, 2, 4 with 9, 5, 7 is 2026-03-04 09:05:07,
    // the time in kNames[0].
    p->currTime.tm_year = 126, p->currTime.tm_mon = 2, p->currTime.tm_mday = 4;
    p->currTime.tm_hour = 9, p->currTime.tm_min = 5, p->currTime.tm_sec = 7;
}

void Integrity(bool rows) {
    KSIntegrityInfo* k = GuiGetKSIntegrityInfo();
    // Zeroed before the early return, so that without rows the names are empty even if an earlier
    // scene filled them.
    memset(k, 0, sizeof *k);
    if (!rows) return;
    for (int i = 0; i < 4; ++i) {
        snprintf(k->row[i].name, sizeof k->row[i].name, "%s", kNames[i]);
        // Gives 0, 1, 2, 0 over the four rows, so three status values appear in one picture.
        k->row[i].status = i % 3;
    }
}

// A small sample of the settings tables: the recording category with three
// items and the time zone.
const SettingValueInfo kDefinition[] = {{0, 0, 89}, {0, 1, 90}, {0, 2, 91}};
const SettingValueInfo kCutoff[] = {{2, 0, 100}, {2, 1, 101}, {2, 2, 102}, {2, 3, 103}, {2, 4, 104}};
const SettingValueInfo kZones[] = {{139, 0, 0}, {139, 1, 0}, {139, 2, 0}, {139, 3, 0}, {139, 4, 0}, {139, 5, 0}};
const SettingValueInfo kProceed[] = {{-1, 0, 192}};
// The third number is the length of the array in the last column and must change with it: 5 for
// kCutoff, 6 for kZones, 0 where the pointer is null. The first number repeats the row's position.
const SettingMenuInfo kItems[] = {{0, 1, 3, 38, kDefinition},
                                  {1, 1, 5, 40, kCutoff},
                                  {2, 1, 6, 54, kZones},
                                  {3, 3, 1, 55, kProceed},
                                  {4, 2, 0, 47, nullptr},
                                  {5, 1, 3, 38, kDefinition}};
// Kept outside ListState because its address is handed to the windows. There is one object, so a
// later call changes what an earlier pointer sees.
SettingListInfo gList{};

SettingListInfo* ListState(int listIndex, int total, int itemIndex, int itemTotal) {
    // Resets the whole struct, so nothing of the previous scene's position remains.
    gList = SettingListInfo{};
    gList.listIndex = listIndex;
    // With 5 rows to a page, index 0 to 4 is on the first page and index 5 on the second, which is
    // why six items are enough to show both.
    gList.listPage = 5;
    gList.listTotal = total;
    gList.itemIndex = itemIndex;
    gList.itemPage = 5;
    gList.itemTotal = itemTotal;
    // Laid out like the rows of kItems: the 6 is the number of entries there.
    gList.currentMenu = SettingMenuInfo{0, 0, 6, 15, kItems};
    return &gList;
}

// The fields run from seconds upwards as in struct tm: day 4, month 2 (March), year 126 (2026),
// weekday 3 (Wednesday) and day of the year 62, which is 31 + 28 + 3 counted from 0.
GuiTimeValue SampleTime(int hour, int min, int sec) { return GuiTimeValue{sec, min, hour, 4, 2, 126, 3, 62, 0, 0, 0}; }

}  // namespace

void GuiGallerySampleThumbnails() {
    void* db = thumb_db_open(0);
    for (int k = 0; k < 6; ++k) {
        std::vector<uint8_t> jpeg = QenJpegTestPicture(320, 180, k % 2, 80, kNames[k]);
        // Thumbnails still gives cell 3 the state 1, so the scene covers a damaged picture that is
        // not marked as failed.
        if (k == 3) jpeg.resize(jpeg.size() / 2);  // cut short: drawn black
        // The same prefix and name as in Thumbnails; change both together or the lookup will ask
        // for other paths.
        const std::string path = std::string("/mnt/mmc/INF/") + kNames[k];
        // The entry borrows the path and the bytes by pointer, so both are named locals that live
        // until the insert has returned.
        const THUMB_DB_ENTRY e{path.c_str(), 0, 0, jpeg.data(), static_cast<int32_t>(jpeg.size())};
        thumb_db_insert(db, &e);
    }
}

std::vector<GuiGalleryScene> GuiGalleryScenes() {
    // The full 480 by 320 area. Closures capture it by value, as they run after this function has
    // returned.
    const int32_t A[4] = {0, 0, 480, 320};
    std::vector<GuiGalleryScene> v;
    // ---- screen windows ----
    v.push_back(Window("live_main_audio_on", [](SDL_Surface* s, GuiFontTable f) { return GuiCreateLiveMainWindow(s, f); },
                       [] { SaveSettingValue(128, 1); }));
    v.push_back(Window("live_main_audio_off", [](SDL_Surface* s, GuiFontTable f) { return GuiCreateLiveMainWindow(s, f); },
                       [] { SaveSettingValue(128, 0); }));
    // Setting 128 is saved as 1 again because the scene above leaves it at 0.
    v.push_back(Window("live_main_touched", [](SDL_Surface* s, GuiFontTable f) { return GuiCreateLiveMainWindow(s, f); },
                       [] { SaveSettingValue(128, 1); }, COMPONENT_TYPE_BUTTON, 1, GUI_STATE_TOUCH));
    v.push_back(Window("main_menu", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateMainMenuWindow(s, f, A[0], A[1], A[2], A[3]);
    }));
    // The nullptr fills the setup place so that kind, index and state can follow.
    v.push_back(Window("main_menu_touched", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateMainMenuWindow(s, f, A[0], A[1], A[2], A[3]);
    }, nullptr, COMPONENT_TYPE_BUTTON, 0, GUI_STATE_TOUCH));
    // Returns a builder for the given view, so that scenes differing in data alone can share it.
    // The inner lambda copies view, whose original is gone when the scene runs.
    auto list = [A](int view) {
        return [A, view](SDL_Surface* s, GuiFontTable f) { return GuiCreatePlayListWindow(s, f, A[0], A[1], A[2], A[3], view); };
    };
    v.push_back(Window("play_list_text", list(0), [] { PlayList(0, 9, 1, 1, 1); }));
    // With 4 rows to a page, entry 5 of 6 opens the second page, which has two files left.
    v.push_back(Window("play_list_text_last_page", list(0), [] { PlayList(0, 6, 5, 0, 2); }));
    v.push_back(Window("play_list_empty", list(0), [] { PlayList(0, 0, 1, 0, 0); }));
    v.push_back(Window("play_list_thumbnails", list(1), Thumbnails));
    v.push_back(Window("play_list_thumbnails_empty", list(1), [] { PlayList(1, 0, 1, 0, 4); }));
    auto video = [A](int view) {
        return [A, view](SDL_Surface* s, GuiFontTable f) { return GuiCreatePlayVideoWindow(s, f, A[0], A[1], A[2], A[3], view); };
    };
    // Played against total sets the progress: 20000 of 60000 is a third, 45000 three quarters, and
    // equal values the end. The zoom scene passes a total of 0 with 5000 played, to cover a
    // missing length.
    v.push_back(Window("play_video_playing", video(0), [] { Playback(1, 1, 3, 60000, 20000, 0); }));
    v.push_back(Window("play_video_paused", video(0), [] { Playback(2, 2, 6, 60000, 45000, 0); }));
    v.push_back(Window("play_video_zoom", video(1), [] { Playback(1, 3, 0, 0, 5000, 0); }));
    v.push_back(Window("play_video_ready", video(0), [] { Playback(1, 1, 0, 60000, 60000, 1); }));
    v.push_back(Window("play_snapshot", video(2), [] { Playback(0, 5, 0, 0, 0, 0); }));
    v.push_back(Window("play_snapshot_zoom", video(3), [] { Playback(0, 5, 0, 0, 0, 0); }));
    auto ks = [A](int type) {
        return [A, type](SDL_Surface* s, GuiFontTable f) { return GuiCreateKSIntegrityWindow(s, f, A[0], A[1], A[2], A[3], type); };
    };
    v.push_back(Window("ks_integrity_delete", ks(1), [] { Integrity(true); }));
    v.push_back(Window("ks_integrity_tamper_empty", ks(2), [] { Integrity(false); }));
    // ---- settings pages ----
    v.push_back(Window("setting_main", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateSettingMainWindow(s, f, A[0], A[1], A[2], A[3]);
    }));
    // ListState is called inside the builder, so gList is refilled just before the window receives
    // its address.
    v.push_back(Window("setting_list_first_page", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateSettingListWindow(s, f, A[0], A[1], A[2], A[3], ListState(0, 6, 0, 0));
    }, [] { SaveSettingValue(0, 2); SaveSettingValue(2, 1); }));
    // Has no setup: run in list order, it shows settings 0 and 2 as the first page saved them.
    v.push_back(Window("setting_list_second_page", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateSettingListWindow(s, f, A[0], A[1], A[2], A[3], ListState(5, 6, 0, 0));
    }));
    // List index 1 is the kCutoff row, hence 5 items. The saved value 1 differs from item index 0,
    // so the stored choice and the list position can be told apart.
    v.push_back(Window("setting_item_values", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateSettingItemWindow(s, f, A[0], A[1], A[2], A[3], ListState(1, 6, 0, 5));
    }, [] { SaveSettingValue(2, 1); }));
    // List index 2 is the kZones row: six items at 5 to a page leave one for the next page.
    v.push_back(Window("setting_item_time_zones", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateSettingItemWindow(s, f, A[0], A[1], A[2], A[3], ListState(2, 6, 0, 6));
    }));
    // The arguments follow the field order of SampleTime and give 2026-03-04 09:05:07.
    v.push_back(Window("time_set", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateTimeSetWindow(s, f, A[0], A[1], A[2], A[3]);
    }, [] { GuiSetTimeSetValue(7, 5, 9, 4, 2, 126, 3, 62, 0, 0, 0); }));
    v.push_back(Window("warning_live", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateWarningLiveWindow(s, f, A[0], A[1], A[2], A[3]);
    }, [] {
        GuiSetAdasCenterLine(240, 240);
        GuiSetAdasBonnetLine(219, 219);
    }));
    v.push_back(Window("system_info", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateSystemInfoWindow(s, f, A[0], A[1], A[2], A[3]);
    }, [] { snprintf(GuiGetAppInfo()->model, sizeof GuiGetAppInfo()->model, "TALO_FHD"); }));
    // ---- popups ----
    using P = CWindowBase* (*)(SDL_Surface*, GuiFontTable, int32_t, int32_t, int32_t, int32_t);
    // These creators share one signature, so a new popup of this shape takes one row here.
    // Creators with further arguments have their own entries below.
    const std::pair<const char*, P> plain[] = {
        {"popup_no_sd", GuiCreateNoSdPopup},
        {"popup_sd_error", GuiCreateSdErrorPopup},
        {"popup_sd_reinsert", GuiCreateSdReinsertPopup},
        {"popup_sd_not_support", GuiCreateSdNotSupportPopup},
        {"popup_sd_reverse", GuiCreateSdReversePopup},
        {"popup_format_wait", GuiCreateFormatWaitPopup},
        {"popup_delete", GuiCreateDeletePopup},
        {"popup_delete_wait", GuiCreateDeleteWaitPopup},
        {"popup_folder_empty_wait", GuiCreateFolderEmptyWaitPopup},
        {"popup_system_init", GuiCreateSystemInitPopup},
        {"popup_system_init_wait", GuiCreateSystemInitWaitPopup},
        {"popup_reboot", GuiCreateRebootPopup},
        {"popup_sd_alloc_wait", GuiCreateSdAllocWaitPopup},
        {"popup_rec_definition_wait", GuiCreateRecDefinitionWaitPopup},
        {"popup_shutdown", GuiCreateShutdownPopup},
        {"popup_battery_shutdown", GuiCreateBatteryShutdownPopup},
        {"popup_temp_shutdown", GuiCreateTempShutdownPopup},
        {"popup_record_end", GuiCreateRecordEndPopup},
        {"popup_record_begin", GuiCreateRecordBeginPopup},
        {"popup_prepare", GuiCreatePreparePopup},
        {"power_on", GuiCreatePowerOnWindow},
        {"dummy_ui", GuiCreateDummyWindow},
    };
    for (const auto& p : plain) {
        // The closure keeps a copy of the function pointer, because the table is gone once this
        // function returns.
        P build = p.second;
        v.push_back(Window(p.first, [A, build](SDL_Surface* s, GuiFontTable f) { return build(s, f, A[0], A[1], A[2], A[3]); }));
    }
    // These skip Window: the returned pointer is dropped and no Draw or delete follows, so the
    // picture is what the creator itself paints.
    const std::pair<const char*, P> once[] = {{"popup_front_camera_error", GuiCreateFrontCameraErrorPopup},
                                              {"popup_rear_camera_error", GuiCreateRearCameraErrorPopup},
                                              {"popup_rear_camera_check", GuiCreateRearCameraCheckPopup}};
    for (const auto& p : once) {
        P build = p.second;
        v.push_back(GuiGalleryScene{p.first, [A, build](SDL_Surface* s, GuiFontTable f) { build(s, f, A[0], A[1], A[2], A[3]); }});
    }
    v.push_back(Window("popup_format", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateFormatPopup(s, f, A[0], A[1], A[2], A[3], FORMAT_POPUP_ID_YES, FORMAT_POPUP_ID_NO);
    }));
    v.push_back(Window("popup_format_yes_touched", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateFormatPopup(s, f, A[0], A[1], A[2], A[3], FORMAT_POPUP_ID_YES, FORMAT_POPUP_ID_NO);
    }, nullptr, COMPONENT_TYPE_BUTTON, 0, GUI_STATE_TOUCH));
    v.push_back(Window("popup_sd_select", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateSdSelectPopup(s, f, A[0], A[1], A[2], A[3], 406, 407, 408, 409);
    }));
    // Five scenes, with the folder number in the name to keep the names distinct.
    for (int folder = 0; folder <= 4; ++folder) {
        v.push_back(Window("popup_folder_empty_" + std::to_string(folder), [A, folder](SDL_Surface* s, GuiFontTable f) {
            return GuiCreateFolderEmptyPopup(s, f, A[0], A[1], A[2], A[3], folder);
        }));
    }
    v.push_back(Window("popup_sd_alloc", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateSdAllocPopup(s, f, A[0], A[1], A[2], A[3], 951, 952);
    }));
    v.push_back(Window("popup_rec_definition", [A](SDL_Surface* s, GuiFontTable f) {
        return GuiCreateRecDefinitionPopup(s, f, A[0], A[1], A[2], A[3], 0, 563, 564);
    }));
    // Three scenes for each type: one wait popup and two results. The count is passed for both
    // number arguments, so popup_ks_result_2_3 is type 2 with 3 and 3.
    for (int type = 1; type <= 2; ++type) {
        v.push_back(Window("popup_ks_wait_" + std::to_string(type), [A, type](SDL_Surface* s, GuiFontTable f) {
            return GuiCreateKSIntegrityWaitPopup(s, f, A[0], A[1], A[2], A[3], type);
        }));
        for (int count : {0, 3}) {
            v.push_back(Window("popup_ks_result_" + std::to_string(type) + "_" + std::to_string(count),
                               [A, type, count](SDL_Surface* s, GuiFontTable f) {
                                   return GuiCreateKSIntegrityResultPopup(s, f, A[0], A[1], A[2], A[3], type, count,
                                                                          count);
                               }));
        }
    }
    for (int mode = 0; mode <= 1; ++mode) {
        v.push_back(Window("upgrade_" + std::to_string(mode), [A, mode](SDL_Surface* s, GuiFontTable f) {
            return GuiCreateUpgradeWindow(s, f, A[0], A[1], A[2], A[3], mode);
        }));
    }
    // ---- direct drawing ----
    v.push_back(GuiGalleryScene{"status_bar", [](SDL_Surface* s, GuiFontTable) { GuiDrawStatusBar(s, 4, 3, 1, 1, 2, 0); }});
    // Direct scenes paint straight onto the surface, so there is no window to draw or delete. The
    // font parameter stays unnamed where it is not used.
    v.push_back(GuiGalleryScene{"status_bar_off", [](SDL_Surface* s, GuiFontTable) { GuiDrawStatusBar(s, 4, 0, 0, 0, 0, 0); }});
    v.push_back(GuiGalleryScene{"record_line", [](SDL_Surface* s, GuiFontTable f) {
                                    GuiDrawStatusBar(s, 4, 0, 1, 1, 2, 0);
                                    // The braces zero the fields not set below, so counterMode is
                                    // 0 here, against 1 in the next scene.
                                    GuiRecordOsdInfo o{};
                                    o.voltage = 12.5f;
                                    o.temperature = 41;
                                    GuiDrawRecordOsd(s, f, o);
                                }});
    v.push_back(GuiGalleryScene{"record_line_counters", [](SDL_Surface* s, GuiFontTable f) {
                                    GuiRecordOsdInfo o{};
                                    o.voltage = 24.1f;
                                    // A negative value, to cover the minus sign.
                                    o.temperature = -5;
                                    o.counterMode = 1;
                                    // Three different numbers, one with two digits, so that
                                    // swapped counters would show in the picture.
                                    o.counterB = 3, o.counterF = 12, o.counterE = 7;
                                    GuiDrawRecordOsd(s, f, o);
                                }});
    v.push_back(GuiGalleryScene{"saver_clock", [](SDL_Surface* s, GuiFontTable f) {
                                    GuiScreenSaverInfo i{};
                                    // Hour, minute and second have one digit each, which shows how
                                    // the clock pads them.
                                    i.now = SampleTime(9, 5, 7);
                                    i.w = 480, i.h = 320;
                                    GuiDrawScreenSaver(s, f, 1, GUI_SAVER_CLOCK, &i);
                                }});
    v.push_back(GuiGalleryScene{"saver_speed", [](SDL_Surface* s, GuiFontTable f) {
                                    GuiScreenSaverInfo i{};
                                    // An hour past noon, unlike the clock scene.
                                    i.now = SampleTime(13, 0, 0);
                                    i.w = 480, i.h = 320;
                                    i.speed = 87, i.maxSpeed = 112, i.distance = 1234;
                                    GuiDrawSaverSpeed(s, f, 1, &i);
                                }});
    v.push_back(GuiGalleryScene{"calibration", [](SDL_Surface* s, GuiFontTable f) {
                                    // The background goes first, or it would paint over the
                                    // crosses.
                                    GuiDrawCalibrationBg(s, f, 0, 0, 480, 320);
                                    // The crosses stand 50 pixels in from the left and right edges
                                    // (480 - 50 = 430) and in the centre, with a different last
                                    // argument each.
                                    GuiDrawCalibrationCross(s, f, 50, 50, 0);
                                    GuiDrawCalibrationCross(s, f, 430, 50, 1);
                                    GuiDrawCalibrationCross(s, f, 240, 160, 2);
                                }});
    // Listed one by one because the numbers have a gap: 273 is not among them.
    for (int event : {271, 272, 274}) {
        v.push_back(GuiGalleryScene{"adas_caution_" + std::to_string(event),
                                    [event](SDL_Surface* s, GuiFontTable f) { GuiDrawAdasCaution(s, f, event); }});
    }
    // Both times are passed as finished text, so their format is fixed here.
    v.push_back(GuiGalleryScene{"park_event_summary", [](SDL_Surface* s, GuiFontTable f) {
                                    GuiDrawParkEventInfo(s, f, 3, 5, "2026/03/04 01:02:03", "2026/03/04 07:08:09");
                                }});
    v.push_back(GuiGalleryScene{"sd_error_notice", [](SDL_Surface* s, GuiFontTable f) { GuiDrawSdErrorNotice(s, f); }});
    v.push_back(GuiGalleryScene{"blank_screen_mark", [](SDL_Surface* s, GuiFontTable) { GuiDrawBlankScreen(s, 1); }});
    return v;
}
