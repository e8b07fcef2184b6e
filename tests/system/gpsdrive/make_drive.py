#!/usr/bin/env python3
"""Writes drive.nmea: two minutes of a receiver's output on a short drive
(one burst a second: GGA, GSA, three GSV, RMC, VTG), the first ten seconds
searching without a fix. Run it again only to change the drive."""
import math
import os

START = (8, 0, 0)             # UTC
DATE = "140326"               # 14 March 2026
LAT, LON = 37.5630, 126.9820  # start, degrees north and east
SECONDS, SEARCH = 120, 10

def nmea(body):
    s = 0
    for c in body:
        s ^= ord(c)
    return "$%s*%02X" % (body, s)

def ddmm(deg, width):
    d = int(deg)
    return "%0*d%07.4f" % (width, d, (deg - d) * 60)

SATS = [(3, 62, 41, 44), (7, 35, 102, 38), (8, 21, 311, 33), (11, 49, 178, 40),
        (16, 14, 55, 29), (19, 71, 240, 45), (22, 28, 150, 36), (27, 9, 283, 24),
        (30, 40, 12, 39), (31, 17, 205, 31)]

def gsv(fix):
    out = []
    groups = [SATS[i:i + 4] for i in range(0, len(SATS), 4)]
    for n, g in enumerate(groups, 1):
        f = ["GPGSV", str(len(groups)), str(n), "%02d" % len(SATS)]
        for prn, el, az, snr in g:
            f += ["%02d" % prn, "%02d" % el, "%03d" % az, "%02d" % snr if fix else ""]
        out.append(nmea(",".join(f)))
    return out

def main():
    lines = []
    lat, lon, course = LAT, LON, 45.0
    for t in range(SECONDS):
        h, m, s = START
        total = h * 3600 + m * 60 + s + t
        hms = "%02d%02d%02d.00" % (total // 3600, total // 60 % 60, total % 60)
        fix = t >= SEARCH
        drive = t - SEARCH
        # Away from the lights, up to 60 km/h, a long bend, slowing at the end.
        kmh = 0.0 if not fix else min(60.0, 3.0 * drive) if drive < 80 else max(0.0, 60.0 - 2.5 * (drive - 80))
        if fix and 40 <= drive < 70:
            course = (course + 1.5) % 360
        knots = kmh / 1.852
        if fix:
            step = kmh / 3.6  # metres this second
            lat += step * math.cos(math.radians(course)) / 111320.0
            lon += step * math.sin(math.radians(course)) / (111320.0 * math.cos(math.radians(lat)))
        la, lo = ddmm(lat, 2), ddmm(lon, 3)
        if fix:
            lines.append(nmea("GPGGA,%s,%s,N,%s,E,1,08,1.01,38.2,M,18.5,M,," % (hms, la, lo)))
            lines.append(nmea("GPGSA,A,3,03,07,08,11,19,22,30,31,,,,,1.82,1.01,1.51"))
        else:
            lines.append(nmea("GPGGA,%s,,,,,0,00,99.99,,,,,," % hms))
            lines.append(nmea("GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99"))
        lines += gsv(fix)
        if fix:
            lines.append(nmea("GPRMC,%s,A,%s,N,%s,E,%.3f,%.2f,%s,,,A" % (hms, la, lo, knots, course, DATE)))
            lines.append(nmea("GPVTG,%.2f,T,,M,%.3f,N,%.3f,K,A" % (course, knots, kmh)))
        else:
            lines.append(nmea("GPRMC,%s,V,,,,,,,%s,,,N" % (hms, DATE)))
            lines.append(nmea("GPVTG,,,,,,,,,N"))
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "drive.nmea"), "w") as f:
        f.write("\r\n".join(lines) + "\r\n")

if __name__ == "__main__":
    main()
