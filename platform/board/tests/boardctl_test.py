"""boardctl makes a board root and changes its values while programs run."""
import os
import subprocess
import sys
import unittest

import bbtest


class Boardctl(unittest.TestCase):
    def test_init_makes_a_complete_root_and_verbs_change_values(self):
        with bbtest.Board() as b:
            for p in ["/mnt/mmc/CONFIG", "/mnt/userdata", "/mnt/blackbox/bin", "/run/journal.log",
                      "/sys/devices/platform/gpadc_iio/gp1data", "/proc/meminfo", "/bin/reboot", "/bin/sh"]:
                self.assertTrue(os.path.exists(b.path(p)), p)
            self.assertEqual(os.path.realpath(b.path("/dev/null")), "/dev/null")
            self.assertEqual(b.read("/sys/devices/platform/soc/gpiokey/acc_raw"), "0\n")
            b.boardctl("ignition", "off")
            self.assertEqual(b.read("/sys/devices/platform/soc/gpiokey/acc_raw"), "1\n")
            b.boardctl("ignition", "on")
            self.assertEqual(b.read("/sys/devices/platform/soc/gpiokey/acc_raw"), "0\n")
            # 12.0 V before the driver's corrections: (12000 - 9000) * 14 / 100 + 1080
            b.boardctl("voltage", "12.0")
            self.assertEqual(b.read("/sys/devices/platform/gpadc_iio/gp1data"), "1500\n")
            b.boardctl("voltage", "24.0")
            self.assertEqual(b.read("/sys/devices/platform/gpadc_iio/gp1data"), "3130\n")
            b.boardctl("gpio", "200", "0")
            self.assertEqual(b.read("/sys/class/gpio/gpio200/value"), "0\n")
            b.boardctl("set", "/sys/devices/virtual/thermal/thermal_zone0/temp", "81000")
            got = subprocess.run([bbtest.program("boardctl"), "-r", b.root, "get",
                                  "/sys/devices/virtual/thermal/thermal_zone0/temp"], capture_output=True, text=True)
            self.assertEqual(got.stdout, "81000\n")

    def test_init_keeps_existing_values_and_bad_verbs_fail(self):
        with bbtest.Board() as b:
            b.boardctl("ignition", "off")
            subprocess.run([bbtest.program("boardctl"), "init", b.root], check=True)
            self.assertEqual(b.read("/sys/devices/platform/soc/gpiokey/acc_raw"), "1\n")
            for args in (["ignition", "maybe"], ["voltage", "x"], ["gpio", "../x", "1"], ["set", "rel", "1"], ["fly"]):
                r = subprocess.run([bbtest.program("boardctl"), "-r", b.root] + args, capture_output=True)
                self.assertEqual(r.returncode, 2, args)
            r = subprocess.run([bbtest.program("boardctl"), "-r", b.root, "set", "/../escape", "1"], capture_output=True)
            self.assertEqual(r.returncode, 1)
            self.assertFalse(os.path.exists(os.path.join(os.path.dirname(b.root), "escape")))
        r = subprocess.run([bbtest.program("boardctl"), "journal"], capture_output=True,
                           env={k: v for k, v in os.environ.items() if k != "BB_BOARD_ROOT"})
        self.assertEqual(r.returncode, 2)

    def test_a_key_press_holds_its_lines_low_then_releases_them(self):
        with bbtest.Board() as b:
            lines = ["/sys/class/gpio/gpio%d/value" % n for n in (200, 199, 201)]
            self.assertEqual([b.read(l) for l in lines], ["1\n"] * 3, "the buttons rest released")
            p = subprocess.Popen([bbtest.program("boardctl"), "-r", b.root, "key", "format", "hold", "1500"])
            self.assertTrue(bbtest.wait_for(lambda: [b.read(l) for l in lines] == ["1\n", "0\n", "0\n"], 2.0))
            self.assertEqual(p.wait(timeout=10), 0)
            self.assertEqual([b.read(l) for l in lines], ["1\n"] * 3)
            for args in (["key", "horn", "short"], ["key", "manual", "hold", "0"], ["key", "manual", "hold", "5x"],
                         ["key", "manual", "tap"], ["key", "manual", "short", "5"]):
                r = subprocess.run([bbtest.program("boardctl"), "-r", b.root] + args, capture_output=True)
                self.assertEqual(r.returncode, 2, args)
            self.assertEqual([b.read(l) for l in lines], ["1\n"] * 3)
            # The unit keeps its pass phrase when its root is made again.
            cfg = b.read("/mnt/blackbox/bin/network_ap.cfg")
            subprocess.run([bbtest.program("boardctl"), "init", b.root], check=True)
            self.assertEqual(b.read("/mnt/blackbox/bin/network_ap.cfg"), cfg)

    def test_the_card_is_taken_out_and_put_back(self):
        with bbtest.Board() as b:
            def run(*args):
                return subprocess.run([bbtest.program("boardctl"), "-r", b.root] + list(args),
                                      capture_output=True, text=True)
            self.assertEqual(run("card", "insert").returncode, 1)
            r = run("card", "remove")
            self.assertEqual(r.returncode, 0)
            # No program listens for the events here: said, not refused.
            self.assertIn("no one takes the board's hot-plug events", r.stderr)
            self.assertFalse(os.path.exists(b.path("/dev/mmcblk0")))
            self.assertFalse(os.path.exists(b.path("/dev/mmcblk0p1")))
            self.assertEqual(b.read("/sys/devices/platform/soc/sdc0/sunxi_insert"), "removed\n")
            self.assertEqual(run("card", "remove").returncode, 1)
            self.assertEqual(run("card", "fly").returncode, 2)
            self.assertEqual(run("card", "insert").returncode, 0)
            self.assertEqual(os.path.getsize(b.path("/dev/mmcblk0")), 31116288 * 512)
            with open(b.path("/dev/mmcblk0"), "rb") as f:
                mbr = f.read(512)
            self.assertEqual((mbr[450], mbr[510:512]), (0x0C, b"\x55\xaa"))
            self.assertEqual(b.read("/sys/devices/platform/soc/sdc0/sunxi_insert"), "inserted\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
