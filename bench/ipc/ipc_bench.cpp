// Message-service benchmark: records per second, round-trip latency and the
// receiving process's CPU per record between two processes through the
// service, against a bare blocking msgsnd/msgrcv loop on a queue of the same
// key, in one run; then the round trips again with one busy process per core.
//   ipc_bench [records] [round trips]
#include <sched.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ipcmessage.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Wire {
    long mtype;
    uint8_t text[808];
};

int gKey = 0;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void SendService(int type, int id) {
    IPCMessage m{};
    m.type = type;
    m.id = id;
    m.size = 776;
    // The service never waits; a benchmark sender waits for room itself.
    while (IPCMessageSend(&m) != 1) sched_yield();
}

void ReceiveService(int type) {
    IPCMessage m;
    while (IPCMessageReceiveBlocked(&m, type) != 1) {
    }
}

void SendBare(int qid, long type) {
    Wire w{};
    w.mtype = type;
    msgsnd(qid, &w, sizeof w.text, 0);
}

void ReceiveBare(int qid, long type) {
    Wire w;
    msgrcv(qid, &w, sizeof w.text, type, 0);
}

// Whether the echoing child raises itself to nice -10 first.
bool gRaise = false;

// Child: takes n records of type 4000; when echo, answers each with type 1000.
template <typename Recv, typename Send>
pid_t Child(int n, bool echo, Recv recv, Send send) {
    pid_t pid = fork();
    if (pid == 0) {
        if (gRaise && setpriority(PRIO_PROCESS, 0, -10) != 0) perror("setpriority");
        for (int i = 0; i < n; ++i) {
            recv(4000);
            if (echo) send(1000);
        }
        _exit(0);
    }
    return pid;
}

struct Result {
    double rate;
    double p50us, p99us;
    double cpuUs;      // receiving child's CPU per record, stream
    double tripCpuUs;  // the echoing child's CPU per round trip
};

// Waits for the child; its user plus system CPU in microseconds.
double ReapCpuUs(pid_t pid) {
    rusage ru{};
    int status = 0;
    wait4(pid, &status, 0, &ru);
    return ru.ru_utime.tv_sec * 1e6 + ru.ru_utime.tv_usec + ru.ru_stime.tv_sec * 1e6 + ru.ru_stime.tv_usec;
}

template <typename Recv, typename Send>
Result Run(int records, int trips, Recv recv, Send send) {
    Result r{};
    if (records > 0) {
        pid_t c = Child(records, false, recv, send);
        auto t0 = Clock::now();
        for (int i = 0; i < records; ++i) send(4000);
        r.cpuUs = ReapCpuUs(c) / records;
        r.rate = records / Seconds(t0, Clock::now());
    }

    pid_t c = Child(trips, true, recv, send);
    std::vector<double> us;
    for (int i = 0; i < trips; ++i) {
        auto a = Clock::now();
        send(4000);
        recv(1000);
        us.push_back(Seconds(a, Clock::now()) * 1e6);
    }
    r.tripCpuUs = ReapCpuUs(c) / trips;
    std::sort(us.begin(), us.end());
    r.p50us = us[us.size() / 2];
    r.p99us = us[us.size() * 99 / 100];
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? atoi(argv[1]) : 200000;
    const int trips = argc > 2 ? atoi(argv[2]) : 2000;
    gKey = 0x3e000000 + (getpid() & 0xffff);
    setenv("BB_IPC_KEY", std::to_string(gKey).c_str(), 1);
    if (IPCMessageInit(1, "Bench") != 1) return 1;
    // Both loops use the one queue the service made, with its byte limit.
    const int qid = msgget(gKey, 0);
    msqid_ds ds{};
    msgctl(qid, IPC_STAT, &ds);
    const unsigned long limit = ds.msg_qbytes;
    // Rounds alternate so both loops see the same machine; each keeps its best
    // figure of each kind.
    Result bare{}, svc{};
    auto keepBest = [](Result& best, const Result& r, int round) {
        if (round == 0) {
            best = r;
            return;
        }
        best.rate = std::max(best.rate, r.rate);
        best.p50us = std::min(best.p50us, r.p50us);
        best.p99us = std::min(best.p99us, r.p99us);
        best.cpuUs = std::min(best.cpuUs, r.cpuUs);
        best.tripCpuUs = std::min(best.tripCpuUs, r.tripCpuUs);
    };
    for (int round = 0; round < 3; ++round) {
        keepBest(bare, Run(records, trips, [qid](int t) { ReceiveBare(qid, t); }, [qid](int t) { SendBare(qid, t); }),
                 round);
        keepBest(svc, Run(records, trips, ReceiveService, [](int t) { SendService(t, 4001); }), round);
    }
    // The same round trips with one busy process per core beside them: the
    // time a woken receiver waits for a CPU, for the bare queue as for the
    // service, and for a receiver raised to nice -10.
    std::vector<pid_t> busy;
    for (long i = 0; i < sysconf(_SC_NPROCESSORS_ONLN); ++i) {
        const pid_t p = fork();
        if (p == 0) {
            volatile unsigned long x = 0;
            for (;;) x = x + 1;
        }
        if (p > 0) busy.push_back(p);
    }
    const Result bareLoaded = Run(0, trips, [qid](int t) { ReceiveBare(qid, t); }, [qid](int t) { SendBare(qid, t); });
    const Result svcLoaded = Run(0, trips, ReceiveService, [](int t) { SendService(t, 4001); });
    gRaise = true;
    const Result svcRaised = Run(0, trips, ReceiveService, [](int t) { SendService(t, 4001); });
    gRaise = false;
    for (pid_t p : busy) kill(p, SIGKILL);
    for (pid_t p : busy) waitpid(p, nullptr, 0);
    IPCMessageRemove();

    printf("best of 3 rounds; records: %d, round trips: %d, queue limit: %lu bytes\n", records, trips, limit);
    printf("%-10s %14s %12s %12s %16s %16s\n", "", "records/s", "rtt p50 us", "rtt p99 us", "recv cpu us/rec",
           "echo cpu us/trip");
    for (const auto& [name, r] : {std::pair<const char*, Result>{"service", svc}, {"bare", bare}}) {
        printf("%-10s %14.0f %12.1f %12.1f %16.2f %16.2f\n", name, r.rate, r.p50us, r.p99us, r.cpuUs, r.tripCpuUs);
    }
    printf("service / bare rate: %.2f (target at least 0.80)\n", svc.rate / bare.rate);
    printf("service / bare rtt p99: %.2f (target at most 2.00), p50: %.2f (target at most 1.00)\n",
           svc.p99us / bare.p99us, svc.p50us / bare.p50us);
    printf("round trips with %zu busy processes beside them (one round, two wake-ups each):\n", busy.size());
    for (const auto& [name, r] : {std::pair<const char*, Result>{"bare", bareLoaded}, {"service", svcLoaded},
                                  {"service, echo at nice -10", svcRaised}}) {
        printf("  %-26s rtt p50 %8.1f us, p99 %8.1f us\n", name, r.p50us, r.p99us);
    }
    return 0;
}
