// What the capture test tools share: their INI files (a positional argument
// list written one value a line), the stop on SIGINT and SIGTERM, number
// reading and the format-structure helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qenpipeline.h"
#include "qzxcore.h"

// One row of an INI template: a key holding "[" is written alone.
struct GrabIniRow {
    const char* key;
    const char* value;
};

// Longest value an INI line gives; longer ones are cut (and logged).
constexpr size_t kGrabIniValueMax = 63;
// Most values one INI file gives; the rest are dropped (and logged).
constexpr size_t kGrabIniValuesMax = 512;

// Writes the template. 0, or -1 when the file cannot be opened for writing.
int create_ini(const char* module, const char* path, const GrabIniRow* rows, int count);

enum class GrabIniResult { Ok, Missing, Unreadable, NoMemory };

// The argument list of "<program>.ini": the program path, then every value in
// file order. A missing file gets the template written.
GrabIniResult set_ini(const char* module, const char* program, const GrabIniRow* rows, int count,
                      std::vector<std::string>* args);

// Text without blanks around it; the trimmed lines of a text.
std::string GrabTrim(const std::string& s);
std::vector<std::string> GrabLines(const std::string& text);

// Decimal integer as the tools read numbers: leading digits only, no digits
// gives 0, held to the range of an int.
int GrabInt(const char* text);

constexpr uint32_t GrabFourcc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// Format-structure entries.
void GrabPutU32(void* s, const char* key, uint32_t v);
void GrabPutI32(void* s, const char* key, int32_t v);
void GrabPutBool(void* s, const char* key, bool v);
void GrabPutText(void* s, const char* key, const std::string& text);

// SIGINT and SIGTERM set the stop flag (the handler does nothing else).
// They are held back in this thread, and in every thread it starts after,
// for GrabWaitStop to take.
void GrabInstallStop();
void GrabRemoveStop();
// Takes a stop signal, waiting 100 ms at a time, until the stop flag is set.
void GrabWaitStop();
// The signal that set the flag, 0 before.
int GrabStopSignal();

// Checks the capture size and rate every tool hands to its source.
// false (traced at level 1) for a size outside 16..8192 or a rate outside 1..240.
bool GrabCheckCapture(const char* module, int channel, int width, int height, int fps);

// What sets one tool apart at its start.
struct GrabTool {
    const char* module;
    const GrabIniRow* rows;
    int rowCount;
    int maxChannels;
    int values;  // per channel
    void (*usage)(const char* program);
    const char* synopsis;  // the usage text's line of arguments, after the name
};

// The argument list, from the command line or the INI file, with its
// channel count and its numbers checked. -1 to go on, else the exit code to
// end with: a value that should be a number and is not is refused with the
// one-line usage on standard error and exit code 2.
int GrabArgs(const GrabTool& tool, int argc, char** argv, std::vector<std::string>* args, int* total);

// The channel count, args[1]: false after the refusal when it is no number.
bool GrabTotal(const char* program, const char* synopsis, const std::vector<std::string>& args, int* total);
// Every value of the total channels from args[first] on, values to a
// channel, is a number but the device (the first) and the dump path (the
// tenth). false after the refusal.
bool GrabNumbers(const char* program, const char* synopsis, const std::vector<std::string>& args, int first,
                 int total, int values);

// A pixel format number's code and plane mode (-1 leaves the mode as it is).
struct GrabPixel {
    uint32_t fourcc;
    int planeMode;
};
// Looks up a number from 1; false after the refusal line for one outside table.
bool GrabPixelFormat(const GrabPixel* table, int count, int number, int channel, int width, int height, int fps,
                     int buffers, uint32_t* fourcc, int* planeMode);

// A plug-in named by a pattern holding the channel number ("vcap_%02d").
void* GrabPlugin(const char* type, const char* pattern, int channel);

// The first ten values of a grabshow or grabsave channel.
struct GrabCapture {
    std::string device, dumpPath;
    int wdr = 0, rot = 0, width = 0, height = 0, fps = 0, buffers = 0, format = 0, dumpCount = 0;
    uint32_t fourcc = 0;
};
void GrabReadCapture(const std::string* values, GrabCapture* c);
// Their capture format "v4l2fmt" (the input from QEN_CAPTURE_INPUT_<channel>).
void GrabCaptureFormat(void* source, const GrabCapture& c, int channel, int planeMode, const std::string& ispIni);

// The framework and a pipeline "pipe" with the tool's bus handler.
void* GrabPipe(QEN_BUS_HANDLER handler);
// Plays the pipeline until SIGINT or SIGTERM, then stops and frees it.
void GrabPlay(const GrabTool& tool, void* pipe);

// Usage lines the tools print alike: the device line (with the wdr and rot
// lines), the width to buffers lines, the pixel format lines 1 to upTo and
// the capture input's environment lines.
void GrabPrintDeviceLines(bool wdrAndRot);
void GrabPrintSizeLines();
void GrabPrintPixelLines(int upTo);
void GrabPrintInputLines();
