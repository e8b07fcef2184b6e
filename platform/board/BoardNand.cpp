/*
 * Writes one boot image through the driver's request on the board, or in a host build into a file
 * that takes its place, after one check that makes both builds refuse an unknown request with
 * EINVAL.
 */
#include "BoardNand.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "BoardJournal.h"
#include "BoardPath.h"

int BoardNandBootWrite(int fd, unsigned long request, const void* buf, uint32_t length) {
    if (request != BOARD_NAND_WRITE_BOOT0 && request != BOARD_NAND_WRITE_UBOOT) {
        errno = EINVAL;
        return -1;
    }
#ifdef BB_TARGET_BOARD
    struct {
        uint32_t address;
        uint32_t length;
    } arg{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buf)), length};
    return ioctl(fd, request, &arg) < 0 ? -1 : 0;
#else
    (void)fd;
    const char* area = request == BOARD_NAND_WRITE_BOOT0 ? "boot0" : "uboot";
    // Journaled before the file is opened, so a write that then fails has left its line too.
    BoardJournal("nand %s %u", area, static_cast<unsigned>(length));
    const std::string path = std::string("/dev/nanda.") + area;
    const int out = BoardOpen(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return -1;
    const auto* p = static_cast<const uint8_t*>(buf);
    uint32_t left = length;
    while (left > 0) {
        const ssize_t n = write(out, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO is reported; e keeps the code across
            // close, which may change errno.
            const int e = n < 0 ? errno : EIO;
            close(out);
            errno = e;
            return -1;
        }
        p += n;
        left -= static_cast<uint32_t>(n);
    }
    if (close(out) != 0) return -1;
    return 0;
#endif
}
