"""A record sent by the board build is read byte for byte by the host build
on the same queue, and the other way round: the 4-byte type field of the
board's queue buffer and the host's 8-byte one carry the same record."""
import os
import struct
import subprocess
import unittest

import bbtest

HOST_BIN = os.path.join(os.environ.get("BB_HOST_BUILD_DIR", ""), "bin")


def host_program(name):
    return os.path.join(HOST_BIN, name)


class QueueBetweenBuilds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(host_program("ipc_peer"), os.X_OK):
            raise unittest.SkipTest("no host build at %s" % HOST_BIN)

    def setUp(self):
        self.board = bbtest.Board()
        # Every payload byte distinct from its neighbours, the size field at its maximum.
        self.payload = bytes((i * 7 + 3) & 0xFF for i in range(800))

    def tearDown(self):
        self.board.close()

    def exchange(self, receiver, sender, msg_type, msg_id):
        recv = subprocess.Popen([receiver, "recv", str(msg_type), "1", str(int(bbtest.deadline(20) * 1000))], env=self.board.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            # The receiver attaches first so that it owns the queue, as the controller does.
            self.assertTrue(bbtest.wait_for(lambda: bbtest.SysvQueue.exists(self.board.key), timeout=20),
                            "the receiver did not open the queue")
            sent = subprocess.run([sender, "send", str(msg_type), str(msg_id), "800", self.payload.hex()],
                                  env=self.board.env, capture_output=True, text=True, timeout=bbtest.deadline(60))
            self.assertEqual(sent.returncode, 0, sent.stderr)
            out, err = recv.communicate(timeout=bbtest.deadline(60))
        finally:
            if recv.poll() is None:
                recv.kill()
                recv.wait()
        self.assertEqual(recv.returncode, 0, err)
        return bytes.fromhex(out.split()[0])

    def test_board_build_to_host_build(self):
        got = self.exchange(host_program("ipc_peer"), bbtest.program("ipc_peer"), 4000, 4061)
        self.assertEqual(got, struct.pack("<iii", 4000, 4061, 800) + self.payload)

    def test_host_build_to_board_build(self):
        got = self.exchange(bbtest.program("ipc_peer"), host_program("ipc_peer"), 1000, 1002)
        self.assertEqual(got, struct.pack("<iii", 1000, 1002, 800) + self.payload)

    def test_board_record_on_the_queue_is_type_then_808_bytes(self):
        q = bbtest.SysvQueue(self.board.key, create=True)
        sent = subprocess.run([bbtest.program("ipc_peer"), "send", "9000", "9003", "800", self.payload.hex()],
                              env=self.board.env, capture_output=True, text=True, timeout=bbtest.deadline(60))
        self.assertEqual(sent.returncode, 0, sent.stderr)
        msg = q.receive(9000)
        self.assertIsNotNone(msg)
        mtype, text = msg
        self.assertEqual((mtype, len(text)), (9000, 808))
        self.assertEqual(text, struct.pack("<ii", 9003, 800) + self.payload)


if __name__ == "__main__":
    unittest.main()
