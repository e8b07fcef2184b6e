// A peer of the message-service tests: receives or sends records through the
// project's service on BB_IPC_KEY and prints them as hex, one per line.
//   ipc_peer recv TYPE COUNT TIMEOUT_MS   print "<812 bytes hex>" per record
//   ipc_peer send TYPE ID SIZE HEXDATA
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "BbLog.h"
#include "ipcmessage.h"

namespace {

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void ToStderr(const char* text, void*) { fputs(text, stderr); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    BbLogSetSink(ToStderr, nullptr);  // standard output carries the records
    if (IPCMessageInit(0, "ipc_peer") <= 0) return 3;
    if (mode == "recv" && argc == 5) {
        const int type = atoi(argv[2]);
        const int count = atoi(argv[3]);
        const long long deadline = NowMs() + atoi(argv[4]);
        // The receive waits in the kernel; the deadline ends it with a wake.
        std::atomic<bool> finished{false};
        std::thread timer([&] {
            while (!finished.load() && NowMs() < deadline) usleep(1000);
            IPCMessageWake(type);
        });
        int got = 0;
        while (got < count && NowMs() < deadline) {
            IPCMessage m;
            if (IPCMessageReceiveBlocked(&m, type) <= 0) continue;
            const auto* b = reinterpret_cast<const unsigned char*>(&m);
            for (size_t i = 0; i < sizeof m; ++i) printf("%02x", b[i]);
            printf("\n");
            fflush(stdout);
            ++got;
        }
        finished.store(true);
        timer.join();
        return got == count ? 0 : 1;
    }
    if (mode == "send" && argc == 6) {
        IPCMessage m{};
        m.type = atoi(argv[2]);
        m.id = atoi(argv[3]);
        m.size = atoi(argv[4]);
        const char* hex = argv[5];
        for (size_t i = 0; hex[2 * i] != '\0' && hex[2 * i + 1] != '\0' && i < sizeof m.data; ++i) {
            unsigned v = 0;
            sscanf(hex + 2 * i, "%2x", &v);
            m.data[i] = static_cast<uint8_t>(v);
        }
        return IPCMessageSend(&m) == 1 ? 0 : 1;
    }
    return 2;
}
