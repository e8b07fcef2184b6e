"""The real mainctl and camwriter across the parking sleep cycle: parking with
the sleep setting on, the sleep entered at the parking time-out, scripted
wake-ups (by the timer, by a shock, with no reason), each restart of parking
confirmed by the recorder and followed by more than the start watch's time,
with no reset."""
import os
import struct
import subprocess
import unittest

import bbtest

EXIT_SLEEP = 82
APP_MSG_ID_UI_GSENSOR = 281
WATCH_S = 60  # the start watch timer
EVENT_S = 30  # an event clip's length after its trigger, at the clock's real speed


class ParkingWake(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        # Sleep instead of power off, one minute of parking before each sleep.
        subprocess.run([bbtest.program("setting_peer"), "attach", "1", "APP-Config", "load", "1", "set", "141", "1",
                        "set", "142", "1", "update", "save", "1"], env=self.board.env, check=True,
                       capture_output=True)
        # The wake-ups, one a sleep: the timer (back to sleep at once), a
        # shock, then one with no reason the controller takes for motion.
        with open(self.board.path("/run/wakeup"), "w") as f:
            f.write("seconds=1800\nseconds=300 shock=1 gint=1\n-\n")
        self.out = self.board.path("/tmp/mainctl.out")
        # The board's clock at real speed: the controller tells a wake with
        # no reason from an early one by no time (2 s at most) passing on the
        # clock between its entry into the sleep and its reading of the clock
        # chip after it. At 20 times real speed the host's own work in that
        # span (the shell commands around the suspend) reads as seconds once
        # it takes 100 ms, and the wake as one by a shock.
        with open(self.out, "wb") as f:
            self.p = subprocess.Popen([self.board.path("/mnt/blackbox/bin/mainctl")],
                                      env=dict(self.board.env, BB_SIM_SPEED="1"), stdout=f,
                                      stderr=subprocess.STDOUT, cwd=self.board.root)
        self.addCleanup(self.board.close)
        self.addCleanup(bbtest.end_unit, self.p, self.board.root)

    def output(self):
        with open(self.out, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_output(self, text, after=0, timeout=30.0):
        found = bbtest.wait_for(lambda: self.output().find(text, after) >= 0, timeout=timeout, step=0.1)
        self.assertTrue(found, "no %r in:\n%s" % (text, self.output()[after:][-5000:]))
        return self.output().find(text, after) + len(text)

    def events(self):
        return sorted(n for n in os.listdir(self.board.path("/mnt/mmc/EVENT")) if n.endswith(".avi"))

    def restarted(self, wake_type, after):
        """A wake-up that restarts parking: the recorder confirms it and the
        controller takes the drivers back to parking."""
        at = self.wait_output("[Wakeup] Fast Wakeup Record start", after, timeout=WATCH_S + 40)
        at = self.wait_output("[Elapse Encoder Start]", at)
        self.assertIn("wakeuptype:%d" % wake_type, self.output()[at:at + 40])
        at = self.wait_output("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)", at)
        return self.wait_output("Gsensor Record Mode Set - record:PARK", at)

    def test_parking_goes_on_after_each_wake_and_a_shock_wake_saves_its_event(self):
        at = self.wait_output("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)")
        self.board.boardctl("ignition", "off")
        at = self.wait_output("app Ui msg : APP_MSG_ID_UI_ENCODING_PARK_STARTED", at)

        # The shock wake: the timer wake before it only sleeps again.
        at = self.restarted(3, at)
        at = self.wait_output("APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(/mnt/mmc/EVENT/", at, timeout=EVENT_S + 30)
        self.assertEqual(len(self.events()), 1)

        # Past the watch time the unit sleeps again at its parking time-out
        # and wakes with no reason: parking again, and an impact is saved.
        at = self.restarted(4, at)
        queue = bbtest.SysvQueue(self.board.key)
        queue.send(1000, struct.pack("<iii", 1002, 4, APP_MSG_ID_UI_GSENSOR) + bytes(796))
        at = self.wait_output("APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(/mnt/mmc/EVENT/", at, timeout=EVENT_S + 30)
        self.assertEqual(len(self.events()), 2)

        # No wake-up left: the board sleeps on and the controller ends.
        self.assertEqual(self.p.wait(timeout=bbtest.deadline(WATCH_S + 60)), EXIT_SLEEP, self.output()[at:][-4000:])
        out = self.output()
        self.assertNotIn("didn't response", out)
        self.assertNotIn("system reset", out)
        self.assertEqual(out.count("[Wakeup] Fast Wakeup Record start"), 2)
        journal = self.board.journal()
        self.assertTrue(journal[-1].endswith(" sleep"), journal[-3:])
        self.assertFalse(any(l.endswith(" reboot") for l in journal))


if __name__ == "__main__":
    unittest.main()
