/*
 * Makes an access-point configuration with a random pass phrase, once per path.
 * BoardWriteNetConfig joins the fixed defaults and a phrase from BoardRandomPassphrase, writes
 * them to a side file and renames it into place. An empty phrase means that the random source
 * failed, and then nothing is written.
 */
#include "BoardNetConfig.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Less the closing null: 62 characters.
constexpr int kAlphabetSize = sizeof kAlphabet - 1;
constexpr int kPassLength = 16;

// Every key of the file with its default; the name takes the model after
// the marker and the dongle's address when the access point starts.
constexpr const char* kBody =
    "INTERFACE=ra0\n"
    "DRIVER=\n"
    "AP DRIVER=\n"
    "IP=\n"
    "PORT=\n"
    "STREAM IP=224.1.1.1\n"
    "STREAM MNT=live\n"
    "STREAM PORT=9010\n"
    "STREAM VIDEO=1\n"
    "STREAM ENC=H264\n"
    "STREAM WIDTH=640\n"
    "STREAM HEIGHT=480\n"
    "STREAM BITRATE=512000\n"
    "STREAM FPS=15\n"
    "UUID=\n"
    "APIP=192.168.1.1\n"
    "AuthMode=WPA2PSK\n"
    "EncrypType=AES\n"
    "SSID=BLACKBOX##_##MODEL_NAME\n";

}  // namespace

std::string BoardRandomPassphrase(int n) {
    // Lengths outside the range move to the nearest bound, so 4 gives 8 characters.
    if (n < 8) n = 8;
    if (n > 63) n = 63;
    std::string out;
    while (static_cast<int>(out.size()) < n) {
        unsigned char buf[64];
        const ssize_t got = getrandom(buf, sizeof buf, 0);
        if (got <= 0) {
            if (errno == EINTR) continue;
            return "";
        }
        // 256 % 62 is 8, so bytes 248 to 255 are dropped and 0 to 247 cover the alphabet exactly
        // four times. Dropped bytes may leave out short, and the outer loop then draws again.
        for (ssize_t i = 0; i < got && static_cast<int>(out.size()) < n; ++i) {
            // Rejection keeps every character equally likely.
            if (buf[i] >= 256 - 256 % kAlphabetSize) continue;
            out += kAlphabet[buf[i] % kAlphabetSize];
        }
    }
    return out;
}

bool BoardWriteNetConfig(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + strerror(errno);
        return false;
    };
    // An existing file is success whatever it holds, so a repeated installation keeps the unit's
    // pass phrase.
    if (access(path.c_str(), F_OK) == 0) return true;
    const std::string pass = BoardRandomPassphrase(kPassLength);
    if (pass.empty()) return fail("no random pass phrase for " + path);
    const std::string text = std::string(kBody) + "WPAPSK=\"" + pass + "\"\n";
    const std::string tmp = path + ".new";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot write " + tmp);
    // fsync comes before the rename, so the final name does not point to data that has yet to
    // reach the disk.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(tmp.c_str(), path.c_str()) != 0) {
        // unlink may change errno, which fail reads for its message.
        const int e = errno;
        unlink(tmp.c_str());
        errno = e;
        return fail("cannot write " + path);
    }
    return true;
}
