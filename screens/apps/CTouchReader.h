// The screen program's one touch reader: started once the screens exist,
// stopped at the end, and let go of while the calibration reads the panel
// itself (the two would share one device, and on a host one port).
#pragma once

// At the process start, before the screens' threads run: on a host the
// device and calibration file default to the board root's; without the
// device or a calibration file the program goes on without touch.
void CTouchReaderStart();
// At the end: the worker is stopped and joined, the device closed.
void CTouchReaderStop();
// The calibration holds the device (1) or has closed it again (0); the
// reader comes back after, with the calibration just written.
void CTouchReaderHold(int held);
