"""The recorder's bench aids against the real camwriter, with a peer in the
controller's place: the automatic record-change list alternates its steps on
the running engine, and the audio dump writes the engine's sound to a file
of the card's CONFIG folder until it is ended."""
import os
import re
import struct
import unittest

import bbtest
import phonetest


def test_list(steps, count=None):
    blob = bytearray(128)
    struct.pack_into("<ii", blob, 0, len(steps) if count is None else count, 0)
    for i, (name, seconds) in enumerate(steps):
        blob[8 + 12 * i:8 + 12 * i + len(name)] = name.encode()
        struct.pack_into("<i", blob, 16 + 12 * i, seconds)
    return bytes(blob)


class Aids(unittest.TestCase):
    def setUp(self):
        self.pb = phonetest.PhoneBoard(speed=5)
        self.addCleanup(self.pb.close)

    def steps(self):
        return re.findall(r"AUTO-REC-CHANGE  (\w+) : (\d+) sec", self.pb.logs())

    def test_the_record_change_list_alternates_its_steps(self):
        # The board runs five times faster: 1 s steps take 0.2 s.
        self.pb.peer.send(4000, 4066, test_list([("EVT", 1), ("INF", 1)]))
        self.assertTrue(bbtest.wait_for(lambda: len(self.steps()) >= 5, 10.0), self.pb.logs()[-2000:])
        self.assertEqual(self.steps()[:5], [("EVT", "1"), ("INF", "1")] * 2 + [("EVT", "1")])
        # The G-sensor steps reached the engine: event clips on the card.
        events = self.pb.board.path("/mnt/mmc/EVENT")
        self.assertTrue(bbtest.wait_for(lambda: any(n.endswith((".avi", ".tmp")) for n in os.listdir(events)), 10.0),
                        self.pb.logs()[-2000:])
        # A later list takes the place of the steps; one thread only.
        self.pb.peer.send(4000, 4066, test_list([("MAN", 1)], count=99))
        self.assertTrue(bbtest.wait_for(lambda: ("MAN", "1") in self.steps(), 10.0))
        self.assertNotIn("create error", self.pb.logs())
        self.assertIsNone(self.pb.recorder.proc.poll())

    def test_the_audio_dump_writes_a_card_file_until_ended(self):
        self.pb.peer.send(4000, 4068, b"../../../tmp/sound.pcm\0")
        dump = self.pb.board.path("/mnt/mmc/CONFIG/sound.pcm")
        self.assertTrue(bbtest.wait_for(lambda: os.path.exists(dump) and os.path.getsize(dump) > 0, 10.0),
                        self.pb.logs()[-2000:])
        self.pb.peer.send(4000, 4068, b"")
        self.assertTrue(bbtest.wait_for(
            lambda: "RecordDumpAudioCallback (done: /mnt/mmc/CONFIG/sound.pcm)" in self.pb.logs(), 5.0))
        size = os.path.getsize(dump)
        # Ended: the file stays as it is.
        self.assertFalse(bbtest.wait_for(lambda: os.path.getsize(dump) != size, 1.0))


if __name__ == "__main__":
    unittest.main()
