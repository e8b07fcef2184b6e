// The drawings of this library that the screen runtime's popup tour and
// test start modes show (handed over with GuiSetWindowHooks).
#pragma once

#include "GuiWindowHooks.h"

const GuiWindowHooks* GuiWindowsHooks();
