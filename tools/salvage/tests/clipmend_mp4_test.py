"""clipmend on MP4 recordings of the recording engine's layout, generated from
ffmpeg's raw H.264, H.265, PCM and MP3 streams: the real program, checked
with ffprobe, a full decode and a walk over the boxes it wrote."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import bbtest
import salvage_media as m

CARD = "/mnt/mmc/INF/"
MAX_FRAME = 2097152


class Mp4Repair(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.h264 = m.h264_stream(50)
        cls.h265 = m.h265_stream(50)
        cls.pcm = m.sine_pcm(2)
        cls.mp3 = m.mp3_frames(2)
        cls.tmp = tempfile.mkdtemp(prefix="clipmend.")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.board = bbtest.Board()
        os.makedirs(self.board.path(CARD), exist_ok=True)
        self.count = 0

    def tearDown(self):
        self.board.close()

    def recording(self, **video):
        """H.264 video, 16-bit mono PCM ("sowt") and the metadata stream."""
        return m.EngineMp4().video("h264", *self.h264, **video).pcm(self.pcm).text(2)

    def put(self, data):
        self.count += 1
        path = CARD + "20240101_1200%02d_INF_1.TMP" % self.count
        with open(self.board.path(path), "wb") as f:
            f.write(data)
        return path

    def data(self, path):
        with open(self.board.path(path), "rb") as f:
            return f.read()

    def repair(self, data):
        path = self.put(data)
        rc, out = m.clipmend([path], env=self.board.env)
        return path, rc, out

    def assert_repaired(self, path, rec, taken, codecs=("h264", "pcm_s16le")):
        """The file holds the first `taken` frames of the recording in mdat,
        then the new moov, then at most a free box that reaches the end."""
        data = self.data(path)
        frames = rec.ordered()[:taken]
        self.assertEqual(struct.unpack_from(">I", data, 0)[0], 28)
        self.assertEqual(data[rec.mdat_pos - 6:rec.mdat_pos], b"repair")
        boxes = m.mp4_boxes(data, rec.mdat_pos)
        self.assertEqual([b[0] for b in boxes[:2]], [b"mdat", b"moov"])
        mdat_size = 8 + sum(28 + (len(f[4]) if f[5] is None or f[5] >= MAX_FRAME else f[5]) for f in frames)
        self.assertEqual(boxes[0][2], mdat_size)
        self.assertEqual(boxes[1][1], rec.mdat_pos + mdat_size)
        end = boxes[1][1] + boxes[1][2]
        if len(boxes) > 2:
            self.assertEqual([b[0] for b in boxes[2:]], [b"free"])
            end += boxes[2][2]
        self.assertGreaterEqual(end, len(data) - 7)
        self.assertLessEqual(end, len(data))

        host = self.board.path(path)
        info = m.probe(host)
        video = [f for f in frames if f[0] == 1]
        audio = [f for f in frames if f[0] == 2]
        v, a = m.stream_of(info, "video"), m.stream_of(info, "audio")
        self.assertEqual((v["codec_name"], a["codec_name"]), codecs)
        self.assertEqual((v["width"], v["height"]), (160, 120))
        self.assertEqual(int(v["nb_read_packets"]), len(video))
        self.assertEqual(int(a["nb_read_packets"]), len(audio))
        self.assertEqual([p["flags"][0] == "K" for p in m.packets_of(info, "video")], [bool(f[1]) for f in video])
        return data

    def test_interrupted_recordings_are_rebuilt_and_a_second_run_changes_nothing(self):
        cases = (
            ("H.264, sowt PCM", lambda: self.recording(), ("h264", "pcm_s16le")),
            ("H.265, MP3", lambda: m.EngineMp4().video("h265", *self.h265).mp3(self.mp3).text(2), ("hevc", "mp3")),
            ("H.264, lpcm PCM",
             lambda: m.EngineMp4().video("h264", *self.h264).pcm(m.sine_pcm(2, fmt="s16be"), code=1).text(2),
             ("h264", "pcm_s16be")),
            ("H.264, stereo PCM",
             lambda: m.EngineMp4().video("h264", *self.h264).pcm(m.sine_pcm(2, channels=2), channels=2).text(2),
             ("h264", "pcm_s16le")),
        )
        for name, make, codecs in cases:
            with self.subTest(name):
                rec = make()
                path, rc, out = self.repair(rec.build())
                self.assertEqual(rc, 0, out)
                self.assertIn("fsync done. recovery finished.", out)
                data = self.assert_repaired(path, rec, len(rec.frames), codecs)
                host = self.board.path(path)
                info = m.probe(host)
                a = m.stream_of(info, "audio")
                self.assertAlmostEqual(float(a["duration"]), 2.0, delta=0.05)
                self.assertEqual(m.decode_errors(host), "")
                # Constant durations give one stts entry per track; equal
                # payloads (PCM, metadata records) an stsz without entries.
                stts = m.find_box(data, b"moov/trak/mdia/minf/stbl/stts")
                self.assertEqual([struct.unpack_from(">I", data, p + 4)[0] for p, _ in stts], [1, 1, 1])
                stsz = m.find_box(data, b"moov/trak/mdia/minf/stbl/stsz")
                self.assertEqual([size for _, size in stsz[1:]], [12, 12])
                self.assert_decoder_configuration(data, rec, m.stream_of(info, "video"))
                rc, out = m.clipmend([path], env=self.board.env)
                self.assertEqual(rc, 0, out)
                self.assertNotIn("fsync", out)
                self.assertEqual(self.data(path), data)

    def assert_decoder_configuration(self, data, rec, video):
        """avcC or hvcC carries the description box's parameter sets byte for
        byte, and the profile and level that ffprobe reads from the SPS."""
        config = self.h265[0] if video["codec_name"] == "hevc" else self.h264[0]
        moov = m.mp4_boxes(data, rec.mdat_pos)[1][1]
        if video["codec_name"] == "hevc":
            at = data.find(b"hvcC", moov) + 4
            c = data[at:at - 8 + struct.unpack_from(">I", data, at - 8)[0]]
            self.assertEqual((c[0], c[1] & 0x1F, c[12]), (1, 1, int(video["level"])))  # version, Main, level
            self.assertEqual((c[16] & 3, (c[21] >> 3) & 7, c[21] & 3), (1, 1, 3))  # 4:2:0, one layer, 4-byte lengths
            units, pos = [], 23
            for _ in range(c[22]):
                length = struct.unpack_from(">H", c, pos + 3)[0]
                units.append(c[pos + 5:pos + 5 + length])
                pos += 5 + length
        else:
            at = data.find(b"avcC", moov) + 4
            c = data[at:at - 8 + struct.unpack_from(">I", data, at - 8)[0]]
            self.assertEqual((c[0], c[3], c[4]), (1, int(video["level"]), 0xFF))
            self.assertEqual(c[1:4], config[0][1:4])
            units, pos = [], 5
            for mask in (0x1F, 0xFF):  # SPS count in the low 5 bits, then the PPS count
                count = c[pos] & mask
                pos += 1
                for _ in range(count):
                    length = struct.unpack_from(">H", c, pos)[0]
                    units.append(c[pos + 2:pos + 2 + length])
                    pos += 2 + length
        self.assertEqual(units, config)

    def shifted(self, rec, index, gap):
        """The recording with the time stamps from frame index on moved so the
        step to it is gap milliseconds."""
        frames = rec.ordered()
        move = gap - (frames[index][2] - frames[index - 1][2])
        for f in frames[index:]:
            f[2] += move
        return rec

    def test_damaged_recordings(self):
        probe_rec = self.recording()
        probe_rec.build()
        order = probe_rec.ordered()
        video = [k for k, f in enumerate(order) if f[0] == 1]
        audio = [k for k, f in enumerate(order) if f[0] == 2]
        n = len(order)

        def cut(index, into):
            def make():
                rec = self.recording()
                data = rec.build()
                return rec, data[:rec.frame_pos[index] + into]
            return make

        def built(change, closed=None, tail=b""):
            def make():
                rec = self.recording()
                change(rec)
                return rec, rec.build(closed) + tail
            return make

        def set_length(index, length):
            return lambda rec: rec.ordered()[index].__setitem__(5, length)

        def add_record(size):
            return lambda rec: rec.frames.append([3, True, order[40][2], 100, bytes(size), None])

        cases = [
            # name, make, frames taken, output expected
            ("cut inside a frame header", cut(audio[20], 10), audio[20], "End of file! (2)"),
            ("cut inside a PCM payload", cut(audio[20], 28 + 100), audio[20] + 1, "File size is over!"),
            ("cut inside a video payload", cut(video[30], 28 + 40), video[30] + 1, "File size is over!"),
            ("reserved file's zero tail", built(lambda r: None, tail=bytes(1 << 20)), n, "End of stream!"),
            ("time step of 999 ms", built(lambda r: self.shifted(r, video[25], 999)), n, "File size is over!"),
            ("time step of 1000 ms", built(lambda r: self.shifted(r, video[25], 1000)), video[25],
             "What? FrameCTS interval is too long! (1000), Quit!"),
            ("length field broken", built(set_length(video[10], 0x00F00000)), n, "Fixing correct size..."),
            ("payload of 2097151 bytes", built(add_record(MAX_FRAME - 1)), n + 1, "File size is over!"),
            ("closed by the engine, moov behind mdat", built(lambda r: None, closed="moov"), n, "End of stream!"),
            ("closed by the engine, GPSR behind mdat", built(lambda r: None, closed="GPSR"), n,
             "This file is already closed one! Just truncate it!"),
        ]
        for name, make, taken, message in cases:
            with self.subTest(name):
                rec, data = make()
                path, rc, out = self.repair(data)
                self.assertEqual(rc, 0, out)
                self.assertIn(message, out)
                repaired = self.assert_repaired(path, rec, taken)
                self.assertEqual("FrameLen is too big" in out, name == "length field broken")
                host = self.board.path(path)
                if name == "cut inside a video payload":
                    # Taken, with the missing bytes read as zeros: the frames
                    # before it decode cleanly.
                    self.assertEqual(len(repaired), m.mp4_boxes(repaired, rec.mdat_pos)[1][1] +
                                     m.mp4_boxes(repaired, rec.mdat_pos)[1][2])
                    self.assertEqual(m.decode_errors(host, video_frames=30), "")
                else:
                    self.assertEqual(m.decode_errors(host), "")
                if name == "length field broken":
                    pos = rec.frame_pos[video[10]]
                    self.assertEqual(struct.unpack_from(">I", repaired, pos + 24)[0], len(order[video[10]][4]))

    def test_video_payloads_that_are_not_one_length_prefixed_unit(self):
        first_key = next(k for k, (key, _) in enumerate(self.h264[1]) if key)
        for name, video, rewritten in (("start code instead of a length", {"start_code_at": 7}, True),
                                       ("parameter sets in front of each key frame", {"inband": True}, False)):
            with self.subTest(name):
                rec = self.recording(**video)
                original = rec.build()
                path, rc, out = self.repair(original)
                self.assertEqual(rc, 0, out)
                data = self.assert_repaired(path, rec, len(rec.frames))
                self.assertEqual(m.decode_errors(self.board.path(path)), "")
                index = [k for k, f in enumerate(rec.ordered()) if f[0] == 1][7 if rewritten else first_key]
                payload = rec.frame_pos[index] + 28
                length = len(rec.ordered()[index][4])
                if rewritten:
                    self.assertEqual(struct.unpack_from(">I", data, payload)[0], length - 4)
                else:
                    # A chain of units that ends at the payload's end is kept.
                    self.assertEqual(data[payload:payload + length], original[payload:payload + length])

    def test_files_it_cannot_repair_are_left_as_they_are(self):
        def recorded(closed=None):
            rec = self.recording()
            return rec, bytearray(rec.build(closed))

        rec, no_moov = recorded("moov")
        moov = no_moov.rfind(b"moov")
        no_moov[moov:moov + 4] = b"xxxx"
        rec, stops_early = recorded("moov")
        stops_early[rec.frame_pos[30]:rec.frame_pos[30] + 4] = b"RECX"
        head = m.be32(0) + b"ftypisom" + m.be32(0x200) + b"isomiso2mp41"
        many = head + m.description_box(b"TEXT", 1000, 0, 0, 0) * 31 + m.be32(8) + b"mdat"
        tiny = head + m.be32(4) + b"mdat" + bytes(64)
        plain = os.path.join(self.tmp, "plain.mp4")
        m.ffmpeg("-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", 1, "-c:v", "libx264", plain)
        with open(plain, "rb") as f:
            other_writer = f.read()
        for name, data, message in (
                ("large box not followed by moov", bytes(no_moov), "Mismatch! (mdat 'pos+size' != moov 'pos')"),
                ("frames end before the moov", bytes(stops_early), "Mismatch! (moov 'pos' != actual_written_of_mdat)"),
                ("no mdat among 30 boxes", many, "There's no 'mdat' box!"),
                ("box smaller than its header", tiny, "Invalid box size (4)"),
                ("an MP4 of another writer", other_writer, "This is MP4")):
            with self.subTest(name):
                path, rc, out = self.repair(data)
                self.assertEqual(rc, 1, out)
                self.assertIn(message, out)
                self.assertIn("RECOVERY FAILED", out)
                self.assertEqual(self.data(path), data)

    def test_closed_file_is_returned_at_once(self):
        data = b"\0\0\0\x1cftypisom" + bytes(100)
        path, rc, out = self.repair(data)
        self.assertEqual(rc, 0, out)
        self.assertTrue(out.endswith("This is MP4\n"), out)
        self.assertEqual(self.data(path), data)


if __name__ == "__main__":
    unittest.main()
