// cardtally: how many recording files of which size and length fit on the
// card under every bit rate (setting 0) and memory assignment type (setting
// 124), written as "/mnt/mmc/sd_file_count_info.csv". One pass, no threads.
#pragma once

#include <cstdint>
#include <string>

#include "CamwriterInfo.h"

constexpr int kCardTallyBitrates = 3;
constexpr int kCardTallyTypes = 4;
constexpr int kCardTallyDurations = 11;

// What the settings store answers for each combination.
struct CardTallyInput {
    uint64_t cardSize = 0;  // bytes
    CAMWRITER_FIXED_SIZE sizes[kCardTallyBitrates] = {};
    int32_t durations[kCardTallyBitrates][kCardTallyDurations] = {};  // ms
    CAMWRITER_SD_RATIO ratios[kCardTallyTypes][2] = {};               // channel 1, channel 2
};

// The card's total size (block size x blocks of statfs) into *size: 0, or 1
// after "Failed!" on the error stream.
int GetStorageSize(const char* path, uint64_t* size);

// The report text. Throws std::runtime_error("Error during formatting.")
// when a line cannot be formatted.
std::string CardTallyReport(const CardTallyInput& in);

// The whole program: takes the records from the settings store (changing
// settings 0 and 124 and putting them back), writes the report and flushes
// it. Returns the exit status: 0, or 1 when the card size cannot be taken or
// the report cannot be written.
int CardTallyRun();
