/*
 * Wraps the C heap, files, threads, the environment and the log helper in plain functions with
 * opaque handles. A trace first goes through TagOf, which finds the module's cached tag and brings
 * its filter value up to date, and is then dropped or handed to the log helper. QZX_TraceSet and
 * QZX_TraceDeinit rewrite the one shared filter under the mutex TagOf takes, and tags notice the
 * change through a generation number at their next trace. File and thread handles are heap objects
 * that QZX_FileClose and QZX_ThreadDelete free, so a handle must not be used after that call.
 */
#include "qzxcore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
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

constexpr int kNotNamed = INT_MIN;
constexpr int kEveryLevel = INT_MAX;

// One log tag per trace module, made on first use and kept for the process,
// with what the trace filter says of the module (kNotNamed: nothing) as of
// the filter's generation.
struct ModuleTag {
    std::string name;
    std::string prefix;
    std::string env;
    // Holds pointers into prefix and env above, so neither string may change once the tag is set
    // up.
    BbLogTag tag{nullptr, nullptr};
    // Starts at 0 while the filter starts at 1, so the first lookup of a new tag reads the filter.
    uint64_t generation = 0;
    int filtered = kNotNamed;
};

// The filter of QZX_TraceSet: module -> highest trace level shown.
struct TraceFilter {
    std::map<std::string, int> modules;
    int any = kNotNamed;  // the "*" entry
    uint64_t generation = 1;
};

// Guards the filter and the map of tags inside TagOf.
std::mutex gModuleMutex;
TraceFilter gFilter;

// "module[:level]" entries between commas, semicolons or spaces.
void ParseFilter(const char* text, TraceFilter* f) {
    // The old filter goes first, so a null or empty text leaves no module named and all of them
    // fall back to their environment variables. The new generation makes cached tags look again.
    f->modules.clear();
    f->any = kNotNamed;
    ++f->generation;
    const std::string all = text != nullptr ? text : "";
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t end = all.find_first_of(",; \t", pos);
        const std::string entry = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? all.size() : end + 1;
        if (entry.empty()) continue;
        // Only the text after the last colon is the level; without a colon the whole entry is the
        // name and shows every level. For "a:x,b:2000,c" the entry a is left out, b gets 1000 and
        // c gets kEveryLevel.
        const size_t colon = entry.rfind(':');
        const std::string name = entry.substr(0, colon);
        int level = kEveryLevel;
        if (colon != std::string::npos) {
            const std::string digits = entry.substr(colon + 1);
            char* rest = nullptr;
            const long v = strtol(digits.c_str(), &rest, 10);
            // A level that is no number makes the entry unreadable: it is left out.
            if (digits.empty() || *rest != '\0' || v < 0) continue;
            level = v > 1000 ? 1000 : static_cast<int>(v);
        }
        if (name.empty()) continue;
        if (name == "*") {
            f->any = level;
        } else {
            f->modules[name] = level;
        }
    }
}

// The module's tag and what the filter says of it (kNotNamed, or the
// highest level it shows).
BbLogTag& TagOf(const char* module, int* filtered) {
    // The map is never destroyed, so traces from destructors at program exit still find it. Each
    // tag has its own heap block, so the reference returned stays valid after the lock is gone and
    // while other modules are added.
    static auto* modules = new std::map<std::string, std::unique_ptr<ModuleTag>>();
    const std::string name = module != nullptr ? module : "";
    std::lock_guard<std::mutex> lock(gModuleMutex);
    auto& slot = (*modules)[name];
    if (!slot) {
        slot = std::make_unique<ModuleTag>();
        slot->name = name;
        slot->prefix = "[" + name + "] ";
        slot->env = "BB_DEBUG_";
        // toupper is undefined for negative values, hence the step through unsigned char for names
        // with bytes above 127.
        for (char c : name) slot->env.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        slot->tag.prefix = slot->prefix.c_str();
        slot->tag.env = slot->env.c_str();
    }
    if (slot->generation != gFilter.generation) {
        const auto named = gFilter.modules.find(name);
        // A module's own entry wins over "*", even when its level is lower.
        slot->filtered = named != gFilter.modules.end() ? named->second : gFilter.any;
        slot->generation = gFilter.generation;
    }
    *filtered = slot->filtered;
    return slot->tag;
}

BB_LOG_TAG(gBannerLog, "", "BB_DEBUG_QZX");

}  // namespace

void* QZX_Malloc(size_t size, int pool, int align, const char* unit, int line, const char* func) {
    if (size == 0) size = 1;
    // Alignments that malloc already meets go to malloc, as do values that are no power of two.
    // What is left satisfies posix_memalign, which wants a power of two that is a multiple of the
    // pointer size; free takes blocks of both kinds.
    if (align > 1 && (align & (align - 1)) == 0 && static_cast<size_t>(align) > alignof(std::max_align_t)) {
        void* p = nullptr;
        return posix_memalign(&p, static_cast<size_t>(align), size) == 0 ? p : nullptr;
    }
    return malloc(size);
}

void QZX_Free(void* p, int pool) { free(p); }

void QZX_Trace(const char* module, int level, const char* unit, int line, const char* func, const char* fmt, ...) {
    int filtered = kNotNamed;
    BbLogTag& tag = TagOf(module, &filtered);
    // A module the filter names is traced as the filter says, whatever its
    // BB_DEBUG_ variable holds.
    if (filtered != kNotNamed ? level > filtered : !BbLogEnabled(tag, level - 1)) return;
    va_list ap;
    va_start(ap, fmt);
    // A named module has already passed the filter, so it is printed with -1 like the banners and
    // is not held back by its variable. Any other module keeps its shifted level: trace level 2 is
    // printed as 1.
    BbLogPrintV(tag, filtered != kNotNamed ? -1 : level - 1, fmt, ap);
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
    // After a format error the buffer content is not defined, so it is cut to an empty string.
    if (n < 0 && buf != nullptr && size > 0) buf[0] = '\0';
    return n;
}

int QZX_strtrim(const char* text, const char* after, const char* before, char* out, size_t size) {
    if (text == nullptr || after == nullptr || before == nullptr || out == nullptr || size == 0) return -1;
    out[0] = '\0';
    const char* from = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::strchr(after, *p) != nullptr) from = p + 1;
    }
    const char* to = from + std::strlen(from);
    // The search for the end starts behind the last after character, so a dot in a folder name
    // does not count: "/a.b/c.d.avi" with "/" and "." gives "c.d".
    for (const char* p = from; *p != '\0'; ++p) {
        if (std::strchr(before, *p) != nullptr) to = p;
    }
    const size_t n = static_cast<size_t>(to - from);
    // One byte is needed for the terminator, so a part of exactly size characters is refused; out
    // is then the empty string set above.
    if (n == 0 || n >= size) return -1;
    std::memcpy(out, from, n);
    out[n] = '\0';
    return 0;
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
    // The data must be on the disk before the rename, or a power cut could leave the new name with
    // incomplete content.
    const bool ok = done == length && fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released on every path, also
    // after a failed write. Its own error counts as a failed write too.
    if (close(fd) != 0 || !ok || BoardRename(tmp.c_str(), path) != 0) {
        BoardUnlink(tmp.c_str());
        return 0;
    }
    return 1;
}

namespace {

struct QzxFile {
    int fd;
};

}  // namespace

void* QZX_FileOpen(const char* path, int mode) {
    if (path == nullptr || mode != 2) return nullptr;
    const int fd = BoardOpen(path, O_RDONLY | O_CLOEXEC);
    return fd >= 0 ? new QzxFile{fd} : nullptr;
}

int64_t QZX_FileSize(void* file) {
    struct stat st {};
    if (file == nullptr || fstat(static_cast<QzxFile*>(file)->fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int QZX_FileClose(void* file) {
    if (file == nullptr) return 0;
    close(static_cast<QzxFile*>(file)->fd);
    delete static_cast<QzxFile*>(file);
    return 0;
}

namespace {

// Shared by the creator and the new thread: Trampoline reads its name, entry and argument from
// here. It therefore lives on the heap and stays there after the entry returns, until
// QZX_ThreadDelete.
struct Thread {
    pthread_t id;
    std::string name;
    QZX_THREAD_ENTRY entry;
    void* arg;
};

void* Trampoline(void* p) {
    Thread* t = static_cast<Thread*>(p);
    pthread_setname_np(pthread_self(), t->name.c_str());
    return t->entry(t->arg);
}

std::mutex gTraceMutex;
int gTraceColor = 0;

}  // namespace

void* QZX_ThreadCreate(const char* name, int priority, int stackSize, QZX_THREAD_ENTRY entry, void* arg) {
    (void)priority;
    if (entry == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // Linux refuses thread names longer than 15 characters plus the terminator, so the name is cut
    // here rather than lost.
    Thread* t = new Thread{pthread_t{}, std::string(name != nullptr ? name : "qzx").substr(0, 15), entry, arg};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize > 0) pthread_attr_setstacksize(&attr, static_cast<size_t>(stackSize));
    int r = pthread_create(&t->id, &attr, Trampoline, t);
    pthread_attr_destroy(&attr);
    if (r != 0) {
        delete t;
        // pthread_create returns its error instead of setting errno; it is stored after the delete
        // so that nothing overwrites it.
        errno = r;
        return nullptr;
    }
    return t;
}

int QZX_ThreadDelete(void* handle) {
    if (handle == nullptr) return 0;
    Thread* t = static_cast<Thread*>(handle);
    // A thread deleting itself cannot join: it is detached instead.
    if (pthread_equal(t->id, pthread_self())) {
        pthread_detach(t->id);
    } else {
        // Waits until the entry has returned, so the caller must first make the thread end and
        // must not hold a lock it needs.
        pthread_join(t->id, nullptr);
    }
    delete t;
    return 0;
}

void QZX_ThreadExit(void* result) { pthread_exit(result); }

int QZX_TraceInit(int flags) {
    (void)flags;
    return 0;
}

int QZX_TraceSet(const char* modules) {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    ParseFilter(modules, &gFilter);
    return 0;
}

int QZX_TraceColor(int on) {
    std::lock_guard<std::mutex> lock(gTraceMutex);
    gTraceColor = on;
    return 0;
}

int QZX_TraceDeinit() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    ParseFilter(nullptr, &gFilter);
    return 0;
}

const char* QZX_GetEnv(const char* name) { return name != nullptr ? getenv(name) : nullptr; }
