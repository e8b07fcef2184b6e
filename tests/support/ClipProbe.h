// Reading a recording back the way outside tools see it: ffprobe's view of
// its first video stream and the file's last bytes.
#pragma once

#include <cstddef>
#include <string>

namespace bbtest {

struct ClipProbe {
    int width = 0;
    int height = 0;
    int frames = -1;   // decoded frames, -1 when ffprobe could not read the clip
    std::string rate;  // "10/1"
};

ClipProbe ProbeClip(const std::string& hostPath);
// What ffmpeg says, warnings included, while it decodes the whole clip:
// empty for an honest one.
std::string DecodeWarnings(const std::string& hostPath);
// The last n bytes of a file, empty when it is shorter.
std::string FileTail(const std::string& hostPath, size_t n);

}  // namespace bbtest
