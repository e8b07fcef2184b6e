"""mainctl and camwriter record every kind of clip on a board root with the
settings store's values: each clip's frame rate and frame count as ffprobe
reads them, event clips holding pre-time plus length, pre-sized files never
overrun, and cardtally's sizes those of the files on the card. Impacts and
motion events follow one another, each saved and reported."""
import json
import os
import struct
import subprocess
import time
import unittest

import bbtest

EXIT_SLEEP = 82
APP_MSG_ID_UI_MANUAL = 275
APP_MSG_ID_UI_GSENSOR = 281
IPC_MSG_ID_MAINCTL_IPC_TESTER = 1002

# The settings store's model: 30 frames captured a second; time-lapse keeps
# one a second and plays 15; clips in seconds (pre-time, length).
FPS = 30
LAPSE_PLAY = 15
DRIVE, DRIVE_LAPSE, PARK_LAPSE = 60, 300, 600
EVENT, PARK, MANUAL = (10, 30), (5, 60), (10, 30)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                          "stream=r_frame_rate,nb_read_packets", "-of", "json", path],
                         check=True, capture_output=True, text=True).stdout
    s = json.loads(out)["streams"][0]
    return s["r_frame_rate"], int(s["nb_read_packets"])


class Unit:
    """One run of the real programs on a board root of its own."""

    def __init__(self, speed, settings=()):
        self.board = bbtest.Board()
        if settings:
            args = ["attach", "1", "APP-Config", "load", "1"]
            for sid, value in settings:
                args += ["set", str(sid), str(value)]
            subprocess.run([bbtest.program("setting_peer")] + args + ["update", "save", "1"], env=self.board.env,
                           check=True, capture_output=True)
        self.out = self.board.path("/tmp/mainctl.out")
        env = dict(self.board.env, BB_SIM_SPEED=str(speed), BB_DEBUG_QENBB="1")
        with open(self.out, "wb") as f:
            self.p = subprocess.Popen([self.board.path("/mnt/blackbox/bin/mainctl")], env=env, stdout=f,
                                      stderr=subprocess.STDOUT, cwd=self.board.root)
        self.queue = bbtest.SysvQueue(self.board.key, create=True)

    def close(self):
        bbtest.end_unit(self.p, self.board.root)
        self.board.close()

    def output(self):
        with open(self.out, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_output(self, test, text, after=0, timeout=30.0):
        found = bbtest.wait_for(lambda: self.output().find(text, after) >= 0, timeout=timeout, step=0.05)
        test.assertTrue(found, "no %r in:\n%s" % (text, self.output()[after:][-4000:]))
        return self.output().find(text, after) + len(text)

    def post(self, event):
        """The controller's test hook: one event posted to its loop."""
        self.queue.send(1000, struct.pack("<ii", IPC_MSG_ID_MAINCTL_IPC_TESTER, 4) + struct.pack("<i", event) +
                        bytes(796))

    def clips(self, folder):
        d = self.board.path("/mnt/mmc/" + folder)
        return sorted(n for n in os.listdir(d) if n.endswith(".avi"))

    def reserve_size(self, folder):
        d = self.board.path("/mnt/mmc/" + folder)
        sizes = {os.path.getsize(os.path.join(d, n)) for n in os.listdir(d) if n.endswith(".SYS")}
        return sizes


class RecordingKinds(unittest.TestCase):
    def start(self, speed, settings=()):
        self.unit = Unit(speed, settings)
        self.addCleanup(self.unit.close)
        return self.unit.wait_output(self, "app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)")

    def park(self, after):
        self.unit.board.boardctl("ignition", "off")
        return self.unit.wait_output(self, "app Ui msg : APP_MSG_ID_UI_ENCODING_PARK_STARTED", after)

    def events_in_a_row(self, post, stopped, n, after):
        """n events one after the other, each saved and reported before the next."""
        u = self.unit
        for k in range(n):
            post()
            after = u.wait_output(self, stopped + "(/mnt/mmc/", after, timeout=30)
        return after

    def check_clips(self, folder, rate, frames, complete_all=False):
        """Every clip of the folder at its rate and of its files' size. With
        complete_all each holds frames; otherwise the first does and the others
        (a continuous clip is cut by an event or a stop) at most as many."""
        u = self.unit
        names = u.clips(folder)
        self.assertTrue(names, folder)
        size = None
        for i, n in enumerate(names):
            path = u.board.path("/mnt/mmc/%s/%s" % (folder, n))
            got_rate, got_frames = probe(path)
            self.assertEqual(got_rate, rate, n)
            if complete_all or i == 0:
                self.assertEqual(got_frames, frames, n)
            else:
                self.assertGreaterEqual(got_frames, 1, n)
                self.assertLessEqual(got_frames, frames, n)
            # Pre-sized files: every clip ends exactly at its kind's size.
            if size is None:
                size = os.path.getsize(path)
            self.assertEqual(os.path.getsize(path), size, n)
        reserves = u.reserve_size(folder)
        if reserves:
            self.assertEqual(reserves, {size}, folder)
        return size

    def test_drive_events_and_motion_parking_clips_hold_what_the_settings_say(self):
        # Front motion detection at its highest sensitivity: 70 % (the default gives 50).
        at = self.start(20, [(48, 3)])
        u = self.unit
        # A whole drive clip first: events cut the one in progress.
        self.assertTrue(bbtest.wait_for(lambda: len(u.clips("INF")) >= 1, timeout=30))
        # Three impacts in a row and two manual events, each clip saved and reported.
        at = self.events_in_a_row(lambda: u.post(APP_MSG_ID_UI_GSENSOR), "APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED",
                                  3, at)
        at = self.events_in_a_row(lambda: u.post(APP_MSG_ID_UI_MANUAL), "APP_MSG_ID_UI_ENCODING_MANUAL_STOPPED",
                                  2, at)
        parking = self.park(at)
        u.wait_output(self, "motion detection on, thresholds 70/", at)
        at = parking
        # Three motion events while parking, one after the other.
        os.makedirs(u.board.path("/run/qenbb"), exist_ok=True)
        at = self.events_in_a_row(lambda: open(u.board.path("/run/qenbb/motion"), "w").close(),
                                  "APP_MSG_ID_UI_ENCODING_MOTION_STOPPED", 3, at)
        out = u.output()
        self.assertNotIn("reached its fixed size", out)
        self.assertNotIn("Already event", out)
        self.assertEqual(out.count("APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(/mnt/mmc/EVENT/"), 3)

        sizes = {
            "INF": self.check_clips("INF", "30/1", DRIVE * FPS),
            "EVENT": self.check_clips("EVENT", "30/1", sum(EVENT) * FPS, complete_all=True),
            "USER": self.check_clips("USER", "30/1", sum(MANUAL) * FPS, complete_all=True),
            "PARK": self.check_clips("PARK", "30/1", sum(PARK) * FPS, complete_all=True),
        }
        self.assertEqual(len(u.clips("EVENT")), 3)
        self.assertEqual(len(u.clips("PARK")), 3)

        # cardtally reports the sizes the recorder made, at the bit rate and
        # space assignment in use.
        subprocess.run([u.board.path("/mnt/blackbox/bin/cardtally")], env=u.board.env, check=True,
                       capture_output=True)
        report = u.board.read("/mnt/mmc/sd_file_count_info.csv")
        section = report.split("Bitrate(BITRATE_MIDDLE)")[1].split("Bitrate(")[0]
        rows = section.split("TypeName(DriveFirst)")[1].split("TypeName(")[0].splitlines()
        tally = {}
        for row in rows:
            cells = row.split(",")
            if len(cells) > 2 and cells[0] != "RecName" and cells[0] not in tally:
                tally[cells[0]] = int(cells[2].split(" ")[0])
        self.assertEqual(tally["INF"], sizes["INF"])
        self.assertEqual(tally["EVENT"], sizes["EVENT"])
        self.assertEqual(tally["MANUAL"], sizes["USER"])
        self.assertEqual(tally["PARK"], sizes["PARK"])

    def test_timelapse_clips_keep_one_frame_a_second(self):
        at = self.start(60, [(140, 1), (50, 1)])
        u = self.unit
        self.assertTrue(bbtest.wait_for(lambda: len(u.clips("INF")) >= 1, timeout=30))
        at = self.park(at)
        at = u.wait_output(self, "APP_MSG_ID_UI_ENCODING_PARK_TIMELAPSE_STOPPED(/mnt/mmc/PARK/", at, timeout=40)
        u.wait_output(self, "APP_MSG_ID_UI_ENCODING_PARK_TIMELAPSE_STOPPED(/mnt/mmc/PARK/", at, timeout=40)
        self.assertNotIn("reached its fixed size", u.output())
        rate = "%d/1" % LAPSE_PLAY
        self.check_clips("INF", rate, DRIVE_LAPSE)
        self.check_clips("PARK", rate, PARK_LAPSE)

    def test_a_parking_impact_is_followed_by_the_sleep_at_the_parking_time_out(self):
        # Sleep instead of power off, after a minute of parking.
        at = self.start(20, [(141, 1), (142, 1)])
        u = self.unit
        at = self.park(at)
        parked = time.monotonic()
        u.post(APP_MSG_ID_UI_GSENSOR)
        at = u.wait_output(self, "APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(/mnt/mmc/EVENT/", at)
        # No wake-up is scripted: the board sleeps on and the controller ends.
        self.assertEqual(u.p.wait(timeout=bbtest.deadline(120)), EXIT_SLEEP, u.output()[at:][-3000:])
        self.assertGreater(time.monotonic() - parked, 50)
        out = u.output()[at:]
        self.assertNotIn("skip (APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT)", out)
        self.assertIn("Park Timeout", out)
        self.assertTrue(u.board.journal()[-1].endswith(" sleep"), u.board.journal()[-3:])
        self.assertEqual(len(u.clips("EVENT")), 1)


if __name__ == "__main__":
    unittest.main()
