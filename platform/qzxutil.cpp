#include "qzxutil.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Ticks {
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    unsigned long long Total() const { return user + nice + system + idle + iowait + irq + softirq + steal; }
};

bool Parse(const char* text, Ticks* t, char* name, size_t nameSize) {
    char label[16] = "";
    int n = sscanf(text, "%15s %llu %llu %llu %llu %llu %llu %llu %llu", label, &t->user, &t->nice, &t->system,
                   &t->idle, &t->iowait, &t->irq, &t->softirq, &t->steal);
    if (n < 5 || strncmp(label, "cpu", 3) != 0) return false;
    if (name != nullptr) snprintf(name, nameSize, "%s", label);
    return true;
}

bool ReadStat(std::string* out) {
    // The host's own counters: this is what the process really costs.
    FILE* f = fopen("/proc/stat", "re");
    if (f == nullptr) return false;
    char line[512];
    bool ok = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    if (ok) *out = line;
    return ok;
}

int Percent(unsigned long long part, unsigned long long whole) {
    return whole == 0 ? 0 : static_cast<int>(part * 100ULL / whole);
}

}  // namespace

struct QZXUTIL_CPU_READER {
    std::string last;
};

QZXUTIL_CPU_READER* QZXUTIL_UsageCpuOpen() {
    std::string text;
    if (!ReadStat(&text)) return nullptr;
    return new QZXUTIL_CPU_READER{text};
}

int QZXUTIL_UsageCpuGet(QZXUTIL_CPU_READER* reader, QZXUTIL_CPU_USAGE* sample) {
    if (reader == nullptr || sample == nullptr) return -1;
    std::string now;
    if (!ReadStat(&now)) return -1;
    bool ok = QzxCpuUsageFromStat(reader->last.c_str(), now.c_str(), sample);
    reader->last = now;
    return ok ? 1 : -1;
}

void QZXUTIL_UsageCpuClose(QZXUTIL_CPU_READER* reader) { delete reader; }

bool QzxCpuUsageFromStat(const char* before, const char* after, QZXUTIL_CPU_USAGE* sample) {
    Ticks a, b;
    memset(sample, 0, sizeof *sample);
    if (before == nullptr || after == nullptr || !Parse(before, &a, nullptr, 0) ||
        !Parse(after, &b, sample->name, sizeof sample->name)) {
        return false;
    }
    if (b.Total() < a.Total()) return false;
    const unsigned long long whole = b.Total() - a.Total();
    const unsigned long long user = (b.user + b.nice) - (a.user + a.nice);
    const unsigned long long sys = (b.system + b.irq + b.softirq) - (a.system + a.irq + a.softirq);
    const unsigned long long idle = (b.idle + b.iowait) - (a.idle + a.iowait);
    sample->user = Percent(user, whole);
    sample->system = Percent(sys, whole);
    sample->total = whole == 0 ? 0 : 100 - Percent(idle, whole);
    return true;
}
