/*
 * Works out how many files and how many seconds each kind of recording gets on the card, and
 * writes the result there as CSV text. CardTallyRun measures the card, then steps the settings
 * store through the bit rates and memory types to collect sizes, durations and ratios in one
 * CardTallyInput. CardTallyReport works from that input alone: for each pair, TypeResults sets
 * aside space for snapshots and then divides the rest. The store is shared state changed on the
 * way, so its two settings are read before and put back after.
 */
#include "CardTally.h"

#include <sys/statfs.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "BoardPath.h"
#include "BoardVolume.h"
#include "qzxcore.h"
#include "setting.h"

namespace {

constexpr const char* kCardPath = "/mnt/mmc";
constexpr const char* kReportPath = "/mnt/mmc/sd_file_count_info.csv";
constexpr const char* kBitrateNames[kCardTallyBitrates] = {"BITRATE_LOW", "BITRATE_MIDDLE", "BITRATE_HIGH"};
// The report's own labels of setting 124's values.
constexpr const char* kTypeNames[kCardTallyTypes] = {"DriveFirst", "EventFirst", "ParkFirst", "DriveOnly"};

enum Kind { kInf, kEvent, kPark, kManual, kEventJpg, kUserJpg, kParkEvent, kKinds };
// Indexed by Kind, so both lists must keep the same order; kKinds stays last as their length.
constexpr const char* kKindNames[kKinds] = {"INF", "EVENT", "PARK", "MANUAL", "EVENT_JPG", "USER_JPG", "PARK_EVENT"};

constexpr int64_t kBaseReserve = 209715200;  // 200 MiB kept free on every card
constexpr int64_t kJpegReserve = 5242880;    // 5 MiB more for each snapshot kind

// Duration words of the settings store's record.
constexpr int kDurDrive = 0, kDurDriveTimelapse = 1, kDurEvent = 3, kDurParkTimelapse = 4, kDurPark = 6,
              kDurManual = 8, kDurParkEvent = 10;

struct Row {
    Kind kind;
    bool snapshot;    // the value is a number of files, not a percentage
    int32_t value[2];  // channel 1, channel 2
};

struct Result {
    const char* name;  // empty when the value is 0
    int32_t value;
    uint64_t fileSize;
    int count;
    unsigned long duration, totalDuration, timelapse, totalTimelapse;
};

std::string StringFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string StringFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    // The measuring pass uses up ap, so the writing pass needs its own copy.
    va_copy(again, ap);
    const int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(again);
        throw std::runtime_error("Error during formatting.");
    }
    // n leaves out the terminating zero that vsnprintf writes: the text "12" gives n = 2, a buffer
    // of 3 and a final length of 2.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(out.data(), out.size(), fmt, again);
    va_end(again);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Only the first value of a size entry counts, for both channels.
int64_t KindSize(const CAMWRITER_FIXED_SIZE& s, Kind k) {
    switch (k) {
        case kInf: return s.fixedDrv[0];
        case kEvent: return s.fixedEvt[0];
        case kPark: return s.fixedPark[0];
        case kManual: return s.fixedUser[0];
        case kEventJpg:
        case kUserJpg: return s.fixedJpeg[0];
        case kParkEvent: return s.fixedParkEvt[0];
        default: return 0;
    }
}

// Clip and time-lapse clip lengths of a kind in ms (snapshots have none).
void KindDurations(const int32_t* d, Kind k, int32_t* clip, int32_t* timelapse) {
    *clip = 0;
    *timelapse = 0;
    switch (k) {
        case kInf: *clip = d[kDurDrive], *timelapse = d[kDurDriveTimelapse]; break;
        case kEvent: *clip = d[kDurEvent]; break;
        case kPark: *clip = d[kDurPark], *timelapse = d[kDurParkTimelapse]; break;
        case kManual: *clip = d[kDurManual]; break;
        case kParkEvent: *clip = d[kDurParkEvent]; break;
        default: break;
    }
}

std::vector<Row> TypeRows(const CAMWRITER_SD_RATIO r[2]) {
    const bool manualFiles = r[0].numManual != 0;
    return {
        {kInf, false, {r[0].ratioDrive, r[1].ratioDrive}},
        {kEvent, false, {r[0].ratioEvent, r[1].ratioEvent}},
        {kPark, false, {r[0].ratioPark, r[1].ratioPark}},
        {kManual, manualFiles, {manualFiles ? r[0].numManual : r[0].ratioManual, r[1].numManual}},
        {kEventJpg, true, {r[0].numEventJpeg, r[1].numEventJpeg}},
        {kUserJpg, true, {r[0].numUserJpeg, r[1].numUserJpeg}},
        {kParkEvent, false, {r[0].ratioParkEvent, r[1].ratioParkEvent}},
    };
}

// Files of one percentage of the space for video. No file of size 0 and no
// negative count, which a card smaller than the reserve would give.
int VideoFiles(int32_t percent, int64_t space, int64_t size) {
    if (size <= 0 || space <= 0) return 0;
    const double share = std::floor(static_cast<double>(percent) * static_cast<double>(space) / 100.0);
    // The fraction of a file is dropped and one more file is taken off: 50 percent of 1000000000
    // is 500000000, which at 120000000 a file gives 4 - 1 = 3. A share below one file gives -1,
    // which the clamp raises to 0.
    const int64_t files = static_cast<int64_t>(share) / size - 1;
    return static_cast<int>(std::clamp<int64_t>(files, 0, INT32_MAX));
}

// The rows of one bit rate and type: channel 1's seven, then channel 2's.
std::vector<Result> TypeResults(const CardTallyInput& in, int bitrate, int type) {
    const CAMWRITER_FIXED_SIZE& sizes = in.sizes[bitrate];
    const std::vector<Row> rows = TypeRows(in.ratios[type]);
    std::vector<Result> out;
    // Channel 2 is counted against a reserve that already holds channel 1's snapshots.
    int64_t reserve = kBaseReserve;
    for (int c = 0; c < 2; ++c) {
        for (const Row& r : rows) {
            // This pass must finish before the percentages are applied, since each row counted in
            // files shrinks the space they share. A row with no files adds nothing, not even the
            // extra margin.
            if (!r.snapshot || r.value[c] == 0) continue;
            const int64_t s = KindSize(sizes, r.kind);
            // 100 event snapshots of 1048576 bytes add 104857600 + 5242880, which takes the base
            // reserve from 209715200 to 319815680.
            reserve += static_cast<int64_t>(r.value[c]) * s;
            if (r.kind == kEventJpg || r.kind == kUserJpg) reserve += kJpegReserve;
            // Manual recordings counted in files set aside one file more than their number: 10
            // files take the space of 11.
            if (r.kind == kManual) reserve += s;
        }
        // The cast keeps the subtraction signed: a card smaller than the reserve gives a negative
        // space, for which VideoFiles returns 0.
        const int64_t space = static_cast<int64_t>(in.cardSize) - reserve;
        for (const Row& r : rows) {
            const int32_t v = r.value[c];
            const int64_t s = KindSize(sizes, r.kind);
            Result res{};
            res.name = v != 0 ? kKindNames[r.kind] : "";
            res.value = v;
            res.fileSize = static_cast<uint64_t>(std::max<int64_t>(s, 0));
            res.count = r.snapshot ? v : VideoFiles(v, space, s);
            int32_t clip = 0, timelapse = 0;
            KindDurations(in.durations[bitrate], r.kind, &clip, &timelapse);
            // Milliseconds are cut to whole seconds before the totals are formed: 59999 ms gives
            // 59, and 4 files give 236. Negative lengths become 0 first, as they would turn huge
            // when unsigned.
            res.duration = static_cast<unsigned long>(std::max(clip, 0) / 1000);
            res.timelapse = static_cast<unsigned long>(std::max(timelapse, 0) / 1000);
            const unsigned long n = static_cast<unsigned long>(std::max(res.count, 0));
            res.totalDuration = res.duration * n;
            res.totalTimelapse = res.timelapse * n;
            out.push_back(res);
        }
    }
    return out;
}

}  // namespace

// Gives the total capacity, not the free space: 1000000 blocks of 32768 bytes are 32768000000.
// Both factors are widened first, since such a product does not fit 32 bits. On failure size is
// left as it was.
int GetStorageSize(const char* path, uint64_t* size) {
    struct statfs st {};
    if (size == nullptr || BoardStatfs(path, &st) != 0) {
        fprintf(stderr, "Failed!\n");
        return 1;
    }
    *size = static_cast<uint64_t>(st.f_bsize) * static_cast<uint64_t>(st.f_blocks);
    return 0;
}

std::string CardTallyReport(const CardTallyInput& in) {
    std::string text = StringFormat("sdSize(%llu (%d MB))\n\n", static_cast<unsigned long long>(in.cardSize),
                                    static_cast<int>(in.cardSize / 1048576));
    for (int b = 0; b < kCardTallyBitrates; ++b) {
        text += StringFormat("Bitrate(%s)\n", kBitrateNames[b]);
        for (int t = 0; t < kCardTallyTypes; ++t) {
            text += StringFormat("TypeName(%s)\n", kTypeNames[t]);
            text += "RecName,ratio,fileSize,fileCount,fileDuration,totalFileDuration,timelapsfileDuration,"
                    "totalTimelapsFileDuration\n";
            // The text does not name the channel, so only the order, channel 1 before channel 2,
            // tells two rows of one kind apart.
            for (const Result& r : TypeResults(in, b, t)) {
                if (*r.name == '\0') continue;
                // A 30 percent event row with 9 files of 104857600 bytes and 60 s each reads
                // EVENT,30,104857600 (100.00 MB),9,60,540,0,0.
                text += StringFormat("%s,%d,%llu (%.2f MB),%d,%lu,%lu,%lu,%lu\n", r.name, r.value,
                                     static_cast<unsigned long long>(r.fileSize),
                                     static_cast<double>(r.fileSize) / 1048576.0, r.count, r.duration,
                                     r.totalDuration, r.timelapse, r.totalTimelapse);
            }
            text += "\n";
        }
    }
    return text;
}

int CardTallyRun() {
    if (IsSystemSettingLoad() == 0) SettingLoad(0);
    // Both values must be read before the loops overwrite them. The failure return below needs no
    // restore, as nothing has been saved by then.
    const int keptBitrate = GetSettingValue(SETTING_ID_VIDEO_BITRATE);
    const int keptType = GetSettingValue(SETTING_ID_MEMORY_ASSIGN);
    CardTallyInput in;
    if (GetStorageSize(kCardPath, &in.cardSize) != 0) {
        fprintf(stderr, "GetStorageSize is failed!\n");
        return 1;
    }
    // The store answers for the bit rate and the type currently set.
    for (int b = 0; b < kCardTallyBitrates; ++b) {
        // Saving comes first because the next call answers for the value just set. Sizes are read
        // once per bit rate and ratios once per type; TypeResults combines them for each pair.
        SaveSettingValue(SETTING_ID_VIDEO_BITRATE, b);
        GetRecordFixedSize(0, 2, &in.sizes[b], in.durations[b]);
    }
    for (int t = 0; t < kCardTallyTypes; ++t) {
        SaveSettingValue(SETTING_ID_MEMORY_ASSIGN, t);
        GetMemorySpaceAssignRatio(0, in.ratios[t]);
    }
    int status = 0;
    // Catching here lets a failed StringFormat still reach the two restoring calls at the end.
    try {
        const std::string text = CardTallyReport(in);
        // A report that did not reach the card is a failure, not a success.
        if (write_file(kReportPath, text.data(), text.size()) == 0) {
            fprintf(stderr, "write_file is failed!\n");
            status = 1;
        }
        BoardSync(kCardPath);
    } catch (const std::runtime_error& e) {
        fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    // Reached after success and after a failed report alike. A return added between the first loop
    // and here would leave the store at a tried value.
    SaveSettingValue(SETTING_ID_VIDEO_BITRATE, keptBitrate);
    SaveSettingValue(SETTING_ID_MEMORY_ASSIGN, keptType);
    return status;
}
