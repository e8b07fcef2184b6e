// The controller idle on a board root, with the recorder it starts recording:
// CPU time per thread of both and the controller's peak memory over a quiet
// period, beside this machine's floor (bare waits of the same periods), then
// the latency from an IPC record sent to the event loop's handler of its
// event running (its log line read from the program's output).
//   mainctl_bench [idle seconds] [latency samples]
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
int gHandled = 0;
Clock::time_point gLastHandled;

// Every line the controller prints; the started line and the handler's line
// of the event the samples use are noted with their time.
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
            if (line.find("app Ui msg : APP_MSG_ID_UI_LCD_OFF") != std::string::npos) {
                ++gHandled;
                gLastHandled = now;
            }
            gCv.notify_all();
            line.clear();
        }
    }
}

// Prints each thread's share of one core over the period; returns the sum of
// the threads whose name does not start with skip (null: all of them).
double PrintThreads(const char* who, const std::map<int, std::pair<std::string, long long>>& a,
                    const std::map<int, std::pair<std::string, long long>>& b, double wall, const char* skip) {
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    double sum = 0;
    printf("%s threads (%% of one core):\n", who);
    for (const auto& [tid, now] : b) {
        auto before = a.find(tid);
        const long long ticks = now.second - (before != a.end() ? before->second.second : 0);
        const double pct = 100.0 * static_cast<double>(ticks) / hz / wall;
        printf("  %-16s %6d %7.2f %%\n", now.first.c_str(), tid, pct);
        if (skip == nullptr || now.first.compare(0, strlen(skip), skip) != 0) sum += pct;
    }
    return sum;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

// This machine's floor for the controller's idle: bare threads that only wait
// out the periods of its busiest drivers (G-sensor 10 ms; battery and user
// data 50 ms; keys and LEDs 100 ms) on the same clock, nothing else.
std::atomic<bool> gFloorRun{true};
std::atomic<long long> gFloorNs{0};

void FloorThread(int periodMs) {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (gFloorRun.load()) {
        next.tv_nsec += periodMs * 1000000L;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    gFloorNs += static_cast<long long>(used.tv_sec) * 1000000000LL + used.tv_nsec;
}

std::string SelfDir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string s(path);
    return s.substr(0, s.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? atoi(argv[1]) : 60;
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
        setenv("BB_DEBUG_APP", "1", 1);
        const std::string prog = root + "/mnt/blackbox/bin/mainctl";
        execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::thread reader(Reader, fds[0]);
    {
        std::unique_lock<std::mutex> lock(gMutex);
        if (!gCv.wait_for(lock, std::chrono::seconds(30), [] { return gStarted; })) {
            fprintf(stderr, "mainctl did not start\n");
            kill(pid, SIGKILL);
            return 2;
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The recorder the controller starts once the card is ready.
    pid_t recorder = -1;
    for (int i = 0; i < 300 && recorder < 0; ++i) {
        recorder = bbtest::ProcOfBoard("camwriter", root);
        if (recorder < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));

    const long long ticks0 = bbtest::ProcCpuTicks(pid);
    const auto threads0 = bbtest::ProcThreadTicks(pid);
    const auto recThreads0 = recorder > 0 ? bbtest::ProcThreadTicks(recorder) : decltype(threads0){};
    const Clock::time_point t0 = Clock::now();
    std::vector<std::thread> floor;
    for (int periodMs : {10, 50, 50, 100, 100}) floor.emplace_back(FloorThread, periodMs);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    gFloorRun = false;
    for (std::thread& t : floor) t.join();
    const long long ticks1 = bbtest::ProcCpuTicks(pid);
    const auto threads1 = bbtest::ProcThreadTicks(pid);
    const auto recThreads1 = recorder > 0 ? bbtest::ProcThreadTicks(recorder) : decltype(threads0){};
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = static_cast<double>(ticks1 - ticks0) / static_cast<double>(sysconf(_SC_CLK_TCK));
    const long hwm = bbtest::ProcStatusKb(pid, "VmHWM:");
    const long rss = bbtest::ProcStatusKb(pid, "VmRSS:");

    IPCMessageInit(0, "Bench");
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> gap(0, 25);
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(rng)));
        int before;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            before = gHandled;
        }
        IPCMessage m{};
        m.type = IPC_MSG_TYPE_MAINCTL;
        m.id = IPC_MSG_ID_MAINCTL_LCD_OFF;
        const Clock::time_point sent = Clock::now();
        if (IPCMessageSend(&m) != 1) continue;
        std::unique_lock<std::mutex> lock(gMutex);
        if (!gCv.wait_for(lock, std::chrono::seconds(2), [&] { return gHandled > before; })) continue;
        ms.push_back(std::chrono::duration<double, std::milli>(gLastHandled - sent).count());
    }

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    reader.join();
    IPCMessageDeinit();
    BoardSetRoot("");
    std::string rm = "rm -rf '" + root + "'";
    if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", root.c_str());

    printf("idle %.1f s: mainctl CPU %.3f s = %.2f %% of one core (target below 0.5 %%)\n", wall, cpu,
           100.0 * cpu / wall);
    printf("floor of this machine: bare waits of the drivers' periods (10, 50, 50, 100, 100 ms: 160 wake-ups a "
           "second) cost %.2f %% of one core\n",
           100.0 * static_cast<double>(gFloorNs.load()) / 1e9 / wall);
    PrintThreads("mainctl", threads0, threads1, wall, nullptr);
    if (recorder > 0) {
        const double rest = PrintThreads("camwriter", recThreads0, recThreads1, wall, "QENBB");
        printf("camwriter without its engine threads: %.2f %% of one core (target below 0.5 %%)\n", rest);
    } else {
        printf("camwriter did not start\n");
    }
    printf("memory: peak RSS %.2f MiB, RSS %.2f MiB at the end of the idle period\n", hwm / 1024.0, rss / 1024.0);
    printf("IPC record to handler: %zu of %d samples, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", ms.size(), samples,
           Percentile(ms, 0.50), Percentile(ms, 0.99), Percentile(ms, 1.0));
    printf("mainctl exit on SIGTERM: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
