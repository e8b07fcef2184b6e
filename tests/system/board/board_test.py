"""The controller with its recorder on a board root, as a user meets them:
one instance per board root and queue key, the programs of the board ended
with it on a power-off or reboot, the demo script behaving as the unit does,
and clips made by hand with `boardctl shock` and `boardctl motion`."""
import os
import signal
import subprocess
import time
import unittest

import bbtest
from phonetest import free_port, listening, stop_process

EXIT_POWER_OFF, EXIT_REBOOT, EXIT_TAKEN = 80, 81, 83
PROGRAMS = ("mainctl", "camwriter", "wlanlink")


def clips(board, folder, ext=".avi"):
    try:
        return sorted(n for n in os.listdir(board.path("/mnt/mmc/" + folder)) if n.endswith(ext))
    except FileNotFoundError:
        return []


def alive(board):
    return [p for name in PROGRAMS for p in bbtest.board_pids(name, board.root)]


def decode_warnings(path):
    r = subprocess.run(["ffmpeg", "-nostdin", "-v", "warning", "-i", path, "-f", "null", "-"],
                       capture_output=True, text=True)
    return r.stderr


class Controller:
    """mainctl from the board root's program folder, its output kept."""

    def __init__(self, board, key=None, port=None, speed="20"):
        self.board = board
        self.out = board.path("/tmp/mainctl.%d.out" % time.monotonic_ns())
        env = dict(board.env, BB_SIM_SPEED=speed, BB_HTTP_PORT=str(port or free_port()))
        if key is not None:
            env["BB_IPC_KEY"] = str(key)
        with open(self.out, "wb") as f:
            self.p = subprocess.Popen([board.path("/mnt/blackbox/bin/mainctl")], env=env, stdout=f,
                                      stderr=subprocess.STDOUT, cwd=board.root)

    def output(self):
        with open(self.out, "rb") as f:
            return f.read().decode(errors="replace")

    def stop(self):
        stop_process(self.p)


class BoardTest(unittest.TestCase):
    def setUp(self):
        self.boards = []
        self.controllers = []

    def tearDown(self):
        for c in self.controllers:
            c.stop()
        for b in self.boards:
            for pid in alive(b):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            b.close()

    def board(self):
        b = bbtest.Board()
        self.boards.append(b)
        return b

    def controller(self, board, **kw):
        c = Controller(board, **kw)
        self.controllers.append(c)
        return c

    def wait_clips(self, board, folder, n, ctl, timeout=30):
        got = bbtest.wait_for(lambda: len(clips(board, folder)) >= n, timeout=timeout, step=0.05)
        self.assertTrue(got, "no %d clips in %s:\n%s" % (n, folder, ctl.output()[-3000:]))

    def wait_text(self, ctl, text, after=0, timeout=30):
        got = bbtest.wait_for(lambda: ctl.output().find(text, after) >= 0, timeout=timeout, step=0.05)
        self.assertTrue(got, "no %r in:\n%s" % (text, ctl.output()[after:][-3000:]))
        return ctl.output().find(text, after)

    def test_one_instance_one_clock_and_a_power_off_ends_every_program(self):
        b = self.board()
        first = self.controller(b)
        self.wait_clips(b, "INF", 1, first)
        self.assertNotIn("No such file", first.output())

        # Another controller on this root, and one on another root with the
        # same queue key: both refuse at once and the first records on with
        # the same recorder.
        recorder = bbtest.board_pids("camwriter", b.root)
        self.assertEqual(len(recorder), 1)
        again = subprocess.run([b.path("/mnt/blackbox/bin/mainctl")], env=dict(b.env, BB_HTTP_PORT=str(free_port())),
                               capture_output=True, text=True, timeout=bbtest.deadline(20))
        self.assertEqual(again.returncode, EXIT_TAKEN)
        self.assertIn("another mainctl (pid %d) runs on board root %s" % (first.p.pid, b.root), again.stderr)
        other = self.board()
        same_key = subprocess.run([other.path("/mnt/blackbox/bin/mainctl")],
                                  env=dict(other.env, BB_IPC_KEY=str(b.key), BB_HTTP_PORT=str(free_port())),
                                  capture_output=True, text=True, timeout=bbtest.deadline(20))
        self.assertEqual(same_key.returncode, EXIT_TAKEN)
        self.assertIn("uses queue key %d (BB_IPC_KEY)" % b.key, same_key.stderr)
        self.assertEqual(bbtest.board_pids("camwriter", other.root), [])
        seen = len(clips(b, "INF"))
        self.wait_clips(b, "INF", seen + 1, first)
        self.assertIsNone(first.p.poll())
        self.assertEqual(bbtest.board_pids("camwriter", b.root), recorder)

        # A lost supply powers the board off: nothing of it runs on.
        b.boardctl("voltage", "0")
        self.assertEqual(first.p.wait(timeout=bbtest.deadline(30)), EXIT_POWER_OFF, first.output()[-3000:])
        self.assertTrue(bbtest.wait_for(lambda: not alive(b), timeout=10), alive(b))
        run1 = clips(b, "INF")

        # The next start goes on from the board's clock, which ran twenty
        # times faster than real time.
        subprocess.run([bbtest.program("boardctl"), "init", b.root], check=True, capture_output=True)
        second = self.controller(b)
        self.wait_clips(b, "INF", len(run1) + 1, second)
        run2 = [n for n in clips(b, "INF") if n not in run1]
        self.assertLess(max(run1)[:15], min(run2)[:15], (run1, run2))
        second.stop()
        self.assertFalse(alive(b), alive(b))

    def test_shock_and_motion_make_event_and_parking_clips_that_decode_cleanly(self):
        b = self.board()
        ctl = self.controller(b)
        self.wait_text(ctl, "Gsensor Record Mode Set - record:DRIVE")
        self.wait_clips(b, "INF", 1, ctl)
        b.boardctl("shock", "1.5")
        self.wait_text(ctl, "[EVENT] First(Trig X")
        self.wait_clips(b, "EVENT", 1, ctl)
        b.boardctl("ignition", "off")
        self.wait_text(ctl, "Gsensor Record Mode Set - record:PARK")
        # The engine watches for motion once parking recording runs.
        self.assertTrue(bbtest.wait_for(
            lambda: subprocess.run([bbtest.program("boardctl"), "-r", b.root, "motion"],
                                   capture_output=True).returncode == 0, timeout=20, step=0.5), ctl.output()[-3000:])
        self.wait_clips(b, "PARK", 1, ctl)
        ctl.stop()
        for folder in ("INF", "EVENT", "PARK"):
            for n in clips(b, folder):
                self.assertEqual(decode_warnings(b.path("/mnt/mmc/%s/%s" % (folder, n))), "", n)

    def test_a_reboot_ends_the_boards_programs(self):
        b = self.board()
        ctl = self.controller(b)
        self.wait_clips(b, "INF", 1, ctl)
        b.boardctl("card", "remove")
        self.assertEqual(ctl.p.wait(timeout=bbtest.deadline(30)), EXIT_REBOOT, ctl.output()[-3000:])
        self.assertTrue(bbtest.wait_for(lambda: not alive(b), timeout=10), alive(b))


class Demo(unittest.TestCase):
    """scripts/demo.sh with the programs already built."""

    def setUp(self):
        self.b = bbtest.Board()
        self.port = free_port()
        self.p = None

    def start(self, **extra):
        """The demo on this test's board root, its output kept in a file of its own."""
        self.out = self.b.path("/tmp/demo.%d.out" % time.monotonic_ns())
        env = dict(os.environ, BB_DEMO_BUILD="0", BB_DEMO_ROOT=self.b.root, BB_IPC_KEY=str(self.b.key),
                   BB_HTTP_PORT=str(self.port), BB_SIM_SPEED="20", **extra)
        env.pop("BB_BOARD_ROOT", None)
        with open(self.out, "wb") as f:
            self.p = subprocess.Popen(["sh", os.path.join(bbtest.SOURCE_DIR, "scripts/demo.sh")], env=env,
                                      stdout=f, stderr=subprocess.STDOUT, cwd=bbtest.SOURCE_DIR)

    def tearDown(self):
        if self.p is not None and self.p.poll() is None:
            self.p.kill()
            self.p.wait()
        for pid in alive(self.b):
            os.kill(pid, signal.SIGKILL)
        self.b.close()

    def output(self):
        with open(self.out, "rb") as f:
            return f.read().decode(errors="replace")

    def controllers(self):
        return bbtest.board_pids("mainctl", self.b.root)

    def test_the_demo_starts_again_after_a_reboot_and_ends_on_power_off(self):
        self.start()
        self.assertTrue(bbtest.wait_for(lambda: clips(self.b, "INF"), timeout=30), self.output())
        first = self.controllers()
        self.b.boardctl("card", "remove")
        self.assertTrue(bbtest.wait_for(lambda: "starting the controller again" in self.output(), timeout=30),
                        self.output()[-3000:])
        self.assertTrue(bbtest.wait_for(lambda: self.controllers() and self.controllers() != first, timeout=10))
        self.b.boardctl("card", "insert")
        seen = len(clips(self.b, "INF"))
        self.assertTrue(bbtest.wait_for(lambda: len(clips(self.b, "INF")) > seen, timeout=30), self.output()[-3000:])
        self.b.boardctl("voltage", "0")
        self.assertEqual(self.p.wait(timeout=bbtest.deadline(30)), 0, self.output()[-3000:])
        self.assertIn("demo: the unit powered off (exit 80)", self.output())
        self.assertFalse(alive(self.b))

    def test_a_second_demo_is_refused_and_a_signal_ends_the_first(self):
        self.start()
        self.assertTrue(bbtest.wait_for(lambda: clips(self.b, "INF"), timeout=30), self.output())
        self.b.boardctl("ignition", "off")
        second = subprocess.run(["sh", os.path.join(bbtest.SOURCE_DIR, "scripts/demo.sh")], capture_output=True,
                                text=True, timeout=bbtest.deadline(30), cwd=bbtest.SOURCE_DIR,
                                env=dict(os.environ, BB_DEMO_BUILD="0", BB_DEMO_ROOT=self.b.root))
        self.assertEqual(second.returncode, 1, second.stdout + second.stderr)
        self.assertIn("BB_DEMO_ROOT, BB_IPC_KEY and BB_HTTP_PORT", second.stdout)
        self.assertEqual(self.b.read("/sys/devices/platform/soc/gpiokey/acc_raw"), "1\n", "the first one's inputs stay")
        self.assertIsNone(self.p.poll())
        self.p.send_signal(signal.SIGTERM)
        self.assertEqual(self.p.wait(timeout=bbtest.deadline(30)), 0, self.output()[-3000:])
        self.assertIn("demo: ended by SIGTERM", self.output())
        self.assertTrue(bbtest.wait_for(lambda: not alive(self.b), timeout=5), alive(self.b))

    def test_the_drive_is_replayed_on_every_run_whatever_port_file_was_left(self):
        for run in (1, 2):
            # A port file of a controller that has ended: the last run's, or
            # one made here when that run took its own away.
            if not os.path.exists(self.b.path("/dev/ttyS4.owner")):
                ended = subprocess.Popen(["true"])
                ended.wait()
                with open(self.b.path("/dev/ttyS4.owner"), "w") as f:
                    f.write("%d\n" % ended.pid)
            self.start(BB_DEMO_DRIVE="1")
            self.assertTrue(bbtest.wait_for(lambda: "GPS Time Update." in self.output(), timeout=60, step=0.1),
                            "run %d:\n%s" % (run, self.output()[-3000:]))
            self.assertNotIn("boardctl:", self.output())
            self.b.boardctl("voltage", "0")
            self.assertEqual(self.p.wait(timeout=30), 0, self.output()[-3000:])
            self.assertIn("demo: the unit powered off (exit 80)", self.output())

    def test_a_demo_whose_phone_port_is_taken_stops_with_the_port_it_tried(self):
        self.start()
        self.assertTrue(bbtest.wait_for(lambda: listening(self.port), timeout=30, step=0.1), self.output()[-3000:])
        with bbtest.Board() as other:
            second = subprocess.run(["sh", os.path.join(bbtest.SOURCE_DIR, "scripts/demo.sh")], capture_output=True,
                                    text=True, timeout=120, cwd=bbtest.SOURCE_DIR,
                                    env=dict(os.environ, BB_DEMO_BUILD="0", BB_DEMO_ROOT=other.root,
                                             BB_IPC_KEY=str(other.key), BB_HTTP_PORT=str(self.port),
                                             BB_SIM_SPEED="20"))
            self.assertEqual(second.returncode, 1, second.stdout[-3000:] + second.stderr)
            self.assertIn("BBHttp daemon crate FAIL. with %d port" % self.port, second.stdout)
            self.assertIn("demo: the recorder cannot serve the phone API on port %d (BB_HTTP_PORT)" % self.port,
                          second.stdout)
            self.assertTrue(bbtest.wait_for(lambda: not alive(other), timeout=10), alive(other))
            self.assertFalse(os.path.exists(other.path("/run/demo.pipe")))
        self.assertIsNone(self.p.poll(), "the first demo runs on")
        self.assertTrue(listening(self.port))


if __name__ == "__main__":
    unittest.main(verbosity=2)
