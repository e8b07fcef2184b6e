// The memory floor of the controller on this machine: a program that loads
// the libraries mainctl loads (and uses none of them), starts as many threads
// as the controller runs, each waiting, and prints its peak RSS in KiB.
//   mainctl_floor threads
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const int threads = argc > 1 ? atoi(argv[1]) : 0;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return done; });
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::ifstream status("/proc/self/status");
    long hwm = -1;
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "VmHWM:") == 0) hwm = atol(line.c_str() + 6);
    }
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    for (std::thread& t : pool) t.join();
    printf("%ld\n", hwm);
    return 0;
}
