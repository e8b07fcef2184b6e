// The card's log switches: the diagnostic logs opened at a recording start
// and closed before a power-off, a sleep, a format and on a recorder stop.
// Event loop thread.
#pragma once

// First call 0 (the switches were read), later calls 1 (the switched logs
// were opened again).
int AppLogOptionCheck();
// killTestTimers > 0 also stops the automatic event, random event and touch
// tests; keepConsole 0 points standard output back to the console when the
// system log had taken it.
void AppLogClose(int killTestTimers, int keepConsole);
// The next AppLogOptionCheck reads the switches again.
void AppLogOptionReset();
