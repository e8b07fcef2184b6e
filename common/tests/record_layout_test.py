"""The cross-process records as another program sees them: record_dump sets
every field by name to a value distinct within its record; this reader knows
only the documented offsets and widths, and checks every field at its place
and every byte outside the fields to be zero."""
import struct
import subprocess
import unittest

import bbtest

I, U32, U16, B, F, D = "<i", "<I", "<H", "<B", "<f", "<d"


def s(n):
    return ("s", n)


def a(off, fmt, count):
    """count consecutive elements of fmt from off."""
    step = fmt[1] if isinstance(fmt, tuple) else struct.calcsize(fmt)
    return [(off + k * step, fmt) for k in range(count)]


def words(off, count):
    return a(off, I, count)


def main_time(off):
    return [(off, I)] + a(off + 4, B, 5)


def pip_rect(off):
    return words(off, 9)


def sd_ratio(off):
    return words(off, 8) + a(off + 32, B, 6)


MAINCTL_INFO = (312, [
    (0, s(32)), (32, s(20)), (52, I), (56, B)] + words(60, 2) + words(72, 4) + a(89, B, 5) + words(96, 3)
    + main_time(108) + main_time(120) + words(132, 2) + a(140, B, 6) + a(147, B, 3) + words(152, 3)
    + words(168, 1) + words(172, 3) + words(184, 2) + main_time(192) + a(204, B, 3) + words(208, 3)
    + [(220, I), (224, B), (228, F), (232, F), (236, F), (240, I), (244, B), (245, B), (248, I), (252, I),
       (256, F), (260, I), (264, I), (268, I)] + words(272, 2) + a(280, F, 3) + [(292, B)] + words(296, 4))

CAMWRITER_INFO = (776, [
    (0, s(12))] + words(12, 5) + [(32, B), (36, B)] + a(37, B, 3) + a(40, B, 3) + words(44, 3)
    + a(56, B, 2) + a(58, B, 40) + words(100, 2)
    + [(108, B)] + words(112, 2) + [(120, B)] + a(121, B, 3) + words(124, 6) + [(148, B)]
    + words(152, 4) + a(168, B, 16) + words(184, 24) + words(280, 24)
    + words(376, 11) + [(420, I)] + a(424, B, 3) + sd_ratio(428) + sd_ratio(468)
    + a(516, B, 3) + a(520, B, 2) + pip_rect(524) + pip_rect(560) + pip_rect(596) + pip_rect(632)
    + words(668, 5) + [(688, B), (692, I), (696, I), (700, B), (704, B), (705, B)] + words(708, 3)
    + [(720, B), (721, B), (723, B), (726, B), (727, B), (728, B)] + words(732, 10))

NETWORK_INFORMATION = (376, [
    (0, s(32)), (32, s(32)), (64, s(32)), (96, s(32)), (128, s(32)), (160, s(32)), (192, s(4)), (196, s(48)),
    (244, s(48)), (292, s(48)), (340, s(16)), (356, I), (360, s(16))])

NETWORK_STATUS = (104, words(0, 9) + [(36, s(16)), (52, s(48)), (100, I)])

NET_DEVICE = (184, words(0, 27) + [(108, s(32)), (140, I), (144, I)] + words(168, 4))

STREAM_INFO = (484, [
    (0, s(32)), (32, I), (36, s(16)), (52, s(16)), (68, s(96)), (164, s(96)), (272, I), (276, s(32))]
    + words(308, 5) + [(380, U32), (384, s(48)), (432, s(48)), (480, B), (481, B)])

NET_CONFIGURATION = (96, [(0, s(48)), (48, s(48))])
BOOKMARK_INFO = (144, [(80, I), (84, I), (92, I)])
LDWS_LINE_INFO = (20, words(0, 5))
ADAS_LINE_INFO = (88, words(0, 4) + words(32, 5))
FILE_REMOVE_INFO = (136, [(0, I), (4, I), (8, s(128))])

USERDATA_INFO = (54, [
    (0, U32), (4, B), (5, B), (6, I), (10, I), (14, F), (18, F), (22, F), (26, U16), (28, U16), (30, B),
    (31, F), (35, F), (39, F), (43, F), (47, B), (48, B), (49, B), (50, B), (51, B), (52, U16)])

GPS_RMC_INFO = (65, a(0, B, 4) + [
    (4, F), (8, F), (12, B), (13, F), (17, F), (21, B), (22, F), (26, B), (27, B), (28, B), (29, F), (33, D),
    (41, D)] + words(49, 4))

SD_STATUS_INFO = (16, words(0, 4))

PLAYER_INFO = (380, [(0, s(10))] + a(10, s(64), 4) + words(268, 6) + words(292, 8) + words(324, 3)
               + words(340, 10))

CALENDAR_TIME = (44, words(0, 10))

RECORDS = {
    "MAINCTL_INFO": MAINCTL_INFO, "CAMWRITER_INFO": CAMWRITER_INFO, "NETWORK_INFORMATION": NETWORK_INFORMATION,
    "NETWORK_STATUS": NETWORK_STATUS, "NetDevice": NET_DEVICE, "STREAM_INFO": STREAM_INFO,
    "NET_CONFIGURATION": NET_CONFIGURATION, "BOOKMARK_INFO": BOOKMARK_INFO, "LDWS_LINE_INFO": LDWS_LINE_INFO,
    "ADAS_LINE_INFO": ADAS_LINE_INFO, "FILE_REMOVE_INFO": FILE_REMOVE_INFO, "USERDATA_INFO": USERDATA_INFO,
    "GPS_RMC_INFO": GPS_RMC_INFO, "SD_STATUS_INFO": SD_STATUS_INFO, "PlayerInfo": PLAYER_INFO,
    "CalendarTime": CALENDAR_TIME,
}


def expected(fmt, n):
    """The n-th value as record_dump writes it."""
    if isinstance(fmt, tuple):
        return (b"s%d" % n).ljust(fmt[1], b"\0")
    if fmt in (F, D):
        return n + 0.25
    if fmt == B:
        return n & 0xFF
    if fmt == U16:
        return (n * 257) & 0xFFFF
    return n * 65537


def read(data, off, fmt):
    if isinstance(fmt, tuple):
        return data[off:off + fmt[1]]
    return struct.unpack_from(fmt, data, off)[0]


def width(fmt):
    return fmt[1] if isinstance(fmt, tuple) else struct.calcsize(fmt)


# Sizes that follow the machine, by the ELF machine of the dump program: the
# board's 32-bit ARM and the 64-bit host.
MACHINE_SIZES = {
    40: {"SystemMessage": 20, "QueueTypeField": 4},  # ARM
    62: {"SystemMessage": 24, "QueueTypeField": 8},  # x86-64
}


def elf_machine(path):
    with open(path, "rb") as f:
        head = f.read(20)
    assert head[:4] == b"\x7fELF", path
    return struct.unpack_from("<H", head, 18)[0]


class RecordLayout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        out = subprocess.run([bbtest.program("record_dump")], capture_output=True, text=True, check=True,
                             timeout=60).stdout
        cls.dumps = {}
        cls.machine = {}
        for line in out.splitlines():
            if line.startswith("machine "):
                _, name, size = line.split()
                cls.machine[name] = int(size)
                continue
            name, size, hexdata = line.split()
            cls.dumps[name] = (int(size), bytes.fromhex(hexdata))

    def test_machine_sized_records_match_the_machine_built_for(self):
        machine = elf_machine(bbtest.program("record_dump"))
        self.assertIn(machine, MACHINE_SIZES, "no sizes known for ELF machine %d" % machine)
        self.assertEqual(self.machine, MACHINE_SIZES[machine])

    def test_every_record_is_dumped(self):
        self.assertEqual(sorted(self.dumps), sorted(RECORDS))

    def test_fields_sit_at_their_offsets_and_nothing_else_is_written(self):
        for name, (size, fields) in RECORDS.items():
            with self.subTest(record=name):
                dumped_size, data = self.dumps[name]
                self.assertEqual((dumped_size, len(data)), (size, size))
                covered = bytearray(size)
                for n, (off, fmt) in enumerate(fields, start=1):
                    want = expected(fmt, n)
                    if name == "CalendarTime" and off == 36:
                        want = -want  # the offset east of UTC is written negative
                    self.assertEqual(read(data, off, fmt), want, "%s field %d at %d" % (name, n, off))
                    for b in range(off, off + width(fmt)):
                        self.assertFalse(covered[b], "%s: two fields at byte %d" % (name, b))
                        covered[b] = 1
                stray = [b for b in range(size) if not covered[b] and data[b]]
                self.assertEqual(stray, [], "%s: bytes outside the fields are written" % name)


if __name__ == "__main__":
    unittest.main()
