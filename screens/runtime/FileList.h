// The recording file catalogue of the screens: the recording folders of one
// card scanned into a sorted list per kind, the play list built from them,
// and recordings deleted with their entries. Names only; files are never
// opened. Positions count from 1; functions give 1 on success, 0 on failure.
#pragma once

#include <cstdint>
#include <ctime>

#pragma pack(push, 1)
struct FileListItem {
    uint8_t sdNum;    // 0 "/mnt/mmc", 1 "/mnt/mmc1"
    uint8_t type;     // kind 0..10, the index of its kind list
    uint8_t myType;   // bookmarks: kind of the recording named
    uint8_t reserved[4];
    int32_t time;     // the name's date and time, seconds since 1970, no zone
    uint8_t channel;  // '1'/'2' as a digit value for videos, 'F'/'R' for snapshots
};
#pragma pack(pop)
static_assert(sizeof(FileListItem) == 12, "FileListItem is 12 bytes");

constexpr int kFileListKinds = 11;
constexpr int kFileListKindMax = 4000;
constexpr int kFileListPlayMax = 20000;

// Life cycle.
int FileListInit();
void FileListClear();
void FileListDeinit();
void FileListClearKind(int kind);
void FileListLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Scanning.
int PlaySDScanInit(int card);
int FolderScan(int card, int playType);
int PatternMatch(const char* pattern, const char* name);
int MakeItem(int playType, const char* name, FileListItem* item);
int FolderFileCount(int card, int playType);
int PlaySDFileCount(int* inf, int* park, int* user, int* event);

// Kind lists.
int FileListInsert(const FileListItem* item);
int FileListDeleteItem(const FileListItem* item);
int GetFileListItem(int kind, int pos, FileListItem* item);
int GetFileListItemFileName(int kind, int pos, char* name);
int GetFileListItemFileNamePath(int kind, int pos, char* path);
int GetListFileName(int kind, int pos, char* name);
int GetListFilePath(int kind, int pos, char* path);
int GetFileListTotal(int kind);
int DeleteListFile(int kind, int pos);
int FileListMakeMyItem(const FileListItem* item, FileListItem* bookmark);

// Play list.
int FileListMakePlayList(int playType, int sortType);
int MakePlayList(int playType, int sortType);
int FileListCopy(int kind);
int FileListPlayListSort(int sortType);
int FileListDeletePlayList(int pos);
int DeletePlayListFile(int pos);
int GetFileListSortItemFileName(int pos, char* name);
int GetFileListSortItemFileNamePath(int pos, char* path);
int GetFileListSortItemTM(int pos, struct tm* tm);
int GetFileListSortItemType(int pos, int* playType);
int GetFileListSortItemSDNum(int pos, int* card);
int GetFileListSortItem(int pos, FileListItem* item);
int GetFileListSortTotal();
int GetPlayListFileName(int pos, char* name);
int GetPlayListFilePath(int pos, char* path);
int GetPlayListTM(int pos, struct tm* tm);
int GetPlayListType(int pos, int* playType);
int GetPlayListSDNum(int pos, int* card);
int GetPlayListTotal();

// Names and times. Names need 64 bytes, paths 128.
int MakeFileName(const FileListItem* item, char* name);
int MakeFileNamePath(const FileListItem* item, char* path);
int MakeTM(const FileListItem* item, struct tm* tm);
int FileListGetMyAVIFilename(const FileListItem* item, char* name);
// Date and time fields as written in a name (month 1..12, year in full).
int MakeTMFromName(const char* name, int fields[6]);
// < 0 when a comes first in that direction (0 newest first, else oldest).
int FileListCompare(int direction, const FileListItem* a, const FileListItem* b);
