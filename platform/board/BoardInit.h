// Making and changing a host board root: the folders and default files the
// system reads, the stand-ins of the bin folder and links to the system's
// programs in the program directory.
#pragma once

#include <string>

// Creates (or completes) a board root at dir. programDir holds the built
// programs and boardstub; empty means the folder of the running executable.
// Files that exist already keep their content, except the inputs of an
// existing root (supply, ignition, card), which go back to a unit on the
// bench. A folder that holds files but is not a board root is refused.
// Returns false with a reason.
bool BoardInit(const std::string& dir, const std::string& programDir, std::string* error);

// ADC reading that the supply driver converts to the given voltage before its
// corrections (inverse of its piecewise conversion).
int BoardAdcForVolts(double volts);

// The ADC reading that the supply driver reports as volts after its
// corrections (no rear camera): what `boardctl voltage` writes.
int BoardAdcForSupply(double volts);

// Whether dir is a board root made by BoardInit.
bool BoardIsRoot(const std::string& dir);

// Writes one board file below an existing root, as a running board would show
// it (whole value, trailing newline).
bool BoardSetValue(const std::string& root, const std::string& boardPath, const std::string& value);
