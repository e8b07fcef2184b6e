// The phone's file requests: lists, thumbnails, file information, download
// and delete. Every path the phone names is confined to the recording folders
// of the two cards; anything else is answered as a missing file.
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BoardPath.h"
#include "RecordNet.h"
#include "RecordNetLocal.h"
#include "qzxfileman.h"
#include "qzxreader.h"
#include "qzxutil.h"
#include "thumb.h"
#include "vflist.h"

namespace {

// Two roots and seven folders give the 14 directories that NetConfinedPath accepts; a folder
// missing here cannot be downloaded from, deleted from or asked about.
constexpr const char* kCardRoots[] = {"/mnt/mmc", "/mnt/mmc1"};
constexpr const char* kRecordFolders[] = {"INF", "EVENT", "PARK", "USER", "JPEG", "PEVENT", "BOOKMARK"};

// Maps a board path to the host and resolves every link in it. The result is empty when the path
// does not exist or cannot be resolved, so a caller has to rule out "" before comparing.
std::string Real(const std::string& boardPath) {
    char buf[PATH_MAX];
    const std::string host = BoardPath(boardPath);
    return realpath(host.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

// Looks at the last four characters without regard to case, so "A.TMP" counts as unfinished. The
// length test comes first because a shorter name would put the pointer before its start.
bool Unfinished(const char* name) {
    const size_t n = strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".tmp") == 0;
}

}  // namespace

// A recording folder of a card ("/mnt/mmc/INF", trailing slashes allowed)
// that is that folder on the card itself, not a link elsewhere, and a plain
// base name in it: the board path of the file, or "" when refused.
std::string NetConfinedPath(const char* folder, const char* name) {
    std::string dir = folder != nullptr ? folder : "";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const std::string base = name != nullptr ? name : "";
    // The leading dot rules out "." and ".." along with hidden names, and the slash test keeps the
    // name from reaching into another directory.
    if (base.empty() || base[0] == '.' || base.find('/') != std::string::npos) return "";
    for (const char* root : kCardRoots) {
        for (const char* sub : kRecordFolders) {
            // The folder must equal a listed one exactly: "/mnt/mmc/INF//" has been trimmed and
            // matches, while "/mnt/mmc/INF/.." matches nothing and is refused at the end.
            if (dir != std::string(root) + "/" + sub) continue;
            const std::string realRoot = Real(root);
            // Both sides are resolved, so the card root may itself be a link. A folder that links
            // elsewhere resolves to something other than the real root plus its name and is
            // refused.
            if (realRoot.empty() || Real(dir) != realRoot + "/" + sub) return "";
            const std::string file = dir + "/" + base;
            struct stat st {};
            // lstat does not follow a link in the last part, so a link placed under a recording's
            // name is not a regular file and is refused, as directories are.
            if (BoardLstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
            return file;
        }
    }
    return "";
}

int getfileinfo(void* ctx) {
    char path[64] = "", name[64] = "";
    NetStr(ctx, "path", path);
    NetStr(ctx, "name", name);
    char joined[128];
    // Used for the traces only; the file is opened by its confined path. Two texts of up to 63
    // characters, the slash and the closing zero fill exactly 128 bytes.
    snprintf(joined, sizeof joined, "%s/%s", path, name);
    const std::string file = NetConfinedPath(path, name);
    if (file.empty()) {
        NET_TRACE(1, "No such file! (%s)\n", joined);
        return 0;
    }
    QZX_READER* reader = nullptr;
    if (QZXReaderOpen(&reader, file.c_str()) != 0) {
        NET_TRACE(1, "QZXReaderOpen (%s) failed\n", joined);
        return 0;
    }
    QZX_READER_INFO info{};
    if (QZXReaderGetInfo(reader, &info) != 0) {
        NET_TRACE(1, "QZXReaderGetInfo (%s) failed\n", joined);
        QZXReaderClose(reader);
        return 0;
    }
    // The reader is needed only for the track count, so it is closed before the file is opened
    // again for its size.
    QZXReaderClose(reader);
    int64_t size = 0;
    // If this open fails the size stays 0 and the answer is still sent with the track count.
    if (void* f = QZX_FileOpen(file.c_str(), 2)) {
        size = QZX_FileSize(f);
        QZX_FileClose(f);
    }
    NetJson j;
    NetJsonText(j, "path", path);
    NetJsonText(j, "name", name);
    j.Add("size", json_object_new_int64(size));
    j.Int("vtracks", info.videoTracks);
    return j.Answer(ctx);
}

int filedownload(void* ctx) {
    if (NetRecordState().load() != 0) {
        NET_TRACE(1, "Stop recording first!\n");
        return -1;
    }
    char path[64], name[64];
    if (!NetStr(ctx, "path", path)) {
        NET_TRACE(1, "No 'path' value given!\n");
        return -1;
    }
    if (!NetStr(ctx, "name", name)) {
        NET_TRACE(1, "No 'name' value given!\n");
        return -1;
    }
    // A recording still being written (it keeps the "tmp" extension until
    // it is finished) is not there yet for the phone.
    const std::string file = Unfinished(name) ? std::string() : NetConfinedPath(path, name);
    NET_TRACE(2, "[HTTP] %s (%s/%s)\n", "filedownload", path, name);
    if (file.empty()) return -1;
    return QZX_HttpCtxRespondFile(ctx, file.c_str(), name) != 0 ? 0 : -1;
}

namespace {

// Clears the busy flag however the list ends.
struct ListBusy {
    // The "recstart" command polls this flag and holds the start back while a list is being built.
    ListBusy() { NetListBusy().store(1); }
    ~ListBusy() { NetListBusy().store(0); }
};

// The folder and the first file-manager view of a kind; false when there is none.
bool KindFolder(int mask, char (&folder)[QZX_FILEMAN_PATH_MAX], void** view) {
    *view = nullptr;
    // Where vflist handles the card, the view stays null, and getfilelist takes a null view as the
    // sign to walk vflist. Otherwise the file manager must supply both view and path. The calls
    // differ in their results: vflist_get_dir fails with 0, QZX_FileMan_GetPath succeeds with 0.
    if (vflist_supported("/mnt/mmc", 0) != 0) {
        if (vflist_get_dir(mask, folder, sizeof folder) == 0) {
            NET_TRACE(1, "vflist_get_dir (%d) failed!\n", mask);
            return false;
        }
        return true;
    }
    if (QZX_FileMan_GetHandleNum() == 0) {
        NET_TRACE(1, "QZX_FileMan_GetHandleNum returns 0\n");
        return false;
    }
    *view = QZX_FileMan_GetHandleMain(0, mask);
    if (*view == nullptr) {
        NET_TRACE(1, "QZX_FileMan_GetHandleMain returns NULL\n");
        return false;
    }
    return QZX_FileMan_GetPath(*view, folder) == 0;
}

json_object* ListEntry(const char* folder, const char* name, bool thumbs) {
    json_object* e = json_object_new_object();
    json_object_object_add(e, "filename", json_object_new_string(name));
    int size = 0;
    uint8_t* jpeg = thumbs ? thumb_fetch_whatever(folder, name, 0, &size) : nullptr;
    size_t length = 0;
    // The JPEG goes into the JSON as base64 text. When thumbnails are not wanted, none is found or
    // encoding fails, text is null and the entry carries size 0 and "NUL".
    char* text = jpeg != nullptr && size > 0 ? b64_encode(jpeg, static_cast<size_t>(size), &length) : nullptr;
    free(jpeg);
    if (thumbs && text == nullptr) NET_TRACE(2, "No thumbnail found for (%s)\n", name);
    // The size is the length of the base64 text, not of the JPEG it was made from.
    json_object_object_add(e, "thumbsize", json_object_new_int64(text != nullptr ? static_cast<int64_t>(length) : 0));
    json_object_object_add(e, "thumbdata", text != nullptr ? json_object_new_string_len(text, static_cast<int>(length))
                                                           : json_object_new_string("NUL"));
    // json-c makes its own copy of the string, so the encoded buffer still belongs to this
    // function.
    free(text);
    return e;
}

}  // namespace

int getfilelist(void* ctx) {
    // A wait that runs out is only traced; the list is then built although recording has not
    // stopped.
    if (!NetWaitRecordState(0, 30)) NET_TRACE(1, "Waiting for recstop is timedout!\n");
    // Raised after the wait, so a slow stop does not hold the flag, and lowered by the destructor
    // on each return below.
    const ListBusy busy;
    int type = 0, thumb = 0;
    if (!NetInt(ctx, "type", &type) || !NetInt(ctx, "thumb", &thumb)) return -1;
    static constexpr int kMasks[] = {1, 2, 4, 8};
    // The range is checked before type is used as an index. Each type selects one bit, for example
    // type 2 gives mask 4.
    if (type < 0 || type > 3) {
        NET_TRACE(1, "Not supported recmode: %d\n", type);
        return -1;
    }
    const int mask = kMasks[type];
    char folder[QZX_FILEMAN_PATH_MAX] = "";
    void* view = nullptr;
    if (!KindFolder(mask, folder, &view)) return -1;
    NetJson j;
    j.Text("path", folder, sizeof folder);
    json_object* list = json_object_new_array();
    int cookie = 0;
    std::string previous;
    while (true) {
        const char* name = view != nullptr
                               ? QZX_FileMan_GetRecFileNameAll(view, 0, &cookie, previous.empty() ? nullptr : previous.c_str())
                               : vflist_get_file_next(0, mask, 0, &cookie);
        if (name == nullptr) break;
        // The name is copied because the file manager is handed the previous name on the next
        // call, when the returned pointer may no longer hold it.
        previous = name;
        json_object_array_add(list, ListEntry(folder, previous.c_str(), thumb != 0));
        // A cookie of 0 after a fetch marks the last file. It is tested after the entry is added
        // so that this file is not lost, and going on would pass the starting value again.
        if (cookie == 0) break;
    }
    j.Add("list", list);
    return j.Answer(ctx);
}

int deletefile(void* ctx) {
    if (NetRecordState().load() != 0) {
        NET_TRACE(1, "Recording Now! Stop recording first!\n");
        return -1;
    }
    char name[128], path[128];
    if (!NetStr(ctx, "name", name)) return -1;
    if (!NetStr(ctx, "path", path)) {
        NET_TRACE(1, "No 'path' value given!\n");
        return -1;
    }
    const std::string file = NetConfinedPath(path, name);
    if (file.empty()) return -1;
    // Taken from the confined path and not from the request, so a folder sent as "/mnt/mmc/INF/"
    // is handed over as "/mnt/mmc/INF".
    const std::string dir = file.substr(0, file.rfind('/'));
    if (QZX_FileMan_DeleteFile(dir.c_str(), name, 0) != 0) {
        // A delete that did not happen is a failure.
        NET_TRACE(1, "QZX_FileMan_DeleteFile (%s, %s, %d) failed!\n", dir.c_str(), name, 0);
        return -1;
    }
    return 0;
}

int getthumbnail(void* ctx) {
    if (NetRecordState().load() != 0) {
        NET_TRACE(1, "Stop recording first!\n");
        return 0;
    }
    char name[64];
    if (!NetStr(ctx, "name", name)) {
        NET_TRACE(1, "No 'name' value given!\n");
        return -1;
    }
    int channel = 0;
    if (!NetInt(ctx, "channel", &channel)) {
        NET_TRACE(2, "No 'channel' value given! (Use '0' as default)\n");
        channel = 0;
    }
    std::string jpg = name;
    const size_t dot = jpg.rfind('.');
    // Only the last extension is replaced: "a.b.mp4" becomes "a.b.jpg", and a name without a dot
    // gets ".jpg" added. This is the name given to the phone; the lookup uses the original one.
    jpg = dot == std::string::npos ? jpg + ".jpg" : jpg.substr(0, dot + 1) + "jpg";
    // A thumbnail is looked up by a recording's base name only.
    int size = 0;
    // No folder is passed, so the name alone selects the recording. A name with a leading dot or a
    // slash is never looked up and ends as not found.
    uint8_t* data = name[0] != '.' && strchr(name, '/') == nullptr ? thumb_fetch_whatever(nullptr, name, channel, &size)
                                                                   : nullptr;
    if (data == nullptr || size <= 0) {
        NET_TRACE(1, "No thumbnail found for (%s)\n", name);
        NET_TRACE(1, "QZX_HttpCtxRespondJpeg (%s) failed!\n", jpg.c_str());
        // data may be set here with a size of 0 or less, so it is freed on this way out too; free
        // accepts null.
        free(data);
        return -1;
    }
    // Returns 0 on failure. The buffer is freed before the result is tested, so both outcomes
    // release it.
    const int ok = QZX_HttpCtxRespondJpeg(ctx, jpg.c_str(), data, size);
    free(data);
    if (ok == 0) {
        NET_TRACE(1, "QZX_HttpCtxRespondJpeg (%s) failed!\n", jpg.c_str());
        return -1;
    }
    return 0;
}
