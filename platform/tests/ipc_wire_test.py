"""The message service's records on the kernel queue, checked by a peer that
speaks to the queue directly (type, then 808 bytes), not through the project."""
import struct
import subprocess
import sys
import unittest

import bbtest


class IpcWire(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()

    def tearDown(self):
        self.board.close()

    def peer(self, *args):
        return subprocess.run([bbtest.program("ipc_peer")] + [str(a) for a in args], env=self.board.env,
                              capture_output=True, text=True, timeout=bbtest.deadline(20))

    def test_raw_record_reaches_the_service_byte_for_byte(self):
        # The project's receiver attaches first, so the service creates the queue.
        recv = subprocess.Popen([bbtest.program("ipc_peer"), "recv", "4000", "2", str(int(bbtest.deadline(8) * 1000))], env=self.board.env,
                                stdout=subprocess.PIPE, text=True)
        q = bbtest.wait_for(lambda: self._try_queue(), timeout=5)
        self.assertTrue(q, "the service did not create its queue")
        payload = bytes(range(256)) * 3 + bytes(32)
        texts = [struct.pack("<ii", 4001, 776) + payload + bytes(800 - len(payload)),
                 struct.pack("<ii", 4002, 0) + bytes(800)]
        for t in texts:
            q.send(4000, t)
        out, _ = recv.communicate(timeout=bbtest.deadline(20))
        self.assertEqual(recv.returncode, 0)
        lines = out.split()
        self.assertEqual([bytes.fromhex(l) for l in lines], [struct.pack("<i", 4000) + t for t in texts])

        ipcs = subprocess.run(["ipcs", "-q"], capture_output=True, text=True).stdout
        row = [l for l in ipcs.splitlines() if l.startswith("0x%08x" % self.board.key)]
        self.assertEqual(len(row), 1, ipcs)
        self.assertEqual(row[0].split()[3], "600")

    def test_service_record_on_the_queue_as_type_then_808_bytes(self):
        r = self.peer("send", 9000, 9003, 96, b"ssid\0".hex())
        self.assertEqual(r.returncode, 0, r.stderr)
        msg = bbtest.SysvQueue(self.board.key).receive(9000)
        self.assertIsNotNone(msg)
        mtype, text = msg
        self.assertEqual(mtype, 9000)
        self.assertEqual(len(text), 808)
        self.assertEqual(struct.unpack_from("<ii", text), (9003, 96))
        self.assertEqual(text[8:13], b"ssid\0")
        self.assertEqual(text[13:], bytes(795))

    def test_unknown_type_and_hostile_sizes(self):
        self.assertNotEqual(self.peer("send", 1234, 1, 0, "").returncode, 0)
        q = bbtest.SysvQueue(self.board.key, create=True)
        q.send(1000, b"\x01\x02")                                # shorter than a header
        q.send(1000, struct.pack("<ii", 1017, -7) + bytes(800))  # negative size
        q.send(1000, struct.pack("<ii", 1018, 900) + b"\xab" * 1000)  # oversized message
        out = self.peer("recv", 1000, 2, int(bbtest.deadline(5) * 1000))
        self.assertEqual(out.returncode, 0, out.stdout)
        recs = [bytes.fromhex(l) for l in out.stdout.split()]
        self.assertEqual([struct.unpack_from("<iii", r) for r in recs], [(1000, 1017, -7), (1000, 1018, 900)])
        self.assertEqual(recs[1][12:], b"\xab" * 800)
        self.assertIn("shorter than its header", out.stderr)

    def _try_queue(self):
        try:
            return bbtest.SysvQueue(self.board.key)
        except OSError:
            return None


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
