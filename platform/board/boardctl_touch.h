// boardctl touch: a finger on the touch panel of a running panelview.
#pragma once

#include "boardctl.h"

// touch X Y [hold MS]: the display point (480 x 320) turned into the raw
// panel sample through the board root's pointercal (without one, through the
// panel's nominal mapping), pressed for MS (a short tap by default) and
// released, as the panel's raw packets into the touch port. Returns the exit
// code: 2 for bad arguments, 1 when no panelview reads the port, or the
// pointercal is unreadable or maps no sample to the point; nothing is
// written then.
int BoardctlTouch(const BoardctlCall& c);
