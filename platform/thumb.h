// Thumbnail database of the platform (libqxthumb): one small JPEG per
// recording, found by the recording's base name. Host: one file per
// thumbnail, "<card root>/CONFIG/.thumb/<base name>.jpg", on the card that
// holds the recording (card roots "/mnt/mmc" and "/mnt/mmc1"). Names other
// than plain base names of recordings are refused. Every call may come from
// any thread.
#pragma once

#include <cstdint>

// What the recorder hands to thumb_db_insert.
struct THUMB_DB_ENTRY {
    const char* path;  // the recording's board path
    int32_t db;
    int32_t reserved;
    const uint8_t* data;  // the JPEG
    int32_t size;
};

// The database with that id (0 and 1), or null. Opens it again after
// thumb_db_close_all.
void* thumb_db_open(int id);
// Stores the entry's JPEG (at most 65,536 bytes) for its recording. 0 on success.
int thumb_db_insert(void* db, const THUMB_DB_ENTRY* entry);
// Removes the thumbnail of a base name (with or without its extension).
int thumb_db_delete(void* db, const char* name);
// Removes the thumbnails whose recording is no longer on its card.
int thumb_db_cleanup(void* db);
// Prepares room for fileCount entries (nothing to do on a host).
int thumb_db_inflate(void* db, int fileCount);
int thumb_db_close_all();
// A copy (release with free) of the thumbnail of the recording name, in
// folder (a card folder) or, with null, on either card; *size gets its
// length. channel 0 is the name's own channel, 1 to 9 the recording of the
// same moment from that channel. Null when there is none.
uint8_t* thumb_fetch_whatever(const char* folder, const char* name, int channel, int* size);

// The picture record thumb_file_fetch fills: width x height pixels of three
// bytes in the frame buffer's order (B, G, R), row after row, in memory the
// caller owns.
struct THUMB_FILE_PICTURE {
    int32_t width;
    int32_t height;
    int32_t reserved0;  // 0
    uint8_t* picture;
    int32_t reserved1;  // 0
    int32_t format;     // 1
};

// A reader of the recordings' thumbnails (0 when none can be opened).
void* thumb_file_open(int flags);
// Decodes the thumbnail of the recording at a board path into the record's
// picture, scaled to its width and height. Non-zero on success; 0 for no
// thumbnail, one that is not a whole JPEG, or a bad call.
int thumb_file_fetch(void* handle, const char* path, THUMB_FILE_PICTURE* picture);
void thumb_file_close(void* handle);
