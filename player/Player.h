// clipview: plays recordings and still pictures on the display on the
// screens' requests and reports its status record (PlayerInfo) to them.
// The IPC Player thread is the only thread that touches the status record
// and the engine once start-up is done; the timer and engine threads only
// post records to the player's own queue.
#pragma once

#include <cstdint>

#include "IpcMessage.h"
#include "PlayerInfo.h"

// Timers of the "Player" set.
constexpr int PLAYER_TIMER_ID_UPDATE = 0;  // 1000 ms progress
constexpr int PLAYER_TIMER_ID_FF = 1;      // 500 ms forward step
constexpr int PLAYER_TIMER_ID_REW = 2;     // 500 ms backward step
constexpr int PLAYER_TIMER_COUNT = 3;

// The player's own system-message queue and its exit message.
constexpr int PLAYER_MSG_TYPE_SYSTEM = 100;
constexpr int PLAYER_MSG_ID_SYSTEM_EXIT = 101;

// The card folders a play request may name files in.
constexpr const char* kPlayerCardRoots[] = {"/mnt/mmc", "/mnt/mmc1"};

// "[PLAYER] " lines at most the level of BB_DEBUG_PLAYER (-1 always); cut
// at 1,024 bytes.
void PlayerLogInit();
void PlayerLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The process: options, services, the command-line play, the wait for a
// signal and the clean-up. Returns the exit status.
int PlayerMain(int argc, char** argv);
// Options into a play request (defaults of the command line). Returns 0 to
// go on, 1 when -H (or --help) asks for the usage.
int PlayerParseOptions(int argc, char** argv, PlayerInfo* request);

// Play control (the IPC thread, or the main thread before it starts).
int PlayerInit();
void PlayerDestroy();
PlayerInfo* PlayerGetInfo();
// 1 when the play started (or a video already plays), 0 on failure with
// errorStatus set.
int PlayerPlay(const PlayerInfo& request);
void PlayerSpeedSet(int speed);
void PlayerTimerTick(int id);
void PlayerPause();
void PlayerResume();
void PlayerStop();
void PlayerFF(int n);
void PlayerRew(int n);
void PlayerSeek(int position);
void PlayerZoom();
void PlayerPipType(int chNum, int pip);
// End of stream: stop, then 2102 once per play.
void PlayerEndOfStream();
void PlayerClearEndOfFile();
// 1 when END_OF_FILE went out for the current play.
int PlayerEndOfFileSent();
void PlayerCapture(const char* path);
int WaitStartPlay(int ms);

// Messages.
int PlayerIpcSendGui(int id);
int PlayerIpcSendSelf(int id);
int PlayerIpcSendSelfParam(int id, int32_t value);
int PlayerIpcSendApp(int id, const void* data54);
int PlayerSystemSend(int id);
void PlayerTimerCallback(int id);
// One request of type 3000, as the IPC thread serves it. Returns 0 when
// the thread should end (TERMINATE).
int PlayerIpcHandle(const IPCMessage& msg);
void PlayerIpcStart();
// Clears the run flag, wakes the thread and joins it.
void PlayerIpcStop();
bool PlayerIpcRunning();
// Takes every queued record of type 3000.
void PlayerIpcSkip();
