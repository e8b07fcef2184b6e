// Repair benchmark: clipmend on a large interrupted AVI recording in the
// recording engine's layout (video frames padded to a fixed bit rate, PCM
// audio, no index, header counts zero, cut inside a frame), against one
// sequential read of the same file with cat, in the same run; and clipmend's
// peak memory on a small and on the large file.
//   clipmend_bench [size in MiB (1024)] [folder (TMPDIR or /tmp)]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// 10 Mbit/s at 30 frames per second, with 8 kHz mono 16-bit audio.
constexpr uint32_t kFrameBytes = 41666;
// 8000 samples of 2 bytes make 16000 bytes a second, or 533.3 for each of 30 frames, rounded up to
// an even 534. Both payload sizes are even, so Chunk adds no pad byte, which the arithmetic in
// Save relies on.
constexpr uint32_t kAudioBytes = 534;
constexpr int kFps = 30;

// Low byte first, whatever the host's order. Header uses this to pack two 16-bit fields into one
// word: 0x00180001 is stored as 01 00 18 00, one plane and then 24 bits a pixel.
void Le32(std::vector<uint8_t>& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void Id(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// The size field counts the data alone, without the 8 bytes before it or the pad byte that keeps
// chunks on even offsets. The data is copied as it stands, so a list must be complete before it is
// wrapped.
void Chunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& data) {
    Id(b, id);
    Le32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, const char* fourcc = nullptr) {
    std::vector<uint8_t> b;
    if (fourcc != nullptr) Id(b, fourcc);
    for (uint32_t w : words) Le32(b, w);
    return b;
}

// RIFF, hdrl and the start of movi, with every size and count left at 0 as
// an interrupted recording has them.
std::vector<uint8_t> Header() {
    // The lists are built from the inside out, since Chunk needs their final sizes. The result is
    // 324 bytes long, so the first video chunk starts at offset 324.
    std::vector<uint8_t> strlV, strlA, hdrl, out;
    Id(strlV, "strl");
    Chunk(strlV, "strh", Words({0, 0, 0, 0, 1, kFps, 0, 0, kFrameBytes, 0xFFFFFFFF, 0, 0, 0}, "vids"));
    Chunk(strlV, "strf", Words({40, 1920, 1080, 0x00180001, 0x47504A4D, 0, 0, 0, 0, 0}));
    Id(strlA, "strl");
    Chunk(strlA, "strh", Words({0, 0, 0, 0, 2, 16000, 0, 0, kAudioBytes, 0xFFFFFFFF, 2, 0, 0}, "auds"));
    Chunk(strlA, "strf", Words({0x00010001, 8000, 16000, 0x00100002}));
    Id(hdrl, "hdrl");
    Chunk(hdrl, "avih", Words({33333, kFrameBytes * kFps, 0, 0, 0, 0, 2, kFrameBytes, 1920, 1080, 0, 0, 0, 0}));
    Chunk(hdrl, "LIST", strlV);
    Chunk(hdrl, "LIST", strlA);
    Id(out, "RIFF");
    // Written by hand, as is movi below, since Chunk would fill in a real size.
    Le32(out, 0);
    Id(out, "AVI ");
    Chunk(out, "LIST", hdrl);
    Id(out, "LIST");
    Le32(out, 0);
    Id(out, "movi");
    return out;
}

bool WriteRecording(const std::string& path, int64_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::vector<uint8_t> block = Header();
    std::vector<uint8_t> video(kFrameBytes), audio(kAudioBytes);
    for (size_t k = 0; k < video.size(); ++k) video[k] = static_cast<uint8_t>(k * 31 + 7);
    video[0] = 0xFF;
    video[1] = 0xD8;
    int64_t written = 0;
    bool ok = true;
    while (ok && written < size) {
        while (block.size() < (8u << 20)) {
            Chunk(block, "00dc", video);
            Chunk(block, "01wb", audio);
        }
        // The last block is cut to the bytes still due, so the file is exactly size bytes long,
        // header included. At the default 1024 MiB, 25434 whole pairs of 42216 bytes follow the
        // header, then 32101 bytes of a video chunk whose full length is 41674.
        const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), size - written));
        ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
        written += static_cast<int64_t>(n);
        block.clear();
    }
    // The repair should not pay for writing the file back.
    ok = ok && fsync(fd) == 0;
    // close comes first, so the descriptor is released even when a write has failed.
    return close(fd) == 0 && ok;
}

// Linux drops only pages already written back, so this depends on the fsync that ends both
// WriteRecording and Restore. The length 0 means up to the end of the file.
void DropCache(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

struct Run {
    double seconds = 0;
    long maxRssKiB = 0;
    int status = -1;
};

// Times a child from before the fork until it is reaped, so process start-up is included. argv[0]
// must be a path, as execv does not search PATH, and a failed exec shows up as status 127.
Run Spawn(const std::vector<std::string>& argv, bool quiet) {
    Run r;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.maxRssKiB = ru.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

Run Cat(const std::string& path) {
    // The path goes in as $0, so spaces or quotes in it need no escaping, and exec puts cat in the
    // shell's place.
    return Spawn({"/bin/sh", "-c", "exec cat \"$0\" > /dev/null", path}, false);
}

// The file's head and its bytes from the cut frame on, to undo a repair so
// the next run meets the same interrupted file.
struct Saved {
    std::vector<uint8_t> head, tail;
    int64_t tailPos = 0, size = 0;
};

Saved Save(const std::string& path, int64_t size) {
    Saved s;
    s.size = size;
    const int64_t frame = 8 + kFrameBytes + 8 + kAudioBytes;
    const int64_t movi = static_cast<int64_t>(Header().size());
    // The end of the last whole pair, less two pairs: at the default size 324 + 25434 * 42216 -
    // 84432 = 1073637636, which leaves a tail of 116533 bytes. The recording must hold at least
    // two whole pairs.
    s.tailPos = movi + (size - movi) / frame * frame - 2 * frame;
    s.head.resize(static_cast<size_t>(movi));
    s.tail.resize(static_cast<size_t>(size - s.tailPos));
    const int fd = open(path.c_str(), O_RDONLY);
    if (pread(fd, s.head.data(), s.head.size(), 0) < 0 || pread(fd, s.tail.data(), s.tail.size(), s.tailPos) < 0) {
        perror("pread");
    }
    close(fd);
    return s;
}

// Puts back the head and the tail alone, which rests on the repair leaving the bytes between them
// as they were. Truncating removes whatever was appended, and fsync lets a later DropCache take
// effect.
void Restore(const std::string& path, const Saved& s) {
    const int fd = open(path.c_str(), O_WRONLY);
    if (pwrite(fd, s.head.data(), s.head.size(), 0) < 0 || pwrite(fd, s.tail.data(), s.tail.size(), s.tailPos) < 0 ||
        ftruncate(fd, s.size) != 0 || fsync(fd) != 0) {
        perror("restore");
    }
    close(fd);
}

std::string ProgramDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = '\0';
    std::string p(buf);
    return p.substr(0, p.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
    const int64_t mib = argc > 1 ? atoll(argv[1]) : 1024;
    const char* tmp = getenv("TMPDIR");
    const std::string dir = argc > 2 ? argv[2] : tmp != nullptr ? tmp : "/tmp";
    const std::string tool = ProgramDir() + "/clipmend";
    const std::string big = dir + "/clipmend_bench_" + std::to_string(getpid()) + ".TMP";
    const std::string small = dir + "/clipmend_bench_small_" + std::to_string(getpid()) + ".TMP";
    // Cut inside a frame, as a power loss leaves a recording.
    const int64_t size = mib * 1024 * 1024 + 12345;
    const int64_t smallSize = 64 * 1024 * 1024 + 12345;
    if (!WriteRecording(big, size) || !WriteRecording(small, smallSize)) {
        fprintf(stderr, "cannot write the recordings in %s\n", dir.c_str());
        return 1;
    }
    const Saved saved = Save(big, size);
    printf("interrupted recording: %.1f MiB, about %lld frames\n", size / 1048576.0,
           static_cast<long long>(size / (16 + kFrameBytes + kAudioBytes)));

    int failures = 0;
    for (const char* mode : {"cold", "warm"}) {
        const bool cold = strcmp(mode, "cold") == 0;
        if (cold) DropCache(big);
        if (!cold) Cat(big);
        const Run cat = Cat(big);
        // The timed cat has just filled the cache, so it is dropped again to give clipmend the
        // same cold start.
        if (cold) DropCache(big);
        const Run fix = Spawn({tool, big}, true);
        Restore(big, saved);
        const double mbs = size / 1048576.0;
        // Both figures are for the same bytes, so the ratio of rates is the inverse ratio of
        // times: 2 s for cat and 3 s for clipmend give 0.67. The target is printed but does not
        // affect the exit status.
        printf("%s cache: cat %.3f s (%.0f MiB/s), clipmend %.3f s (%.0f MiB/s), throughput ratio %.2f (target >= 0.5)\n",
               mode, cat.seconds, mbs / cat.seconds, fix.seconds, mbs / fix.seconds, cat.seconds / fix.seconds);
        if (fix.status != 0) {
            printf("clipmend exited %d\n", fix.status);
            ++failures;
        }
    }
    const Run onSmall = Spawn({tool, small}, true);
    // The loop restored the big file after its last repair, so this run meets the interrupted
    // recording again.
    const Run onBig = Spawn({tool, big}, true);
    printf("peak RSS of clipmend: %ld KiB at %.0f MiB, %ld KiB at %.0f MiB (target < 16384 KiB, flat)\n",
           onSmall.maxRssKiB, smallSize / 1048576.0, onBig.maxRssKiB, size / 1048576.0);
    if (onSmall.status != 0 || onBig.status != 0) ++failures;
    unlink(big.c_str());
    unlink(small.c_str());
    return failures == 0 ? 0 : 1;
}
