#include "BoardChange.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "BoardPath.h"

namespace {

// A few 32-bit words: always lock-free, so they count across processes on
// the 32-bit board build too.
constexpr size_t kWords = 16;
constexpr size_t kBytes = kWords * sizeof(uint32_t);

uint32_t* Map(const std::string& root) {
    if (root.empty()) return nullptr;
    const std::string path = root + "/run/changes";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Only ever grown: two programs making it at once both set the same size.
    bool ok = fstat(fd, &st) == 0 && (st.st_size >= static_cast<off_t>(kBytes) || ftruncate(fd, kBytes) == 0);
    void* p = ok ? mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<uint32_t*>(p);
}

struct Mapping {
    std::mutex mutex;
    std::string root;
    bool tried = false;
    uint32_t* words = nullptr;
};

Mapping& Mine() {
    static Mapping* m = new Mapping;  // used by threads that outlive static destruction
    return *m;
}

// The mapping of this process's root, made again when the root changed.
uint32_t* MineLocked(Mapping& m) {
    const std::string& root = BoardRoot();
    if (!m.tried || root != m.root) {
        if (m.words != nullptr) munmap(m.words, kBytes);
        m.root = root;
        m.words = Map(root);
        m.tried = true;
    }
    return m.words;
}

uint32_t* Word(uint32_t* words, BoardChange kind) { return words + static_cast<int>(kind); }

}  // namespace

int64_t BoardChangeCount(BoardChange kind) {
    Mapping& m = Mine();
    std::lock_guard<std::mutex> lock(m.mutex);
    uint32_t* words = MineLocked(m);
    if (words == nullptr) return -1;
    return __atomic_load_n(Word(words, kind), __ATOMIC_ACQUIRE);
}

void BoardChangeBump(BoardChange kind) {
    Mapping& m = Mine();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (uint32_t* words = MineLocked(m)) __atomic_fetch_add(Word(words, kind), 1u, __ATOMIC_RELEASE);
}

void BoardChangeBumpAt(const std::string& root, BoardChange kind) {
    {
        Mapping& m = Mine();
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.tried && m.words != nullptr && root == m.root) {
            __atomic_fetch_add(Word(m.words, kind), 1u, __ATOMIC_RELEASE);
            return;
        }
    }
    if (uint32_t* words = Map(root)) {
        __atomic_fetch_add(Word(words, kind), 1u, __ATOMIC_RELEASE);
        munmap(words, kBytes);
    }
}
