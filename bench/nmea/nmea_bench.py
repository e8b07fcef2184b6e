"""Benchmark of the GPS driver's NMEA parser against Debian's pynmea2 on the
same sentences, in one run: the parser test corpus and the recorded drive
(840 lines), each parsed over and over for about the same wall time.

Run after a build: python3 bench/nmea/nmea_bench.py [--seconds 2]."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("BB_BUILD_DIR", os.path.join(SOURCE, "build"))
try:
    import pynmea2
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    import pynmea2  # noqa: E402

CORPUS = os.path.join(SOURCE, "controller", "drivers", "tests", "nmea_corpus.txt")
DRIVE = os.path.join(SOURCE, "tests", "system", "gpsdrive", "drive.nmea")


def lines():
    out = []
    with open(CORPUS, encoding="latin-1") as f:
        out += [l.rstrip("\n").split("\t", 1)[1] for l in f if "\t" in l and not l.startswith("#")]
    with open(DRIVE, newline="") as f:
        out += [l for l in f.read().split("\r\n") if l]
    return out


def ours(path, seconds):
    rounds = 10
    while True:
        n, secs = subprocess.run([os.path.join(BUILD, "bin", "nmea_corpus_dump"), path, "--bench", str(rounds)],
                                 capture_output=True, text=True, check=True).stdout.split()
        if float(secs) >= seconds:
            return int(n) / float(secs)
        rounds *= 4


def theirs(sentences, seconds):
    n, start = 0, time.perf_counter()
    while time.perf_counter() - start < seconds:
        for s in sentences:
            try:
                pynmea2.parse(s, check=True)
            except (pynmea2.ParseError, pynmea2.ChecksumError):
                pass
            n += 1
    return n / (time.perf_counter() - start)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=2.0)
    a = ap.parse_args()
    sentences = lines()
    with tempfile.NamedTemporaryFile("w", encoding="latin-1", suffix=".txt", delete=False) as f:
        for s in sentences:
            f.write("x\t" + s + "\n")
        path = f.name
    try:
        ours_rate = ours(path, a.seconds)
        theirs_rate = theirs(sentences, a.seconds)
    finally:
        os.unlink(path)
    print("sentences: %d (corpus and drive)" % len(sentences))
    print("driver parser : %12.0f sentences/s" % ours_rate)
    print("pynmea2 %-6s: %12.0f sentences/s" % (pynmea2.__version__ if hasattr(pynmea2, "__version__") else "",
                                                  theirs_rate))
    print("ratio         : %12.1f x" % (ours_rate / theirs_rate))


if __name__ == "__main__":
    main()
