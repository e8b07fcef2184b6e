// The board's power as a host sees it. On the board losing power or rebooting
// ends everything by itself; on a host the process ends instead, after a
// journal line, with an exit code that tells which of them happened.
#pragma once

constexpr int kBoardExitPowerOff = 80;
constexpr int kBoardExitReboot = 81;
constexpr int kBoardExitSleep = 82;

// Host: flushes the standard streams, journals the text and ends the process
// with code at once (no destructors run: other threads may still be working).
[[noreturn]] void BoardHostExit(int code, const char* what);

// The power-hold line was released. Host: the board loses its supply: every
// program of the board root and all they started are killed, and the
// process ends with kBoardExitPowerOff, unless the board root's run/dc_in
// holds 1 (the supply keeps the board up: journaled, and the call returns).
// Board: returns.
void BoardPowerReleased();
// Host: what the board loses with its power besides its programs (the
// message queue, a kernel object that would outlive them), run by
// BoardPowerReleased once the board root's programs are ended, just before
// the process ends. One hook; nullptr removes it.
void BoardSetPowerLossHook(void (*hook)());

// "reboot -nf" was run. Host: kills the board's programs as a power-off does
// and ends the process with kBoardExitReboot. Board: returns.
void BoardRebooted();
