// The AVI half of clipmend: the good-file test on the final path chunk and
// the in-place rebuild of an interrupted recording (index, header counts, a
// new path chunk, the RIFF size).
#pragma once

#include <cstdint>

class SalvageFile;

struct AviRecoverOptions {
    const char* path = "";      // the path as given: compared with the stored one, written into the new chunk
    const char* readPath = "";  // where the good-file test opens its own read-only handle
    bool cardPath = false;      // the path begins with "/mnt/mmc"
    bool testMode = false;      // report a broken file instead of rebuilding it
    bool noFill = false;        // leave the old tail for the caller to cut instead of hiding it in a JUNK chunk
};

struct AviRecoverResult {
    bool rebuilt = false;
    int64_t riffEnd = 0;        // where the rebuilt RIFF ends (the length to cut to)
};

// Runs on f, positioned anywhere; the file's first 8 bytes are not MP4's.
// Returns 0 when the file was found complete or has been rebuilt, -1 when it
// is not an AVI file, is broken in test mode, or cannot be rebuilt. Nothing
// is written unless the rebuild starts.
int AviRecover(SalvageFile& f, const AviRecoverOptions& opt, AviRecoverResult* result);
