// The calls the controller makes on its drivers, one text each in the form
// "Led.SetStatusMode(5)", collected only while a test has switched the
// record on. Drivers add a line from each operation the controller calls.
#pragma once

#include <string>
#include <vector>

void DrvCallRecordEnable(bool on);
void DrvCallRecord(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The lines so far, oldest first; the record is emptied.
std::vector<std::string> DrvCallTake();
