"""The real clipview beside the real mainctl and camwriter, the user-data
driver feeding the recorder: when the controller ends, whether the player
plays, is paused or is idle, the player ends by itself in the controller's
teardown (its SIGTERM), never by the kill that follows a player too slow to
end, again and again. The queue keeps the 16384 bytes a container without
CAP_SYS_RESOURCE leaves it and holds little room when the controller ends
(records for a receiver outside the system, the player's reports to a
screen program that does not run): records sent to a recorder that has
ended would fill it."""
import ctypes
import os
import signal
import struct
import subprocess
import threading
import unittest

import bbtest

IPC_STAT, IPC_SET = 2, 1
QBYTES_AT = 88  # msg_qbytes in the x86-64 msqid_ds
PLAY, PAUSE = 3005, 3006
PLAY_START, PAUSED = 2098, 2099


def limit_queue(key, size):
    libc = bbtest._libc
    qid = libc.msgget(key, 0)
    buf = ctypes.create_string_buffer(128)
    if qid < 0 or libc.msgctl(qid, IPC_STAT, buf) != 0:
        raise OSError(ctypes.get_errno(), "msgctl")
    struct.pack_into("<Q", buf, QBYTES_AT, size)
    if libc.msgctl(qid, IPC_SET, buf) != 0:
        raise OSError(ctypes.get_errno(), "msgctl")


def fill_queue(key, room):
    """Fills the queue with records for the Wi-Fi file sender (a receiver
    outside this system), then frees room records' worth."""
    q = bbtest.SysvQueue(key)
    record = struct.pack("<ii", 5001, 0) + bytes(800)
    try:
        while True:
            q.send(5000, record)
    except OSError:
        pass
    for _ in range(room):
        q.receive(5000, timeout=1.0)


def play_request(path):
    """A PlayerInfo asking for one clip at normal speed."""
    rec = bytearray(380)
    name = path.encode()
    rec[10:10 + len(name)] = name
    struct.pack_into("<i", rec, 284, 1)  # playSpeed
    struct.pack_into("<i", rec, 324, 1)  # pipPos
    struct.pack_into("<i", rec, 328, 2)  # pipType
    return struct.pack("<ii", PLAY, len(rec)) + bytes(rec) + bytes(800 - len(rec))


class Screen(threading.Thread):
    """Takes the player's reports, as the screen program would."""

    def __init__(self, key):
        super().__init__(daemon=True)
        self.queue = bbtest.SysvQueue(key)
        self.ids, self.stop = [], False

    def run(self):
        while not self.stop:
            got = self.queue.receive(2000, timeout=0.2)
            if got:
                self.ids.append(struct.unpack_from("<i", got[1])[0])


class PlayerEndsWithTheController(unittest.TestCase):
    def one_run(self, state):
        board = bbtest.Board()
        self.addCleanup(board.close)
        bin_dir = board.path("/mnt/blackbox/bin")
        out = board.path("/run/clipview.out")
        env = dict(board.env, PLAY_TRACE="1", BB_SIM_SPEED="20")
        if "TSAN_OPTIONS" in env:
            # ThreadSanitizer sleeps 1 s before a process exits, as long as
            # the controller's teardown waits before it kills the player.
            env["TSAN_OPTIONS"] += ":atexit_sleep_ms=0"
        with open(out, "wb") as f:
            player = subprocess.Popen([os.path.join(bin_dir, "clipview")], env=env, stdout=f, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: player.poll() is None and (player.kill(), player.wait()))
        read = lambda: open(out, errors="replace").read()
        self.assertTrue(bbtest.wait_for(lambda: "IPC Player Interface - create ok" in read()), read())
        screen = Screen(board.key)
        screen.start()
        self.addCleanup(setattr, screen, "stop", True)
        controller = subprocess.Popen([os.path.join(bin_dir, "mainctl")], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.STDOUT)
        self.addCleanup(bbtest.end_unit, controller, board.root)
        inf = board.path("/mnt/mmc/INF")
        clips = lambda: os.path.isdir(inf) and sorted(n for n in os.listdir(inf) if n.endswith(".avi"))
        # Recording, the per-frame feed on, a clip done.
        self.assertTrue(bbtest.wait_for(clips, 60.0))
        self.assertTrue(bbtest.board_pids("camwriter", board.root))
        limit_queue(board.key, 16384)
        if state != "idle":
            bbtest.SysvQueue(board.key).send(3000, play_request("/mnt/mmc/INF/" + clips()[0]))
            self.assertTrue(bbtest.wait_for(lambda: PLAY_START in screen.ids), read()[-2000:])
        if state == "paused":
            bbtest.SysvQueue(board.key).send(3000, struct.pack("<ii", PAUSE, 0) + bytes(800))
            self.assertTrue(bbtest.wait_for(lambda: PAUSED in screen.ids), read()[-2000:])
        screen.stop = True
        screen.join()
        fill_queue(board.key, room=6)
        controller.send_signal(signal.SIGTERM)
        controller.wait(timeout=60)
        # Ended by the teardown's terminate, as on any SIGTERM: not killed.
        self.assertEqual(player.wait(timeout=30), 0, read()[-3000:])
        text = read()
        for line in ("Clipview SIGTERM..", "IPC Player Destroy", "player terminated(0)"):
            self.assertIn(line, text)

    def test_the_player_ends_with_the_controller_whatever_it_does(self):
        for loop in range(2):
            for state in ("playing", "paused", "idle"):
                with self.subTest(loop=loop, state=state):
                    self.one_run(state)


if __name__ == "__main__":
    unittest.main()
