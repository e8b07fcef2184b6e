// The MP4 half of clipmend: repairs a recording of the recording engine's
// MP4 layout in place. The frames of mdat are walked as far as they are whole
// and consistent, and a complete moov is written behind the last one.
#pragma once

class SalvageFile;

constexpr int kMp4Closed = 1;
constexpr int kMp4Repaired = 0;
constexpr int kMp4Unrepairable = -1;
constexpr int kMp4NoMemory = -2147483647;

// f is open for update. Returns kMp4Closed when the file is already closed
// (nothing is changed), kMp4Repaired after a repair, kMp4Unrepairable for a
// file that cannot be repaired and kMp4NoMemory when a sample table cannot be
// had; in both failures the file is left as it was.
int recover_mp4(SalvageFile& f);
