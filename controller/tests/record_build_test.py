"""The controller's two records as it builds them, read back by a reader that
knows only the documented offsets and widths: mainctl_record_dump builds them
on a board root and prints them with what the settings store and the drivers
answered; every answer must sit at its place."""
import datetime
import struct
import subprocess
import unittest

import bbtest

I, B, F = "<i", "<B", "<f"


def run_dump(board):
    out = subprocess.run([bbtest.program("mainctl_record_dump")], env=board.env, check=True,
                         capture_output=True, text=True).stdout
    blobs, values = {}, {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] in ("MAINCTL_INFO", "CAMWRITER_INFO"):
            blobs[parts[0]] = bytes.fromhex(parts[1])
        elif len(parts) == 3 and parts[0] == "V":
            values[parts[1]] = int(parts[2])
    return blobs, values


def at(blob, off, fmt):
    return struct.unpack_from(fmt, blob, off)[0]


def text(blob, off, n):
    return blob[off:off + n].split(b"\0")[0].decode()


class RecordBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.board = bbtest.Board()
        cls.blobs, cls.v = run_dump(cls.board)

    @classmethod
    def tearDownClass(cls):
        cls.board.close()

    def test_controller_information(self):
        m = self.blobs["MAINCTL_INFO"]
        self.assertEqual(len(m), 312)
        self.assertEqual(text(m, 0, 32), "TALO_FHD")
        self.assertEqual(text(m, 32, 20), "0.20")
        self.assertEqual(at(m, 60, I), 0)        # drive
        self.assertEqual(at(m, 143, B), 1)       # tempOn
        self.assertEqual(at(m, 205, B), 0)       # rearConnect
        self.assertEqual(at(m, 206, B), 0)       # rearNum
        self.assertEqual(at(m, 248, I), 1)       # accStatus: ignition on
        self.assertEqual(at(m, 252, I), 12)      # voltageType
        self.assertAlmostEqual(at(m, 256, F), 12.6, places=4)
        self.assertEqual(at(m, 260, I), 45)      # temperature
        self.assertEqual(at(m, 264, I), -1)      # sdStatus: not known yet
        # The board's meminfo: 249380 kB total, 101220 free, 4096 buffers, 60416 cached.
        self.assertEqual(at(m, 296, I), 81)
        self.assertEqual(at(m, 300, I), 243)

    def test_recorder_information(self):
        r, v = self.blobs["CAMWRITER_INFO"], self.v
        self.assertEqual(len(r), 776)
        self.assertEqual(r[0:12], bytes(12))     # the recorder writes its version
        self.assertEqual(at(r, 12, I), 0)
        self.assertEqual(at(r, 20, I), -1)       # before the first start
        self.assertEqual(at(r, 36, B), 0)        # no rear camera
        for ch in range(3):
            self.assertEqual(at(r, 37 + ch, B), 0)
            self.assertEqual(at(r, 40 + ch, B), 0)
            self.assertEqual(at(r, 44 + 4 * ch, I), -1)
        self.assertEqual(at(r, 56, B), v["timelapseDrive"])
        self.assertEqual(at(r, 57, B), v["timelapsePark"])
        for ch in range(4):
            d = [v["driveFps%d.%d" % (ch, i)] for i in range(4)]
            p = [v["parkFps%d.%d" % (ch, i)] for i in range(4)]
            self.assertEqual(at(r, 168 + ch, B), d[0], ch)
            self.assertEqual(at(r, 176 + ch, B), d[1], ch)
            self.assertEqual(at(r, 58 + ch, B), d[2], ch)
            self.assertEqual(at(r, 66 + ch, B), d[3], ch)
            self.assertEqual(at(r, 172 + ch, B), p[0], ch)
            self.assertEqual(at(r, 180 + ch, B), p[1], ch)
            self.assertEqual(at(r, 62 + ch, B), p[2], ch)
            self.assertEqual(at(r, 70 + ch, B), p[3], ch)
            self.assertEqual(at(r, 74 + ch, B), v["drivePlayFps%d" % ch])
            self.assertEqual(at(r, 78 + ch, B), v["parkPlayFps%d" % ch])
            self.assertEqual(at(r, 82 + ch, B), v["driveGop%d.0" % ch])
            self.assertEqual(at(r, 90 + ch, B), v["driveGop%d.1" % ch])
            self.assertEqual(at(r, 86 + ch, B), v["parkGop%d.0" % ch])
            self.assertEqual(at(r, 94 + ch, B), v["parkGop%d.1" % ch])
            for k, off in enumerate((184, 200, 216, 232, 248, 264)):
                self.assertEqual(at(r, off + 4 * ch, I), v["resolution%d.%d" % (ch, k)], (ch, k))
        self.assertEqual(at(r, 100, I), v["timelapseDriveDuration"])
        self.assertEqual(at(r, 104, I), v["timelapseParkDuration"])
        self.assertEqual(at(r, 148, B), 0)       # memoryManage
        for k, name in enumerate(("driveFrontBitrate", "parkFrontBitrate", "driveRearBitrate", "parkRearBitrate")):
            self.assertEqual(at(r, 152 + 4 * k, I), v[name])
        for k in range(24):                      # six kinds of four channels from 280
            self.assertEqual(at(r, 280 + 4 * k, I), v["fixed.%d" % k], k)
        for k in range(11):                      # the clip lengths from 376
            self.assertEqual(at(r, 376 + 4 * k, I), v["duration.%d" % k], k)
        self.assertEqual(at(r, 425, B), v["speedUnit"])
        self.assertEqual(at(r, 426, B), 1)       # fixedEnable
        for card in range(2):
            base = 428 + 40 * card
            for k in range(8):
                self.assertEqual(at(r, base + 4 * k, I), v["ratio.%d" % k], (card, k))
            for k in range(6):
                self.assertEqual(at(r, base + 32 + k, B), v["enable.%d" % k], (card, k))
        self.assertEqual(at(r, 516, B), 1)       # tempOn from the controller
        self.assertEqual(at(r, 517, B), 0)       # adas
        self.assertEqual(at(r, 518, B), 0)       # offReason cleared by every build
        self.assertEqual(at(r, 520, B), v["pipType"])
        self.assertEqual(at(r, 521, B), v["pipPosition"])
        for k in range(9):
            self.assertEqual(at(r, 524 + 4 * k, I), v["front.%d" % k], k)
        self.assertEqual(r[668:704], bytes(36))  # driver-assistance words
        self.assertEqual(at(r, 721, B), 0)       # night vision off in driving
        self.assertEqual(at(r, 722, B), 0)
        self.assertEqual(at(r, 726, B), v["hdrTimer"])
        self.assertEqual(at(r, 728, B), 1 if v["hdrAlways"] == 1 else 0)
        if v["hdrTimer"] == 0 and v["hdrAlways"] != 1:
            self.assertEqual(at(r, 723, B), v["frontWdr"])
        # The clock at the build: the 44-byte calendar time from 732.
        now = datetime.datetime.now()
        self.assertIn(at(r, 752, I), (now.year - 1900, now.year - 1901))
        self.assertTrue(0 <= at(r, 748, I) <= 11)
        self.assertTrue(1 <= at(r, 744, I) <= 31)


if __name__ == "__main__":
    unittest.main()
