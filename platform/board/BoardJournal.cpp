#include "BoardJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "BoardPath.h"

std::string BoardJournalPath() {
    const std::string& root = BoardRoot();
    return root.empty() ? std::string() : root + "/run/journal.log";
}

void BoardJournal(const char* fmt, ...) {
    std::string path = BoardJournalPath();
    if (path.empty()) return;
    char text[2048];
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    int n = snprintf(text, sizeof text, "%lld %d ",
                     static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, static_cast<int>(getpid()));
    if (n < 0) return;
    va_list ap;
    va_start(ap, fmt);
    int m = vsnprintf(text + n, sizeof text - static_cast<size_t>(n) - 1, fmt, ap);
    va_end(ap);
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
