// The "Gui Ui Thread": takes the screens' requests (system messages of type
// 200) one at a time and turns each into an IPC record for the controller,
// the player or the recorder; starts the player when a play request finds it
// absent, reaps it, and ends it when the process ends. The timer callback
// turns every timer expiry into a record to the process itself.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "FileRemoveInfo.h"
#include "PlayerInfo.h"
#include "SystemMessage.h"

// Request senders of the screens; each returns SystemMessageSend's result.
int GuiUiCommand(int id);
int GuiUiParamCommand(int id, int p1);
int GuiUiParam2Command(int id, int p1, int p2);
// The record is copied into a block of its own for each request.
int GuiUiPlayCommand(int id, PlayerInfo info);
int GuiUiZoomCommand(int id, const int32_t values[PLAYER_ZOOM_WORDS]);
int GuiUiDataCommand(int id, const uint8_t block[256]);
int GuiFileRemoveCommand(int id, FILE_REMOVE_INFO info);
int GuiSystemCommand(int id);

std::atomic<int32_t>& GuiUiThreadRunFlag();
void* GuiUiThread(void* arg);
// Returns once a started thread has cleared the play-list block: the start
// waits for it before any screen can become active.
void GuiUiThreadWaitStart();
// Handles one request and frees its payload; the thread calls it for every
// message it takes.
void GuiUiCommandHandle(const SystemMessage& msg);
// The last player started by a play request, -1 when none.
pid_t GuiUiPlayerPid();
// Ends the players this process started that still run (SIGTERM, after 5 s
// SIGKILL) and waits for their end: whoever starts a program ends it, and an
// orphaned player would keep reporting to a screen program that is gone.
// Called by the teardown once the request thread, which starts them, stopped.
void GuiUiStopPlayers();
// The fault path's form: asks the newest such player to end, without a lock
// or a wait (safe in a signal handler).
void GuiUiSignalPlayer();
// Sends IPC {2000, 2019, 4, id}; returns 1.
int GuiTimerCallback(int id);
