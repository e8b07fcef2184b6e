// The touch panel through tslib. The device named by TSLIB_TSDEVICE is a
// board path opened as one of the board's serial ports: on a host a
// pseudo-terminal that a feeder writes the raw module's packets into.
#pragma once

#include <tslib.h>

// The process's one-time set-up: tslib's open and close go through the
// board's serial ports, and on a host an unset TSLIB_CONFFILE names the board
// root's /etc/ts.conf. It may set the environment, so the touch screens call
// it where they are constructed, before their threads run.
void GuiTouchSetup();
// tslib's ts_open on the board path (after the set-up). Null on failure.
struct tsdev* GuiTouchOpen(const char* device, int nonblock);
