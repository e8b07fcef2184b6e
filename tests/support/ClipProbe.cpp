/*
 * Runs ffprobe and ffmpeg through RunCapture and takes their printed text as the result, error
 * output included, while FileTail reads the file directly.
 */
#include "ClipProbe.h"

#include <cstdio>
#include <fstream>

#include "TestBoard.h"

namespace bbtest {

namespace {

// Quoted for the shell whatever the name holds.
std::string Quoted(const std::string& hostPath) {
    std::string quoted = "'";
    for (char c : hostPath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string DecodeWarnings(const std::string& hostPath) {
    std::string out;
    RunCapture("ffmpeg -nostdin -v warning -i " + Quoted(hostPath) + " -f null - 2>&1", &out);
    return out;
}

ClipProbe ProbeClip(const std::string& hostPath) {
    const std::string quoted = Quoted(hostPath);
    std::string out;
    RunCapture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
               "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 " +
                   quoted + " 2>&1",
               &out);
    ClipProbe p;
    char rate[32] = "";
    // The rate is stored only when all four fields parse, as in "640,480,10/1,50". If just the
    // frame count is unreadable, width and height are still set and frames stays -1.
    if (sscanf(out.c_str(), "%d,%d,%31[^,],%d", &p.width, &p.height, rate, &p.frames) == 4) p.rate = rate;
    return p;
}

std::string FileTail(const std::string& hostPath, size_t n) {
    // Opening at the end makes tellg return the file's size.
    std::ifstream f(hostPath, std::ios::binary | std::ios::ate);
    if (!f) return "";
    const std::streamoff size = f.tellg();
    if (size < static_cast<std::streamoff>(n)) return "";
    std::string tail(n, '\0');
    f.seekg(size - static_cast<std::streamoff>(n));
    f.read(&tail[0], static_cast<std::streamsize>(n));
    return f ? tail : "";
}

}  // namespace bbtest
