/*
 * Loads the network configuration from the first of three copies that exists, and writes the user
 * copy when the phone sends a new name or pass phrase. On loading, each line passes through
 * SplitLine to Apply, which keeps the text in gConnect and fills the matching STREAM_INFO field.
 * Saving goes the other way: it rebuilds a whole file from the kept texts, so it needs an earlier
 * load. It leaves gConnect as it is, so new values count only once the user copy is loaded. The
 * radio channel range comes from a separate file and a recorder setting.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "BoardPath.h"
#include "Connect.h"
#include "ConnectText.h"
#include "NetConfigRule.h"
#include "setting.h"

namespace {

constexpr char kCardCopy[] = "/mnt/mmc/network_ap.cfg";
constexpr char kUserCopy[] = "/mnt/userdata/network_ap.cfg";
constexpr char kUserCopyNew[] = "/mnt/userdata/network_ap.cfg.new";
constexpr char kBuiltInCopy[] = "/mnt/blackbox/bin/network_ap.cfg";
constexpr char kChannelFile[] = "/mnt/userdata/network_ap_channel.cfg";
constexpr char kModelMarker[] = "##_##MODEL_NAME";
constexpr char kModelName[] = "TALO_FHD";

// The number flag only chooses between the %d and %s log lines in Apply; which STREAM_INFO field
// is filled depends on the slot.
struct KeyRow {
    const char* key;
    ConnectKey slot;
    bool number;
};

constexpr KeyRow kKeys[] = {
    {"INTERFACE", kConnectInterface, false},
    {"DRIVER", kConnectDriver, false},
    {"AP DRIVER", kConnectApDriver, false},
    {"IP", kConnectIp, false},
    {"PORT", kConnectPort, false},
    {"STREAM IP", kConnectStreamIp, false},
    {"STREAM MNT", kConnectStreamMnt, false},
    {"STREAM PORT", kConnectStreamPort, true},
    {"STREAM VIDEO", kConnectStreamVideo, true},
    {"STREAM ENC", kConnectStreamEnc, false},
    {"STREAM WIDTH", kConnectStreamWidth, true},
    {"STREAM HEIGHT", kConnectStreamHeight, true},
    {"STREAM BITRATE", kConnectStreamBitrate, true},
    {"STREAM FPS", kConnectStreamFps, true},
    {"UUID", kConnectUuid, false},
    {"APIP", kConnectApip, false},
    {"AuthMode", kConnectAuthMode, false},
    {"EncrypType", kConnectEncrypType, false},
};
// Only the number of rows is checked. Their order is free, because each row names its own slot,
// unlike the names in UserCopyText.
static_assert(sizeof kKeys / sizeof kKeys[0] == kConnectKeyCount, "one row per kept text");

// strtol stops at the first character that is no digit, so "15fps" gives 15 and "abc" gives 0. A
// value beyond 32 bits is held at the nearest limit instead of being cut to its low bits by the
// cast.
int32_t LeadingNumber(const char* text) {
    errno = 0;
    const long v = strtol(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Set before the file is read, so a key the file lacks keeps its default. A key that is present
// but empty does not: "STREAM FPS=" turns 15 into 0.
void StreamDefaults(STREAM_INFO* s) {
    memset(s, 0, sizeof *s);
    ConnectCopyCut(s->ipaddress, sizeof s->ipaddress, "224.1.1.1");
    s->port = 9010;
    ConnectCopyCut(s->mount, sizeof s->mount, "live");
    s->video = 1;
    ConnectCopyCut(s->encfourcc, sizeof s->encfourcc, "H264");
    s->width = 640;
    s->height = 480;
    s->bitrate = 512000;
    s->fps = 15;
}

// Only the opening quote is tested: abc gains both quotes, while a value that already starts with
// one is returned unchanged.
std::string Quoted(const std::string& v) { return !v.empty() && v[0] == '"' ? v : "\"" + v + "\""; }

// The stored form of a SSID value: quoted, and the model name put in place
// of the marker (the value's own opening quote counts as the first).
std::string StoredName(const std::string& v) {
    const size_t marker = v.find(kModelMarker);
    if (marker == std::string::npos) return Quoted(v);
    // The text from the marker on is dropped, including the value's closing quote, which is why
    // the next line adds one again. "car##_##MODEL_NAME" in quotes becomes "car_ followed by the
    // model name and a quote.
    const std::string named = v.substr(0, marker) + "_" + kModelName;
    return named[0] == '"' ? named + "\"" : "\"" + named + "\"";
}

// Key and value of a line: the key before the first "=", the value up to the
// first CR or LF. False for a line without "=".
bool SplitLine(const char* line, std::string* key, std::string* value) {
    // Splitting at the first "=" lets a pass phrase contain further ones. Blanks are kept, so
    // "SSID = x" yields the key "SSID " with a trailing blank, which Apply does not recognise.
    const char* eq = strchr(line, '=');
    if (eq == nullptr) return false;
    key->assign(line, static_cast<size_t>(eq - line));
    value->assign(eq + 1, strcspn(eq + 1, "\r\n"));
    return true;
}

// Keys are compared exactly and with their case; an unknown key runs through the table and changes
// nothing. When a key appears twice, the later line replaces the kept text.
void Apply(const std::string& key, const std::string& value) {
    STREAM_INFO& si = gConnect.streamInfo;
    if (key == "SSID") {
        ConnectCopyCut(gConnect.ssid, sizeof gConnect.ssid, StoredName(value).c_str());
        ConnectCopyCut(si.ssid, sizeof si.ssid, gConnect.ssid);
        ConnectLog(3, "SSID:%s\n", gConnect.ssid);
        return;
    }
    if (key == "WPAPSK") {  // never logged
        ConnectCopyCut(gConnect.wpapsk, sizeof gConnect.wpapsk, Quoted(value).c_str());
        ConnectCopyCut(si.passwd, sizeof si.passwd, gConnect.wpapsk);
        return;
    }
    for (const KeyRow& row : kKeys) {
        if (key != row.key) continue;
        char* text = gConnect.text[row.slot];
        ConnectCopyCut(text, sizeof gConnect.text[0], value.c_str());
        // Worked out for every row but stored only by the numeric cases; for the other texts the
        // result is ignored.
        const int32_t n = LeadingNumber(text);
        switch (row.slot) {
            case kConnectInterface:
                // A user copy written from a file without the key holds it
                // empty; that names no interface, so "ra0" stays.
                if (*text != '\0') ConnectCopyCut(gConnect.iface, sizeof gConnect.iface, text);
                ConnectCopyCut(si.iface, sizeof si.iface, text);
                break;
            case kConnectStreamIp:
                ConnectCopyCut(si.ipaddress, sizeof si.ipaddress, text);
                break;
            case kConnectStreamMnt:
                // The "/" goes into STREAM_INFO alone. If the kept text had it too, each save
                // followed by a load would put one more in front.
                ConnectCopyCut(si.mount, sizeof si.mount, (std::string("/") + text).c_str());
                break;
            case kConnectStreamEnc:
                ConnectCopyCut(si.encfourcc, sizeof si.encfourcc, text);
                break;
            case kConnectStreamPort:
                si.port = n;
                break;
            case kConnectStreamVideo:
                si.video = n;
                break;
            case kConnectStreamWidth:
                si.width = n;
                break;
            case kConnectStreamHeight:
                si.height = n;
                break;
            case kConnectStreamBitrate:
                si.bitrate = n;
                break;
            case kConnectStreamFps:
                si.fps = n;
                break;
            default:
                break;
        }
        if (row.number) {
            ConnectLog(3, "%s:%d\n", row.key, n);
        } else {
            ConnectLog(3, "%s:%s\n", row.key, text);
        }
        return;
    }
}

bool Exists(const char* path) { return BoardAccess(path, F_OK) == 0; }

// The SSID value of the built-in copy up to the model marker, or "".
std::string BuiltInPrefix() {
    FILE* f = BoardFopen(kBuiltInCopy, "r");
    if (f == nullptr) return "";
    std::string prefix;
    char line[kConnectLineMax + 1];
    std::string key, value;
    while (ConnectReadLine(f, line, sizeof line)) {
        // Only the first four characters of the key are compared here, so a key such as "SSID "
        // with a trailing blank is accepted too.
        if (!SplitLine(line, &key, &value) || key.compare(0, 4, "SSID") != 0) continue;
        // Without the marker, find returns npos and substr keeps the whole value.
        prefix = value.substr(0, value.find(kModelMarker));
        break;
    }
    fclose(f);
    return prefix;
}

// Why a new value from the phone cannot be written, or nullptr. An empty
// value keeps the current one; any other follows the one rule the recorder
// checked already.
const char* Refusal(const char* name, const char* pass) {
    if (*name != '\0') {
        if (const char* why = NetNameRefusal(name)) return why;
    }
    return *pass != '\0' ? NetPassRefusal(pass) : nullptr;
}

// The whole text of the user copy.
std::string UserCopyText(const char* name, const char* pass) {
    // The order must follow ConnectKey, because the loop pairs kLines[k] with gConnect.text[k];
    // two swapped names would save values under the wrong keys. The array size rejects a surplus
    // name, but a missing one would leave a null pointer at the end.
    static const char* const kLines[kConnectKeyCount] = {
        "INTERFACE",    "DRIVER",        "AP DRIVER",      "IP",         "PORT",      "STREAM IP",
        "STREAM MNT",   "STREAM PORT",   "STREAM VIDEO",   "STREAM ENC", "STREAM WIDTH",
        "STREAM HEIGHT", "STREAM BITRATE", "STREAM FPS",   "UUID",       "APIP",      "AuthMode",
        "EncrypType",
    };
    std::string text;
    for (int k = 0; k < kConnectKeyCount; ++k) {
        text += kLines[k];
        text += '=';
        text += gConnect.text[k];  // STREAM MNT as read, without the "/"
        text += '\n';
    }
    if (*name != '\0') {
        // With the built-in prefix car and the new name home, the line reads SSID="car_home". The
        // prefix comes from the built-in copy rather than the current name, so repeated renames do
        // not pile up.
        text += "SSID=\"" + ConnectUnquotedName(BuiltInPrefix()) + "_" + name + "\"\n";
    } else {
        // The stored name already has the model name in place of the marker, so it goes back as it
        // is.
        text += "SSID=\"" + ConnectUnquotedName(gConnect.ssid) + "\"\n";
    }
    text += "WPAPSK=\"" + (*pass != '\0' ? std::string(pass) : ConnectUnquotedPass(gConnect.wpapsk)) + "\"\n";
    return text;
}

// Written beside the copy, synced and renamed over it: a reader never finds
// half a file, and the pass phrase in it is readable by its owner only.
bool WriteUserCopy(const std::string& text) {
    // O_EXCL below fails when the file exists, so a leftover from an interrupted save has to go
    // first.
    BoardUnlink(kUserCopyNew);
    const int fd = BoardOpen(kUserCopyNew, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        ConnectLog(-1, "[Save User Network Config] can't create new config file(%s)\n", kUserCopy);
        return false;
    }
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // write may take only part of the text; p and left then move on by that amount. An
        // interrupted call is repeated, and any other failure leaves left above 0, which makes the
        // save fail below.
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The content must reach the storage before the rename; otherwise a power cut could leave the
    // final name on an incomplete file.
    bool ok = left == 0 && fsync(fd) == 0;
    // close stands on the left of && so that the descriptor is released even when the sync has
    // failed.
    ok = close(fd) == 0 && ok;
    if (ok && BoardRename(kUserCopyNew, kUserCopy) != 0) ok = false;
    if (!ok) {
        ConnectLog(-1, "[Save User Network Config] can't write config data\n");
        BoardUnlink(kUserCopyNew);
        return false;
    }
    return true;
}

}  // namespace

// The card copy wins over the user copy, and that over the built-in one; their contents are not
// merged. A 0 makes ConnectMain report failure and end, while a copy that exists but cannot be
// opened gives 1 with the defaults.
int ConnectLoadConfig() {
    StreamDefaults(&gConnect.streamInfo);
    gConnect.macSuffix = 1;
    const char* path = nullptr;
    if (Exists(kCardCopy)) {
        path = kCardCopy;
        ConnectLog(3, "External config:%s\n", path);
    } else if (Exists(kUserCopy)) {
        path = kUserCopy;
        ConnectLog(3, "Internal user config:%s\n", path);
    } else if (Exists(kBuiltInCopy)) {
        path = kBuiltInCopy;
        ConnectLog(3, "Internal config:%s\n", path);
    } else {
        return 0;
    }
    // The first copy that exists is the one used, even when it cannot be read.
    FILE* f = BoardFopen(path, "r");
    if (f == nullptr) return 1;
    // A name from the card is used without the MAC digits. Comparing pointers is enough, as path
    // was set from this very array.
    if (path == kCardCopy) gConnect.macSuffix = 0;
    char line[kConnectLineMax + 1];
    std::string key, value;
    while (ConnectReadLine(f, line, sizeof line)) {
        if (SplitLine(line, &key, &value)) Apply(key, value);
    }
    fclose(f);
    return 1;
}

int ConnectSaveUserConfig(const NET_CONFIGURATION& config) {
    char name[sizeof config.ssid];
    char pass[sizeof config.password];
    ConnectCopyCut(name, sizeof name, config.ssid);
    ConnectCopyCut(pass, sizeof pass, config.password);
    // Both values are checked before the file is touched, so a refused pass phrase also holds back
    // a good name.
    if (const char* why = Refusal(name, pass)) {
        ConnectLog(-1, "[Save User Network Config] refused: %s; the user config is kept\n", why);
        return -1;
    }
    std::string text;
    try {
        text = UserCopyText(name, pass);
    } catch (const std::bad_alloc&) {
        ConnectLog(-1, "[Save User Network Config] can't alloc memory\n");
        return -1;
    }
    if (!WriteUserCopy(text)) return -1;
    // The fsync covered the content of the new file; this asks for the rename to be written out as
    // well.
    sync();
    // WPAPSK is the last line of the text, so cutting at the newline before it keeps the pass
    // phrase out of the log. The + 1 keeps the newline that ends the SSID line.
    const size_t pos = text.find("\nWPAPSK=");
    ConnectLog(0, "[Save User Network Config]\n%s", text.substr(0, pos + 1).c_str());
    return 1;
}

void ConnectChannelRange(int* lowest, int* highest) {
    SettingBackupLoad();
    *lowest = GetNetTimeZoneSettingValue() == 22 ? 5 : 1;
    *highest = 11;
    FILE* f = BoardFopen(kChannelFile, "r");
    if (f == nullptr) return;
    char line[32];
    // One number sets both ends and so pins the channel: a file holding "6" gives 6 to 6. An empty
    // file leaves the range chosen above.
    if (fgets(line, sizeof line, f) != nullptr) *lowest = *highest = LeadingNumber(line);
    fclose(f);
}
