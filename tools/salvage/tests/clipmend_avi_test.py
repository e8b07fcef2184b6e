"""clipmend on AVI recordings: the real program on files in the recording
engine's layout and on files made by ffmpeg, checked with ffprobe, a full
decode and the bytes of the rebuilt index and path chunk."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import bbtest
import salvage_media as m

CARD = "/mnt/mmc/INF/"


class AviRepair(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.engine = m.EngineAvi(m.mjpeg_frames(40), m.sine_pcm(2))
        cls.tmp = tempfile.mkdtemp(prefix="clipmend.")
        cls.ffmpeg_avi = {}
        for codec, opts in (("h264", ["-c:v", "libx264", "-g", 10, "-bf", 0]),
                            ("hevc", ["-c:v", "libx265", "-tag:v", "HEVC", "-x265-params",
                                      "log-level=error:keyint=10:bframes=0"])):
            path = os.path.join(cls.tmp, codec + ".avi")
            m.ffmpeg("-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i",
                     "sine=sample_rate=8000", "-t", 2, *opts, "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le",
                     "-ac", 1, path)
            cls.ffmpeg_avi[codec] = path

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.board = bbtest.Board()
        os.makedirs(self.board.path(CARD), exist_ok=True)

    def tearDown(self):
        self.board.close()

    def put(self, name, data):
        with open(self.board.path(CARD + name), "wb") as f:
            f.write(data)
        return CARD + name

    def data(self, board_path):
        with open(self.board.path(board_path), "rb") as f:
            return f.read()

    def run_tool(self, *args):
        # As the recorder starts it: from the board's program folder, by
        # fork and exec, with board paths as arguments.
        return m.clipmend(args, env=self.board.env, program=self.board.path("/mnt/blackbox/bin/clipmend"))

    def assert_rebuilt(self, board_path, booked):
        """The file holds exactly the chunks booked (indices into the
        engine's chunk list), is read and decoded cleanly, and carries the
        new index and path chunk."""
        data = self.data(board_path)
        e = self.engine
        riff_end = 8 + struct.unpack_from("<I", data, 4)[0]
        top = m.riff_chunks(data, end=riff_end)
        self.assertEqual([c for c, _, _ in top][-2:], [b"idx1", b"JUNK"])
        _, idx_pos, idx_size = top[-2]
        self.assertEqual(idx_size, 16 * len(booked))
        want = []
        for n in booked:
            cid, _, size = e.chunks[n]
            want.append((cid, 0 if cid == b"00dc" else 16, e.chunk_pos(n), size))
        got = [struct.unpack_from("<4sIII", data, idx_pos + 8 + 16 * k) for k in range(len(booked))]
        self.assertEqual(got, want)
        movi_size = struct.unpack_from("<I", data, e.movi_pos + 4)[0]
        self.assertEqual(e.movi_pos + 8 + movi_size, idx_pos)
        # The path chunk ends the RIFF: the board path, its marks, "repair".
        pc = data[riff_end - 328:riff_end]
        self.assertEqual(pc[:8], b"JUNK" + m.le32(320))
        self.assertEqual(pc[8:8 + len(board_path) + 1], board_path.encode() + b"\0")
        self.assertEqual(pc[264:284], b"HASH" + b"ENC3" * 4)
        self.assertEqual(pc[322:328], b"repair")

        host = self.board.path(board_path)
        info = m.probe(host)
        video = sum(1 for n in booked if e.chunks[n][0] == b"00dc")
        audio = sum(e.chunks[n][2] for n in booked if e.chunks[n][0] == b"01wb") // 2
        v, a = m.stream_of(info, "video"), m.stream_of(info, "audio")
        self.assertEqual((int(v["nb_frames"]), int(v["nb_read_packets"])), (video, video))
        self.assertEqual(int(a["nb_frames"]), audio)
        self.assertEqual({p["flags"][0] for p in m.packets_of(info, "video")}, {"K"})
        self.assertEqual(m.decode_errors(host), "")
        return data

    def test_sound_recording_is_left_byte_identical(self):
        good = self.engine.file(CARD + "20240101_120000_INF_1.avi")
        for name, args in (("20240101_120000_INF_1.avi", []),
                           ("20240101_120000_INF_1.TMP", []),  # still being renamed: the extension is not compared
                           ("20240101_120000_INF_1.avi", ["1"])):
            with self.subTest(name=name, args=args):
                path = self.put(name, good)
                rc, out = self.run_tool(path, *args)
                self.assertEqual(rc, 0, out)
                self.assertIn("This is a good file", out)
                self.assertEqual(self.data(path), good)

    def test_damaged_recordings_are_rebuilt_and_a_second_run_changes_nothing(self):
        e = self.engine
        n = len(e.chunks)
        k = 31  # an audio chunk in the middle
        size_k = e.chunks[k][2]
        cases = [
            # name, file, booked chunks
            ("cut inside a chunk's data", e.interrupted(e.chunk_pos(k) + 8 + size_k // 2), range(k)),
            ("cut inside a chunk's header", e.interrupted(e.chunk_pos(k) + 4), range(k - 1)),
            ("cut after a whole chunk", e.interrupted(e.chunk_pos(k)), range(k - 1)),
            ("index missing", e.interrupted(e.idx1_pos), range(n - 1)),
            ("path chunk missing", e.file(CARD + "x.avi")[:-328], range(n - 1)),
            ("reserved file's zero tail", e.interrupted(e.chunk_pos(k) + 20) + bytes(1 << 20), range(k)),
        ]
        for name, data, booked in cases:
            with self.subTest(name):
                path = self.put(name.replace(" ", "_").replace("'", "") + ".TMP", data)
                rc, out = self.run_tool(path)
                self.assertEqual(rc, 0, out)
                self.assertIn("recovery done", out)
                repaired = self.assert_rebuilt(path, list(booked))
                riff_end = 8 + struct.unpack_from("<I", repaired, 4)[0]
                if len(data) - riff_end > 128:
                    self.assertEqual(repaired[riff_end:riff_end + 8], b"JUNK" + m.le32(len(data) - riff_end - 8))
                    self.assertEqual(len(repaired), len(data))
                rc, out = self.run_tool(path)
                self.assertEqual(rc, 0, out)
                self.assertIn("This is a good file", out)
                self.assertEqual(self.data(path), repaired)

    def test_ffmpeg_recordings_damaged_are_rebuilt_with_the_start_code_key_rule(self):
        for codec, src in self.ffmpeg_avi.items():
            with open(src, "rb") as f:
                intact = f.read()
            before = [p["flags"][0] for p in m.packets_of(m.probe(src), "video")]
            self.assertGreater(before.count("K"), 1)
            movi = next(p for c, p, _ in m.riff_chunks(intact) if c == b"LIST" and intact[p + 8:p + 12] == b"movi")
            chunks = m.riff_chunks(intact, start=movi + 12, end=movi + 8 + struct.unpack_from("<I", intact, movi + 4)[0])
            idx1 = next(p for c, p, _ in m.riff_chunks(intact) if c == b"idx1")
            k = next(n for n in range(len(chunks) // 2, len(chunks)) if chunks[n][0] == b"01wb")
            _, pos_k, size_k = chunks[k]
            # As a power loss leaves it: counts zero, the RIFF size unset.
            zeroed = bytearray(intact)
            zeroed[4:8] = m.le32(0)
            for at in (intact.find(b"avih") + 8 + 16, intact.find(b"vids") + 32, intact.find(b"auds") + 32):
                zeroed[at:at + 4] = m.le32(0)
            zeroed = bytes(zeroed)
            for name, data, booked in (("path chunk missing", intact, len(chunks) - 1),
                                       ("index missing", zeroed[:idx1], len(chunks) - 1),
                                       ("cut inside a chunk's data", zeroed[:pos_k + 8 + size_k // 2], k)):
                with self.subTest(codec=codec, damage=name):
                    path = self.put("%s_%s.avi" % (codec, name.replace(" ", "_").replace("'", "")), data)
                    rc, out = self.run_tool(path)
                    self.assertEqual(rc, 0, out)
                    host = self.board.path(path)
                    info = m.probe(host)
                    kept = chunks[:booked]
                    video = sum(1 for c, _, _ in kept if c == b"00dc")
                    v, a = m.stream_of(info, "video"), m.stream_of(info, "audio")
                    self.assertEqual((int(v["nb_frames"]), int(v["nb_read_packets"])), (video, video))
                    self.assertEqual(int(a["nb_read_packets"]), sum(1 for c, _, _ in kept if c == b"01wb"))
                    self.assertEqual([p["flags"][0] for p in m.packets_of(info, "video")], before[:video])
                    self.assertEqual(m.decode_errors(host), "")

    def test_old_tail_hidden_in_junk_only_beyond_128_bytes_or_cut_with_j(self):
        e = self.engine
        k = 20  # a video chunk: large enough to hold the new index and path chunk
        self.assertEqual(e.chunks[k][0], b"00dc")
        new_end = e.chunk_pos(k) + 8 + 16 * k + 328
        for tail, args, junk in ((128, [], False), (129, [], True), (129, ["-j", "x"], False)):
            with self.subTest(tail=tail, args=args):
                data = e.interrupted(new_end + tail)
                path = self.put("tail%d%s.avi" % (tail, "".join(args)), data)
                rc, out = self.run_tool(*args, path)
                self.assertEqual(rc, 0, out)
                repaired = self.data(path)
                self.assertEqual(8 + struct.unpack_from("<I", repaired, 4)[0], new_end)
                if args:
                    self.assertIn("Do not fill junk on eos", out)
                    self.assertIn("recovery truncate. path:%s size:%d ret:0" % (path, new_end), out)
                    self.assertEqual(len(repaired), new_end)
                elif junk:
                    self.assertEqual(repaired[new_end:new_end + 8], b"JUNK" + m.le32(tail - 8))
                else:
                    self.assertEqual(repaired[new_end:], data[new_end:])
                self.assert_rebuilt(path, list(range(k)))

    def test_copy_off_the_card_is_compared_by_file_name(self):
        work = tempfile.mkdtemp(prefix="clipmend.pc.")
        self.addCleanup(shutil.rmtree, work, True)
        env = {k: v for k, v in os.environ.items() if k != "BB_BOARD_ROOT"}
        data = self.engine.interrupted(self.engine.idx1_pos)
        absolute = os.path.join(work, "REC.avi")
        for given, stored in ((absolute, "/mnt/mmc/" + absolute[3:]),
                              ("REC2.avi", "/mnt/mmc/REC2.avi"),
                              ("E:\\INF\\REC3.avi", "/mnt/mmc/INF\\REC3.avi")):
            with self.subTest(given):
                with open(os.path.join(work, given), "wb") as f:
                    f.write(data)
                r = subprocess.run([m.CLIPMEND, given], cwd=work, env=env, capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stdout)
                with open(os.path.join(work, given), "rb") as f:
                    repaired = f.read()
                riff_end = 8 + struct.unpack_from("<I", repaired, 4)[0]
                self.assertEqual(repaired[riff_end - 320:riff_end - 320 + len(stored) + 1], stored.encode() + b"\0")
                again = subprocess.run([m.CLIPMEND, given], cwd=work, env=env, capture_output=True, text=True)
                self.assertEqual(again.returncode, 0, again.stdout)
                self.assertIn("This is a good file", again.stdout)

    def test_test_mode_reports_a_broken_file_and_keeps_it(self):
        broken = self.engine.interrupted(self.engine.chunk_pos(11) + 50)
        path = self.put("broken.avi", broken)
        rc, out = self.run_tool(path, "1")
        self.assertEqual(rc, 1, out)
        self.assertIn("Test mode. This is a bad file", out)
        self.assertIn("RECOVERY FAILED", out)
        self.assertEqual(self.data(path), broken)
        rc, out = self.run_tool(path, "0")
        self.assertEqual(rc, 0, out)
        self.assert_rebuilt(path, list(range(11)))

    def test_backup_copy_first(self):
        broken = self.engine.interrupted(self.engine.chunk_pos(15) + 50)
        path = self.put("b.avi", broken)
        rc, out = self.run_tool("-b", CARD + "b.bak", path)
        self.assertEqual(rc, 0, out)
        self.assertEqual(self.data(CARD + "b.bak"), broken)
        self.assert_rebuilt(path, list(range(15)))
        # The same file under the same or another spelling is not copied onto itself.
        p2 = self.put("b2.avi", broken)
        for target in (p2, CARD + "./b2.avi"):
            with self.subTest(target):
                rc, out = self.run_tool("-b", target, p2)
                self.assertEqual(rc, 1, out)
                self.assertIn("Could not copy from %s to %s" % (p2, target), out)
                self.assertEqual(self.data(p2), broken)

    def test_files_it_cannot_repair_are_left_as_they_are(self):
        e = self.engine
        wav = b"RIFF" + m.le32(36 + 1600) + b"WAVEfmt " + m.le32(16) + struct.pack("<HHIIHH", 1, 1, 8000, 16000,
                                                                                     2, 16) + b"data" + bytes(1604)
        audio_only = e.interrupted(e.chunk_pos(30)).replace(b"00dc", b"01wb")
        two_video = m.EngineAvi(m.mjpeg_frames(4), m.sine_pcm(1), extra_video=1).interrupted(10**6)
        # More video stream headers than the header tables hold.
        twelve_video = m.EngineAvi(m.mjpeg_frames(4), m.sine_pcm(1), extra_video=11).interrupted(10**6)
        for name, data, message in (("text", b"not a recording at all\n", "Not a RIFF file."),
                                    ("empty", b"", "read_chars failed"),
                                    ("wave", wav, "Not an AVI file."),
                                    ("no video", audio_only, "invalid movi parsing data"),
                                    ("declared stream without frames", two_video, "ch[1] has no video!"),
                                    ("twelve video streams", twelve_video,
                                     "more than 10 stream headers of a kind, the rest are left as they are")):
            with self.subTest(name):
                path = self.put(name.replace(" ", "_") + ".avi", data)
                rc, out = self.run_tool(path)
                self.assertEqual(rc, 1, out)
                self.assertIn(message, out)
                self.assertIn("fsync done. recovery finished.", out)
                self.assertIn("\033[33mRECOVERY FAILED\033[0m", out)
                self.assertEqual(self.data(path), data)
        for name, path in (("missing", CARD + "none.avi"), ("a folder", CARD)):
            with self.subTest(name):
                rc, out = self.run_tool(path)
                self.assertEqual(rc, 2, out)
                self.assertIn("Could not open %s for input/output (errno" % path, out)

    def test_command_line_forms(self):
        for args in ([], ["a", "b", "c", "d", "e"]):
            with self.subTest(args=args):
                rc, out = self.run_tool(*args)
                self.assertEqual(rc, 0, out)
                self.assertIn("Usage: \n  Normal : clipmend <filename>\n  Test : clipmend <filename> 1\n"
                              "  Backup : clipmend -b <backup> <filename>\n", out)
        broken = self.engine.interrupted(self.engine.chunk_pos(9) + 50)
        for args, shown in ((["{f}", "out", "tmp"], "input : {f}\noutput : out\ntemp : tmp\n"),
                            (["x", "y", "{f}", "out"], "input : {f}\noutput : out\ntemp : (null)\n"),
                            (["-b", CARD + "c.bak", "{f}", "out"], "input : {f}\noutput : out\ntemp : (null)\n")):
            with self.subTest(args=args):
                path = self.put("form.avi", broken)
                rc, out = self.run_tool(*[a.format(f=path) for a in args])
                self.assertEqual(rc, 0, out)
                self.assertTrue(out.startswith(shown.format(f=path)), out)
                self.assert_rebuilt(path, list(range(9)))


if __name__ == "__main__":
    unittest.main()
