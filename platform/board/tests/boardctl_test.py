"""boardctl makes a board root and changes its values while programs run."""
import calendar
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import tty
import unittest

import bbtest


def nmea(body):
    s = 0
    for c in body:
        s ^= ord(c)
    return "$%s*%02X" % (body, s)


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
            b.boardctl("gpio", "200", "0")
            self.assertEqual(b.read("/sys/class/gpio/gpio200/value"), "0\n")
            b.boardctl("set", "/sys/devices/virtual/thermal/thermal_zone0/temp", "81000")
            got = subprocess.run([bbtest.program("boardctl"), "-r", b.root, "get",
                                  "/sys/devices/virtual/thermal/thermal_zone0/temp"], capture_output=True, text=True)
            self.assertEqual(got.stdout, "81000\n")

    def test_init_on_a_root_puts_its_inputs_back_and_keeps_the_rest(self):
        with bbtest.Board() as b:
            b.boardctl("ignition", "off")
            b.boardctl("voltage", "0")
            b.boardctl("set", "/sys/devices/virtual/thermal/thermal_zone0/temp", "81000")
            b.boardctl("set", "/run/dc_in", "1")
            subprocess.run([bbtest.program("boardctl"), "-r", b.root, "card", "remove"], capture_output=True)
            with open(b.path("/mnt/mmc/keep.txt"), "w") as f:
                f.write("x")
            subprocess.run([bbtest.program("boardctl"), "init", b.root], check=True, capture_output=True)
            self.assertEqual(b.read("/sys/devices/platform/soc/gpiokey/acc_raw"), "0\n")
            self.assertEqual(b.read("/sys/devices/platform/gpadc_iio/gp1data"), "1633\n")
            self.assertEqual(b.read("/sys/devices/platform/soc/sdc0/sunxi_insert"), "inserted\n")
            self.assertTrue(os.path.exists(b.path("/dev/mmcblk0p1")))
            self.assertFalse(os.path.exists(b.path("/run/dc_in")))
            self.assertEqual(b.read("/sys/devices/virtual/thermal/thermal_zone0/temp"), "81000\n")
            self.assertEqual(b.read("/mnt/mmc/keep.txt"), "x")

    def test_voltage_is_written_as_the_controller_will_report_it(self):
        with bbtest.Board() as b:
            # The driver truncates to mV, then takes 0.25 V (0.4 V above 18 V)
            # and 0.1 V off: the lowest reading that reports the voltage.
            for volts, adc in (("12.6", "1633"), ("12.0", "1549"), ("24.0", "3198"), ("0", "0")):
                b.boardctl("voltage", volts)
                self.assertEqual(b.read("/sys/devices/platform/gpadc_iio/gp1data"), adc + "\n", volts)

    def test_wrong_invocations_are_refused_with_their_reason(self):
        with bbtest.Board() as b:
            outside = tempfile.mkdtemp(prefix="bbnotroot.")
            with open(os.path.join(outside, "file"), "w") as f:
                f.write("mine")
            cases = [
                (["fly"], 2, "unknown verb 'fly'"),
                (["ignition", "maybe"], 2, "'maybe' is neither on nor off"),
                (["voltage", "abc"], 2, "'abc' is not a number of volts"),
                (["voltage", "41"], 2, "from 0 to 40"),
                (["voltage"], 2, "usage: boardctl voltage VOLTS"),
                (["gpio", "../x", "1"], 2, "no GPIO '../x' (it has 0 131 "),
                (["gpio", "7", "1"], 2, "no GPIO '7'"),
                (["gpio", "200", "2"], 2, "0 or 1, not '2'"),
                (["set", "rel", "1"], 2, "'rel' is not a board path"),
                (["set", "/../escape", "1"], 2, "leaves the board root"),
                (["get", "/../../etc/hostname"], 2, "leaves the board root"),
                (["get", "/bin/sh"], 2, "leads out of the board root"),
                (["get", "/no/such"], 1, "cannot read " + b.root + "/no/such"),
                (["volume", "sda"], 1, "no volume 'sda' (the board has mmcblk0p1)"),
                (["volume", "mmcblk0p1", "ro"], 2, "'ro' is not KEY=VALUE"),
                (["card", "eject"], 2, "'eject' is neither remove nor insert"),
                (["card", "insert"], 1, "a card is in the slot already"),
                (["shock", "9"], 2, "not a peak in g"),
                (["shock"], 1, "the shock went unfelt"),
                (["motion"], 1, "the motion went unseen"),
                (["-r", outside, "journal"], 2, outside + " is not a board root"),
                (["-r"], 2, "-r needs a folder"),
                (["init", outside], 1, outside + " is not empty and not a board root"),
            ]
            for args, code, reason in cases:
                if args[0] not in ("-r", "init"):
                    args = ["-r", b.root] + args
                r = subprocess.run([bbtest.program("boardctl")] + args, capture_output=True, text=True)
                self.assertEqual(r.returncode, code, (args, r.stderr))
                self.assertIn(reason, r.stderr, args)
            self.assertFalse(os.path.exists(os.path.join(os.path.dirname(b.root), "escape")))
            self.assertFalse(os.path.exists(b.path("/run/i2c/i2c-3.shock")))
            self.assertFalse(os.path.exists(b.path("/run/qenbb/motion")))
            self.assertEqual(os.listdir(outside), ["file"])
            shutil.rmtree(outside)
        r = subprocess.run([bbtest.program("boardctl"), "journal"], capture_output=True, text=True,
                           env={k: v for k, v in os.environ.items() if k != "BB_BOARD_ROOT"})
        self.assertEqual(r.returncode, 2)
        self.assertIn("no board root", r.stderr)
        for flag in ("-h", "--help"):
            r = subprocess.run([bbtest.program("boardctl"), flag], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0)
            self.assertIn("boardctl [-r DIR] shock [G]", r.stdout)

    def test_a_key_press_holds_its_lines_low_then_releases_them(self):
        with bbtest.Board() as b:
            lines = ["/sys/class/gpio/gpio%d/value" % n for n in (200, 199, 201)]
            self.assertEqual([b.read(l) for l in lines], ["1\n"] * 3, "the buttons rest released")
            p = subprocess.Popen([bbtest.program("boardctl"), "-r", b.root, "key", "format", "hold", "1500"])
            self.assertTrue(bbtest.wait_for(lambda: [b.read(l) for l in lines] == ["1\n", "0\n", "0\n"], 2.0))
            self.assertEqual(p.wait(timeout=bbtest.deadline(10)), 0)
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

    def test_a_replayed_drive_reads_the_board_clocks_time_unless_kept(self):
        with bbtest.Board() as b:
            # This test owns the GPS port, as the controller would.
            master, far = os.openpty()
            self.addCleanup(os.close, master)
            self.addCleanup(os.close, far)
            tty.setraw(far)
            os.symlink(os.ttyname(far), b.path("/dev/ttyS4"))
            with open(b.path("/dev/ttyS4.owner"), "w") as f:
                f.write("%d\n" % os.getpid())
            # The board's clock stands at 23:59:58 on 4 July 2031 (its anchor
            # lies ahead of the host's time) and runs a hundred times faster.
            board = calendar.timegm((2031, 7, 4, 23, 59, 58))
            host = int(time.time() * 1000) + 3600 * 1000
            with open(b.path("/run/clock"), "w") as f:
                f.write("%d %d 100\n" % (host, board * 1000))
            drive = [nmea("GPGGA,080000.00,3733.7800,N,12658.9200,E,1,08,1.01,38.2,M,18.5,M,,"),
                     nmea("GPGSA,A,3,03,07,08,11,19,22,30,31,,,,,1.82,1.01,1.51"),
                     nmea("GPRMC,080000.00,A,3733.7800,N,12658.9200,E,10.0,45.0,140326,,,A"),
                     nmea("GPRMC,080001.00,A,3733.7900,N,12658.9300,E,10.0,45.0,140326,,,A"),
                     nmea("GPRMC,080002,A,3733.8000,N,12658.9400,E,10.0,45.0,140326,,,A"),
                     nmea("GPZDA,080003.00,14,03,2026,00,00"),
                     nmea("GPGGA,080002.50,,,,,0,00,99.99,,,,,,"),
                     nmea("GPRMC,,V,,,,,,,,,,N"),
                     nmea("GPRMC,080004.00,A,3733.8100,N,12658.9500,E,10.0,45.0,140326,,,A")[:-2] + "00",
                     nmea("PUBX,00,080004.00,3733.8100,N")]
            moved = [nmea("GPGGA,235958.00,3733.7800,N,12658.9200,E,1,08,1.01,38.2,M,18.5,M,,"),
                     drive[1],
                     nmea("GPRMC,235958.00,A,3733.7800,N,12658.9200,E,10.0,45.0,040731,,,A"),
                     nmea("GPRMC,235959.00,A,3733.7900,N,12658.9300,E,10.0,45.0,040731,,,A"),
                     nmea("GPRMC,000000,A,3733.8000,N,12658.9400,E,10.0,45.0,050731,,,A"),
                     nmea("GPZDA,000001.00,05,07,2031,00,00"),
                     nmea("GPGGA,000000.50,,,,,0,00,99.99,,,,,,"),
                     drive[7], drive[8], drive[9]]
            log = b.path("/tmp/drive.nmea")
            with open(log, "w") as f:
                f.write("\n".join(drive) + "\n")

            def replay(*extra):
                r = subprocess.run([bbtest.program("boardctl"), "-r", b.root, "gps", log] + list(extra),
                                   capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 0, r.stderr)
                got = b""
                while select.select([master], [], [], 0)[0]:
                    got += os.read(master, 4096)
                return got.decode().split("\r\n")

            self.assertEqual(replay(), moved + [""])
            self.assertEqual(replay("keep-time"), drive + [""])

            r = subprocess.run([bbtest.program("boardctl"), "-r", b.root, "gps", log, "keep"], capture_output=True,
                               text=True)
            self.assertEqual((r.returncode, r.stderr.count("\n")), (2, 1), r.stderr)
            ended = subprocess.Popen(["true"])
            ended.wait()
            with open(b.path("/dev/ttyS4.owner"), "w") as f:
                f.write("%d\n" % ended.pid)
            r = subprocess.run([bbtest.program("boardctl"), "-r", b.root, "gps", log], capture_output=True, text=True)
            self.assertEqual(r.returncode, 1)
            self.assertIn("/dev/ttyS4 was left by a program that has ended", r.stderr)
            self.assertFalse(select.select([master], [], [], 0)[0], "nothing written")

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
