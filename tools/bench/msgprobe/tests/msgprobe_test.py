"""msgprobe driven through its prompt on standard input, against a board root
and a private queue key; what it sends is read back by a peer that speaks to
the kernel queue directly."""
import os
import re
import struct
import subprocess
import sys
import unittest

import bbtest

SCRIPT = "/mnt/mmc/ipc_test.xml"

# (message element, receiver type, id, parameter bytes)
GOOD = [
    ("<IPC_MSG_ID_MAINCTL_RECORD_START/>", 1000, 1017, b""),
    ("<MSG_1017/>", 1000, 1017, b""),
    ("<MSG_1017abc><short>1</short><int>-2</int></MSG_1017abc>", 1000, 1017, bytes.fromhex("0100feffffff")),
    ("<IPC_MSG_ID_WLANLINK_CONNECT_START><double>2.75</double></IPC_MSG_ID_WLANLINK_CONNECT_START>",
     9000, 9001, bytes.fromhex("0200000000000000")),
    ("<MSG_9008><float>1.0</float><string>ab</string></MSG_9008>", 9000, 9008, bytes.fromhex("0000803f616200")),
    ("<IPC_MSG_ID_CAMWRITER_TIMER><char>-1</char><unsigned_char>0x1ff</unsigned_char>"
     "<unsigned_short>65535</unsigned_short><long>-3</long><bool>true</bool><bool>0</bool>"
     "<unused>7</unused><unsigned_int>0x10</unsigned_int></IPC_MSG_ID_CAMWRITER_TIMER>",
     4000, 4065, bytes.fromhex("ff ff ffff fdffffff 01 00 10000000")),
    ("<IPC_MSG_ID_HTTPD_SETPASSWD><long_long>-2</long_long><unsigned_long_long>18446744073709551615"
     "</unsigned_long_long><string> a &amp; b </string></IPC_MSG_ID_HTTPD_SETPASSWD>",
     7000, 7000, struct.pack("<qQ", -2, 2**64 - 1) + b" a & b \0"),
    ("<MSG_5001><double>-2.75</double></MSG_5001>", 5000, 5001, struct.pack("<q", -2)),
    ("<MSG_1000>" + "<long_long>1</long_long>" * 100 + "</MSG_1000>", 1000, 1000, struct.pack("<q", 1) * 100),
]

# (message element, the reason logged); none of them reaches the list.
BAD = [
    ("<ABCD/>", "Can't convert to command! so it's skipped."),
    ("<MSG_x12/>", "Can't convert to command! so it's skipped."),
    ("<MSG_99999999999/>", "Can't convert to command! so it's skipped."),
    ("<MSG_1017><int>1</int><string></string></MSG_1017>", "Wrond data input!!(dataCount(1)"),
    ("<MSG_1017><int>abc</int></MSG_1017>", "Wrond data input!!(dataCount(0)"),
    ("<MSG_1017><bool>maybe</bool></MSG_1017>", "Wrond data input!!(dataCount(0)"),
    ("<MSG_1017><double>1e300</double></MSG_1017>", "Wrond data input!!(dataCount(0)"),
    ("<MSG_1017>" + "<long_long>1</long_long>" * 101 + "</MSG_1017>", "param size(808) is over 800!"),
]


def record(mtype, mid, params):
    return mtype, struct.pack("<ii", mid, len(params)) + params + bytes(800 - len(params))


class MsgProbe(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()

    def tearDown(self):
        self.board.close()

    def write_script(self, text):
        with open(self.board.path(SCRIPT), "w") as f:
            f.write(text)

    def run_probe(self, commands):
        return subprocess.run([bbtest.program("msgprobe")], input=commands, env=self.board.env,
                              capture_output=True, text=True, timeout=bbtest.deadline(30))

    def drain(self):
        q = bbtest.SysvQueue(self.board.key)
        got = []
        while True:
            m = q.receive(0, timeout=0)
            if m is None:
                return got
            got.append(m)

    def test_every_scripted_record_reaches_the_queue_byte_for_byte(self):
        elements = [g[0] for g in GOOD]
        # The bad ones sit between the good ones and are left out of the list.
        for i, (bad, _) in enumerate(BAD):
            elements.insert(2 * i + 1, bad)
        self.write_script("<root>\n  " + "\n  ".join(elements) + "\n</root>\n")
        n = len(GOOD)
        sends = "".join("%d\n" % i for i in range(n))
        r = self.run_probe("l\nh\n\n" + sends + "2x\nx2\n%d\n-1\nq\n0\n" % n)
        self.assertEqual(r.returncode, 0, r.stderr)

        want = [record(t, i, p) for _, t, i, p in GOOD] + [record(*GOOD[2][1:])]
        self.assertEqual(self.drain(), want)

        listed = re.findall(r"^\[(\d+)\](\S+)\((-?\d+)\), (\S*)\((-?\d+)\), param size\((\d+)\)$", r.stdout, re.M)
        self.assertEqual(len(listed), 2 * n)  # at the start and for "l"
        self.assertEqual(listed[0], ("0", "IPC_MSG_ID_MAINCTL_RECORD_START", "1017", "IPC_MSG_TYPE_MAINCTL",
                                     "1000", "0"))
        self.assertIn("[0]IPC_MSG_ID_MAINCTL_RECORD_START(1017), IPC_MSG_TYPE_MAINCTL(1000), param size(0)\n",
                      r.stdout)
        self.assertEqual(r.stdout.count("================ Usage ================\nprint msg list(list, l)\n"), 2)
        for _, reason in BAD:
            self.assertIn(reason, r.stderr)
        self.assertIn("[ERROR]:[msgprobe.cpp][GetIpcCommand][", r.stderr)
        self.assertIn("] Can't find commandName(MSG_1017)\n", r.stderr)
        self.assertNotIn("Can't find commandName(IPC_MSG_ID_MAINCTL_RECORD_START)", r.stderr)
        self.assertIn("Can't convert to command(your input : x2)!!\n", r.stderr)
        self.assertIn("SEND : type(IPC_MSG_TYPE_CONNECT), command(MSG_9008), param size(7)\n", r.stderr)
        self.assertTrue(r.stderr.startswith("[INFO]:[main.cpp][main]["), r.stderr)
        self.assertTrue(r.stderr.rstrip().endswith("] end!!"), r.stderr)

        ipcs = subprocess.run(["ipcs", "-q"], capture_output=True, text=True).stdout
        row = [l.split() for l in ipcs.splitlines() if l.startswith("0x%08x" % self.board.key)]
        self.assertEqual([x[3] for x in row], ["600"], ipcs)

    def test_a_receiver_type_the_queue_refuses_ends_the_loop(self):
        self.write_script("<root><MSG_-5/><MSG_1017/></root>")
        r = self.run_probe("0\n1\nq\n")
        self.assertEqual(r.returncode, 0)
        self.assertIn("[0]MSG_-5(-5), (-1), param size(0)\n", r.stdout)
        self.assertIn("ipc msgsnd errno(Invalid argument)\n", r.stderr)
        self.assertIn("ipc msg removed. EINVAL errno(Invalid argument)\n", r.stderr)
        self.assertIn("ipc msg send error!\n", r.stderr)
        self.assertEqual(self.drain(), [])  # the loop ended before entry 1

    def test_a_full_queue_is_logged_and_the_loop_goes_on(self):
        with open("/proc/sys/kernel/msgmnb") as f:
            capacity = int(f.read()) // 808
        if capacity > 200:
            self.skipTest("queue byte limit too large to fill quickly")
        self.write_script("<root><MSG_5001/></root>")
        tries = capacity + 3
        r = self.run_probe("0\n" * tries + "l\nq\n")
        self.assertEqual(r.returncode, 0)
        refused = r.stderr.count("ipc msg removed. EAGAIN errno(")
        self.assertGreaterEqual(refused, 3)
        self.assertEqual(len(self.drain()), tries - refused)
        self.assertEqual(r.stdout.count("================ Message List ================"), 2)
        self.assertIn("end!!", r.stderr)

    def test_an_empty_script_sends_nothing_and_end_of_input_quits(self):
        self.write_script("<root>\n</root>\n")
        r = self.run_probe("0\n1\n")
        self.assertEqual(r.returncode, 0)
        self.assertIn("================ Message List ================\n=====", r.stdout)
        self.assertIn("end!!", r.stderr)
        self.assertEqual(self.drain(), [])

    def test_an_unreadable_script_exits_255_and_sends_nothing(self):
        cases = [
            (None, "can't find file(/mnt/mmc/ipc_test.xml) or grammatical errors. "
                   "please check the file(/mnt/mmc/ipc_test.xml)"),
            ("<root><MSG_1017></root>", "can't find file(/mnt/mmc/ipc_test.xml) or grammatical errors."),
            ("", "can't find file(/mnt/mmc/ipc_test.xml)"),
            ("<script><MSG_1017/></script>", "Root is not same!(read(script) != root)"),
        ]
        for text, reason in cases:
            with self.subTest(text=text):
                if text is None:
                    if os.path.exists(self.board.path(SCRIPT)):
                        os.unlink(self.board.path(SCRIPT))
                else:
                    self.write_script(text)
                r = self.run_probe("0\nq\n")
                self.assertEqual(r.returncode, 255)
                self.assertIn(reason, r.stderr)
                self.assertIn("ReadXml is failed!\n", r.stderr)
                self.assertEqual(r.stdout, "")
                with self.assertRaises(OSError):  # the queue was never made
                    bbtest.SysvQueue(self.board.key)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
