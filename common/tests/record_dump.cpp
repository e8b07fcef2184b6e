// Writes every cross-process record, each field set through its own name to a
// value distinct within its record, as "NAME SIZE HEX" lines. The layout test
// reads the bytes back at the documented offsets, so a field moved, resized or
// overlapping another shows up there, not only in the compiler's view.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <type_traits>

#include "CalendarTime.h"
#include "CamwriterInfo.h"
#include "FileRemoveInfo.h"
#include "GpsRmcInfo.h"
#include "MainctlInfo.h"
#include "PhoneRecords.h"
#include "PlayerInfo.h"
#include "SdStatusInfo.h"
#include "SystemMessage.h"
#include "UserdataInfo.h"

namespace {

// The n-th value of a record: n for bytes, n * 257 for 16 bits, n * 65537 for
// wider integers (every byte matters), n + 0.25 for floating point, "s<n>" for
// texts. The reader computes the same sequence in field order.
class Filler {
public:
    // The counter is raised before use, so the first value of a record comes from n = 1. The type
    // alone picks the form: for n = 3 a byte is 3, a 16-bit field 771 (0x0303), an int32_t 196611
    // (0x00030003) and a float 3.25.
    template <class T>
    T Next() {
        ++n_;
        // Floating point has to be tested before the sizes, since a 4-byte float would otherwise
        // fall into the last branch and get an integer's value. A quarter is exact in binary, so
        // float and double both hold it without rounding.
        if constexpr (std::is_floating_point<T>::value) {
            return static_cast<T>(n_) + static_cast<T>(0.25);
        } else if constexpr (sizeof(T) == 1) {
            // The mask keeps the low byte, so a byte field reached at n = 256 would get 0 and look
            // unfilled.
            return static_cast<T>(n_ & 0xFF);
        } else if constexpr (sizeof(T) == 2) {
            return static_cast<T>(n_ * 257);
        } else {
            return static_cast<T>(n_ * 65537);
        }
    }
    // Draws on the same counter as Next, so a text uses up one number whatever its length. Only
    // the characters are copied, not the NUL: the bytes after them stay as Cleared left them, so
    // the record must be zeroed first. A field shorter than the text gets its beginning and no
    // terminator.
    void Text(char* dst, size_t size) {
        ++n_;
        char text[16];
        const size_t len = static_cast<size_t>(snprintf(text, sizeof text, "s%d", n_));
        memcpy(dst, text, len < size ? len : size);
    }

private:
    // One filler serves one record. Reusing it for a second record would carry the count on, and
    // the reader's sequence, which starts again at 1, would no longer match.
    int n_ = 0;
};

// Restricted to arithmetic types so that arrays and structs go to the overloads below. T is the
// field's declared type, so widening a field changes both its value and its bytes.
template <class T>
std::enable_if_t<std::is_arithmetic<T>::value> Fill(Filler& f, T& v) {
    v = f.Next<T>();
}
// For a char array both array overloads fit and this one wins as the more specialised, so a text
// takes one number as a whole instead of one per character.
template <size_t N>
void Fill(Filler& f, char (&text)[N]) {
    f.Text(text, N);
}
// Takes one number per element, in index order. An array of texts also comes here: with
// char[4][64] the element is a char[64], so each row becomes a text of its own.
template <class T, size_t N>
void Fill(Filler& f, T (&a)[N]) {
    for (T& e : a) Fill(f, e);
}
void Fill(Filler& f, MAINCTL_TIME& t) {
    Fill(f, t.year);
    Fill(f, t.month);
    Fill(f, t.day);
    Fill(f, t.hour);
    Fill(f, t.minute);
    Fill(f, t.second);
}
// Takes nine numbers. The list holds int32_t pointers, so a field that changed its type would stop
// the build here instead of being filled at the wrong width.
void Fill(Filler& f, CAMWRITER_PIP_RECT& r) {
    for (int32_t* w : {&r.startx, &r.starty, &r.width, &r.height, &r.enable, &r.flip, &r.top, &r.lr, &r.zoom}) {
        Fill(f, *w);
    }
}
// Takes fourteen numbers, eight for the words and then six for the byte flags. The two loops are
// separate because one list cannot mix int32_t and uint8_t pointers.
void Fill(Filler& f, CAMWRITER_SD_RATIO& s) {
    for (int32_t* w : {&s.ratioDrive, &s.ratioPark, &s.ratioEvent, &s.ratioManual, &s.numManual, &s.numEventJpeg,
                       &s.numUserJpeg, &s.ratioParkEvent}) {
        Fill(f, *w);
    }
    for (uint8_t* b : {&s.infEnable, &s.evtEnable, &s.parkEnable, &s.userEnable, &s.ejpegEnable, &s.ujpegEnable}) {
        Fill(f, *b);
    }
}
// Takes ten numbers. tm_zone is left out, so it uses no number and keeps the zero that Cleared
// gave it.
void Fill(Filler& f, CalendarTime& t) {
    for (int32_t* w : {&t.tm_sec, &t.tm_min, &t.tm_hour, &t.tm_mday, &t.tm_mon, &t.tm_year, &t.tm_wday, &t.tm_yday,
                       &t.tm_isdst, &t.tm_gmtoff}) {
        Fill(f, *w);
    }
}

// Packed members cannot be bound to a reference.
#define SET(field) field = f.Next<std::decay_t<decltype(field)>>()

// Zeroing the raw bytes matters because Print dumps all of them: padding would otherwise vary from
// run to run, and texts would lack their NULs. A field that is never filled prints as zeros, which
// tells it apart from a numbered one.
template <class T>
T Cleared() {
    T r;
    memset(&r, 0, sizeof r);  // padding included
    return r;
}

// Dumps the record in memory order, two hex digits per byte, so a 16-byte record gives 32 digits.
// An int32_t filled with n = 6 appears as 06000600, low byte first. Reading through unsigned char
// keeps bytes from 0x80 up from being sign-extended into longer output.
template <class T>
void Print(const char* name, const T& r) {
    const auto* p = reinterpret_cast<const unsigned char*>(&r);
    printf("%s %zu ", name, sizeof r);
    for (size_t i = 0; i < sizeof r; ++i) printf("%02x", p[i]);
    printf("\n");
}

// The order of the calls is part of the output format: a field's number is its place in this
// sequence. A call inserted, dropped or swapped changes the values of the fields after it, so the
// reader's field list has to change in step.
void DumpMainctlInfo() {
    Filler f;
    auto m = Cleared<MAINCTL_INFO>();
    // The declared type of a field picks the Fill overload and with it how many numbers are used:
    // one for a scalar or a text, one per element for other arrays, and one per member for a
    // struct such as MAINCTL_TIME.
    Fill(f, m.model);
    Fill(f, m.version);
    Fill(f, m.powerStatus);
    Fill(f, m.settingLoaded);
    Fill(f, m.recordMode);
    Fill(f, m.realParkMode);
    Fill(f, m.recordStatus);
    Fill(f, m.eventStatus);
    Fill(f, m.snapshotStatus);
    Fill(f, m.adasStatus);
    Fill(f, m.lcdAlwaysOn);
    Fill(f, m.factoryFlag);
    Fill(f, m.memoryAssignArg);
    Fill(f, m.bootCountOn);
    Fill(f, m.firmBootCountOn);
    Fill(f, m.bootCount);
    Fill(f, m.offCount);
    Fill(f, m.sleepCount);
    Fill(f, m.parkStartTime);
    Fill(f, m.parkEndTime);
    Fill(f, m.parkGsensorEventNum);
    Fill(f, m.parkMotionEventNum);
    Fill(f, m.networkConnected);
    Fill(f, m.serverConnected);
    Fill(f, m.menuOn);
    Fill(f, m.tempOn);
    Fill(f, m.voltageOn);
    Fill(f, m.rearChanged);
    Fill(f, m.wifiPower);
    Fill(f, m.wifiPowerFlag);
    Fill(f, m.wifiByUser);
    Fill(f, m.firstIspSet);
    Fill(f, m.playEnter);
    Fill(f, m.settingEnter);
    Fill(f, m.backDoor);
    Fill(f, m.rawRearStatus);
    Fill(f, m.rawAccStatus);
    Fill(f, m.rawDcStatus);
    Fill(f, m.rtcTime);
    Fill(f, m.rtcType);
    Fill(f, m.rearConnect);
    Fill(f, m.rearNum);
    Fill(f, m.rearResolution);
    Fill(f, m.gpsStatus);
    Fill(f, m.gpsReceived);
    Fill(f, m.gpsLatitude);
    Fill(f, m.gpsLongitude);
    Fill(f, m.gpsSpeed);
    Fill(f, m.gpsDistance);
    Fill(f, m.gpsMaxSpeed);
    Fill(f, m.gpsValue);
    Fill(f, m.accStatus);
    Fill(f, m.voltageType);
    Fill(f, m.voltageLevel);
    Fill(f, m.temperature);
    Fill(f, m.sdStatus);
    Fill(f, m.sdSlot);
    Fill(f, m.sdTotalMB);
    Fill(f, m.gsensorX);
    Fill(f, m.gsensorY);
    Fill(f, m.gsensorZ);
    Fill(f, m.systemInfoOn);
    Fill(f, m.memUsedMB);
    Fill(f, m.memTotalMB);
    Fill(f, m.cpuUser);
    Fill(f, m.cpuSystem);
    Print("MAINCTL_INFO", m);
}

// Nested structs are mostly written out member by member here, so their fields count on in the
// same sequence as the outer record instead of starting again at 1.
void DumpCamwriterInfo() {
    Filler f;
    auto c = Cleared<CAMWRITER_INFO>();
    Fill(f, c.version);
    Fill(f, c.recordMode);
    Fill(f, c.realParkMode);
    Fill(f, c.recordStatus);
    Fill(f, c.eventStatus);
    Fill(f, c.snapshotStatus);
    Fill(f, c.fixedSizeMode);
    Fill(f, c.rearTotal);
    Fill(f, c.rearConnect);
    Fill(f, c.rearIndex);
    Fill(f, c.rearResolution);
    // A reference, not a copy: the values have to land inside c, which is what gets printed.
    CAMWRITER_TIMELAPSE& t = c.timelapse;
    Fill(f, t.timelapseDrive);
    Fill(f, t.timelapsePark);
    Fill(f, t.timelapseDriveCapFPS);
    Fill(f, t.timelapseParkCapFPS);
    Fill(f, t.timelapseDriveEncFPS);
    Fill(f, t.timelapseParkEncFPS);
    Fill(f, t.timelapseDrivePlayFPS);
    Fill(f, t.timelapseParkPlayFPS);
    Fill(f, t.timelapseDriveGOP);
    Fill(f, t.timelapseParkGOP);
    Fill(f, t.timelapseDrivePCnt);
    Fill(f, t.timelapseParkPCnt);
    Fill(f, t.timelapseDriveDuration);
    Fill(f, t.timelapseParkDuration);
    Fill(f, c.motion.frontMotionSense);
    Fill(f, c.motion.frontMotionParam);
    Fill(f, c.motion.rearMotionEnable);
    Fill(f, c.motion.rearMotionSense);
    Fill(f, c.motion.rearMotionParam);
    Fill(f, c.memoryManage);
    Fill(f, c.bitrate.driveFrontBitrate);
    Fill(f, c.bitrate.parkFrontBitrate);
    Fill(f, c.bitrate.driveRearBitrate);
    Fill(f, c.bitrate.parkRearBitrate);
    Fill(f, c.fps.driveCapFPS);
    Fill(f, c.fps.parkCapFPS);
    Fill(f, c.fps.driveEncFPS);
    Fill(f, c.fps.parkEncFPS);
    Fill(f, c.resolution.captureWidth);
    Fill(f, c.resolution.captureHeight);
    Fill(f, c.resolution.driveEncWidth);
    Fill(f, c.resolution.driveEncHeight);
    Fill(f, c.resolution.parkEncWidth);
    Fill(f, c.resolution.parkEncHeight);
    Fill(f, c.fixedSize.fixedDrv);
    Fill(f, c.fixedSize.fixedEvt);
    Fill(f, c.fixedSize.fixedPark);
    Fill(f, c.fixedSize.fixedUser);
    Fill(f, c.fixedSize.fixedJpeg);
    Fill(f, c.fixedSize.fixedParkEvt);
    Fill(f, c.durationDrive);
    Fill(f, c.durationDriveTimelapse);
    Fill(f, c.durationEvent);
    Fill(f, c.durationParkTimelapse);
    Fill(f, c.durationPark);
    Fill(f, c.durationUser);
    Fill(f, c.durationParkEvent);
    Fill(f, c.userDataRate);
    Fill(f, c.userDataEnable);
    Fill(f, c.speedUnit);
    Fill(f, c.fixedEnable);
    // The two entries are filled one after the other and continue the count, so equal fields in
    // them get different values and a mix-up of the entries shows.
    Fill(f, c.sdRatio[0]);
    Fill(f, c.sdRatio[1]);
    Fill(f, c.tempOn);
    Fill(f, c.adas);
    Fill(f, c.offReason);
    Fill(f, c.pip.pipType);
    Fill(f, c.pip.pipPosition);
    Fill(f, c.pip.front);
    // Each rear rectangle takes the next nine numbers, so the fields after this loop depend on how
    // many rectangles the array holds.
    for (CAMWRITER_PIP_RECT& r : c.pip.rear) Fill(f, r);
    CAMWRITER_ADAS_PARAM& a = c.adasParam;
    Fill(f, a.ldwsLeftAngle);
    Fill(f, a.ldwsRightAngle);
    Fill(f, a.heightOffset_init);
    Fill(f, a.vertex_box_vgap);
    Fill(f, a.vertex_box_hgap);
    Fill(f, a.ldwsDebug);
    Fill(f, a.bonnetY);
    Fill(f, a.centerX);
    Fill(f, a.stopngoDebug);
    Fill(f, c.micVolume);
    Fill(f, c.micMute);
    Fill(f, c.sdDiskInfo);
    Fill(f, c.returnMute);
    CAMWRITER_ISP_SETTING& i = c.ispSetting;
    Fill(f, i.nightVision);
    Fill(f, i.wdr);
    Fill(f, i.HdrTimerEnable);
    Fill(f, i.HdrTimerValue);
    Fill(f, i.hdrAlways);
    Fill(f, c.rtcTm);
    Print("CAMWRITER_INFO", c);
}

// Every record sits in a block of its own with a fresh Filler, so its numbers start at 1 and a
// change to one record leaves the other lines as they are.
void DumpPhoneRecords() {
    {
        Filler f;
        auto n = Cleared<NETWORK_INFORMATION>();
        Fill(f, n.name);
        Fill(f, n.company);
        Fill(f, n.model);
        Fill(f, n.version);
        Fill(f, n.osversion);
        Fill(f, n.protocol);
        Fill(f, n.vchannels);
        Fill(f, n.macaddress);
        Fill(f, n.ssid);
        Fill(f, n.netpasswd);
        Fill(f, n.time);
        Fill(f, n.userlanguage);
        Fill(f, n.userlanguagever);
        Print("NETWORK_INFORMATION", n);
    }
    {
        Filler f;
        auto s = Cleared<NETWORK_STATUS>();
        // These nine words take the numbers 1 to 9, so ongps begins at 10.
        for (int32_t* w : {&s.bootCount, &s.recmode, &s.gpsstatus, &s.voltage, &s.temperature, &s.g_sensor_x,
                           &s.g_sensor_y, &s.g_sensor_z, &s.rearcam}) {
            Fill(f, *w);
        }
        Fill(f, s.ongps);
        Fill(f, s.ssid);
        Fill(f, s.drivemode);
        Print("NETWORK_STATUS", s);
    }
    {
        Filler f;
        auto d = Cleared<NetDevice>();
        // The first list covers 27 words, so d.time begins at number 28. The remaining words need
        // a second list after it, because the numbers must follow the order of the fields.
        for (int32_t* w : {&d.videoBitrate, &d.audiorec, &d.audioguide, &d.memoryAssign, &d.speakerVolume,
                           &d.alertevent, &d.voltagelimit, &d.infsensorsen, &d.parksensorsen, &d.language,
                           &d.parkrectime, &d.parkeventnoti, &d.parkmode, &d.frontmotionsensoren,
                           &d.rearmotionsensoren, &d.timelapse, &d.drvtimelapse, &d.ldws, &d.stopngo, &d.secureled,
                           &d.speedunit, &d.timeregion, &d.wifionauto, &d.summertime, &d.hdr, &d.nightvision,
                           &d.speedcam}) {
            Fill(f, *w);
        }
        Fill(f, d.time);
        for (int32_t* w : {&d.sleepmode, &d.rearuse, &d.park_delay, &d.hdrAlwaysTime, &d.hdrSunriseTime,
                           &d.hdrSunSetTime}) {
            Fill(f, *w);
        }
        Print("NetDevice", d);
    }
    {
        Filler f;
        auto s = Cleared<STREAM_INFO>();
        Fill(f, s.ipaddress);
        Fill(f, s.port);
        Fill(f, s.iface);
        Fill(f, s.mount);
        Fill(f, s.path);
        Fill(f, s.name);
        Fill(f, s.video);
        Fill(f, s.encfourcc);
        for (int32_t* w : {&s.width, &s.height, &s.bitrate, &s.fps, &s.audio}) Fill(f, *w);
        Fill(f, s.vodList);
        Fill(f, s.ssid);
        Fill(f, s.passwd);
        Fill(f, s.transcoding);
        Fill(f, s.transcodingGiven);
        Print("STREAM_INFO", s);
    }
    {
        Filler f;
        auto n = Cleared<NET_CONFIGURATION>();
        Fill(f, n.ssid);
        Fill(f, n.password);
        Print("NET_CONFIGURATION", n);
    }
    {
        Filler f;
        auto b = Cleared<BOOKMARK_INFO>();
        Fill(f, b.channel);
        Fill(f, b.index);
        Fill(f, b.offset);
        Print("BOOKMARK_INFO", b);
    }
    {
        Filler f;
        auto l = Cleared<LDWS_LINE_INFO>();
        // Five words, from width at 0x00010001 to center at 0x00050005.
        for (int32_t* w : {&l.width, &l.height, &l.horizon, &l.bonnet, &l.center}) Fill(f, *w);
        Print("LDWS_LINE_INFO", l);
    }
    {
        Filler f;
        auto a = Cleared<ADAS_LINE_INFO>();
        for (int32_t* w : {&a.version, &a.channel, &a.width, &a.height, &a.setting73, &a.setting74, &a.horizonY,
                           &a.bonnetY, &a.centerX}) {
            Fill(f, *w);
        }
        Print("ADAS_LINE_INFO", a);
    }
}

void DumpSmallRecords() {
    {
        Filler f;
        auto r = Cleared<FILE_REMOVE_INFO>();
        Fill(f, r.type);
        Fill(f, r.channel);
        Fill(f, r.path);
        Print("FILE_REMOVE_INFO", r);
    }
    {
        Filler f;
        // Fill takes its field by reference, so this packed record goes through SET, which assigns
        // by value. SET uses the name f itself, so the local filler must be called that. Traced:
        // reserved0 is 65537, size 2, status 3, gsensorX 6.25, voltage 9 * 257 = 2313 and
        // reserved52 21 * 257 = 5397.
        auto u = Cleared<USERDATA_INFO>();
        SET(u.reserved0);
        SET(u.size);
        SET(u.status);
        SET(u.sec);
        SET(u.usec);
        SET(u.gsensorX);
        SET(u.gsensorY);
        SET(u.gsensorZ);
        SET(u.voltage);
        SET(u.lowVoltage);
        SET(u.temperature);
        SET(u.gpsLatitude);
        SET(u.gpsLongitude);
        SET(u.gpsLatitudeDeg);
        SET(u.gpsLongitudeDeg);
        SET(u.gpsNorth);
        SET(u.gpsEast);
        SET(u.gpsSpeed);
        SET(u.reserved50);
        SET(u.micMute);
        SET(u.reserved52);
        Print("USERDATA_INFO", u);
    }
    {
        Filler f;
        auto g = Cleared<GPS_RMC_INFO>();
        SET(g.hour);
        SET(g.minute);
        SET(g.second);
        SET(g.valid);
        // Here each coordinate is followed by its degree form and its hemisphere flag, unlike
        // USERDATA_INFO, where both raw values come before both degree values. The numbers follow
        // this order.
        SET(g.gpsLatitude);
        SET(g.gpsLatitudeDeg);
        SET(g.gpsNorth);
        SET(g.gpsLongitude);
        SET(g.gpsLongitudeDeg);
        SET(g.gpsEast);
        SET(g.gpsSpeed);
        SET(g.day);
        SET(g.month);
        SET(g.year);
        SET(g.course);
        SET(g.latitude);
        SET(g.longitude);
        SET(g.latitudeDigits);
        SET(g.longitudeDigits);
        SET(g.speedKmh);
        SET(g.speedKnots);
        Print("GPS_RMC_INFO", g);
    }
    {
        Filler f;
        auto s = Cleared<SD_STATUS_INFO>();
        for (int32_t* w : {&s.sd1Status, &s.sd1TotalMB, &s.sd2Status, &s.sd2TotalMB}) Fill(f, *w);
        Print("SD_STATUS_INFO", s);
    }
    {
        Filler f;
        auto p = Cleared<PlayerInfo>();
        Fill(f, p.version);
        // Four rows make four texts: version is "s1", the paths are "s2" to "s5", and playFileType
        // goes on with 6.
        Fill(f, p.filePath);
        // reserved266, which lies before playFileType, is not filled: it uses no number and prints
        // as zeros.
        for (int32_t* w : {&p.playFileType, &p.playStatus, &p.playTime, &p.totalTime, &p.playSpeed, &p.chNum}) {
            Fill(f, *w);
        }
        Fill(f, p.width);
        Fill(f, p.height);
        // The width and height arrays took 12 to 19, so pipPos is number 20. reserved336 is
        // skipped between errorStatus (22) and zoomStep (23) and stays zero in the dump.
        for (int32_t* w : {&p.pipPos, &p.pipType, &p.errorStatus, &p.zoomStep, &p.pip, &p.x, &p.y, &p.sw, &p.sh,
                           &p.dw, &p.dh, &p.lw, &p.lh}) {
            Fill(f, *w);
        }
        Print("PlayerInfo", p);
    }
}

// The calendar time as the conversion writes it from a host struct tm.
void DumpCalendarTime() {
    // Fills the host's struct tm and lets CalendarTimeFromTm build the record, so the line shows
    // the conversion's own mapping of fields rather than values written straight into
    // CalendarTime.
    Filler f;
    struct tm tm {};
    for (int* w : {&tm.tm_sec, &tm.tm_min, &tm.tm_hour, &tm.tm_mday, &tm.tm_mon, &tm.tm_year, &tm.tm_wday,
                   &tm.tm_yday, &tm.tm_isdst}) {
        Fill(f, *w);
    }
    // The tenth number made negative, -655370, so the sign has to survive the step from a long,
    // which may be 64 bits wide, to the record's 32-bit field.
    tm.tm_gmtoff = -f.Next<long>();
    // A non-null zone pointer shows whether a host address gets into the record; the conversion is
    // expected to leave tm_zone at 0.
    tm.tm_zone = "KST";
    Print("CalendarTime", CalendarTimeFromTm(tm));
}

}  // namespace

// The sizes that follow the machine's word and pointer widths, which the
// records above must not: the in-process system message and the type field
// that leads a record on the System V queue (a C long).
void DumpMachineSizes() {
    // Four int32_t fields and a pointer: 20 bytes where pointers are 32 bits wide, 24 where they
    // are 64. The leading word "machine" sets these lines apart from the record lines.
    printf("machine SystemMessage %zu\n", sizeof(SystemMessage));
    printf("machine QueueTypeField %zu\n", sizeof(long));
}

// Only prints and judges nothing: the comparison with the documented offsets is left to whoever
// reads the output.
int main() {
    DumpMachineSizes();
    DumpMainctlInfo();
    DumpCamwriterInfo();
    DumpPhoneRecords();
    DumpSmallRecords();
    DumpCalendarTime();
    return 0;
}
