// The card's control and trigger files: the small files in the card's CONFIG
// folder and root that switch test modes and overrides on. Event loop thread.
#pragma once

// Checks every control file once in each card-ready start, after the card is
// mounted and before recording starts.
void AppControlFileCheck();
