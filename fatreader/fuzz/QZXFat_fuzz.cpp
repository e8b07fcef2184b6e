// Fuzz target of the card parser: the input is a card image and, in its last
// byte, how it is opened (bit 0: behind a partition table, bit 1: the NFF
// form). Every listed file is read and looked up, every folder entry looked up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QZXFat.h"

namespace {

std::string gDevice;
std::string gPartition;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char root[] = "/tmp/qzxfat-fuzz.XXXXXX";
    if (mkdtemp(root) == nullptr) abort();
    const std::string dev = std::string(root) + "/dev";
    mkdir(dev.c_str(), 0755);
    gDevice = dev + "/mmcblk0";
    gPartition = dev + "/mmcblk0p1";
    setenv("BB_BOARD_ROOT", root, 1);
    // Every trace is formatted (so its arguments are exercised) and dropped.
    setenv("BB_DEBUG_QZXFAT", "1", 1);
    if (freopen("/dev/null", "w", stdout) == nullptr) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[size - 1];
    const int fd = open(gDevice.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, data, size - 1) != static_cast<ssize_t>(size - 1)) abort();
    close(fd);
    if ((mode & 1) != 0) {
        close(open(gPartition.c_str(), O_WRONLY | O_CREAT, 0644));
    } else {
        unlink(gPartition.c_str());
    }
    QZXFAT_CTX* ctx = (mode & 2) != 0 ? NFF_QZXFat_Init(0) : QZXFat_Init(0);
    if (ctx == nullptr) return 0;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> inner;
    for (const QZXFAT_NODE* n = ctx->root; n != nullptr; n = n->next) {
        files.push_back(n->name);
        for (const QZXFAT_NODE* s = n->sub; s != nullptr; s = s->next) inner.push_back({n->name, s->name});
    }
    std::vector<uint8_t> buf(1 << 20);
    for (const std::string& f : files) {
        file_read(ctx, f.c_str(), buf.data(), 0, static_cast<uint32_t>(buf.size()));
        file_read(ctx, f.c_str(), buf.data(), ctx->cluster_size + 3, 100);
    }
    struct stat st {};
    for (const auto& [dir, name] : inner) QZXFat_StatEx(ctx, dir.c_str(), name.c_str(), &st);
    for (const std::string& f : files) QZXFat_Stat(ctx, f.c_str(), &st);
    QZXFat_Deinit(ctx);
    return 0;
}
