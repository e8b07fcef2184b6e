// Build tool: writes the placeholder PNG of every image file of the resource
// tables below OUT (OUT/img and OUT/upgrade), then OUT/stamp.
#include "GuiPlaceholder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BoardPng.h"
#include "GuiResourceTable.h"

namespace {

// mkdir -p: every missing folder of the path, outermost first.
bool MakeDirs(const std::string& path) {
    // The search starts at 1 so that a leading slash does not yield an empty name. "/a/b/c" makes
    // /a and /a/b here and the full path in the last mkdir; folders that exist already are
    // accepted.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        if (mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: guiplaceholder OUT\n");
        return 2;
    }
    const std::string out = argv[1];
    for (const char* d : {"/img", "/upgrade"}) {
        if (!MakeDirs(out + d)) {
            fprintf(stderr, "guiplaceholder: cannot create %s%s: %s\n", out.c_str(), d, strerror(errno));
            return 1;
        }
    }
    for (int id = 0; id < GUI_IMAGE_COUNT; ++id) {
        // Ids can share a first id; the picture is written for that one alone.
        if (GuiPlaceholderFirstId(id) != id) continue;
        const std::string path = kGuiImagePath[id];
        const std::string name = path.substr(path.rfind('/') + 1);
        // 22 is the length of the prefix literal, so the two must change together.
        const bool upgrade = path.compare(0, 22, "/mnt/blackbox/upgrade/") == 0;
        const GuiPlaceholderSize size = GuiPlaceholderSizeOf(id);
        const uint32_t rgb = GuiPlaceholderColor(id);
        // Red and blue trade places under an opaque alpha: 0x112233 becomes 0xFF332211, which
        // little-endian memory holds as 11 22 33 FF.
        const uint32_t bgra = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        std::vector<uint32_t> pixels(static_cast<size_t>(size.w) * static_cast<size_t>(size.h), bgra);
        std::string error;
        const std::string file = out + (upgrade ? "/upgrade/" : "/img/") + name;
        if (!BoardWritePng(file, reinterpret_cast<const uint8_t*>(pixels.data()), size.w, size.h, size.w * 4, true,
                           &error)) {
            fprintf(stderr, "guiplaceholder: %s\n", error.c_str());
            return 1;
        }
    }
    // Reached after all pictures were written; a run that fails earlier returns before it touches
    // the stamp.
    FILE* f = fopen((out + "/stamp").c_str(), "we");
    if (f == nullptr) return 1;
    fclose(f);
    return 0;
}
