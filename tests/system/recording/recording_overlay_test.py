"""The text overlay burnt into the clips mainctl and camwriter record: in a
decoded frame the overlay's band differs from the same picture without it
(every row of the test picture is alike), and the band of the first and the
last frame of a clip differs (the time text moved on; frames written to catch
up after a slow moment share one line, so frames only a second apart may not)."""
import os
import subprocess
import unittest

import bbtest

FPS = 30


def frame(path, n):
    """Frame n of the clip as (width, height, rgb24 bytes)."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                            "-of", "csv=p=0", path], check=True, capture_output=True, text=True).stdout
    w, h = (int(v) for v in probe.strip().split(","))
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=eq(n\\,%d)" % n, "-frames:v", "1",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    assert len(raw) == w * h * 3, (len(raw), w, h)
    return w, h, raw


def frame_count(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                          "stream=nb_read_packets", "-of", "csv=p=0", path], check=True, capture_output=True,
                         text=True).stdout
    return int(out.strip())


def row(img, y):
    w, _, raw = img
    return raw[y * w * 3:(y + 1) * w * 3]


def differing(a, b, tolerance=40):
    """Pixels of two rows that differ by more than the JPEG's noise."""
    return sum(1 for i in range(0, len(a), 3) if max(abs(a[i + k] - b[i + k]) for k in range(3)) > tolerance)


class Overlay(unittest.TestCase):
    def test_the_overlay_shows_in_the_frames_and_its_time_moves(self):
        board = bbtest.Board()
        self.addCleanup(board.close)
        env = dict(board.env, BB_SIM_SPEED="10")
        with open(board.path("/tmp/mainctl.out"), "wb") as out:
            p = subprocess.Popen([board.path("/mnt/blackbox/bin/mainctl")], env=env, stdout=out,
                                 stderr=subprocess.STDOUT, cwd=board.root)
        self.addCleanup(bbtest.end_unit, p, board.root)
        inf = board.path("/mnt/mmc/INF")
        clips = lambda: os.path.isdir(inf) and sorted(n for n in os.listdir(inf) if n.endswith("_INF_1.avi"))
        # The next clip begun: the first is whole.
        self.assertTrue(bbtest.wait_for(lambda: len(clips() or []) >= 2, 60.0), board.read("/tmp/mainctl.out")[-2000:])
        path = os.path.join(inf, clips()[0])
        frames = frame_count(path)
        self.assertGreater(frames, 2 * FPS)

        first, later = frame(path, 0), frame(path, frames - 1)
        _, h, _ = first
        band = range(h - 32 + 2, h - 32 + 16)  # the glyph rows of the overlay line
        plain = row(first, h - 40)  # above the line: the picture as it is without overlay
        self.assertEqual(differing(row(first, h - 60), plain), 0)
        text = [differing(row(first, y), plain) for y in band]
        self.assertGreater(max(text), 200, text)
        moved = [differing(row(first, y), row(later, y)) for y in band]
        self.assertGreater(max(moved), 5, moved)
        # Below the line the picture is untouched again.
        self.assertEqual(differing(row(first, h - 4), plain), 0)


if __name__ == "__main__":
    unittest.main()
