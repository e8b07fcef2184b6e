// The OBD adapter's line parser over arbitrary bytes, one line per input as
// the worker hands it over (cut at the first NUL, at most 1023 bytes).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CObd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CObd* obd = new CObd(21, "OBD Driver", false);
    char line[1024];
    const size_t n = size < sizeof line - 1 ? size : sizeof line - 1;
    memcpy(line, data, n);
    line[n] = '\0';
    const int code = obd->ParseObdMessage(line);
    if (code < 0 || code > 16) __builtin_trap();
    OBD_INFO info;
    obd->GetObdInfo(&info);
    return 0;
}
