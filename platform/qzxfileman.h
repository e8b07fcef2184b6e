// File manager of the platform (libqzxfileman): keeps the recordings of one
// card root divided among recording kinds, makes room for each new file
// (a reserve file or the kind's oldest recording renamed in fixed-size mode,
// the oldest deleted otherwise), names files through the caller's name
// maker and finishes them. Host: the card folders below the board root, with
// capacity and free space from the board's volume model.
//
// A card handle serves one root; the same root always gets the same handle,
// so a handle kept by the recording engine stays valid across a DeInit and a
// new Init (calls on a closed handle fail). Every call may come from any
// thread. Paths are board paths; only recordings (names of the recording
// pattern with a real date) in the kind folders of an open card are ever
// renamed or deleted: reserves, foreign files and other folders are not.
// Kinds that share a folder (event and manual snapshots) share its quota.
#pragma once

#include <cstdint>
#include <ctime>

constexpr int QZX_FILEMAN_PATH_MAX = 256;

// The recorder's name maker: writes folder + "/" + name (at most
// QZX_FILEMAN_PATH_MAX bytes) for start (null: now), prefix, channel and
// extension into out; 0 when a name was made.
using QZX_FileManNameMaker = int (*)(char* out, const char* folder, const struct tm* start, const char* prefix,
                                     int channel, const char* ext);
// Repair of an unfinished recording found by Init (card roots whose entries
// carry it). path holds QZX_FILEMAN_PATH_MAX bytes; the callback may change it
// to the file's new name. The result is the callback's own.
using QZX_FileManRecoveryCallback = int (*)(char* path);
// A recording the file manager removed: its board path and the thumbnail
// database id (0).
using QZX_FileManRemovedCallback = void (*)(const char* path, int db);

// One kind of recording on a card, in the field order the recorder fills.
struct QZX_FILEMAN_ENTRY {
    const char* m_mainPath;  // the kind's folder below the root
    int32_t m_useNewfolder;
    int32_t m_ratio;          // percent of the usable space (ratio-sized kinds)
    int32_t m_sizeAllocType;  // 1 ratio-sized, 2 counted
    int32_t reserved16[2];
    int64_t m_fileSize;     // bytes of a pre-sized file; 0 for none
    int64_t m_fileNum;      // files of a counted kind
    int64_t m_minFreeSize;  // free bytes a new file needs
    int32_t m_fileNumPerFolder;
    int32_t m_useRename;  // 1: fixed-size files made from reserves
    int32_t m_recMode;    // the kind bit
    const char* m_timePattern;     // POSIX ERE of the date part
    const char* m_namePattern;     // of a recording's name
    const char* m_reservePattern;  // of a reserve file's name
    const char* m_reserveExt;      // "SYS"
    int32_t m_reservePrefixLength;  // 17
    int32_t m_reserveDigits;        // 4
    const char* m_reservePrefix;    // ".RVX_REC_RESERVED"
    uint8_t reserved88[16];
    int64_t m_kindSize;  // the kind's file size again
    uint8_t reserved112[44];
    int32_t m_enableFileLoggin;  // the host keeps no log file
    QZX_FileManRecoveryCallback m_recovery;
    uint8_t reserved164[12];
    uint8_t m_NoNameFeatureCheck;
    uint8_t reserved177[2];
    uint8_t m_flag179;
    uint8_t reserved180[4];
};

// A handle for root, or null when the root is missing, not a writable
// mounted card, a pattern does not compile or a kind folder cannot be made.
// Scans the kind folders, hands every unfinished recording (".tmp") to its
// entry's repair callback, works out each kind's quota and, for fixed-size
// kinds, tops the folders up with reserve files. area may be null.
void* QZX_FileMan_Init(const char* root, const QZX_FILEMAN_ENTRY* entries, int count, int flags, void* area);
int QZX_FileMan_DeInit(void* handle);
// 1 when the card must be formatted (not a FAT file system), else 0.
int QZX_FileMan_IsNeedFormat(void* handle);
// The board path of the card's newest recording, or null. The text stays
// valid until the calling thread's next call.
const char* QZX_FileMan_GetLatestFilePath(void* handle);
void QZX_FileMan_SetRecFileRemovedCB(QZX_FileManRemovedCallback callback);
// Reads the kind folders again (files others removed) and the quotas.
int QZX_FileMan_Refresh(void* handle);
// Recordings of a kind on the card (0: every kind).
int QZX_FileMan_GetTotalFileNum(void* handle, int kind);

// Makes room for a new file of kind and names it: out gets the board path,
// made by maker in the kind's folder. In fixed-size mode a reserve file, or
// else the kind's oldest recording, is renamed to that path. Returns 0; -1
// when the kind is not on this card or no room can be made; -3 for a
// snapshot that finds no room and nothing it may overwrite.
int QZX_FileMan_MakeName(void* handle, int kind, const struct tm* start, const char* prefix, int channel,
                         const char* ext, char* out, QZX_FileManNameMaker maker);
// Ends a file of kind: status 0 or below renames a "tmp" path to ext;
// above 0 removes it (in fixed-size mode it becomes a reserve again).
// Returns 0, or -1 when the path is no recording of an open card.
int QZX_FileMan_Finish(void* handle, int kind, const char* path, const char* ext, int channel, int status);
// Deletes the recording name in folder path (a kind folder of an open card),
// unless it is being written. 0 on success.
int QZX_FileMan_DeleteFile(const char* path, const char* name, int flags);

// Open card handles.
int QZX_FileMan_GetHandleNum();
// The kind view of the first open card (card 1 first) with that kind, or null.
void* QZX_FileMan_GetHandleMain(int reserved, int kind);
// The folder of a kind view (a card handle: its root) into out
// (QZX_FILEMAN_PATH_MAX bytes). 0 on success.
int QZX_FileMan_GetPath(void* handle, char* out);
// The finished recordings of a kind view one by one, newest first: *cookie 0
// and previous null start; pass the last name back as previous. Null (and
// *cookie 0) at the end. The text stays valid until the thread's next call.
const char* QZX_FileMan_GetRecFileNameAll(void* handle, int reserved, int* cookie, const char* previous);
