"""USERDATA_INFO and GPS_RMC_INFO as the drivers make them, read back with
Python struct at their documented offsets only."""
import struct
import subprocess
import time
import unittest

import bbtest


def nmea(body):
    s = 0
    for c in body:
        s ^= ord(c)
    return "$%s*%02X" % (body, s)


GSA = nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")
RMC = nmea("GPRMC,123519,A,4807.038,N,01131.000,W,022.4,084.4,230394,003.1,W")


class SensorRecords(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.board = bbtest.Board()
        before = time.time()
        out = subprocess.run([bbtest.program("sensor_record_dump"), GSA, RMC], env=cls.board.env, check=True,
                             capture_output=True, text=True).stdout
        cls.after = time.time()
        cls.before = before
        cls.blobs = dict(l.split() for l in out.splitlines() if l.split()[0].endswith("_INFO"))

    def test_userdata_record(self):
        b = bytes.fromhex(self.blobs["USERDATA_INFO"])
        self.assertEqual(len(b), 54)
        fields = struct.unpack("<IBBiifffHHBffffBBBBBH", b)
        reserved0, size, status, sec, usec, gx, gy, gz, volt, low, temp = fields[:11]
        lat, lon, lat_deg, lon_deg, north, east, speed, r50, mute, r52 = fields[11:]
        self.assertEqual((reserved0, size, r50, r52), (0, 54, 0, 0))
        self.assertEqual(status, 0b111, "ignition on, supply present, GPS data")
        self.assertGreaterEqual(sec, int(self.before) - 1)
        self.assertLessEqual(sec, int(self.after) + 1)
        self.assertTrue(0 <= usec < 1000000)
        # At rest the chip feels 1 g: Z plus one is capped at 2; before its first sample, 0 g plus one.
        self.assertTrue(gz == 2.0 or 0.9 <= gz <= 1.1, gz)
        self.assertTrue(abs(gx) < 0.1 and abs(gy) < 0.1)
        self.assertEqual(volt, 126, "the board root's default supply of 12.6 V")
        self.assertGreater(low, 0)
        self.assertEqual(temp, 45)
        self.assertAlmostEqual(lat, 4807.038, places=2)
        self.assertAlmostEqual(lon, 1131.0, places=2)
        self.assertAlmostEqual(lat_deg, 48.1173, places=4)
        self.assertAlmostEqual(lon_deg, 11.5167, places=4)
        self.assertEqual((north, east, speed, mute), (1, 0, 41, 0))
        # The same values at their offsets, one by one.
        self.assertEqual(struct.unpack_from("<B", b, 49)[0], 41)
        self.assertEqual(struct.unpack_from("<H", b, 26)[0], 126)
        self.assertAlmostEqual(struct.unpack_from("<f", b, 39)[0], 48.1173, places=4)

    def test_rmc_record(self):
        b = bytes.fromhex(self.blobs["GPS_RMC_INFO"])
        self.assertEqual(len(b), 65)
        (hour, minute, second, valid, lat, lat_deg, north, lon, lon_deg, east, speed, day, month, year, course,
         latitude, longitude, lat_digits, lon_digits, kmh, knots) = struct.unpack("<BBBBffBffBfBBBfddiiii", b)
        self.assertEqual((hour, minute, second, valid), (12, 35, 19, 1))
        self.assertAlmostEqual(lat, 4807.038, places=2)
        self.assertAlmostEqual(lat_deg, 48.1173, places=4)
        self.assertEqual((north, east), (1, 0))
        self.assertAlmostEqual(lon, 1131.0, places=3)
        self.assertAlmostEqual(lon_deg, 11.5167, places=4)
        self.assertEqual(speed, 41.0)
        self.assertEqual((day, month, year), (23, 3, 94))
        self.assertAlmostEqual(course, 84.4, places=4)
        self.assertAlmostEqual(latitude, 48.1173, places=4)
        self.assertAlmostEqual(longitude, -11.516667, places=5)
        self.assertEqual((lat_digits, lon_digits, kmh, knots), (4807038, 1131000, 41, 22))
        self.assertAlmostEqual(struct.unpack_from("<d", b, 41)[0], -11.516667, places=5)
        self.assertEqual(struct.unpack_from("<i", b, 61)[0], 22)


if __name__ == "__main__":
    unittest.main()
