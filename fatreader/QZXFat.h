// libqzxfat: a read-only FAT reader on a card's raw block device
// ("/dev/mmcblk<n>", a board path), for the platform's file manager. It lists
// the root folder and every folder one level below it once, at
// initialisation, and then answers sizes and reads by name without touching
// the mounted file system. Every function here is exported with C linkage;
// nothing else of the library is visible. Results: 0 (or a count) on
// success, -1 or null on failure, after a trace line of module "qzxfat".
// A context has no lock: one caller at a time.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#define QZXFAT_API extern "C" __attribute__((visibility("default")))

// One listed directory entry. Lists keep the entries' order on the card.
struct QZXFAT_NODE {
    uint32_t first_cluster;  // (high word << 16) | low word of the entry
    uint32_t size;           // the entry's file size
    uint32_t attr;           // the entry's attribute byte
    char name[256];          // long name, else the short name; NUL-terminated
    QZXFAT_NODE* sub;        // a root folder's own list; null otherwise
    QZXFAT_NODE* next;
};
static_assert(sizeof(void*) != 4 || sizeof(QZXFAT_NODE) == 276, "a node is 276 bytes on the board");

// One opened card; zero-filled when created.
struct QZXFAT_CTX {
    uint64_t part_start;    // byte offset of the volume on the device
    uint64_t fat_start;     // from the volume's start, as every offset below
    uint64_t fat_size;      // bytes of one FAT copy
    uint32_t fat_bits;      // 12, 16 or 32
    uint32_t root_cluster;  // FAT32; 0 otherwise
    uint64_t root_start;    // the fixed root area of FAT12/16
    uint32_t root_entries;  // FAT12/16
    uint64_t data_start;
    uint32_t cluster_size;  // bytes
    uint32_t clusters;      // data clusters; valid numbers are 2 .. clusters + 1
    uint8_t* fat1;          // the first and the second FAT copy (fat_size bytes each)
    uint8_t* fat2;
    FILE* fp;               // the device, opened read-only
    int32_t entry_count;    // entries listed
    QZXFAT_NODE* root;
    uint64_t start_tick;    // QZX_GetSystemTick at initialisation
};

// A 32-byte directory entry as it is on the card (little-endian).
struct QZXFAT_DIRENT {
    uint8_t name[8];
    uint8_t ext[3];
    uint8_t attr;
    uint8_t lcase;
    uint8_t ctime_cs;
    uint16_t ctime;
    uint16_t cdate;
    uint16_t adate;
    uint16_t starthi;
    uint16_t time;
    uint16_t date;
    uint16_t start;
    uint32_t size;
} __attribute__((packed));
static_assert(sizeof(QZXFAT_DIRENT) == 32, "a directory entry is 32 bytes");

// Opens card n, reads its boot sector and FATs and lists the root and each
// root folder. Null on any failure, with nothing left open.
QZXFAT_API QZXFAT_CTX* QZXFat_Init(int card);
// The same, listing with NFF_scan_dir.
QZXFAT_API QZXFAT_CTX* NFF_QZXFat_Init(int card);
// 0 and st->st_size (only that field) when the root list holds that exact
// name, else -1. A found node that has a node before and after it is taken
// out of the list, so a second lookup of it fails.
QZXFAT_API int QZXFat_Stat(QZXFAT_CTX* ctx, const char* name, struct stat* st);
// The same inside the sub-list of the root folder dir.
QZXFAT_API int QZXFat_StatEx(QZXFAT_CTX* ctx, const char* dir, const char* name, struct stat* st);
// Closes the device and frees everything of the context; null does nothing.
QZXFAT_API int QZXFat_Deinit(QZXFAT_CTX* ctx);

// Reads up to length bytes (0: the rest) of the named root file from offset,
// never past the file's size. The count read (short when the chain ends
// first), or -1 on a broken chain or a failed read.
QZXFAT_API int file_read(QZXFAT_CTX* ctx, const char* name, void* buf, uint32_t offset, uint32_t length);
// Exactly length bytes at an absolute device offset: length, or -1.
QZXFAT_API int sd_read(FILE* fp, uint64_t offset, uint32_t length, void* buf);
// Exactly length bytes at part_start + offset: length, or -1.
QZXFAT_API int fs_read(QZXFAT_CTX* ctx, uint64_t offset, uint32_t length, void* buf);
// Reads and checks the boot sector into the context: 0 or -1.
QZXFAT_API int read_boot(QZXFAT_CTX* ctx);
// Reads both FAT copies: 0 or -1.
QZXFAT_API int get_fat(QZXFAT_CTX* ctx);
// The entry of a cluster in FAT copy (copy & 1), as a FAT32 value (end marks
// 0x0FFFFFF8 and up), or -1 for a cluster outside the volume.
QZXFAT_API int get_next_cluster(QZXFAT_CTX* ctx, uint32_t cluster, int copy);
// Reads length bytes from offset within the data of cluster (and on through
// the clusters that follow it on the card): 0 or -1.
QZXFAT_API int get_data_from_cluster(QZXFAT_CTX* ctx, void* buf, uint32_t cluster, uint64_t offset,
                                     uint32_t length);
// The list of the root folder, or null.
QZXFAT_API QZXFAT_NODE* scan_root(QZXFAT_CTX* ctx);
// The list of the folder starting at a cluster, or null (empty or broken).
QZXFAT_API QZXFAT_NODE* scan_dir(QZXFAT_CTX* ctx, uint32_t cluster);
// As scan_dir; an entry whose node cannot be made is not counted.
QZXFAT_API QZXFAT_NODE* NFF_scan_dir(QZXFAT_CTX* ctx, uint32_t cluster);
// Appends a node for the entry with the name's first 255 bytes: 0 or -1.
QZXFAT_API int make_filelist(QZXFAT_NODE** head, const QZXFAT_DIRENT* de, const char* name);
QZXFAT_API int NFF_make_filelist(QZXFAT_NODE** head, const QZXFAT_DIRENT* de, const char* name);
// Frees every node of the list (with the nodes' own lists) and empties it: 0.
QZXFAT_API int free_filelist(QZXFAT_NODE** head);
// The characters of one long-name entry into out (up to 26 bytes, not
// terminated): the number taken (1 to 13), or -1.
QZXFAT_API int get_name_from_lfn(char* out, const QZXFAT_DIRENT* de);
// The short name of an entry into out (up to 12 bytes, not terminated): its length.
QZXFAT_API int get_name_from_de(char* out, const QZXFAT_DIRENT* de);
// 'A'..'Z' to 'a'..'z'; every other character as it is.
QZXFAT_API int uppercase_to_lowcase(int c);
