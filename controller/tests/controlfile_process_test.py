"""The card's control files whose effect ends or redirects the controller,
run as the board runs it: mainctl from the board root's program folder, with
a stand-in recorder under the recorder's name."""
import os
import signal
import subprocess
import time
import unittest

import bbtest

CHILD = bbtest.program("mainctl_test_child")
EXIT_REBOOT = 81


class ControlFiles(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.bin = self.board.path("/mnt/blackbox/bin")
        for name in ("camwriter", "wlanlink"):
            os.unlink(os.path.join(self.bin, name))
            os.symlink(CHILD, os.path.join(self.bin, name))
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.kill_children()
        self.board.close()

    def kill_children(self):
        for name in ("camwriter", "wlanlink"):
            for pid in bbtest.board_pids(name, self.board.root):
                os.kill(pid, signal.SIGKILL)

    def card(self, path, text=""):
        with open(self.board.path(path), "w") as f:
            f.write(text)

    def exists(self, path):
        return os.path.exists(self.board.path(path))

    def start(self, env=None):
        self.proc = subprocess.Popen([os.path.join(self.bin, "mainctl")], env=dict(self.board.env, **(env or {})),
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return self.proc

    def read_until(self, text, timeout=20.0):
        out = b""
        end = time.monotonic() + bbtest.deadline(timeout)
        while text.encode() not in out and time.monotonic() < end:
            line = self.proc.stdout.readline()
            if not line:
                break
            out += line
        self.assertIn(text, out.decode(errors="replace"))
        return out.decode(errors="replace")

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        out, _ = self.proc.communicate(timeout=bbtest.deadline(20))
        self.assertEqual(self.proc.returncode, 1)
        return out.decode(errors="replace")

    def journal(self):
        return [l.split(" ", 2)[2] for l in self.board.journal()]

    def test_clear_removes_calibration_and_both_configurations_then_reboots(self):
        files = ["/mnt/mmc/CONFIG/clear.txt", "/mnt/userdata/pointercal", "/mnt/userdata/config.bin",
                 "/mnt/mmc/CONFIG/config.bin"]
        for f in files:
            self.card(f, "x\n")
        self.start({"TSLIB_CALIBFILE": "/mnt/userdata/pointercal"})
        self.proc.wait(timeout=bbtest.deadline(30))
        # The Wi-Fi manager it started keeps the output pipe open.
        self.kill_children()
        out = self.proc.stdout.read().decode(errors="replace")
        self.assertEqual(self.proc.returncode, EXIT_REBOOT, out[-2000:])
        for f in files:
            self.assertFalse(self.exists(f), f)
        for line in ("/mnt/mmc/CONFIG/clear.txt clear file delete success.",
                     "/mnt/userdata/pointercal calibration file delete success.",
                     "/mnt/userdata/config.bin internal config file delete success.",
                     "/mnt/mmc/CONFIG/config.bin mmc config file delete success."):
            self.assertIn(line, out)
        self.assertIn("sh reboot -nf", self.journal())
        self.assertFalse(any("camwriter" in l for l in self.journal()))

    def test_initconfig_writes_the_default_settings_keeping_the_time_zone_then_does_nothing_more(self):
        self.card("/mnt/mmc/initconfig.txt")
        self.card("/mnt/mmc/gmt.txt", "+09:00\n")
        self.start()
        out = self.read_until("Make init Config File\n")
        self.assertIn("[APP] Read GMT Time:+09:00, +32400(9:0)", out)
        cfg = self.board.read("/mnt/mmc/CONFIG/setting.cfg")
        # Saved with the defaults, but with the card's time zone, not UTC's row 14.
        self.assertIn("\nTIME_ZONE=", cfg)
        self.assertNotIn("\nTIME_ZONE=14\n", cfg)
        # The check ran last in the start: nothing after it has run, so no
        # recorder was started; the file stays on the card.
        rest = self.stop()
        self.assertNotIn("AppRecordStart", out + rest)
        self.assertFalse(any("camwriter &" in l for l in self.journal()))
        self.assertEqual(bbtest.board_pids("camwriter", self.board.root), [])
        self.assertTrue(self.exists("/mnt/mmc/initconfig.txt"))

    def test_system_log_takes_the_standard_output_at_the_recording_start(self):
        self.card("/mnt/mmc/CONFIG/systemlog.txt")
        self.start()
        self.read_until("System Log Generate. /mnt/mmc/CONFIG/systemlog.txt")
        self.assertTrue(bbtest.wait_for(
            lambda: "AppRecordStart end." in self.board.read("/mnt/mmc/CONFIG/systemlog.txt")))
        self.stop()

    def test_factory_starts_the_recorder_with_its_factory_options(self):
        self.card("/mnt/mmc/CONFIG/factory.txt")
        self.start()
        self.read_until("Factory Mode Enable. /mnt/mmc/CONFIG/factory.txt")
        pids = bbtest.wait_for(lambda: bbtest.board_pids("camwriter", self.board.root))
        self.assertEqual(len(pids), 1)
        with open("/proc/%d/cmdline" % pids[0], "rb") as f:
            argv = f.read().split(b"\0")[:-1]
        self.assertEqual(argv[0], self.board.path("/mnt/blackbox/bin/camwriter").encode())
        self.assertEqual(argv[1:], [b"-r2", b"-c2", b"-f1"])
        self.assertIn("sh /mnt/blackbox/bin/camwriter -r2 -c2 -f1 &", self.journal())
        self.stop()


if __name__ == "__main__":
    unittest.main()
