"""The real clipview beside the real mainctl in one board root: what the
controller sends the player (reset at a recording start, the play-mode
enter) is taken and answered to nobody, and the controller's teardown ends
the player cleanly. The recorder and the Wi-Fi manager are stand-ins."""
import os
import signal
import subprocess
import unittest

import bbtest

CHILD = bbtest.program("mainctl_test_child")


class PlayerBesideController(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.bin = self.board.path("/mnt/blackbox/bin")
        for name in ("camwriter", "wlanlink"):
            link = os.path.join(self.bin, name)
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(CHILD, link)
        self.procs = []
        self.out = self.board.path("/run/clipview.out")
        env = dict(self.board.env, PLAY_TRACE="1", BB_DEBUG_PLAYER="1")
        if "TSAN_OPTIONS" in env:
            # ThreadSanitizer sleeps 1 s before a process exits, as long as the
            # controller's teardown waits before it kills the player.
            env["TSAN_OPTIONS"] += ":atexit_sleep_ms=0"
        with open(self.out, "wb") as f:
            # Started from the program folder, as the controller's own start does.
            self.player = subprocess.Popen([os.path.join(self.bin, "clipview")], env=env, stdout=f,
                                           stderr=subprocess.STDOUT)
        self.procs.append(self.player)
        self.assertTrue(bbtest.wait_for(lambda: "IPC Player Interface - create ok" in self.player_output()))

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        for name in ("camwriter", "wlanlink", "clipview"):
            for pid in bbtest.board_pids(name, self.board.root):
                os.kill(pid, signal.SIGKILL)
        self.board.close()

    def player_output(self):
        with open(self.out, errors="replace") as f:
            return f.read()

    def controller(self, *args, out=None, env=None):
        sink = open(out, "wb") if out else subprocess.DEVNULL
        p = subprocess.Popen([os.path.join(self.bin, "mainctl")] + list(args), env=dict(self.board.env, **(env or {})),
                             stdout=sink, stderr=subprocess.STDOUT)
        if out:
            sink.close()
        self.procs.append(p)
        return p

    def end_controller(self, p):
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=bbtest.deadline(30))
        # The controller's teardown kills the player: it ends as on any SIGTERM.
        self.assertEqual(self.player.wait(timeout=bbtest.deadline(10)), 0)
        out = self.player_output()
        for line in ("Clipview SIGTERM..", "IPC Player Destroy", "player terminated(0)"):
            self.assertIn(line, out)
        self.assertEqual(bbtest.board_pids("clipview", self.board.root), [])

    def test_recording_start_resets_the_player_and_the_teardown_ends_it(self):
        p = self.controller()
        self.assertTrue(bbtest.wait_for(lambda: "ipc msg : IPC_MSG_ID_CLIPVIEW_RESET" in self.player_output(), 20))
        self.end_controller(p)

    def queued(self):
        """Records waiting on the board's queue, of any type."""
        out = subprocess.run(["ipcs", "-q"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            f = line.split()
            if f and f[0] == "0x%08x" % self.board.key:
                return int(f[5])
        return -1

    def test_play_mode_enter_is_taken_without_an_answer(self):
        log = self.board.path("/run/mainctl.out")
        p = self.controller("-s", "PLAY", out=log, env={"BB_DEBUG_APP": "3"})
        self.assertTrue(bbtest.wait_for(lambda: "IPC_MSG_TYPE_CLIPVIEW - 3021" in open(log, errors="replace").read(), 20))
        # The player takes it and sends nothing back: the queue empties.
        self.assertTrue(bbtest.wait_for(lambda: self.queued() == 0, 10), self.queued())
        self.assertIsNone(bbtest.SysvQueue(self.board.key).receive(2000, timeout=0.2))
        self.assertIsNone(self.player.poll())
        self.end_controller(p)


if __name__ == "__main__":
    unittest.main()
