// The phone's login, status, information, configuration, commands, network,
// uploads and the small tests, relayed to the controller.
#include <openssl/crypto.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "BoardClock.h"
#include "BoardPath.h"
#include "IpcMessage.h"
#include "NetConfigRule.h"
#include "RecordKxr.h"
#include "RecordNet.h"
#include "RecordNetLocal.h"
#include "qenbb.h"
#include "setting.h"
#include "thumb.h"
#include "vflist.h"

namespace {

// State 1, a start asked for, equals neither constant: Refused turns it away just as it does
// recording, while getconfiguration and "recstop" send no stop request for it.
constexpr int kRecording = 2;
constexpr int kStopped = 0;

// Clears a secret when it goes out of scope.
template <size_t N>
struct Secret {
    char text[N] = {};
    // OPENSSL_cleanse and not memset, because a compiler may drop a plain memset on memory that is
    // about to go out of scope.
    ~Secret() { OPENSSL_cleanse(text, N); }
};

// Substring search without regard to case: the word is compared at each start position in turn, so
// "rtsp,hls" contains "HLS" at offset 5. An empty text contains nothing, since the loop never
// runs.
bool Contains(const char* text, const char* word) {
    const size_t n = strlen(word);
    for (const char* p = text; *p != '\0'; ++p) {
        if (strncasecmp(p, word, n) == 0) return true;
    }
    return false;
}

// True in every state except stopped, with the reason traced. The callers then answer -1 before
// they read any parameter or send anything.
bool Refused(const char* text) {
    if (NetRecordState().load() == kStopped) return false;
    NET_TRACE(1, "%s", text);
    return true;
}

// Pairs a request key with the byte offset of its field in NetDevice. FieldAt treats the target as
// an int32_t, so a row may only name a field of that type; text such as time is read separately.
struct ConfigKey {
    const char* key;
    size_t offset;
};

// The device configuration's keys, by the field each one fills.
constexpr ConfigKey kConfigKeys[] = {
    {"videobitrate", offsetof(NetDevice, videoBitrate)},
    {"audiorec", offsetof(NetDevice, audiorec)},
    {"memoryassign", offsetof(NetDevice, memoryAssign)},
    {"speakervolume", offsetof(NetDevice, speakerVolume)},
    {"alertevent", offsetof(NetDevice, alertevent)},
    {"voltagelimit", offsetof(NetDevice, voltagelimit)},
    {"infsensorsen", offsetof(NetDevice, infsensorsen)},
    {"parksensorsen", offsetof(NetDevice, parksensorsen)},
    {"language", offsetof(NetDevice, language)},
    {"parkrectime", offsetof(NetDevice, parkrectime)},
    {"parkeventnoti", offsetof(NetDevice, parkeventnoti)},
    {"parkmode", offsetof(NetDevice, parkmode)},
    {"frontmotionsensoren", offsetof(NetDevice, frontmotionsensoren)},
    {"rearmotionsensoren", offsetof(NetDevice, rearmotionsensoren)},
    {"timelapse", offsetof(NetDevice, timelapse)},
    {"secureled", offsetof(NetDevice, secureled)},
    {"speedunit", offsetof(NetDevice, speedunit)},
    {"timeregion", offsetof(NetDevice, timeregion)},
    {"wifionauto", offsetof(NetDevice, wifionauto)},
    {"summertime", offsetof(NetDevice, summertime)},
    {"hdr", offsetof(NetDevice, hdr)},
    {"nightvision", offsetof(NetDevice, nightvision)},
    {"sleepmode", offsetof(NetDevice, sleepmode)},
    {"rearuse", offsetof(NetDevice, rearuse)},
    {"park_delay", offsetof(NetDevice, park_delay)},
    {"hdrAlwaysTime", offsetof(NetDevice, hdrAlwaysTime)},
    {"hdrSunriseTime", offsetof(NetDevice, hdrSunriseTime)},
    {"hdrSunSetTime", offsetof(NetDevice, hdrSunSetTime)},
};

// The offset counts bytes, so the addition is done on a char pointer and the result is cast
// afterwards; adding to an int32_t pointer would move four times too far.
int32_t* FieldAt(NetDevice& d, size_t offset) { return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&d) + offset); }

// Shared by newfirmware and newbinaryfile. The context supplies the path of the received file;
// this only checks that the file is there and passes the path on under the given message id. With
// no path, or a file that cannot be examined, nothing is sent and the answer is -1.
int Upload(void* ctx, int id, const char* name) {
    const char* path = QZX_HttpCtxGetDownloadPath(ctx);
    if (path == nullptr) return -1;
    struct stat st {};
    if (BoardStat(path, &st) != 0) {
        NET_TRACE(1, "No such file! (%s)\n", path);
        return -1;
    }
    NET_TRACE(2, "[HTTP] %s (%s)\n", name, path);
    // The length is that of the text without its closing zero, and it has to stay within the 800
    // bytes one message may carry.
    RECORD_NET_IpcSend(id, static_cast<int>(strlen(path)), path);
    return 0;
}

}  // namespace

// The password is held in a Secret so that each way out of the function wipes it.
// SettingCheckApiPassword returns 0 for a password that does not match.
int verifypassword(void* ctx) {
    Secret<32> password;
    // A refused login is answered as a plain status: what tells the phone is
    // that no session comes with it.
    if (!NetStr(ctx, "password", password.text)) {
        NET_TRACE(1, "Password is empty! (Unauthorized)\n");
        return 0;
    }
    if (SettingCheckApiPassword(password.text) == 0) {
        NET_TRACE(1, "Password does not match! (Unauthorized)\n");
        return 0;
    }
    NET_TRACE(2, "[HTTP] %s (%s)\n", "verifypassword", "");
    // Reached only after a match. The session is kept first and the controller told second, so the
    // start message never goes out for a refused login.
    QZX_HttpCtxKeepSession(ctx, 60);
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_SESSION_START, 0, nullptr);
    return 0;
}

int getstatus(void* ctx) {
    // The second argument lists the answers that may end the wait. A result of 0 ends the request
    // here, before NetStatusReply is read, so an older reply is not passed off as the answer to
    // this question.
    if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_GET_STATUS, {IPC_MSG_ID_HTTPD_GETSTATUSRESP}) == 0) return -1;
    // Copied once into a local, so every field below comes from the same reply.
    const NETWORK_STATUS s = NetStatusReply();
    NetJson j;
    j.Int("recmode", s.recmode);
    j.Int("gpsstatus", s.gpsstatus);
    j.Int("voltage", s.voltage);
    j.Int("temperature", s.temperature);
    j.Int("g_sensor_x", s.g_sensor_x);
    j.Int("g_sensor_y", s.g_sensor_y);
    j.Int("g_sensor_z", s.g_sensor_z);
    j.Int("rearcam", s.rearcam);
    NetJsonText(j, "ssid", s.ssid);
    j.Int("drivemode", s.drivemode);
    return j.Answer(ctx);
}

// Asks the controller the same question as getstatus but shows a part of the reply as an HTML
// page. The page is allocated here, so each return after the allocation has to free it.
int getstatusfactory(void* ctx) {
    if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_GET_STATUS, {IPC_MSG_ID_HTTPD_GETSTATUSRESP}) == 0) return -1;
    const NETWORK_STATUS s = NetStatusReply();
    char* page = static_cast<char*>(QZX_Malloc(1024, 0, 0, __FILE__, __LINE__, __func__));
    if (page == nullptr) {
        NET_TRACE(1, "malloc(1024) failed!\n");
        return -1;
    }
    const time_t now = BoardWallTime();
    struct tm t {};
    // gmtime_r applies no time zone, so the page shows the value of BoardWallTime as it stands. It
    // counts years from 1900 and months from 0, hence the additions below.
    gmtime_r(&now, &t);
    char when[64];
    snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    // The voltage is divided by 100.0 to keep its fraction: a reading of 1234 becomes 12.34 and
    // prints as 12.3. GPS and rear camera show ON from 1 upwards, so 0 and negative values show
    // OFF. snprintf would cut a longer page at 1023 characters.
    snprintf(page, 1024,
             "<html>\n<head>\n<style> .largefont { font-size: xx-large; } </style>\n</head>\n<body>\n"
             "<p class=\"largefont\"> TIME       : %s </p>\n"
             "<p class=\"largefont\"> GPS        : %s </p>\n"
             "<p class=\"largefont\"> G-SENSOR   : %d, %d, %d </p>\n"
             "<p class=\"largefont\"> REAR CAM   : %s </p>\n"
             "<p class=\"largefont\"> VOLTAGE    : %.1f </p>\n"
             "<p class=\"largefont\"> TEMPERATURE: %d </p>\n"
             "</body>\n</html>\n",
             when, s.gpsstatus >= 1 ? "ON" : "OFF", s.g_sensor_x, s.g_sensor_y, s.g_sensor_z,
             s.rearcam >= 1 ? "ON" : "OFF", s.voltage / 100.0, s.temperature);
    // The server call reports success as non-zero while a handler reports it as 0, so the result
    // is turned round. It is kept in r so that the page can be freed before returning.
    const int r = QZX_HttpCtxRespondHtml(ctx, page) != 0 ? 0 : -1;
    QZX_Free(page, 0);
    return r;
}

int getinformation(void* ctx) {
    if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_GET_INFORMATION, {IPC_MSG_ID_HTTPD_GETINFORESP}) == 0) return -1;
    const NETWORK_INFORMATION info = NetInfoReply();
    int32_t stream[8] = {};
    // The flags are taken from the third element only when the query returns 0. After a failed
    // query they are 0, so the protocol text is empty and the rest of the information is still
    // answered.
    const int32_t flags = QENBB_StreamingGetInfo(RECORD_KXR_Handle(), stream) == 0 ? stream[2] : 0;
    std::string protocol;
    const char* names[3] = {"RTP/RTSP", "HLS", "WEBRTC"};
    // Bit 0 stands for the first name, bit 1 for the second and bit 2 for the third. With flags 5,
    // bits 0 and 2 are set and the text becomes "RTP/RTSP, WEBRTC"; the separator goes in only
    // when a name is already there.
    for (int bit = 0; bit < 3; ++bit) {
        if ((flags & (1 << bit)) == 0) continue;
        if (!protocol.empty()) protocol += ", ";
        protocol += names[bit];
    }
    NetJson j;
    NetJsonText(j, "name", info.name);
    NetJsonText(j, "company", info.company);
    NetJsonText(j, "model", info.model);
    NetJsonText(j, "version", info.version);
    NetJsonText(j, "osversion", info.osversion);
    NetJsonText(j, "vchannels", info.vchannels);
    j.Text("protocol", protocol.c_str(), protocol.size());
    NetJsonText(j, "macaddress", info.macaddress);
    j.Int("userlanguage", info.userlanguage);
    NetJsonText(j, "userlanguagever", info.userlanguagever);
    NetJsonText(j, "ssid", info.ssid);
    NetJsonText(j, "netpasswd", info.netpasswd);
    return j.Answer(ctx);
}

int setinformation(void* ctx) {
    // Zeroed as a whole because the entire record is sent, though only two of its fields are read
    // from the request.
    NETWORK_INFORMATION info{};
    NetStr(ctx, "protocol", info.protocol);
    NetStr(ctx, "time", info.time);
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_SET_INFORMATION, sizeof info, &info);
    // Keeps one bit in the numbering getinformation uses: 2 for HLS, 4 for WEBRTC, otherwise 1.
    // HLS is tested first, so a text naming both gives 2, and a text naming neither, such as an
    // empty one, gives 1.
    NetProtocol().store(Contains(info.protocol, "HLS") ? 2 : Contains(info.protocol, "WEBRTC") ? 4 : 1);
    return 0;
}

int getconfiguration(void* ctx) {
    // Only a running recording needs the stop request. Either listed answer counts as stopped;
    // without one the request fails and the state stays at recording, so a later call asks again.
    if (NetRecordState().load() == kRecording) {
        if (NetAskInt(IPC_MSG_ID_MAINCTL_NETWORK_RECORD_STOP_REQUEST, 1,
                      {IPC_MSG_ID_HTTPD_RECSTOPPED, IPC_MSG_ID_HTTPD_POSTSTATUS}) == 0) {
            return -1;
        }
        // Entering the configuration stops recording.
        NetSetRecordState(kStopped);
    }
    thumb_db_close_all();
    if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_GET_CONFIGURATION, {IPC_MSG_ID_HTTPD_GETCONFIGRESP}) == 0) return -1;
    // A local copy, so the whole answer is built from one reply. Its integer keys match
    // kConfigKeys, which lets the phone send back what it read here.
    const NetDevice d = NetConfigReply();
    NetJson j;
    j.Int("videobitrate", d.videoBitrate);
    j.Int("voltagelimit", d.voltagelimit);
    j.Int("parkrectime", d.parkrectime);
    j.Int("parkeventnoti", d.parkeventnoti);
    j.Int("parkmode", d.parkmode);
    j.Int("infsensorsen", d.infsensorsen);
    j.Int("parksensorsen", d.parksensorsen);
    j.Int("frontmotionsensoren", d.frontmotionsensoren);
    j.Int("rearmotionsensoren", d.rearmotionsensoren);
    j.Int("audiorec", d.audiorec);
    j.Int("speakervolume", d.speakerVolume);
    j.Int("timeregion", d.timeregion);
    j.Int("summertime", d.summertime);
    NetJsonText(j, "time", d.time);
    j.Int("memoryassign", d.memoryAssign);
    j.Int("language", d.language);
    j.Int("secureled", d.secureled);
    j.Int("speedunit", d.speedunit);
    j.Int("timelapse", d.timelapse);
    j.Int("wifionauto", d.wifionauto);
    j.Int("alertevent", d.alertevent);
    j.Int("hdr", d.hdr);
    j.Int("nightvision", d.nightvision);
    j.Int("sleepmode", d.sleepmode);
    j.Int("rearuse", d.rearuse);
    // Worked out from the timeregion value and not a field of its own; kConfigKeys has no such
    // key, so the phone changes it through "timeregion".
    j.Int("gmt-index-time", GetTimeZoneListValue(d.timeregion));
    j.Int("park_delay", d.park_delay);
    j.Int("hdrAlwaysTime", d.hdrAlwaysTime);
    j.Int("hdrSunriseTime", d.hdrSunriseTime);
    j.Int("hdrSunSetTime", d.hdrSunSetTime);
    return j.Answer(ctx);
}

int setconfiguration(void* ctx) {
    if (Refused("Recording Now! Stop recording first!\n")) return -1;
    NetDevice d;
    // Filling with 0xff makes each 32-bit field start at -1, which can be told apart from a 0 the
    // phone really sent. The time text and the reserved bytes are zeroed again, because 0xff bytes
    // would not form an empty string.
    memset(&d, 0xff, sizeof d);
    memset(d.time, 0, sizeof d.time);
    memset(d.reserved148, 0, sizeof d.reserved148);
    // One pass over the table fills the integer fields. A new setting needs an int32_t field in
    // NetDevice and a row in kConfigKeys here, and a line in getconfiguration to be read back.
    for (const ConfigKey& k : kConfigKeys) NetInt(ctx, k.key, FieldAt(d, k.offset));
    NetStr(ctx, "time", d.time);
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_SET_CONFIGURATION, sizeof d, &d);
    return 0;
}

// The two recording commands wait for the controller's answers and change the recording state only
// after the last one. The other three just send param, so their 0 means the message was handed
// over, not that the work is done. Command names are compared with regard to case, and an empty or
// unknown one gives -1.
int setcommand(void* ctx) {
    char command[32] = "";
    int param = 0;
    NetStr(ctx, "command", command);
    NetInt(ctx, "param", &param);
    NET_TRACE(2, "%s() - command: %s, param: %d\n", "setcommand", command, param);
    if (strcmp(command, "recstart") == 0) {
        // Lets a file list in progress finish first: 100 rounds of 100 ms, at most about 10
        // seconds. After that the start goes ahead even if the flag is still set.
        for (int i = 0; i < 100 && NetListBusy().load() != 0; ++i) usleep(100 * 1000);
        // Live view and then VOD are stopped before recording is asked for. A missing answer at
        // any of the three steps returns -1 with the recording state unchanged, though the earlier
        // steps have taken effect.
        if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP, {IPC_MSG_ID_HTTPD_POSTSTATUS}) == 0) return -1;
        if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_VOD_STOP, {IPC_MSG_ID_HTTPD_POSTSTATUS}) == 0) return -1;
        if (NetAskInt(IPC_MSG_ID_MAINCTL_NETWORK_RECORD_START_REQUEST, param,
                      {IPC_MSG_ID_HTTPD_RECSTARTED, IPC_MSG_ID_HTTPD_POSTSTATUS}) == 0) {
            return -1;
        }
        NetSetRecordState(kRecording);
        vflist_put_all();
        return 0;
    }
    if (strcmp(command, "recstop") == 0) {
        if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_LIVEVIEW_STOP, {IPC_MSG_ID_HTTPD_POSTSTATUS}) == 0) return -1;
        if (NetAsk(IPC_MSG_ID_MAINCTL_NETWORK_VOD_STOP, {IPC_MSG_ID_HTTPD_POSTSTATUS}) == 0) return -1;
        // Live view and VOD have been stopped by now whatever the state was. If nothing is
        // recording there is no more to do, and that counts as success.
        if (NetRecordState().load() != kRecording) return 0;
        if (NetAskInt(IPC_MSG_ID_MAINCTL_NETWORK_RECORD_STOP_REQUEST, param,
                      {IPC_MSG_ID_HTTPD_RECSTOPPED, IPC_MSG_ID_HTTPD_POSTSTATUS}) == 0) {
            return -1;
        }
        NetSetRecordState(kStopped);
        return 0;
    }
    // A variable of fixed width, because its bytes are sent as they lie in memory: the message
    // data is 4 bytes long.
    const int32_t value = param;
    if (strcmp(command, "reboot") == 0) {
        RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_SYSTEM_RESET_REQUEST, sizeof value, &value);
        return 0;
    }
    if (strcmp(command, "format") == 0) {
        RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_REMOTE_SD_FORMAT, sizeof value, &value);
        return 0;
    }
    if (strcmp(command, "confreset") == 0) {
        RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_REMOTE_SETTING_INNITIALIZATION, sizeof value, &value);
        return 0;
    }
    NET_TRACE(1, "unknown command %s param(%d)\n", command, param);
    return -1;
}

int setnetwork(void* ctx) {
    if (Refused("Recording Now! Stop recording first!\n")) return -1;
    // Wraps the record so that the destructor wipes the password on both the refused and the
    // accepted way out.
    struct Config {
        NET_CONFIGURATION rec{};
        ~Config() { OPENSSL_cleanse(rec.password, sizeof rec.password); }
    } c;
    NetStr(ctx, "id", c.rec.ssid);
    NetStr(ctx, "password", c.rec.password);
    // The Wi-Fi manager's own rule, checked here so that a change it would
    // refuse is answered as refused and resets nothing.
    bool ok = true;
    // A bad name does not return at once: the password is checked as well, so one request traces
    // the reasons for both fields before it is refused.
    if (c.rec.ssid[0] == '\0') {
        NET_TRACE(1, "ssid is empty!\n");
        ok = false;
    } else if (const char* why = NetNameRefusal(c.rec.ssid)) {
        NET_TRACE(1, "ssid refused: %s\n", why);
        ok = false;
    }
    // The length is tested first, so NetPassRefusal sees only passwords of at least kNetPassMin
    // characters.
    if (strlen(c.rec.password) < kNetPassMin) {
        NET_TRACE(1, "password is empty or too short! (min 8 characters)\n");
        ok = false;
    } else if (const char* why = NetPassRefusal(c.rec.password)) {
        NET_TRACE(1, "password refused: %s\n", why);
        ok = false;
    }
    if (!ok) return -1;
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_SET_NETCONFIGURATION, sizeof c.rec, &c.rec);
    return 0;
}

// Differs from newbinaryfile only in the message id and the name in the trace.
int newfirmware(void* ctx) { return Upload(ctx, IPC_MSG_ID_MAINCTL_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE, "newfirmware"); }

int newbinaryfile(void* ctx) {
    return Upload(ctx, IPC_MSG_ID_MAINCTL_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE, "newbinary");
}

int testvolume(void* ctx) {
    int volume = 0;
    // A missing volume is an error here, since 0 is itself a valid step and could not be told from
    // it.
    if (!NetInt(ctx, "volume", &volume)) {
        NET_TRACE(1, "No 'volume' value given!\n");
        return -1;
    }
    NET_TRACE(2, "volume %d\n", volume);
    // The volume steps are 0 to 5.
    if (volume < 0 || volume >= 6) {
        NET_TRACE(1, "invalid volume range (%d)\n", volume);
        return -1;
    }
    // Sent as a 32-bit value, after the range check, so the controller gets only 0 to 5 from this
    // request.
    const int32_t v = volume;
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_VOLUME_TEST, sizeof v, &v);
    return 0;
}

// The number is passed on as it was read, starting from 0. The result says only that the message
// was sent; no answer is waited for.
int sendsignal(void* ctx) {
    int signal = 0;
    NetInt(ctx, "signal", &signal);
    const int32_t v = signal;
    RECORD_NET_IpcSend(IPC_MSG_ID_MAINCTL_NETWORK_SIGNAL, sizeof v, &v);
    return 0;
}

// The driver-assistance lines are not offered to the phone.
int ldwslineget(void*) { return 0; }
int ldwslineset(void*) { return 0; }
int adasget(void*) { return 0; }
int adasset(void*) { return 0; }
int adastriggerget(void*) { return 0; }
int adastriggerset(void*) { return 0; }
