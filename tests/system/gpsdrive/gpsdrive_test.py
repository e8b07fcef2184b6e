"""The whole system on a board root with a recorded drive replayed into its
GPS port by `boardctl gps` at the board's speed, its times moved to the
board's (or kept when asked): the first fix sets the board clock once, the
recorder's clips carry the speed in their per-frame records beside the
frames (and ffprobe still reads them), and the rear camera plugged in and
pulled out through `boardctl rearcam` restarts the recording."""
import glob
import os
import signal
import struct
import subprocess
import time
import unittest

import bbtest
from aviread import movi_chunks

DRIVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drive.nmea")


class GpsDrive(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.log = self.board.path("/run/mainctl.out")
        with open(self.log, "wb") as out:
            self.proc = subprocess.Popen([self.board.path("/mnt/blackbox/bin/mainctl")],
                                         env=dict(self.board.env, BB_SIM_SPEED="20"), stdout=out,
                                         stderr=subprocess.STDOUT)

    def tearDown(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for name in ("camwriter", "wlanlink", "clipmend"):
            for pid in bbtest.board_pids(name, self.board.root):
                os.kill(pid, signal.SIGKILL)
        self.board.close()

    def output(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def wait(self, cond, what, timeout=60.0):
        self.assertTrue(bbtest.wait_for(cond, timeout, 0.05), what + "\n" + self.output()[-3000:])

    def clock_sets(self):
        return [l for l in self.board.journal() if " clock set " in l]

    def records(self, clip):
        """The speed and latitude of every per-frame record of a clip, and its frame count."""
        out, frames = [], 0
        for cid, body in movi_chunks(clip):
            if cid.endswith("dc"):
                frames += 1
            elif cid.endswith("tx"):
                self.assertEqual(len(body), 72)
                out.append((struct.unpack_from("<f", body, 56)[0], struct.unpack_from("<f", body, 60)[0]))
        return out, frames

    def board_time(self):
        """The board's clock now, from the root's anchor (host ms, board ms, speed)."""
        host, board, speed = self.board.read("/run/clock").split()
        return (int(board) + (time.time() * 1000 - int(host)) * float(speed)) / 1000

    def clip_names(self):
        """The front clips' names without their extension (a clip being written ends in .tmp)."""
        return sorted({os.path.splitext(os.path.basename(c))[0] for c in glob.glob(self.board.path("/mnt/mmc/INF/*"))})

    def feed(self, *extra, **kw):
        # The replay takes the board's own speed: a speed of its own is not used.
        return subprocess.run([bbtest.program("boardctl"), "-r", self.board.root, "gps"] + list(extra),
                              env=dict(os.environ, BB_SIM_SPEED="1"), capture_output=True, text=True, **kw)

    def test_a_replayed_drive_sets_the_clock_once_and_the_clips_carry_its_speed(self):
        self.wait(lambda: os.path.exists(self.board.path("/dev/ttyS4.owner")), "the GPS port")
        self.wait(lambda: glob.glob(self.board.path("/mnt/mmc/INF/*.avi")), "a first clip")
        before = len(self.clock_sets())
        self.assertEqual(before, 1, "the clock chip's time at start")
        clips_before = self.clip_names()
        started = self.board_time()
        feed = self.feed(DRIVE)
        self.assertEqual(feed.returncode, 0, feed.stderr)
        ended = self.board_time()
        # The driver's thread may still be reading the port behind the feed.
        self.wait(lambda: len(self.clock_sets()) > before and "GPS Time Update." in self.output()
                  and "[EVENT] GPS Receive OK." in self.output(), "the first fix", 20.0)
        self.assertEqual(len(self.clock_sets()), before + 1, "one synchronisation")
        self.assertEqual(self.output().count("GPS Time Update."), 1)
        self.assertIn("[EVENT] GPS Receive OK.", self.output())
        # The drive was moved to the board's time: its first fix, ten seconds
        # in, reads the board clock of ten seconds after the feed began.
        t = int(self.clock_sets()[-1].split()[-1])
        self.assertLessEqual(started + 10 - 1, t)
        self.assertLessEqual(t, started + 110)
        # At the board's pace the feed's last fix, 109 s after that one, comes
        # about as much board time later (at the caller's speed of 1 it would
        # be twenty times that).
        self.assertLess(ended - t, 109 + 100)
        # Clips after the fix sort after those before it.
        self.wait(lambda: len(self.clip_names()) > len(clips_before) + 1, "clips after the fix")
        self.assertEqual(self.clip_names()[:len(clips_before)], clips_before)

        def speeds():
            best = 0.0
            for clip in glob.glob(self.board.path("/mnt/mmc/INF/*.avi")):
                recs, _ = self.records(clip)
                best = max([best] + [s for s, _ in recs])
            return best
        self.wait(lambda: speeds() >= 55.0, "a clip with the drive's top speed", 30.0)
        self.assertLessEqual(speeds(), 60.0)
        clip = next(c for c in sorted(glob.glob(self.board.path("/mnt/mmc/INF/*.avi")))
                    if any(s > 0 for s, _ in self.records(c)[0]))
        recs, frames = self.records(clip)
        self.assertEqual(len(recs), frames, "one record beside each frame")
        lat = [la for s, la in recs if s > 0]
        self.assertTrue(lat and all(3733.0 < la < 3735.0 for la in lat), lat[:5])
        probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "default=nw=1:nk=1", clip],
                               capture_output=True, text=True)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        self.assertEqual(probe.stderr, "")
        self.assertEqual(int(probe.stdout), frames)

    def test_a_drive_replayed_with_its_own_time_sets_the_clock_to_it(self):
        self.wait(lambda: os.path.exists(self.board.path("/dev/ttyS4.owner")), "the GPS port")
        before = len(self.clock_sets())
        with open(DRIVE) as f:
            feed = self.feed("-", "keep-time", input=f.read())
        self.assertEqual(feed.returncode, 0, feed.stderr)
        self.wait(lambda: len(self.clock_sets()) > before, "the first fix", 20.0)
        # The drive's fixes run from 08:00:10 to 08:01:59 UTC on 14 March 2026
        # (the time zone's offset, 0, added). The driver takes the time from
        # the first RMC after a 3D GSA it read on its own, and a slow or
        # loaded read may join the two, so the set may come with a later fix.
        t = int(self.clock_sets()[before].split()[-1])
        self.assertEqual(time.gmtime(t)[:4], (2026, 3, 14, 8))
        self.assertIn(time.gmtime(t)[4] * 60 + time.gmtime(t)[5], range(10, 120))

    def test_a_rear_camera_plugged_in_and_pulled_out_restarts_the_recording(self):
        self.wait(lambda: glob.glob(self.board.path("/mnt/mmc/INF/*_1.avi")), "a first clip")
        self.board.boardctl("rearcam", "plug")
        self.wait(lambda: "Rear IN. Record Restart!!!" in self.output(), "the camera seen")
        self.wait(lambda: glob.glob(self.board.path("/mnt/mmc/INF/*_2.avi")), "a rear clip")
        self.board.boardctl("rearcam", "unplug")
        self.wait(lambda: "Rear Out. Record Restart!!!" in self.output(), "the camera gone")
        self.assertEqual(subprocess.run([bbtest.program("boardctl"), "-r", self.board.root, "rearcam", "plug", "zz"],
                                        capture_output=True).returncode, 2)


if __name__ == "__main__":
    unittest.main()
