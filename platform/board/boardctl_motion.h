// boardctl verbs that make what the sensors meet: a shock on the G-sensor's
// bus and a motion in front of the camera.
#pragma once

#include "boardctl.h"

int BoardctlShock(const BoardctlCall& c);
int BoardctlMotion(const BoardctlCall& c);
