"""A snapshot from end to end: the controller's snapshot request (the screen
program's record) reaches the recorder, whose picture of the front camera
lands in the card's JPEG folder; the next request is taken once the
recorder reported the picture."""
import json
import os
import struct
import subprocess
import unittest

import bbtest

SNAPSHOT = 1032  # the screen program's request to the controller


def pictures(board):
    folder = board.path("/mnt/mmc/JPEG")
    return sorted(n for n in os.listdir(folder) if n.endswith(".jpg")) if os.path.isdir(folder) else []


class Snapshot(unittest.TestCase):
    def test_a_snapshot_request_leaves_a_picture_on_the_card(self):
        board = bbtest.Board()
        self.addCleanup(board.close)
        log = board.path("/tmp/mainctl.out")
        with open(log, "wb") as out:
            p = subprocess.Popen([board.path("/mnt/blackbox/bin/mainctl")], env=dict(board.env, BB_SIM_SPEED="10"),
                                 stdout=out, stderr=subprocess.STDOUT, cwd=board.root)
        self.addCleanup(bbtest.end_unit, p, board.root)
        inf = board.path("/mnt/mmc/INF")
        self.assertTrue(bbtest.wait_for(lambda: os.path.isdir(inf) and any(n.endswith(".tmp") for n in os.listdir(inf)),
                                        60.0), open(log, errors="replace").read()[-2000:])
        queue = bbtest.SysvQueue(board.key)
        for n in (1, 2):
            queue.send(1000, struct.pack("<ii", SNAPSHOT, 0) + bytes(800))
            self.assertTrue(bbtest.wait_for(lambda: len(pictures(board)) >= n, 20.0),
                            open(log, errors="replace").read()[-3000:])
        for name in pictures(board):
            self.assertRegex(name, r"^\d{8}_\d{6}_USR_1\.jpg$")
            path = board.path("/mnt/mmc/JPEG/" + name)
            with open(path, "rb") as f:
                self.assertEqual(f.read(2), b"\xff\xd8")
            probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of",
                                               "json", path], capture_output=True, text=True).stdout)
            self.assertGreater(probe["streams"][0]["width"], 0)
        self.assertNotIn("Already snapshot event record is started", open(log, errors="replace").read())


if __name__ == "__main__":
    unittest.main()
