#include "qzxcore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "BbLog.h"
#include "BoardPath.h"
#include "appprocess.h"

namespace {

// One log tag per trace module, made on first use and kept for the process.
struct ModuleTag {
    std::string prefix;
    std::string env;
    BbLogTag tag{nullptr, nullptr};
};

std::mutex gModuleMutex;

BbLogTag& TagOf(const char* module) {
    static auto* modules = new std::map<std::string, std::unique_ptr<ModuleTag>>();
    const std::string name = module != nullptr ? module : "";
    std::lock_guard<std::mutex> lock(gModuleMutex);
    auto& slot = (*modules)[name];
    if (!slot) {
        slot = std::make_unique<ModuleTag>();
        slot->prefix = "[" + name + "] ";
        slot->env = "BB_DEBUG_";
        for (char c : name) slot->env.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        slot->tag.prefix = slot->prefix.c_str();
        slot->tag.env = slot->env.c_str();
    }
    return slot->tag;
}

BB_LOG_TAG(gBannerLog, "", "BB_DEBUG_QZX");

}  // namespace

void* QZX_Malloc(size_t size, int pool, int align, const char* unit, int line, const char* func) {
    if (size == 0) size = 1;
    if (align > 1 && (align & (align - 1)) == 0 && static_cast<size_t>(align) > alignof(std::max_align_t)) {
        void* p = nullptr;
        return posix_memalign(&p, static_cast<size_t>(align), size) == 0 ? p : nullptr;
    }
    return malloc(size);
}

void QZX_Free(void* p, int pool) { free(p); }

bool QZX_TraceEnabled(const char* module, int level) { return BbLogEnabled(TagOf(module), level - 1); }

void QZX_Trace(const char* module, int level, const char* unit, int line, const char* func, const char* fmt, ...) {
    BbLogTag& tag = TagOf(module);
    if (!BbLogEnabled(tag, level - 1)) return;
    va_list ap;
    va_start(ap, fmt);
    BbLogPrintV(tag, level - 1, fmt, ap);
    va_end(ap);
}

void QZX_Traces(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    BbLogPrintV(gBannerLog, -1, fmt, ap);
    va_end(ap);
}

uint64_t QZX_GetSystemTick() { return Clock_GetSystemElapseMSEC(); }

int QZX_snprintf(char* buf, size_t size, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    if (n < 0 && buf != nullptr && size > 0) buf[0] = '\0';
    return n;
}

int write_file(const char* path, const char* text, size_t length) {
    if (path == nullptr || (text == nullptr && length > 0)) return 0;
    const std::string tmp = std::string(path) + ".tmp";
    const int fd = BoardOpen(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, text + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == length && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || BoardRename(tmp.c_str(), path) != 0) {
        BoardUnlink(tmp.c_str());
        return 0;
    }
    return 1;
}
