/*
 * Carries the requests of the screens to the controller, the player and the recorder on one
 * thread. The command functions run in their callers and only post a message; larger data travels
 * in a block that the message owns and GuiUiCommandHandle frees. The handler tries the table of
 * plain requests first, then the few ids that carry a payload. A play request starts a clipview
 * process when none is running, and a waiter thread per started player keeps the set that
 * GuiUiStopPlayers works from. The run flag must be nonzero before GuiUiThread starts, or its loop
 * ends at once.
 */
#include "GuiUiThread.h"

#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BoardRunner.h"
#include "GuiIpcSend.h"
#include "GuiLog.h"
#include "GuiProcess.h"
#include "GuiStatusInfo.h"
#include "IpcMessage.h"
#include "appprocess.h"
#include "setting.h"
#include "systemmessage.h"

namespace {

// Starts at 0 and is changed only by those who get it from GuiUiThreadRunFlag; the thread itself
// just reads it.
std::atomic<int32_t> gRun{0};
// The player started last. It keeps its value after that player has ended, unlike gLivePlayer
// below.
std::atomic<pid_t> gLastPlayer{-1};
// Set once the thread has cleared the play-list block, until it ends.
std::mutex gStartLock;
std::condition_variable gStartCv;
// Guarded by gStartLock, and always changed under it so that a waiting thread cannot miss the
// change.
bool gStarted = false;

// The players this process started and that have not ended. A waiter marks
// its player's end before it reaps it, so a stop never signals a process id
// the system may already have handed to another program.
struct Players {
    std::mutex lock;
    std::condition_variable ended;
    // Guarded by lock. A process id in here has not been reaped yet, so it still belongs to the
    // player.
    std::set<pid_t> running;
};
// Never freed: a waiter may still be at work when the process ends.
Players& ThePlayers() {
    static Players* players = new Players;
    return *players;
}
// The newest of them, for the fault path, which may take no lock.
std::atomic<pid_t> gLivePlayer{-1};

// Runs on a detached thread of its own for each player and returns when that player is gone.
void WaitPlayer(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT reports the end but leaves the process unreaped, which keeps its id reserved while
    // the set is updated. An interrupted wait is repeated; any other failure falls through, so the
    // entry is removed all the same.
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    Players& p = ThePlayers();
    {
        std::lock_guard<std::mutex> lock(p.lock);
        p.running.erase(pid);
        pid_t expected = pid;
        // Cleared only if it still names this player. If player 100 ends after player 200 was
        // started, the value stays 200.
        gLivePlayer.compare_exchange_strong(expected, -1);
    }
    p.ended.notify_all();
    // Reaping comes last: from here on the system may give the id to another process.
    waitpid(pid, nullptr, 0);
}

// Common to the command functions. The message takes data along as it is, so it must be null or a
// block nobody else will free.
int Post(int type, int id, int p1, int p2, void* data) {
    SystemMessage msg{};
    msg.type = type;
    msg.id = id;
    msg.param1 = p1;
    msg.param2 = p2;
    msg.data = data;
    return SystemMessageSend(&msg);
}

// A copy of size bytes into a block of its own, or nullptr.
void* Copy(const void* data, size_t size) {
    void* block = bbMemAlloc(size);
    if (block) std::memcpy(block, data, size);
    return block;
}

// What a plain request carries to the controller.
enum class Load { kNone, kP1, kP1P2, kVoice, kMent, kEffect, kWarning, kPipPos, kPlayListType, kParkOff };

// One row turns a request of the screens into one message to another process, with no code of its
// own. Its id must not be one that GuiUiCommandHandle treats separately, because the table is
// searched first.
struct Plain {
    int gui;
    int ipc;
    // IPC_MSG_TYPE_CLIPVIEW goes to the player, any other nonzero value to the controller; 0 means
    // the request is only logged.
    int receiver;
    // Decides both where the value comes from, in Value, and which send function HandlePlain
    // takes.
    Load load;
    int level;        // 99: nothing is logged
    const char* log;  // takes p1 and p2 (or the setting's value) as it names them
};

// clang-format off
const Plain kPlain[] = {
    {201, 1003, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RESET_REQUEST\n"},
    {202, 1004, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_POWEROFF_REQUEST\n"},
    {205, 1005, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_SD%d_FORMAT_START\n"},
    {206, 1006, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_SD%d_FORMAT_START_REQUEST\n"},
    {208, 1007, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_SD_FORMAT_CANCEL\n"},
    {209, 1008, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_SD_FOLDER_EMPTY_REQUEST(%d)\n"},
    {225, 1137, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_KEY_ENABLE\n"},
    {239, 1221, 1000, Load::kNone, 0, "gui Ui msg : GUI_MSG_ID_UI_WIFI_ON_REQUEST\n"},
    {240, 1222, 1000, Load::kNone, 0, "gui Ui msg : GUI_MSG_ID_UI_WIFI_OFF_REQUEST\n"},
    {247, 1016, 1000, Load::kP1P2, 1, "gui Ui msg : GUI_MSG_ID_UI_PARK_EVENT_NOTIFICATION\n"},
    {248, 1025, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_PARK_START_NOTI(%d)\n"},
    {249, 1026, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_PARK_SAVE_START\n"},
    {251, 1017, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_START_REQUEST\n"},
    {252, 1018, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_STOP_REQUEST\n"},
    {254, 1019, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_DRIVE_START_REQUEST\n"},
    {255, 1020, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_GOTO_DRIVE_REQUEST\n"},
    {257, 1021, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_DRIVE_STOP_REQUEST\n"},
    {258, 1022, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_DRIVE_STOP_REQUEST_FOR_SETTING\n"},
    {260, 1023, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_PARK_START_REQUEST\n"},
    {261, 1024, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_GOTO_PARK_REQUEST\n"},
    {263, 1027, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_PARK_STOP_REQUEST\n"},
    {264, 1028, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_PARK_STOP_REQUEST_FOR_SETTING\n"},
    {269, 1089, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_PREVIEW_ON\n"},
    {270, 1090, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_RECORD_PREVIEW_OFF\n"},
    {292, 1029, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_EVENT_GSENSOR_START_REQUEST\n"},
    {295, 1030, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_EVENT_MOTION_START_REQUEST\n"},
    {298, 1031, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_EVENT_MANUAL_START_REQUEST\n"},
    {301, 1032, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_EVENT_SNAPSHOT_START_REQUEST\n"},
    {307, 1033, 1000, Load::kVoice, 1, "gui Ui msg : GUI_MSG_ID_UI_VOICE_SETTING_CHANGE - %d\n"},
    {308, 1034, 1000, Load::kMent, 1, "gui Ui msg : GUI_MSG_ID_UI_VOICE_MENT_CHANGE - %d\n"},
    {310, 1036, 1000, Load::kEffect, 1, "gui Ui msg : GUI_MSG_ID_UI_EFFECT_SOUND_CHANGE - %d\n"},
    {311, 1037, 1000, Load::kWarning, 1, "gui Ui msg : GUI_MSG_ID_UI_WARNING_SETTING_CHANGE - %d\n"},
    {312, 1038, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_PIP_TYPE_CHANGE - %d\n"},
    {313, 1039, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_PIP_TYPE_CHANGE_TEST - %d\n"},
    {314, 1040, 1000, Load::kPipPos, 1, "gui Ui msg : GUI_MSG_ID_UI_PIP_POSITION_CHANGE - %d\n"},
    {315, 1041, 1000, Load::kPlayListType, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE - %d\n"},
    {316, 1042, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_TIME_CHANGE\n"},
    {317, 1044, 1000, Load::kParkOff, 1, "gui Ui msg : GUI_MSG_ID_UI_PARKOFF_CHANGE - %d\n"},
    {318, 1045, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_START_LIVE_CHANGE - %d\n"},
    {319, 1050, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_ENTER_SETTING\n"},
    {321, 1087, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_SETTING_INIT_REQUEST\n"},
    {322, 1088, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_SETTING_RESET_REQUEST\n"},
    {323, 1051, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_EXIT_SETTING(menuOn:%d)\n"},
    {324, 1052, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_EXIT_SETTING_REQUEST_LIVE(menuOn:%d)\n"},
    {325, 1048, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_EXIT_PLAY_REQUEST(menuOn:%d)\n"},
    {326, 1056, 1000, Load::kNone, 3, "gui Ui msg : GUI_MSG_ID_UI_PLAY_DECODER_START\n"},
    {327, 1057, 1000, Load::kNone, 3, "gui Ui msg : GUI_MSG_ID_UI_PLAY_DECODER_STOP\n"},
    {328, 1058, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_VOLTAGE_DISPLAY_CHANGE - %d\n"},
    {331, 1066, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_SPEAKER_TEST\n"},
    {332, 1067, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_SPEAKER_VOLUME_TEST(volume:%d)\n"},
    {333, 1068, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_SPEAKER_VOLUME(volume:%d)\n"},
    {334, 1069, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST(volume:%d)\n"},
    {335, 1070, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_LIVE_ON_TEST\n"},
    {336, 1071, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_LIVE_OFF_TEST\n"},
    {337, 1072, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_LIVE_BRIGHTNESS_TEST(brightness:%d)\n"},
    {338, 1073, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_LIVE_BRIGHTNESS_STEP_TEST(brightness:%d)\n"},
    {339, 0, 0, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_LIVE_PARKTYPE\n"},
    {340, 1074, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_LDWS_ANGLE_TEST(angle:%x)\n"},
    {341, 1075, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_LANGUAGE_SAVE(lang:%d)\n"},
    {342, 1076, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_ACTION_SOUND\n"},
    {345, 1079, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_FRONT_LIVE_ON\n"},
    {346, 1080, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_FRONT_LIVE_OFF\n"},
    {350, 1091, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_CLOCK_AUDIO_NOTI_REQUEST(clock:%x)\n"},
    {351, 1092, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_AI_EVENT_TEST_NOTI_REQUEST\n"},
    {352, 1093, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI_REQUEST(hour:%x)\n"},
    {353, 1094, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI\n"},
    {354, 1096, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_TIME_GPS_SYNC\n"},
    {355, 1010, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_LCD_OFF_REQUEST\n"},
    {356, 1011, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_LCD_ON_REQUEST\n"},
    {357, 1012, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP_REQUEST\n"},
    {358, 1013, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_TEMP_LCD_OFF_NOTI_REQUEST(noti-type:%d)\n"},
    {359, 1014, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_SCREENSAVER_OFF_REQUEST\n"},
    {360, 1015, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_SCREENSAVER_ON_REQUEST\n"},
    {363, 1086, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_LOADSETTING_REQEUST\n"},
    {369, 3006, 3000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_PAUSE\n"},
    {370, 3007, 3000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_RESUME\n"},
    {371, 3008, 3000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_STOP\n"},
    {372, 3009, 3000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_FF(%d)\n"},
    {373, 3010, 3000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_FF_START\n"},
    {374, 3011, 3000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_FF_STOP\n"},
    {375, 3012, 3000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_REW(%d)\n"},
    {376, 3013, 3000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_REW_START\n"},
    {377, 3014, 3000, Load::kNone, 1, "gui Ui msg : GUI_MSG_vvvID_UI_PLAYER_REW_STOP\n"},
    {378, 3015, 3000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_SEEK(%d)\n"},
    {381, 3018, 3000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_PIP_TYPE(%d)\n"},
    {385, 1046, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_ENTER_PLAY\n"},
    {386, 1047, 1000, Load::kNone, 1, "gui Ui msg : GUI_MSG_ID_UI_ENTER_PLAY_VOLUME_SET\n"},
    {388, 1053, 1000, Load::kNone, 3, "gui Ui msg : GUI_MSG_ID_UI_ENTER_MENU\n"},
    {389, 1055, 1000, Load::kNone, 3, "gui Ui msg : GUI_MSG_ID_UI_EXIT_MENU\n"},
    {390, 1061, 1000, Load::kP1P2, 1, "gui Ui msg : GUI_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL - ver(%d) hori(%d)\n"},
    {391, 1062, 1000, Load::kP1P2, 1, "gui Ui msg : GUI_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON - ver(%d) hori(%d)\n"},
    {392, 1063, 1000, Load::kP1P2, 1, "gui Ui msg : GUI_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL - ver(%d) hori(%d)\n"},
    {393, 1064, 1000, Load::kP1P2, 1, "gui Ui msg : GUI_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON - ver(%d) hori(%d)\n"},
    {394, 1065, 1000, Load::kP1P2, 1, "gui Ui msg : GUI_MSG_ID_UI_ADAS_REGION_SAVE - ver(%d) hori(%d)\n"},
    {415, 1157, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_1CH_RECORD_CHECK_POPUP(%d)\n"},
    {416, 1158, 1000, Load::kNone, 99, ""},
    {417, 1159, 1000, Load::kP1, 1, "gui Ui msg : GUI_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP(%d)\n"},
    {418, 1160, 1000, Load::kNone, 99, ""},
    {419, 1161, 1000, Load::kNone, 99, ""},
    {420, 1162, 1000, Load::kNone, 99, ""},
    {421, 1163, 1000, Load::kNone, 99, ""},
    {425, 1225, 1000, Load::kNone, 0, "gui Ui msg : GUI_MSG_ID_UI_GPS_COLD_START\n"},
};
// clang-format on

const Plain* FindPlain(int id) {
    // A linear search that returns the first match, so a second row with the same id would never
    // be used.
    for (const Plain& p : kPlain)
        if (p.gui == id) return &p;
    return nullptr;
}

// For the setting kinds the value is read when the request is handled, not when it was posted. Two
// quick changes may thus both send the newer value, and the posted param1 plays no part.
int Value(Load load, const SystemMessage& msg) {
    switch (load) {
    case Load::kVoice: return GetVoiceRecordValue();
    case Load::kMent: return GetVoiceMentValue();
    case Load::kEffect: return GetSettingValue(SETTING_ID_EFFECT_SOUND);
    // Packs three values into one number, the first highest: 1, 2 and 3 give 0x010203. Each must
    // fit in 8 bits, or it runs into its neighbour.
    case Load::kWarning: return (GetAdasTypeValue(70) << 16) | (GetAdasTypeValue(71) << 8) | GetAdasTypeValue(72);
    case Load::kPipPos: return GetPIPPosValue();
    case Load::kPlayListType: return GetSettingValue(SETTING_ID_PLAY_LIST_TYPE);
    case Load::kParkOff: return GetParkOffValue();
    default: return msg.param1;
    }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void HandlePlain(const Plain& p, const SystemMessage& msg) {
    const int v = Value(p.load, msg);
    // Both values are passed whatever the text names; printf-style formatting ignores arguments
    // that are left over.
    if (p.level != 99) GuiLog(p.level, p.log, v, msg.param2);
    if (p.receiver == 0) return;
    const bool player = p.receiver == IPC_MSG_TYPE_CLIPVIEW;
    switch (p.load) {
    case Load::kNone:
        if (player) GuiIpcSendPlayer(p.ipc);
        else GuiIpcSendController(p.ipc);
        break;
    // Both numbers go as posted and always to the controller, so a row of this kind cannot address
    // the player.
    case Load::kP1P2: GuiIpcSendControllerParam2(p.ipc, msg.param1, msg.param2); break;
    default:
        if (player) GuiIpcSendPlayerParam(p.ipc, v);
        else GuiIpcSendControllerParam(p.ipc, v);
        break;
    }
}
#pragma GCC diagnostic pop

// At most size bytes of the request's payload into out (zeroed first).
bool Payload(const SystemMessage& msg, void* out, size_t size) {
    // param2 is the size of the block. A payload of 100 bytes for a 256-byte record fills the
    // first 100 and leaves 156 zero; a longer one is cut to size. With no block, or a size below
    // 1, the record stays zero and the result is false.
    std::memset(out, 0, size);
    if (!msg.data || msg.param2 < 1) return false;
    std::memcpy(out, msg.data, std::min(size, static_cast<size_t>(msg.param2)));
    return true;
}

// Builds the player's command line from a play request, starts it and registers it. Runs on the
// thread that handles requests.
void StartPlayer(const PlayerInfo& info) {
    // strnlen bounds the read, since a path may fill its array without a closing zero.
    std::string files = std::string(info.filePath[0], strnlen(info.filePath[0], sizeof info.filePath[0]));
    for (int i = 1; i < 4; ++i) {
        const size_t n = strnlen(info.filePath[i], sizeof info.filePath[i]);
        // Empty paths are skipped without leaving a comma: a.mp4, an empty one and b.mp4 give
        // "a.mp4,b.mp4".
        if (n > 0) files += "," + std::string(info.filePath[i], n);
    }
    if (files.size() > 255) files.resize(255);
    const std::string dir = GuiGetCurrPath();
    // Paired by position with opts below, so both lists must keep the same order and length.
    const int nums[9] = {info.playSpeed, info.zoomStep, info.x, info.y, info.sw, info.sh, info.dw, info.dh,
                         info.pipType};
    static const char* const opts[9] = {"-s", "-z", "-x", "-y", "-w", "-h", "-d", "-e", "-c"};
    // Each option is one argument with its value attached, such as -s10. The slash is added only
    // when the folder is not empty and does not already end in one.
    std::vector<std::string> argv = {dir + (dir.empty() || dir.back() == '/' ? "" : "/") + "clipview", "-f" + files};
    for (int i = 0; i < 9; ++i) argv.push_back(opts[i] + std::to_string(nums[i]));
    char text[384];
    // For the log only; the player is started from argv, and a longer text is cut at 383
    // characters.
    std::snprintf(text, sizeof text, "%s/%s -f%s -s%d -z%d -x%d -y%d -w%d -h%d -d%d -e%d -c%d &", dir.c_str(),
                  "clipview", files.c_str(), nums[0], nums[1], nums[2], nums[3], nums[4], nums[5], nums[6], nums[7],
                  nums[8]);
    GuiLog(0, "%s\n", text);
    Players& p = ThePlayers();
    // Held from before the start until the function ends. Otherwise GuiUiStopPlayers could run
    // between the start and the insert and miss the new player.
    std::lock_guard<std::mutex> lock(p.lock);
    const pid_t pid = BoardSpawn(argv);
    // A failed start must not reach the set: kill treats 0 and negative ids as groups of
    // processes.
    if (pid <= 0) return;
    gLastPlayer = pid;
    p.running.insert(pid);
    // Set before the waiter exists. The other way round, a player that ends at once could be
    // cleared first and its dead id stored afterwards.
    gLivePlayer = pid;
    // A waiter reaps the player when it ends, so no zombie stays behind to
    // pass for a running player.
    std::thread(WaitPlayer, pid).detach();
}

}  // namespace

int GuiUiCommand(int id) {
    GuiLog(3, "GUI_MSG_TYPE_UI - %d\n", id);
    return Post(GUI_MSG_TYPE_UI, id, 0, 0, nullptr);
}

int GuiUiParamCommand(int id, int p1) {
    GuiLog(3, "GUI_MSG_TYPE_UI param - %d, %d\n", id, p1);
    return Post(GUI_MSG_TYPE_UI, id, p1, 0, nullptr);
}

// For requests with data, param2 holds the block's size. Here data is null, so Payload refuses
// such a message whatever p2 is.
int GuiUiParam2Command(int id, int p1, int p2) {
    GuiLog(3, "GUI_MSG_TYPE_UI param - %d, %d, %d\n", id, p1, p2);
    return Post(GUI_MSG_TYPE_UI, id, p1, p2, nullptr);
}

// Each play request gets its own copy, so a second one cannot overwrite the
// first before the thread has read it.
int GuiUiPlayCommand(int id, PlayerInfo info) {
    GuiLog(3, "GUI_MSG_TYPE_UI play - %d\n", id);
    void* block = Copy(&info, sizeof info);
    return Post(GUI_MSG_TYPE_UI, id, 0, block ? static_cast<int>(sizeof info) : 0, block);
}

int GuiUiZoomCommand(int id, const int32_t values[PLAYER_ZOOM_WORDS]) {
    GuiLog(3, "GUI_MSG_TYPE_UI play - %d\n", id);
    // The caller's array can go once this returns. If no block can be had, the request is still
    // posted with size 0 and the handler drops it.
    void* block = Copy(values, PLAYER_ZOOM_WORDS * sizeof(int32_t));
    return Post(GUI_MSG_TYPE_UI, id, 0, block ? PLAYER_ZOOM_WORDS * 4 : 0, block);
}

int GuiUiDataCommand(int id, const uint8_t block256[256]) {
    GuiLog(3, "GUI_MSG_TYPE_UI play - %d\n", id);
    // Always reads 256 bytes, so a shorter text must still come in a full block.
    void* block = Copy(block256, 256);
    return Post(GUI_MSG_TYPE_UI, id, 0, block ? 256 : 0, block);
}

// Unlike the other requests with data, nothing is posted when the copy fails; the caller gets -1
// instead.
int GuiFileRemoveCommand(int id, FILE_REMOVE_INFO info) {
    GuiLog(3, "GuiFileRemoveCommand : %.128s\n", info.path);
    void* block = Copy(&info, sizeof info);
    if (!block) return -1;
    return Post(GUI_MSG_TYPE_UI, id, 0, static_cast<int>(sizeof info), block);
}

int GuiSystemCommand(int id) {
    GuiLog(3, "GUI_MSG_TYPE_SYSTEM - %d\n", id);
    // Posted under APP_MSG_TYPE_UI, not under the GUI_MSG_TYPE_UI that GuiUiThread asks for.
    return Post(APP_MSG_TYPE_UI, id, 0, 0, nullptr);
}

// Storing 0 takes effect only when the thread next tests the flag, which means after a blocked
// receive has returned.
std::atomic<int32_t>& GuiUiThreadRunFlag() { return gRun; }

// Handles one request and takes over its data block, so a message must not be handled twice or its
// block used afterwards.
void GuiUiCommandHandle(const SystemMessage& msg) {
    const int id = msg.id;
    if (const Plain* p = FindPlain(id)) {
        HandlePlain(*p, msg);
    } else if (id == 368) {
        GuiLog(1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_PLAY:%ld\n", static_cast<long>(msg.param2));
        PlayerInfo info;
        Payload(msg, &info, sizeof info);
        // A running player is sent the new play request instead of getting a second process beside
        // it, whether or not this process started it.
        if (AppIsRunning("clipview") >= 1) GuiIpcSendPlayerPlay(IPC_MSG_ID_CLIPVIEW_PLAY, info);
        else StartPlayer(info);
    } else if (id == 379 || id == 380) {
        int32_t v[PLAYER_ZOOM_WORDS];
        // Entering and leaving the zoom carry the same words and differ only in the message id;
        // without a payload nothing is sent.
        if (Payload(msg, v, sizeof v)) {
            GuiLog(1, "gui Ui msg : %s(step:%d,pip:%d,x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d)\n",
                   id == 379 ? "GUI_MSG_ID_UI_PLAYER_ZOOM" : "GUI_MSG_ID_UI_PLAYER_ZOOM_EXIT", v[0], v[1], v[2], v[3],
                   v[4], v[5], v[6], v[7]);
            GuiIpcSendPlayerZoom(id == 379 ? 3016 : 3017, v);
        }
    } else if (id == 383) {
        GuiLog(1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_THUMB\n");
        PlayerInfo info;
        if (Payload(msg, &info, sizeof info)) GuiIpcSendPlayerPlay(3020, info);
    } else if (id == 384) {
        uint8_t block[256];
        if (Payload(msg, block, sizeof block)) {
            // The precision bounds the print, as the 256 bytes may hold no closing zero.
            GuiLog(1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_CAPTURE(%.255s)\n", reinterpret_cast<const char*>(block));
            GuiIpcSendPlayerData(3024, block);
        }
    } else if (id == 427) {
        FILE_REMOVE_INFO info;
        if (!Payload(msg, &info, sizeof info)) {
            GuiLog(-1, "gui Ui msg : GUI_MSG_ID_UI_PLAY_FILE_REMOVE err\n");
        } else {
            // The path comes from raw bytes; closing it here bounds the %s below and whatever
            // reads the record as text later.
            info.path[sizeof info.path - 1] = '\0';
            GuiLog(0, "gui Ui msg : GUI_MSG_ID_UI_PLAY_FILE_REMOVE:%s\n", info.path);
            GuiIpcSendRecorder(4056, info);
        }
    } else if (id != 309 && id != 364 && id != 365 && id != 366 && id != 422) {
        // The ids excluded in the condition are accepted silently and lead to no action here.
        GuiLog(-1, "gui Ui msg : Unknown msg - %ld\n", static_cast<long>(id));
    }
    // The single place where payloads are freed, reached from every branch. The branches must
    // therefore copy what they need and not return early.
    bbMemFree(msg.data);
}

// The result may name a player that has already ended, and is -1 before the first start.
pid_t GuiUiPlayerPid() { return gLastPlayer.load(); }

// Ends the players this process started and waits for them, at most about ten seconds: five after
// SIGTERM and five after SIGKILL. A clipview started by another program is not touched.
void GuiUiStopPlayers() {
    Players& p = ThePlayers();
    std::unique_lock<std::mutex> lock(p.lock);
    const auto ended = [&p] { return p.running.empty(); };
    if (ended()) return;
    // With the lock held no waiter can get past its erase, so each id still belongs to its player
    // when it is signalled.
    for (pid_t pid : p.running) {
        GuiLog(0, "gui stops the player it started (pid %d)\n", static_cast<int>(pid));
        kill(pid, SIGTERM);
    }
    // The player stops its play and lets its engine go on SIGTERM; one that
    // does not is ended.
    if (p.ended.wait_for(lock, std::chrono::seconds(5), ended)) return;
    // Only those that did not end in time are left in the set. wait_for gives up the lock while it
    // sleeps; without that the waiters could not remove their entries.
    for (pid_t pid : p.running) kill(pid, SIGKILL);
    // The result is not used: after this wait the function returns even if an entry is left.
    p.ended.wait_for(lock, std::chrono::seconds(5), ended);
}

// Called from the fatal signal handler, so it only reads an atomic and calls kill, with no lock
// and no waiting. It reaches the newest player alone.
void GuiUiSignalPlayer() {
    const pid_t pid = gLivePlayer.load();
    // The test matters, since kill with -1 would signal every process this one is permitted to
    // signal.
    if (pid > 0) kill(pid, SIGTERM);
}

// The thread's body: announces its start, then handles one request after another until the run
// flag is 0.
void* GuiUiThread(void*) {
    GuiLog(0, "run Gui Ui Thread\n");
    // Before the start is announced, so that a screen which waited for it does not have its first
    // entries wiped.
    GuiClearPlayListInfo();
    {
        std::lock_guard<std::mutex> lock(gStartLock);
        gStarted = true;
    }
    gStartCv.notify_all();
    while (gRun.load() != 0) {
        // A fresh, zeroed message each round, so no data pointer of the previous request can be
        // freed again.
        SystemMessage msg{};
        // Waits for a request; a stop wakes it.
        if (SystemMessageReceiveBlocked(&msg, GUI_MSG_TYPE_UI) < 1) {
            // A receive that fails at once would otherwise spin; the 10 ms rest bounds that and
            // leads back to the flag test.
            usleep(10000);
            continue;
        }
        GuiUiCommandHandle(msg);
    }
    GuiLog(0, "stop Gui Ui Thread\n");
    std::lock_guard<std::mutex> lock(gStartLock);
    // Lets GuiUiThreadWaitStart block again for the next thread instead of passing on the old
    // start.
    gStarted = false;
    return nullptr;
}

void GuiUiThreadWaitStart() {
    std::unique_lock<std::mutex> lock(gStartLock);
    // The condition covers a thread that started before the call as well as a wake without cause.
    // There is no time limit: without a started thread this does not return.
    gStartCv.wait(lock, [] { return gStarted; });
}

// Does no work itself: the timer id is passed on as a message, so whatever it triggers runs where
// that message is received and not in the timer's call.
int GuiTimerCallback(int id) {
    GuiLog(3, "IPC_MSG_TYPE_PANELVIEW - IPC_MSG_ID_PANELVIEW_TIMER : %d\n", id);
    GuiIpcSendSelfParam(IPC_MSG_ID_PANELVIEW_TIMER, id);
    return 1;
}
