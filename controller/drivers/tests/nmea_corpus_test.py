"""The driver's NMEA parser against Debian's pynmea2 on a corpus of the
sentence forms receivers send, good and broken."""
import json
import os
import subprocess
import sys
import unittest

import bbtest

try:
    import pynmea2
except ImportError:  # Debian's package lives in the system Python's folder
    sys.path.append("/usr/lib/python3/dist-packages")
    import pynmea2

CORPUS = os.path.join(bbtest.SOURCE_DIR, "controller", "drivers", "tests", "nmea_corpus.txt")


def corpus():
    with open(CORPUS, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            kind, text = line.rstrip("\n").split("\t", 1)
            yield kind, text


class NmeaCorpus(unittest.TestCase):
    def setUp(self):
        out = subprocess.run([os.path.join(bbtest.BUILD_DIR, "bin", "nmea_corpus_dump"), CORPUS],
                             capture_output=True, text=True, check=True).stdout
        self.ours = [json.loads(l) for l in out.splitlines()]
        self.rows = list(corpus())
        self.assertEqual(len(self.ours), len(self.rows))

    def test_sentences_and_broken_lines_are_told_apart_as_pynmea2_does(self):
        for (kind, text), ours in zip(self.rows, self.ours):
            with self.subTest(line=text[:60]):
                try:
                    pynmea2.parse(text, check=True)
                    theirs = True
                except (pynmea2.ParseError, pynmea2.ChecksumError):
                    theirs = False
                self.assertEqual(ours["assembled"], 1 if kind in ("ok", "range") else 0, kind)
                if kind != "long":  # over the parser's bounds: pynmea2 has none
                    self.assertEqual(theirs, kind != "drop")

    def test_rmc_gsa_and_gsv_values_agree_with_pynmea2(self):
        compared = 0
        for (kind, text), ours in zip(self.rows, self.ours):
            if kind != "ok" or not text.startswith("$GP"):
                continue
            msg = pynmea2.parse(text, check=True)
            with self.subTest(line=text[:60]):
                if ours["address"] == "GPRMC":
                    compared += 1
                    self.assertEqual(ours["inRange"], 1)
                    self.assertEqual(ours["valid"], 1 if msg.status == "A" else 0)
                    if msg.status == "A":
                        self.assertAlmostEqual(ours["latitude"], msg.latitude, places=5)
                        self.assertAlmostEqual(ours["longitude"], msg.longitude, places=5)
                        self.assertEqual(ours["knots"], int(float(msg.spd_over_grnd)))
                        self.assertEqual(ours["kmh"], min(255, int(float(msg.spd_over_grnd) * 1.852)))
                        self.assertAlmostEqual(ours["course"], float(msg.true_course), places=2)
                    if msg.datestamp:
                        d = msg.datestamp
                        self.assertEqual(ours["date"], [d.day, d.month, d.year % 100])
                    if msg.timestamp:
                        t = msg.timestamp
                        self.assertEqual(ours["time"], [t.hour, t.minute, t.second])
                elif ours["address"] == "GPGSA":
                    compared += 1
                    fix = int(msg.mode_fix_type)
                    self.assertEqual(ours["fix"], 1 if fix >= 2 else 0)
                    self.assertEqual(ours["fix3d"], 1 if fix >= 3 else 0)
                elif ours["address"] == "GPGSV":
                    compared += 1
                    sats = sum(1 for k in range(1, 5) if getattr(msg, "sv_prn_num_%d" % k, ""))
                    self.assertEqual(ours["satellites"], sats)
                    self.assertEqual(ours["last"], 1 if msg.num_messages == msg.msg_num else 0)
        self.assertGreater(compared, 10)

    def test_out_of_range_fields_are_dropped_where_pynmea2_takes_them(self):
        for (kind, text), ours in zip(self.rows, self.ours):
            if kind == "range":
                with self.subTest(line=text[:60]):
                    self.assertEqual(ours["inRange"], 0)


if __name__ == "__main__":
    unittest.main()
