"""wlanlink as the controller starts it: a real process in a board root with a
private queue key. The test plays the controller on the queue directly (type,
then 808 bytes) and decodes the stream record by its own offsets."""
import os
import signal
import stat
import struct
import subprocess
import sys
import unittest

import bbtest

PASS = "correct-horse-9"
NEW_PASS = "newpass99"
BUILT_IN = ("INTERFACE=ra0\n"
            "AP DRIVER=/lib/modules/8188eu.ko rtw_power_mgnt=0,/lib/modules/extra.ko\n"
            "APIP=192.168.100.1\n"
            "STREAM IP=239.0.0.9\n"
            "STREAM PORT=8554\n"
            "STREAM MNT=cam\n"
            "STREAM WIDTH=1280\n"
            "STREAM HEIGHT=720\n"
            "SSID=CAM##_##MODEL_NAME\n"
            "WPAPSK=" + PASS + "\n")
DONGLE = ("T:  Bus=01 Lev=01 Prnt=01 Port=00 Cnt=01 Dev#=  2 Spd=480  MxCh= 0\n"
          "P:  Vendor=0bda ProdID=8179 Rev= 0.00\n"
          "S:  Product=802.11n NIC\n")
ROOT_HUB = "T:  Bus=01 Lev=00 Prnt=00 Port=00 Cnt=00 Dev#=  1 Spd=480  MxCh= 1\nP:  Vendor=1d6b ProdID=0002\n"

MAINCTL, CONNECT = 1000, 9000
INFO, SUCCESS, FAIL, CONFIG_UPDATE, INSERT, REMOVE = 1177, 1164, 1165, 1169, 1170, 1171


def text(raw, off, size):
    return raw[off:off + size].split(b"\0", 1)[0].decode()


def net_configuration(ssid, password):
    return ssid.ljust(48, b"\0")[:48] + password.ljust(48, b"\0")[:48]


class Wlanlink(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.queue = bbtest.SysvQueue(self.board.key, create=True)
        self.proc = None

    def tearDown(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()
        self.board.close()

    def write(self, board_path, content):
        with open(self.board.path(board_path), "w") as f:
            f.write(content)

    def start(self, level="3"):
        env = dict(self.board.env, BB_DEBUG_WIFI=level)
        self.out = open(self.board.path("/tmp/wlanlink.out"), "w+")
        self.addCleanup(self.out.close)
        self.proc = subprocess.Popen([self.board.path("/mnt/blackbox/bin/wlanlink")], env=env,
                                     stdout=self.out, stderr=subprocess.STDOUT)

    def output(self):
        return self.board.read("/tmp/wlanlink.out")

    def request(self, mid, payload=b""):
        self.queue.send(CONNECT, struct.pack("<ii", mid, len(payload)) + payload.ljust(800, b"\0"))

    def report(self, timeout=8.0):
        m = self.queue.receive(MAINCTL, timeout=timeout)
        self.assertIsNotNone(m, "no report from wlanlink")
        mtype, raw = m
        self.assertEqual((mtype, len(raw)), (MAINCTL, 808))
        mid, size = struct.unpack_from("<ii", raw)
        return mid, size, raw[8:]

    def reports(self, count, timeout=8.0):
        got = [self.report(timeout)[0] for _ in range(count)]
        return got

    def runs(self):
        return [l.split(" ", 2)[2] for l in self.board.journal() if " run " in l]

    def gpio195(self):
        return self.board.read("/sys/class/gpio/gpio195/value").strip()

    def end(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)
        self.proc.wait(timeout=bbtest.deadline(5))
        return self.proc.returncode, self.output()

    def test_without_any_configuration_it_reports_a_failure_and_ends(self):
        os.unlink(self.board.path("/mnt/blackbox/bin/network_ap.cfg"))
        self.start()
        mid, size, _ = self.report()
        self.assertEqual((mid, size), (FAIL, 0))
        self.assertEqual(self.proc.wait(timeout=bbtest.deadline(5)), 0)
        self.assertIn("[WIFI] Can't open config file\n", self.output())
        self.assertIsNone(self.queue.receive(MAINCTL, timeout=0.1))
        self.assertEqual(self.board.read("/sys/class/gpio/gpio195/direction"), "in\n")
        self.assertFalse([l for l in self.board.journal() if "gpio 195" in l])

    def test_a_fresh_board_has_its_own_built_in_access_point(self):
        # As installed: every key, a pass phrase of this unit only, owner-only.
        path = self.board.path("/mnt/blackbox/bin/network_ap.cfg")
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        cfg = self.board.read("/mnt/blackbox/bin/network_ap.cfg")
        for key in ["INTERFACE", "AP DRIVER", "APIP", "STREAM IP", "STREAM PORT", "STREAM MNT", "SSID"]:
            self.assertIn("\n" + key + "=", "\n" + cfg)
        passes = [l[len("WPAPSK=\""):-1] for l in cfg.splitlines() if l.startswith("WPAPSK=")]
        self.assertEqual(len(passes), 1)
        self.assertTrue(8 <= len(passes[0]) <= 63 and passes[0].isprintable() and '"' not in passes[0])
        with bbtest.Board() as other:
            self.assertNotIn(passes[0], other.read("/mnt/blackbox/bin/network_ap.cfg"))
        self.start()
        mid, size, data = self.report()
        self.assertEqual((mid, size), (INFO, 484))
        self.assertEqual(text(data, 384, 48), '"BLACKBOX_TALO_FHD"')
        self.assertEqual(text(data, 432, 48), '"%s"' % passes[0])
        self.assertNotIn(passes[0], self.output())

    def test_a_session_with_the_controller(self):
        self.write("/mnt/blackbox/bin/network_ap.cfg", BUILT_IN)
        self.write("/sys/kernel/debug/usb/devices", ROOT_HUB)
        self.start()

        mid, size, info = self.report()
        self.assertEqual((mid, size), (INFO, 484))
        self.assertEqual(text(info, 0, 32), "239.0.0.9")
        self.assertEqual(struct.unpack_from("<i", info, 32)[0], 8554)
        self.assertEqual(text(info, 36, 16), "ra0")
        self.assertEqual(text(info, 52, 16), "/cam")
        self.assertEqual(info[68:272], bytes(204))  # path, name, reserved
        self.assertEqual(struct.unpack_from("<i", info, 272)[0], 1)
        self.assertEqual(text(info, 276, 32), "H264")
        self.assertEqual(struct.unpack_from("<iiiii", info, 308), (1280, 720, 512000, 15, 0))
        self.assertEqual(info[328:384], bytes(56))
        self.assertEqual(text(info, 384, 48), '"CAM_TALO_FHD"')
        self.assertEqual(text(info, 432, 48), '"%s"' % PASS)
        self.assertEqual(info[480:800], bytes(320))
        # The modules are loaded right after the report.
        self.assertTrue(bbtest.wait_for(lambda: len(self.runs()) >= 2, timeout=5))
        self.assertEqual(self.runs()[:2], ["run insmod /lib/modules/8188eu.ko rtw_power_mgnt=0",
                                           "run insmod /lib/modules/extra.ko"])

        # The controller switches Wi-Fi on; once powered, the dongle appears on the bus.
        self.request(9001)
        self.assertTrue(bbtest.wait_for(lambda: self.gpio195() == "1", timeout=5))
        self.write("/sys/kernel/debug/usb/devices", ROOT_HUB + DONGLE)
        self.assertEqual(self.reports(2), [INSERT, SUCCESS])
        self.assertEqual(self.gpio195(), "1")
        runs = self.runs()
        self.assertIn("run ifconfig ra0 192.168.100.1 netmask 255.255.255.0 up", runs)
        self.assertIn("run control_ap start 192.168.100 CAM_TALO_FHD_a1b2c3 *** 1 11", runs)
        self.assertEqual(self.board.read("/run/net/ap_psk"), PASS + "\n")

        # The dongle is pulled out.
        self.write("/sys/kernel/debug/usb/devices", ROOT_HUB)
        self.assertEqual(self.reports(2), [FAIL, REMOVE])
        self.assertEqual(self.gpio195(), "0")

        # The phone sets a new name and pass phrase, then a hostile one.
        self.request(9003, net_configuration(b"Home", NEW_PASS.encode()))
        self.assertEqual(self.reports(1), [CONFIG_UPDATE])
        user = self.board.read("/mnt/userdata/network_ap.cfg")
        self.assertTrue(user.endswith('\nSSID="CAM_Home"\nWPAPSK="%s"\n' % NEW_PASS), user)
        self.assertEqual(stat.S_IMODE(os.stat(self.board.path("/mnt/userdata/network_ap.cfg")).st_mode), 0o600)
        self.request(9003, net_configuration(b"Home\nAP DRIVER=/tmp/evil.ko", b"evilpass99"))
        self.assertEqual(self.reports(1), [CONFIG_UPDATE])
        self.assertEqual(self.board.read("/mnt/userdata/network_ap.cfg"), user)

        rc, out = self.end()
        self.assertEqual(rc, 0)
        self.assertIn("wlanlink Aborted by signal Terminated (15)..\nmainctl SIGTERM..\n", out)
        self.assertTrue(out.endswith("\n-----------------\n End Of wlanlink \n------------------\n\n"), out[-200:])
        self.assertIn("[WIFI] SSID:\"CAM_TALO_FHD\"\n", out)  # level 3 is on
        for secret in (PASS, NEW_PASS, "evilpass99"):
            self.assertNotIn(secret, out)
            self.assertFalse([l for l in self.board.journal() if secret in l])

    def test_a_signal_during_the_one_shot_connection_ends_it_at_once(self):
        self.write("/mnt/blackbox/bin/network_ap.cfg", BUILT_IN)
        self.start(level="0")
        self.assertEqual(self.report()[0], INFO)
        self.request(9004)  # the first monitor run ends; the search for the dongle begins
        self.assertTrue(bbtest.wait_for(lambda: "WIFI DONGLE is not detect" in self.output(), timeout=5))
        rc, out = self.end(signal.SIGINT)
        self.assertEqual(rc, 0)
        # At once: the search, a hundred tries 100 ms apart, ends without its verdict.
        self.assertNotIn("WIFI Dongle detect fail", out)
        self.assertIn("exit monitor\n", out)
        self.assertIn("wlanlink Aborted by signal Interrupt (2)..\nmainctl SIGINT..\n", out)
        self.assertIn("[WIFI] ap is not run\n", out)
        self.assertIn("End Of wlanlink", out)
        # Cut short, the search reports no verdict.
        self.assertIsNone(self.queue.receive(MAINCTL, timeout=0.1))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
