// CPU-usage reader of the platform utility library. Host and board: deltas
// of the first line of /proc/stat between two samples.
#pragma once

struct QZXUTIL_CPU_USAGE {
    char name[16];  // "cpu"
    int user;       // percent of the interval
    int system;
    int total;
};

struct QZXUTIL_CPU_READER;

// A reader whose first sample starts from now; null when /proc/stat is unreadable.
QZXUTIL_CPU_READER* QZXUTIL_UsageCpuOpen();
// Usage since the previous sample (or the open). Returns 1, or -1.
int QZXUTIL_UsageCpuGet(QZXUTIL_CPU_READER* reader, QZXUTIL_CPU_USAGE* sample);
void QZXUTIL_UsageCpuClose(QZXUTIL_CPU_READER* reader);

// The same computation on two /proc/stat texts (tests).
bool QzxCpuUsageFromStat(const char* before, const char* after, QZXUTIL_CPU_USAGE* sample);
