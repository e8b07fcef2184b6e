#include "BoardJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "BoardPath.h"

std::string BoardJournalPath() {
    const std::string& root = BoardRoot();
    return root.empty() ? std::string() : root + "/run/journal.log";
}

namespace {

// Held for good by the final line: other threads' lines wait for the end.
std::mutex gJournalMutex;
bool gSealed = false;

// Under the mutex.
void WriteLine(const std::string& path, const char* fmt, va_list ap) {
    char text[2048];
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    int n = snprintf(text, sizeof text, "%lld %d ",
                     static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, static_cast<int>(getpid()));
    if (n < 0) return;
    int m = vsnprintf(text + n, sizeof text - static_cast<size_t>(n) - 1, fmt, ap);
    if (m < 0) return;
    size_t len = static_cast<size_t>(n) + static_cast<size_t>(m);
    if (len > sizeof text - 2) len = sizeof text - 2;
    text[len++] = '\n';
    // One write with O_APPEND keeps lines of several processes whole.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t w = write(fd, text, len);
    (void)w;
    close(fd);
}

}  // namespace

void BoardJournal(const char* fmt, ...) {
    std::string path = BoardJournalPath();
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(gJournalMutex);
    if (gSealed) return;
    va_list ap;
    va_start(ap, fmt);
    WriteLine(path, fmt, ap);
    va_end(ap);
}

namespace {

void Final(const std::string& path, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    WriteLine(path, fmt, ap);
    va_end(ap);
}

}  // namespace

void BoardJournalFinal(const char* text) {
    std::string path = BoardJournalPath();
    // Never unlocked: the process ends right after this line.
    gJournalMutex.lock();
    if (!gSealed && !path.empty()) Final(path, "%s", text);
    gSealed = true;
}
