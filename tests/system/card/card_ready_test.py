"""The whole system on a fresh board root, started as scripts/demo.sh starts
it: the card is found ready, mainctl starts wlanlink and camwriter, clips
land in the card's INF folder and ffprobe reads them; the card taken out or
put in, as boardctl's card slot does it, stops the recording and reboots."""
import glob
import os
import signal
import subprocess
import time
import unittest

import bbtest

EXIT_REBOOT = 81


class CardReady(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.log = self.board.path("/run/mainctl.out")
        self.proc = None

    def tearDown(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for name in ("camwriter", "wlanlink", "clipmend"):
            for pid in bbtest.board_pids(name, self.board.root):
                os.kill(pid, signal.SIGKILL)
        self.board.close()

    def start(self, **env):
        with open(self.log, "wb") as out:
            self.proc = subprocess.Popen([self.board.path("/mnt/blackbox/bin/mainctl")],
                                         env=dict(self.board.env, **env), stdout=out, stderr=subprocess.STDOUT)

    def output(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def wait_output(self, text, timeout=20.0):
        self.assertTrue(bbtest.wait_for(lambda: text in self.output(), timeout, 0.05), text)

    def wait_exit(self, timeout=30.0):
        try:
            return self.proc.wait(bbtest.deadline(timeout))
        except subprocess.TimeoutExpired:
            self.fail("mainctl still runs:\n" + self.output()[-3000:])

    def clips(self):
        return sorted(glob.glob(self.board.path("/mnt/mmc/INF/*_INF_1.avi")))

    def test_fresh_board_records_clips_until_the_card_is_taken_out(self):
        self.start(BB_SIM_SPEED="20")
        self.assertTrue(bbtest.wait_for(self.clips, 60.0, 0.1), self.output()[-3000:])
        self.assertIn("sh /mnt/blackbox/bin/wlanlink &", "\n".join(self.board.journal()))
        clip = self.clips()[0]
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                                "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of",
                                "default=noprint_wrappers=1", clip], capture_output=True, text=True)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        fields = dict(line.split("=", 1) for line in probe.stdout.split())
        self.assertEqual(fields["codec_name"], "mjpeg")
        self.assertEqual((fields["width"], fields["height"]), ("1920", "1080"))
        self.assertGreater(int(fields["nb_read_frames"]), 0)
        out = self.output()
        self.assertIn("[EVENT] SD STATUS(SD0:1,15168M,SD1:-1,0M)", out)
        self.assertIn("[APP] [Elapse Middle]", out)

        # Out during the recording: the recording stops, then the unit reboots.
        finished = set(self.clips())
        self.board.boardctl("card", "remove")
        self.assertEqual(self.wait_exit(), EXIT_REBOOT)
        out = self.output()
        self.assertIn("[EVENT] SD0 REMOVE", out)
        self.assertIn("AppRecordStop start. lcd:1, audio:1, notification:1, record:0, type:9", out)
        self.assertLess(out.index("[EVENT] SD0 REMOVE"), out.index("Request record stop. stop type:9"))
        self.assertTrue(self.board.journal()[-1].endswith(" reboot"))
        self.assertTrue(finished.issubset(set(self.clips())))

    def test_no_card_is_announced_and_a_card_put_in_reboots(self):
        self.board.boardctl("card", "remove")
        self.start()
        self.wait_output("[APP] SD0 error. status:0\n")
        out = self.output()
        self.assertIn("[EVENT] SD0 EMPTY", out)
        self.assertIn("sdcard detection failed, re insert!!", out)
        self.assertNotIn("camwriter &", out)
        self.assertEqual(bbtest.board_pids("camwriter", self.board.root), [])
        self.assertEqual(os.listdir(self.board.path("/mnt/mmc")), ["CONFIG"])

        self.board.boardctl("card", "insert")
        self.assertEqual(self.wait_exit(), EXIT_REBOOT)
        out = self.output()
        self.assertIn("[EVENT] SD0 READY", out)
        self.assertNotIn("camwriter &", out)


if __name__ == "__main__":
    unittest.main()
