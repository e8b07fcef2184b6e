"""mainctl and camwriter run together from a board root's program folder; the
ignition and the supply are changed in the board files while they record."""
import os
import subprocess
import time
import unittest

import bbtest

EXIT_POWER_OFF = 80


class Supply(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.out = self.board.path("/tmp/mainctl.out")
        env = dict(self.board.env, BB_SIM_SPEED="20")
        with open(self.out, "wb") as f:
            self.p = subprocess.Popen([self.board.path("/mnt/blackbox/bin/mainctl")], env=env, stdout=f,
                                      stderr=subprocess.STDOUT, cwd=self.board.root)

    def tearDown(self):
        bbtest.end_unit(self.p, self.board.root)
        self.board.close()

    def pids(self, name):
        found = []
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/comm" % entry) as f:
                    if f.read().strip() != name:
                        continue
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if ("BB_BOARD_ROOT=" + self.board.root).encode() in f.read().split(b"\0"):
                        found.append(int(entry))
            except (OSError, ValueError):
                continue
        return found

    def output(self):
        with open(self.out, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_output(self, text, after=0, timeout=30.0):
        found = bbtest.wait_for(lambda: self.output().find(text, after) >= 0, timeout=timeout, step=0.05)
        self.assertTrue(found, "no %r in:\n%s" % (text, self.output()[after:][-4000:]))
        return self.output().find(text, after)

    def recording_drive(self):
        at = self.wait_output("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)")
        self.wait_output("Gsensor Record Mode Set - record:DRIVE", at)
        # The recorder's first clip is written.
        self.assertTrue(bbtest.wait_for(lambda: os.listdir(self.board.path("/mnt/mmc/INF")), timeout=20))
        return at

    def test_ignition_off_stops_drive_recording_and_starts_parking(self):
        self.recording_drive()
        mark = len(self.output())
        switched = time.monotonic()
        self.board.boardctl("ignition", "off")
        event = self.wait_output("[EVENT] ACC - OUT", mark)
        # The 2 s hold is counted in driver cycles, each a little under its
        # nominal period, so the wall time may fall a little short of 2 s.
        self.assertGreater(time.monotonic() - switched, 1.8, "the ignition has its hold time")
        stop = self.wait_output("Request record stop. stop type:7", event)
        stopped = self.wait_output("app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(7)", stop)
        start = self.wait_output("AppRecordStart start. startType:1, recordMode:1", stopped)
        self.wait_output("app Ui msg : APP_MSG_ID_UI_ENCODING_PARK_STARTED", start)
        self.wait_output("Gsensor Record Mode Set - record:PARK", start)
        self.assertEqual(len(self.pids("camwriter")), 1, "the same recorder records on")
        # The drive clip that was open when the stop came is finished.
        self.assertTrue(bbtest.wait_for(
            lambda: not [n for n in os.listdir(self.board.path("/mnt/mmc/INF")) if n.endswith(".tmp")], timeout=10))
        self.assertIsNone(self.p.poll())

    def test_a_lost_supply_stops_the_recorder_and_powers_the_board_off(self):
        self.recording_drive()
        mark = len(self.output())
        self.board.boardctl("voltage", "0")
        self.wait_output("[EVENT] DC - OUT(DRIVE)", mark)
        self.assertEqual(self.p.wait(timeout=bbtest.deadline(30)), EXIT_POWER_OFF, self.output()[mark:][-3000:])
        out = self.output()[mark:]
        self.assertIn("Request record poweroff stop. stop type:20", out)
        self.assertIn("app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(20)", out)
        journal = self.board.journal()
        self.assertTrue(any(l.endswith(" gpio 363 0") for l in journal))
        self.assertTrue(journal[-1].endswith(" power off"), journal[-3:])
        self.assertFalse([n for n in os.listdir(self.board.path("/mnt/mmc/INF")) if n.endswith(".tmp")])
        # A board loses its queue with the power; the host's goes too.
        self.assertFalse(bbtest.SysvQueue.exists(self.board.key), "the power-off left its message queue")


if __name__ == "__main__":
    unittest.main()
