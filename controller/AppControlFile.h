// The card's control and trigger files: the small files in the card's CONFIG
// folder and root that switch test modes, overrides and logs on, set a few
// settings, and the one-shot files that are acted on and deleted. Event loop
// thread.
#pragma once

// Checks every control file once in each card-ready start, after the card is
// mounted and before recording starts. Returns, except after
// "initconfig.txt": the unit then does nothing more until it is switched off.
void AppControlFileCheck();
