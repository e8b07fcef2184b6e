"""A clipview left running alone beside a recording unit (started by hand,
or left behind by a screen program that ended) reports its progress every
second to a screen program that is not there. Those reports wait in the one
queue that every program shares; with the room a board gives the queue the
unit records on for the whole minute, never resets, and the controller hears
of every clip.

The queue's room is the kernel's per-queue limit (kernel.msgmnb, which
scripts/setup.sh raises). Where it is the small default and cannot be raised
for the whole system, the test runs in a private IPC namespace of its own
with the limit raised there, when the system lets it make one; otherwise it
is skipped."""
import os
import re
import signal
import subprocess
import sys
import unittest

import bbtest

ROOM = 4194304
RECORD = 808
# A minute of reports and what the unit itself leaves queued, with room to spare.
NEEDED = 200 * RECORD
REPORTS = 60
NAMESPACE_FLAG = "BB_TEST_PRIVATE_IPC"


def queue_limit():
    with open("/proc/sys/kernel/msgmnb") as f:
        return int(f.read())


def run_in_private_namespace():
    """Runs this file again in an IPC namespace whose limit is a board's;
    None when the system lets this user make none."""
    raise_limit = "echo %d > /proc/sys/kernel/msgmnb" % ROOM
    for unshare in (["unshare", "--ipc"], ["unshare", "--user", "--map-root-user", "--ipc"]):
        try:
            if subprocess.run(unshare + ["sh", "-c", raise_limit], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode != 0:
                continue
        except OSError:
            return None
        again = unshare + ["sh", "-c", raise_limit + ' && exec "$0" "$@"', sys.executable] + sys.argv
        return subprocess.run(again, env=dict(os.environ, **{NAMESPACE_FLAG: "1"})).returncode
    return None


class UnreadReports(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.out = self.board.path("/tmp/mainctl.out")
        env = dict(self.board.env, BB_SIM_SPEED="10", BB_DEBUG_APP="1")
        with open(self.out, "wb") as f:
            self.unit = subprocess.Popen([self.board.path("/mnt/blackbox/bin/mainctl")], env=env, stdout=f,
                                         stderr=subprocess.STDOUT, cwd=self.board.root)
        self.player = None

    def tearDown(self):
        if self.player is not None and self.player.poll() is None:
            self.player.send_signal(signal.SIGTERM)
            self.player.wait(timeout=20)
        bbtest.end_unit(self.unit, self.board.root)
        self.board.close()

    def output(self):
        with open(self.out, "rb") as f:
            return f.read().decode(errors="replace")

    def player_output(self):
        with open(self.board.path("/tmp/clipview.out"), "rb") as f:
            return f.read().decode(errors="replace")

    def clips(self):
        folder = self.board.path("/mnt/mmc/INF")
        return sorted(n for n in os.listdir(folder) if n.endswith(".avi")) if os.path.isdir(folder) else []

    def test_a_player_left_alone_for_a_minute_neither_resets_the_unit_nor_loses_a_clip(self):
        limit = bbtest.wait_for(lambda: re.search(r"\[IPC\] queue \d+: limit (\d+) bytes", self.output()))
        self.assertTrue(limit, self.output()[-3000:])
        if int(limit.group(1)) < NEEDED:
            self.skipTest("the queue got %s bytes; a board's room cannot be given here" % limit.group(1))
        self.assertTrue(bbtest.wait_for(self.clips, timeout=60), self.output()[-3000:])
        first = self.clips()[0]

        # Started by hand: nothing reads its reports to the screen program.
        env = dict(self.board.env, PLAY_TRACE="1", BB_DEBUG_PLAYER="3")
        with open(self.board.path("/tmp/clipview.out"), "wb") as f:
            self.player = subprocess.Popen([self.board.path("/mnt/blackbox/bin/clipview"),
                                            "-f/mnt/mmc/INF/" + first], env=env, stdout=f,
                                           stderr=subprocess.STDOUT, cwd=self.board.root)
        self.assertTrue(bbtest.wait_for(lambda: "IPC_MSG_TYPE_PANELVIEW : 2098" in self.player_output()),
                        self.player_output()[-2000:])
        # Paused: it reports every second for as long as it is left alone.
        queue = bbtest.SysvQueue(self.board.key)
        queue.send(3000, (3006).to_bytes(4, "little") + bytes(804))
        self.assertTrue(bbtest.wait_for(
            lambda: self.player_output().count("IPC_MSG_TYPE_PANELVIEW : 2107") >= REPORTS, timeout=3 * REPORTS),
            self.player_output()[-2000:])

        self.assertIsNone(self.unit.poll(), self.output()[-3000:])
        self.assertIsNone(self.player.poll())
        out = self.output()
        self.assertNotIn("Encoder heart beat is stopped", out)
        self.assertNotIn("failed: the queue is full", out)
        # Every clip finished in that minute was reported to the controller.
        clips = self.clips()
        self.assertGreater(len(clips), 5, "the unit recorded on")
        for name in clips:
            self.assertTrue(bbtest.wait_for(
                lambda: "APP_MSG_ID_UI_ENCODING_INF_REC_DONE(" in self.output() and name in self.output()),
                name)
        # The reports waited in the queue for a reader, taking no one's place.
        waiting = 0
        while queue.receive(2000, timeout=0) is not None:
            waiting += 1
        self.assertGreaterEqual(waiting, REPORTS)


if __name__ == "__main__":
    if queue_limit() < NEEDED and os.environ.get(NAMESPACE_FLAG) is None:
        rc = run_in_private_namespace()
        if rc is not None:
            sys.exit(rc)
    unittest.main()
