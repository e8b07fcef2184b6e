// The controller idle on a board root, with the recorder it starts recording:
// each thread's CPU over a quiet period beside the floor of its own period
// (a bare thread of this bench that only waits out that period, in the same
// run), the ratio for the whole process, the controller's peak memory, then
// the latency from an IPC record sent to the event loop's handler of its
// event running (its log line read from the program's output), with this
// machine as it is and with one busy process per core beside it. The hop
// through the IPC thread is timed by its own log line.
//   mainctl_bench [idle seconds] [latency samples]
#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BoardInit.h"
#include "BoardPath.h"
#include "ProcStat.h"
#include "ipcmessage.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex gMutex;
std::condition_variable gCv;
bool gStarted = false;
bool gRecording = false;
int gHandled = 0;
int gTaken = 0;
Clock::time_point gLastHandled, gLastTaken;

// Every line the controller prints; the start, the recording's user data
// switched on, and the two lines of the event the samples use are noted with
// their time.
void Reader(int fd) {
    std::string line;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                line += buf[i];
                continue;
            }
            const Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> lock(gMutex);
            if (line.find("run App Ui Thread") != std::string::npos) gStarted = true;
            if (line.find("[UserData Driver] thread enable") != std::string::npos) gRecording = true;
            if (line.find("app ipc msg : IPC_MSG_ID_MAINCTL_LCD_OFF") != std::string::npos) {
                ++gTaken;
                gLastTaken = now;
            }
            if (line.find("app Ui msg : APP_MSG_ID_UI_LCD_OFF") != std::string::npos) {
                ++gHandled;
                gLastHandled = now;
            }
            gCv.notify_all();
            line.clear();
        }
    }
}

std::string FirstLine(const std::string& path) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    return line;
}

// A thread's name, CPU time (ns) and times it ran, from its schedstat.
struct ThreadUse {
    std::string name;
    long long ns = 0;
    long long runs = 0;
    int nice = 0;
};

// Field 19 of a thread's stat line, after the name in parentheses.
int NiceOf(const std::string& statPath) {
    const std::string s = FirstLine(statPath);
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(s.substr(close + 2));
    std::string field;
    for (int i = 3; in >> field; ++i) {
        if (i == 19) return atoi(field.c_str());
    }
    return 0;
}

std::map<int, ThreadUse> Threads(pid_t pid) {
    std::map<int, ThreadUse> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const std::string t = dir + "/" + e->d_name;
        ThreadUse u;
        u.name = FirstLine(t + "/comm");
        std::istringstream(FirstLine(t + "/schedstat")) >> u.ns >> u.runs >> u.runs;
        u.nice = NiceOf(t + "/stat");
        out[atoi(e->d_name)] = u;
    }
    closedir(d);
    return out;
}

// What a thread of the controller waits out between its polls (the main
// thread's period is its once-a-second work), and the device files its Part
// has it open, read and close (or write) at each poll: period 0 waits for
// events only.
struct Poll {
    int periodMs = 0;
    std::vector<const char*> reads;  // board files read once per poll
    int writes = 0;                  // small writes of one file, every writeEvery polls
    int writeEvery = 1;
};

Poll PollOf(const std::string& name, bool main) {
    static const std::map<std::string, Poll> kPolls = {
        {"Gsensor Driver", {10, {"/dev/i2c-3"}}},
        {"Battery Driver", {50, {"/sys/devices/platform/gpadc_iio/gp1data", "/sys/devices/platform/soc/gpiokey/acc_raw"}}},
        {"UserData Driver", {50, {}}},
        {"Key Driver",
         {100, {"/sys/class/gpio/gpio200/value", "/sys/class/gpio/gpio199/value", "/sys/class/gpio/gpio201/value"}}},
        {"Led Driver", {100, {}, 3, 5}},
        {"SDcard Driver", {100, {}}},
        {"RearCam Driver", {300, {"/sys/devices/platform/n5/status0"}}},
        {"Temp Driver", {1000, {"/sys/devices/virtual/thermal/thermal_zone0/temp"}}},
        {"Watchdog Driver", {2000, {}, 1, 1}},
        {"Log Driver", {10000, {}}},
        {"GPS Driver", {1000, {}}},
        {"Timer App", {1000, {}}},
    };
    if (main) return Poll{1000, {}};
    auto p = kPolls.find(name);
    return p != kPolls.end() ? p->second : Poll{};
}

// The floor of one poll: a bare thread of this bench that waits out the
// period again and again on a timed futex wait, as the drivers wait, and with
// io also does the poll's file operations (on the same board root's files;
// writes go to a file of its own) and nothing else.
struct Floor {
    Poll poll;
    bool io = false;
    std::string root;
    std::atomic<long long> ns{0};
    std::thread thread;
};
std::atomic<int32_t> gFloorRun{1};

void FloorThread(Floor* f) {
    std::vector<std::string> reads;
    for (const char* r : f->poll.reads) reads.push_back(f->root + r);
    const std::string scratch = f->root + "/tmp/floor." + std::to_string(reinterpret_cast<uintptr_t>(f));
    long long polls = 0;
    while (gFloorRun.load() != 0) {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        const long long ns = deadline.tv_nsec + static_cast<long long>(f->poll.periodMs) * 1000000LL;
        deadline.tv_sec += static_cast<time_t>(ns / 1000000000LL);
        deadline.tv_nsec = static_cast<long>(ns % 1000000000LL);
        syscall(SYS_futex, reinterpret_cast<int32_t*>(&gFloorRun), FUTEX_WAIT_BITSET_PRIVATE, 1, &deadline, nullptr,
                FUTEX_BITSET_MATCH_ANY);
        if (!f->io) continue;
        char buf[128];
        for (const std::string& r : reads) {
            const int fd = open(r.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            if (read(fd, buf, sizeof buf) < 0) buf[0] = 0;
            close(fd);
        }
        if (++polls % f->poll.writeEvery == 0) {
            for (int i = 0; i < f->poll.writes; ++i) {
                // As a sysfs attribute takes a value: in place, no new file.
                const int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0) continue;
                if (pwrite(fd, "1\n", 2, 0) < 0) buf[0] = 0;
                close(fd);
            }
        }
    }
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    f->ns = static_cast<long long>(used.tv_sec) * 1000000000LL + used.tv_nsec;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

std::string SelfDir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string s(path);
    return s.substr(0, s.rfind('/'));
}

std::string LoadAverage() { return FirstLine("/proc/loadavg"); }

// Sends LCD_OFF records at random gaps; the time to the IPC thread's line and
// to the handler's line of each.
struct Latency {
    std::vector<double> taken, handled;
};

Latency Measure(int samples) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> gap(0, 25);
    Latency out;
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(rng)));
        int handledBefore, takenBefore;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            handledBefore = gHandled;
            takenBefore = gTaken;
        }
        IPCMessage m{};
        m.type = IPC_MSG_TYPE_MAINCTL;
        m.id = IPC_MSG_ID_MAINCTL_LCD_OFF;
        const Clock::time_point sent = Clock::now();
        if (IPCMessageSend(&m) != 1) continue;
        std::unique_lock<std::mutex> lock(gMutex);
        if (!gCv.wait_for(lock, std::chrono::seconds(2), [&] { return gHandled > handledBefore; })) continue;
        out.handled.push_back(std::chrono::duration<double, std::milli>(gLastHandled - sent).count());
        if (gTaken > takenBefore) out.taken.push_back(std::chrono::duration<double, std::milli>(gLastTaken - sent).count());
    }
    return out;
}

void PrintLatency(const char* when, const Latency& l, int samples) {
    printf("IPC record to handler, %s: %zu of %d samples, p50 %.2f ms, p99 %.2f ms, max %.2f ms "
           "(to the IPC thread: p50 %.2f, p99 %.2f, max %.2f ms)\n",
           when, l.handled.size(), samples, Percentile(l.handled, 0.50), Percentile(l.handled, 0.99),
           Percentile(l.handled, 1.0), Percentile(l.taken, 0.50), Percentile(l.taken, 0.99), Percentile(l.taken, 1.0));
}

// One process per core that only spins, at the controller's priority.
std::vector<pid_t> Busy() {
    std::vector<pid_t> pids;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < cores; ++i) {
        const pid_t p = fork();
        if (p == 0) {
            // Not the measuring thread's real-time priority: the controller's.
            sched_param sp{};
            sched_setscheduler(0, SCHED_OTHER, &sp);
            volatile unsigned long x = 0;
            for (;;) x = x + 1;
        }
        if (p > 0) pids.push_back(p);
    }
    return pids;
}

// The bench's own sender and log reader must not wait behind the load they
// measure under: real-time priority when the system grants it.
bool MeasureFirst(std::thread& reader) {
    sched_param sp{};
    sp.sched_priority = 1;
    const bool self = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
    const bool other = pthread_setschedparam(reader.native_handle(), SCHED_FIFO, &sp) == 0;
    return self && other;
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? atoi(argv[1]) : 30;
    const int samples = argc > 2 ? atoi(argv[2]) : 1000;
    char tmpl[] = "/tmp/bbbench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 2;
    const std::string root = tmpl;
    std::string error;
    if (!BoardInit(root, SelfDir(), &error)) {
        fprintf(stderr, "board root: %s\n", error.c_str());
        return 2;
    }
    const int key = 0x31000000 + (getpid() & 0xfffff);
    setenv("BB_BOARD_ROOT", root.c_str(), 1);
    setenv("BB_IPC_KEY", std::to_string(key).c_str(), 1);
    BoardSetRoot(root);

    int fds[2];
    if (pipe(fds) != 0) return 2;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        // Level 2: the IPC thread's line of each record it takes.
        setenv("BB_DEBUG_APP", "2", 1);
        const std::string prog = root + "/mnt/blackbox/bin/mainctl";
        execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::thread reader(Reader, fds[0]);
    {
        std::unique_lock<std::mutex> lock(gMutex);
        if (!gCv.wait_for(lock, std::chrono::seconds(60), [] { return gStarted && gRecording; })) {
            fprintf(stderr, "mainctl did not start recording\n");
            kill(pid, SIGKILL);
            return 2;
        }
    }
    const pid_t recorder = bbtest::ProcOfBoard("camwriter", root);
    // The start's own work (card checks, the recorder's start) settles first.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const auto threads0 = Threads(pid);
    const auto recThreads0 = recorder > 0 ? Threads(recorder) : decltype(threads0){};
    std::vector<std::unique_ptr<Floor>> floors;
    std::map<int, std::pair<Floor*, Floor*>> floorOf;  // thread id -> its bare and its I/O floor
    for (const auto& [tid, use] : threads0) {
        const Poll poll = PollOf(use.name, tid == pid);
        if (poll.periodMs <= 0) continue;
        for (bool io : {false, true}) {
            floors.push_back(std::make_unique<Floor>());
            floors.back()->poll = poll;
            floors.back()->io = io;
            floors.back()->root = root;
            (io ? floorOf[tid].second : floorOf[tid].first) = floors.back().get();
        }
    }
    const Clock::time_point t0 = Clock::now();
    for (auto& f : floors) f->thread = std::thread(FloorThread, f.get());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    gFloorRun = 0;
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&gFloorRun), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
    const auto threads1 = Threads(pid);
    const auto recThreads1 = recorder > 0 ? Threads(recorder) : decltype(threads0){};
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    for (auto& f : floors) f->thread.join();
    const long hwm = bbtest::ProcStatusKb(pid, "VmHWM:");
    const long rss = bbtest::ProcStatusKb(pid, "VmRSS:");
    const std::string loadIdle = LoadAverage();

    printf("mainctl idle while recording, %.1f s (load average at the end: %s)\n", wall, loadIdle.c_str());
    printf("  %-16s %5s %9s %8s %8s %8s %6s %8s %6s\n", "thread", "nice", "period", "runs/s", "CPU %", "floor %",
           "ratio", "+I/O %", "ratio");
    double cpu = 0, floor = 0, floorIo = 0;
    auto pctOf = [wall](long long ns) { return 100.0 * static_cast<double>(ns) / 1e9 / wall; };
    for (const auto& [tid, now] : threads1) {
        auto before = threads0.find(tid);
        const long long ns = now.ns - (before != threads0.end() ? before->second.ns : 0);
        const long long runs = now.runs - (before != threads0.end() ? before->second.runs : 0);
        const double pct = pctOf(ns);
        cpu += pct;
        auto f = floorOf.find(tid);
        if (f == floorOf.end()) {
            printf("  %-16s %5d %9s %8.1f %8.3f %8s %6s %8s %6s\n", now.name.c_str(), now.nice, "-", runs / wall, pct, "-",
                   "-", "-", "-");
            continue;
        }
        const double bare = pctOf(f->second.first->ns.load()), io = pctOf(f->second.second->ns.load());
        floor += bare;
        floorIo += io;
        char period[16];
        snprintf(period, sizeof period, "%d ms", f->second.first->poll.periodMs);
        printf("  %-16s %5d %9s %8.1f %8.3f %8.3f %6.2f %8.3f %6.2f\n", now.name.c_str(), now.nice, period, runs / wall,
               pct, bare, bare > 0 ? pct / bare : 0.0, io, io > 0 ? pct / io : 0.0);
    }
    printf("  whole process: %.3f %% of one core against a floor of %.3f %%: %.2fx (target at most 2x, goal 1.3x)\n",
           cpu, floor, floor > 0 ? cpu / floor : 0.0);
    printf("  against the floor with each poll's own file operations (%.3f %%): %.2fx\n", floorIo,
           floorIo > 0 ? cpu / floorIo : 0.0);
    if (recorder > 0) {
        // Grouped by name: the HTTP server has many idle workers.
        std::map<std::string, std::pair<int, double>> byName;
        double rest = 0;
        for (const auto& [tid, now] : recThreads1) {
            auto before = recThreads0.find(tid);
            const long long ns = now.ns - (before != recThreads0.end() ? before->second.ns : 0);
            const double pct = 100.0 * static_cast<double>(ns) / 1e9 / wall;
            byName[now.name].first++;
            byName[now.name].second += pct;
            if (now.name.compare(0, 5, "QENBB") != 0) rest += pct;
        }
        printf("camwriter threads (%% of one core):");
        for (const auto& [name, v] : byName) printf(" %s x%d %.3f;", name.c_str(), v.first, v.second);
        printf("\ncamwriter without its engine threads: %.3f %% of one core\n", rest);
    } else {
        printf("camwriter did not start\n");
    }
    printf("memory: peak RSS %.2f MiB (target under 8 MiB), RSS %.2f MiB at the end of the idle period\n",
           hwm / 1024.0, rss / 1024.0);
    {
        // The floor: the same libraries loaded and as many threads, nothing done.
        const std::string cmd = SelfDir() + "/mainctl_floor " + std::to_string(threads1.size());
        long floorKb = -1;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            if (fscanf(p, "%ld", &floorKb) != 1) floorKb = -1;
            pclose(p);
        }
        printf("  floor: its libraries loaded and %zu threads waiting, nothing else: peak RSS %.2f MiB\n",
               threads1.size(), floorKb / 1024.0);
    }

    IPCMessageInit(0, "Bench");
    const bool first = MeasureFirst(reader);
    const Latency quiet = Measure(samples);
    const std::vector<pid_t> busy = Busy();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Latency loaded = Measure(samples);
    const std::string loadBusy = LoadAverage();
    for (pid_t p : busy) kill(p, SIGKILL);
    for (pid_t p : busy) waitpid(p, nullptr, 0);

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    reader.join();
    IPCMessageDeinit();
    BoardSetRoot("");
    std::string rm = "rm -rf '" + root + "'";
    if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", root.c_str());

    printf("bench sender and reader at real-time priority: %s\n", first ? "yes" : "no (not granted)");
    PrintLatency("machine as it is", quiet, samples);
    PrintLatency("one busy process per core beside it", loaded, samples);
    printf("  (%zu busy processes; load average then: %s; target p99 under 11 ms)\n", busy.size(), loadBusy.c_str());
    printf("mainctl exit on SIGTERM: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
