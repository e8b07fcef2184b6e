// The media framework's pipeline interface as the bench capture tools use
// it: a pipeline of named plug-ins joined by links, each plug-in set up from
// format structures of (kind, key, size, value) entries.
//
// On a host the plug-ins are real enough to be seen: the camera source
// ("qenv4l2src") makes the recording engine's test picture in the pixel
// format it is given; queues, tees, the text filter and the image
// post-processor pass frames on (the post-processor turns them by its
// "degree"); the encoder ("qenvideoenc") makes JPEG frames with libjpeg-turbo
// whatever codec it is asked for; the display sink ("qendispsink") draws into
// the frame buffer file its "device" names; the file sink ("qenfilesink")
// writes raw frames as they are, or compressed frames as an MJPEG AVI; the
// AVB sink and the discarding sink drop what they get.
// Host-only settings: BB_QEN_DUMP names a file that receives the pipeline's
// description when it starts playing; BB_QEN_FAIL lists plug-in types
// (comma-separated) that cannot be created.
#pragma once

#include <cstdint>

// Entry kinds of qen_structure_putvar1.
constexpr int QEN_KIND_INT = 3;       // int32, value points to it
constexpr int QEN_KIND_UINT = 4;      // uint32, value points to it
constexpr int QEN_KIND_BOOL = 7;      // one byte, value points to it
constexpr int QEN_KIND_TEXT = 8;      // size characters at value
constexpr int QEN_KIND_BUFFER = 9;    // size bytes at value
constexpr int QEN_KIND_CALLBACK = 10; // value points to a QEN_CALLBACK

constexpr int QEN_STATE_NULL = 0;
constexpr int QEN_STATE_PLAYING = 3;

// Pipeline messages: code 0-4 progress; negative codes are errors with the
// category in bits 16-23 and the reason in the low byte.
constexpr int QEN_CATEGORY_CAPTURE = 33;
constexpr int QEN_CATEGORY_ENCODER = 35;
constexpr int QEN_ERR_TIMEOUT = 110;
constexpr int QEN_ERR_OPEN = 2;
constexpr int QEN_ERR_BUFFER = 105;
constexpr int QenError(int category, int reason) {
    return static_cast<int>(0x80000000u | static_cast<unsigned>(category) << 16 | static_cast<unsigned>(reason));
}

struct QEN_CALLBACK {
    void* user;
    int (*func)(void* user, void* buffer, int index);
};

using QEN_BUS_HANDLER = int (*)(const char* name, int code, const char* text, int param, void* user);

// The framework itself (shared with the recording engine, qenbb.cpp).
int qen_init(const char* plgCachePath);
int qen_deinit();

// A pipeline, or null.
void* qen_pipe_new(const char* name);
int qen_pipe_set_bus_handler(void* pipe, QEN_BUS_HANDLER handler, void* user);
// A plug-in of that type, or null when the type is unknown or cannot be made.
void* qen_plugin_new(const char* type, const char* name);
// 0, or -1 for a null argument or a plug-in already in a pipeline.
int qen_pipe_add_plugin(void* pipe, void* plugin);
// Frames of up flow to down. 0, or -1 for a null argument.
int qen_plugin_link(void* up, void* down);

void* qen_structure_new(const char* name);
// 0, or -1 for an unknown kind or a missing value.
int qen_structure_putvar1(void* structure, int kind, const char* key, int size, const void* value);
// The plug-in takes the structure's entries (later entries replace earlier
// ones of the same key). 0, or -1 for a null argument.
int qen_plugin_setformat(void* plugin, void* structure);
// Frees a structure, or a pipeline with its plug-ins (stopping it first).
int qen_object_delete(void* object);

// QEN_STATE_PLAYING starts the sources' threads; QEN_STATE_NULL stops them
// and closes every sink's file. 0, or -1.
int qen_pipe_set_state(void* pipe, int state);
// Writes the pipeline's description (plug-ins, their settings, links) to
// path. 0, or -1 when it cannot be written.
int qen_pipe_dump(void* pipe, const char* path);
