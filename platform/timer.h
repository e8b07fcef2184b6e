// Timer service: a fixed number of periodic timers per process, each firing
// the process's callback with its id from the service's own thread.
// Host: one thread on the monotonic clock; tests may use a virtual clock.
#pragma once

#include <cstdint>

using TimerCallback = void (*)(int id);

// Creates count timers (ids 0 to count - 1), all disarmed. Returns 1.
int TimerInit(const char* name, int count, TimerCallback callback);
// Disarms everything and joins the service thread.
int TimerDestroy();
// Arms timer id to fire every ms milliseconds from now; an armed timer is
// re-armed from now; ms 0 or less disarms it. Returns 1, 0 when it disarmed,
// -1 for an unknown id.
int StartTimer(int id, int ms);
// Disarms; harmless on a disarmed timer. After it returns no new callback for
// that id starts.
int KillTimer(int id);
int KillAllTimer();
// Greater than 0 while armed.
int IsTimerStart(int id);
// The period an armed timer was started with, 0 when disarmed (tests, logs).
int TimerPeriod(int id);

// Tests: switch the service to a virtual clock that only TimerAdvance moves.
// Due callbacks then run in the caller of TimerAdvance, in deadline order.
void TimerUseVirtualClock(bool on);
void TimerAdvance(int64_t ms);
