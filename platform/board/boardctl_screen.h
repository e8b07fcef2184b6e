// boardctl screen FILE.png: what the board root's screen shows, as a PNG.
#pragma once

#include <string>

int BoardctlScreen(const std::string& root, const std::string& png);
