"""mainctl run as the board runs it: from the board root's program folder,
with stand-in programs under the names of the ones it starts and stops, its
records sent on the real message queue by an independent peer."""
import os
import signal
import struct
import subprocess
import time
import unittest

import bbtest

CHILD = bbtest.program("mainctl_test_child")
EXIT_POWER_OFF, EXIT_REBOOT = 80, 81


comm_pids = bbtest.board_pids


def queue_exists(key):
    try:
        bbtest.SysvQueue(key)
        return True
    except OSError:
        return False


class Mainctl(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.bin = self.board.path("/mnt/blackbox/bin")
        for name in ("camwriter", "wlanlink", "clipview"):
            link = os.path.join(self.bin, name)
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(CHILD, link)
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        for name in ("camwriter", "wlanlink", "clipview"):
            for pid in comm_pids(name, self.board.root):
                os.kill(pid, signal.SIGKILL)
        self.board.close()

    def start(self, *args):
        p = subprocess.Popen([os.path.join(self.bin, "mainctl")] + list(args), env=dict(self.board.env, BB_SIM_SPEED="20"),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.procs.append(p)
        return p

    def start_child(self, name):
        p = subprocess.Popen([os.path.join(self.bin, name)], env=self.board.env)
        self.procs.append(p)
        bbtest.wait_for(lambda: comm_pids(name, self.board.root))
        return p

    def read_until(self, p, text, timeout=20.0):
        out = b""
        end = time.monotonic() + bbtest.deadline(timeout)
        while text.encode() not in out and time.monotonic() < end:
            line = p.stdout.readline()
            if not line:
                break
            out += line
        self.assertIn(text, out.decode(errors="replace"))
        return out.decode(errors="replace")

    def finish(self, p, timeout=20.0):
        rest, _ = p.communicate(timeout=bbtest.deadline(timeout))
        return rest.decode(errors="replace")

    def send(self, ipc_id, payload=b""):
        text = struct.pack("<ii", ipc_id, len(payload)) + payload.ljust(800, b"\0")
        bbtest.SysvQueue(self.board.key).send(1000, text)

    def test_help_prints_the_usage_before_any_service(self):
        p = self.start("-h")
        out = self.finish(p)
        self.assertEqual(p.returncode, 0)
        for line in ("Usage: ./mainctl [OPTION]", "-h\t\t\t\t: help", "-s [Start Mode] : app start mode",
                     "PLAY\t\t\t: player"):
            self.assertIn(line + "\n", out)
        self.assertFalse(queue_exists(self.board.key))
        self.assertFalse(os.path.exists(self.board.path("/mnt/userdata/setting.cfg")))
        self.assertFalse(os.path.exists(self.board.path("/mnt/mmc/CONFIG/setting.cfg")))
        # The only thing the board was told is the GPS port's echo switch.
        journal = [l.split(" ", 2)[2] for l in self.board.journal()]
        self.assertEqual(journal[0], "sh stty -F /dev/ttyS4 -echo -echoe -echok -echoctl -echoke")
        self.assertEqual([l for l in journal if "stty" not in l], [])

    def test_terminate_tears_down_children_and_queues(self):
        self.start_child("wlanlink")
        self.start_child("clipview")
        p = self.start("-s", "PLAY")
        head = self.read_until(p, "run App Ui Thread")
        # The card-ready start has run, so every program it starts is there
        # before the teardown stops them.
        self.read_until(p, "[APP] [Elapse Middle]")
        self.assertIn("blackbox player mode.\n", head)
        self.assertIn("[APP] MAINCTL run CAMWRITER.\n", head)
        self.assertTrue(bbtest.wait_for(lambda: comm_pids("camwriter", self.board.root)))
        self.assertTrue(queue_exists(self.board.key))
        p.send_signal(signal.SIGTERM)
        # Once the teardown has begun, a second signal is ignored. (Sent
        # together, the kernel would deliver the lower-numbered SIGINT first.)
        out = self.read_until(p, "Mainctl SIGTERM..")
        p.send_signal(signal.SIGINT)
        out += self.finish(p)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(out.count("Mainctl Aborted by signal"), 1)
        self.assertNotIn("Mainctl SIGINT..", out)
        lines = [l for l in out.splitlines() if not l.startswith("[")]
        want = ["Mainctl Aborted by signal Terminated (15)..", "Mainctl SIGTERM..", "MAINCTL kill CLIPVIEW.",
                "MAINCTL kill WLANLINK.", "-" * 40, "          app stoppped in handler       ", "-" * 40]
        self.assertEqual([l for l in lines if l in want], want)
        self.assertIn("[APP] stop IPC App Thread\n", out)
        for name in ("camwriter", "wlanlink", "clipview"):
            self.assertEqual(comm_pids(name, self.board.root), [], name)
        self.assertFalse(queue_exists(self.board.key))
        ipcs = subprocess.run(["ipcs", "-q"], capture_output=True, text=True).stdout
        self.assertNotIn("0x%08x" % self.board.key, ipcs)

    def test_reset_record_powers_the_board_off(self):
        self.start_child("wlanlink")
        p = self.start()
        self.read_until(p, "run App Ui Thread")
        self.send(1003)  # IPC_MSG_ID_MAINCTL_RESET
        out = self.finish(p)
        self.assertEqual(p.returncode, EXIT_POWER_OFF)
        for line in ("mainctl DeviceDrvWatchdogOff", "mainctl AppDestroy", "mainctl unregister_signal",
                     "mainctl DeInit", "MAINCTL kill WLANLINK.", "      End Of Blackbox Application(1)   ",
                     "System power off(0)"):
            self.assertIn(line + "\n", out)
        self.assertEqual(comm_pids("wlanlink", self.board.root), [])
        self.assertFalse(queue_exists(self.board.key))
        journal = self.board.journal()
        self.assertTrue(journal[-1].endswith(" power off"), journal[-3:])
        self.assertIn("attr /sys/devices/platform/pmic-watchdog/force 2000", "\n".join(journal))

    def test_power_off_held_by_the_supply_becomes_a_reboot(self):
        self.board.boardctl("set", "/run/dc_in", "1")
        p = self.start()
        self.read_until(p, "run App Ui Thread")
        self.send(1002, struct.pack("<i", 102))  # the test hook posts the power-off event
        out = self.finish(p)
        self.assertEqual(p.returncode, EXIT_REBOOT)
        for n in range(6):
            self.assertIn("System power off(%d)\n" % n, out)
        self.assertIn("System reboot(Tried power off. but system alive because of DC in)\n", out)
        journal = "\n".join(self.board.journal())
        self.assertIn("attr /sys/devices/platform/pmic-watchdog/enable 0", journal)
        self.assertLess(journal.index("enable 0"), journal.index("sh reboot -nf"))
        self.assertTrue(journal.endswith(" reboot"))


if __name__ == "__main__":
    unittest.main()
