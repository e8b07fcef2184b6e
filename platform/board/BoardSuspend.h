// Suspend to memory. On the board the write of "mem" to /sys/power/state
// returns once the board has woken again. A host cannot sleep: each suspend
// plays the next wake-up of the script "/run/wakeup" below the board root and
// returns; with no wake-up left the board would sleep on, so the process ends
// with kBoardExitSleep (BoardPower.h).
//
// The script holds one wake-up a line, consumed in order (blank lines are
// skipped); a line is a list of what changed while the board slept ("-":
// nothing, a wake-up with no reason):
//   seconds=N        the time asleep: the wall clock moves on by N seconds
//   ignition=on|off  the ignition input
//   voltage=V        the supply, as boardctl voltage (0: the supply is lost)
//   gint=N accint=N  interrupts counted on the "gsensor" and "acc" lines of
//                    /proc/interrupts
//   shock=1          the G-sensor chips on /dev/i2c-3 felt a shock (latched
//                    where their motion interrupt is armed)
//   temp=C           the board temperature in degrees
#pragma once

void BoardSuspendToMem();
