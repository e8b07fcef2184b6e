// Fuzz target over the AVI walk and rebuild and the MP4 recovery: a file of
// any bytes is repaired in memory, then repaired again, as the recorder and a
// second run would. Nothing may crash or touch memory out of bounds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "AviRecover.h"
#include "SalvageFile.h"
#include "SalvagePrint.h"
#include "recover_mp4.h"

namespace {

void RepairOnce(int fd, bool cardPath) {
    const int own = dup(fd);
    if (own < 0) return;
    SalvageFile f(own);
    uint8_t head[8] = {};
    const bool mp4 = f.Read(head, 8) == 8 && (memcmp(head + 4, "ftyp", 4) == 0 || memcmp(head + 4, "mdat", 4) == 0 ||
                                              memcmp(head + 4, "moov", 4) == 0);
    if (mp4) {
        recover_mp4(f);
        return;
    }
    char readPath[64];
    snprintf(readPath, sizeof readPath, "/proc/self/fd/%d", fd);
    AviRecoverOptions opt;
    opt.path = cardPath ? "/mnt/mmc/INF/20240101_120000_INF_1.TMP" : "C:\\INF\\REC.avi";
    opt.readPath = readPath;
    opt.cardPath = cardPath;
    AviRecoverResult result;
    AviRecover(f, opt, &result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SalvageSetQuiet(true);
    const int fd = memfd_create("clip", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        const bool cardPath = (size & 1) != 0;
        RepairOnce(fd, cardPath);
        RepairOnce(fd, cardPath);
    }
    close(fd);
    return 0;
}
