"""lensalign against a board root: the pipeline it builds per arguments and
card settings, and its focus link against a loopback focus server (keep-alive,
crop writes below the board root, reconnects with a pause, refused input),
and its stop on SIGINT."""
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

import bbtest

CROP = "/sys/devices/platform/vipp_crop"


def args(total=1, w=1920, h=1080, fmt=1, codec=1, extra=(), count=-1, path="/mnt/mmc/dump"):
    ch = ["/dev/video0", str(w), str(h), "30", "5", str(fmt), str(codec), "8000000", str(count), path]
    return [str(total), "eth1"] + ch * total + list(extra)


class Server:
    """The bench computer's focus server: one listening socket on loopback."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.sock.settimeout(bbtest.deadline(5))
        self.port = self.sock.getsockname()[1]

    def accept(self):
        conn, _ = self.sock.accept()
        conn.settimeout(bbtest.deadline(5))
        return conn

    def close(self):
        self.sock.close()


def recv_keepalive(conn):
    data = b""
    while len(data) < 9:
        data += conn.recv(9 - len(data))
    return data


class LensAlign(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        os.makedirs(self.board.path(CROP), exist_ok=True)
        self.write(CROP + "/crop_left", "100\n")
        self.write(CROP + "/crop_top", "12\n")
        self.procs = []

    def tearDown(self):
        for p, _ in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.board.close()

    def write(self, path, text):
        os.makedirs(os.path.dirname(self.board.path(path)), exist_ok=True)
        with open(self.board.path(path), "w") as f:
            f.write(text)

    def writes(self):
        return [int(l.split("write : ")[1].split()[0]) for l in self.output().splitlines() if "write : " in l]

    def crop(self, name):
        return self.board.read(CROP + "/" + name)

    def start(self, argv, env=None, cwd=None):
        out = self.board.path("/run/lensalign.%d.out" % len(self.procs))
        graph = self.board.path("/run/lensalign.%d.graph" % len(self.procs))
        e = dict(self.board.env, BB_QEN_DUMP=graph, **(env or {}))
        with open(out, "w") as f:
            p = subprocess.Popen([bbtest.program("lensalign")] + argv, env=e, stdout=f, stderr=subprocess.STDOUT,
                                 cwd=cwd)
        self.procs.append((p, out))
        self.out, self.graph = out, graph
        return p

    def output(self):
        with open(self.out) as f:
            return f.read()

    def wait_output(self, text, timeout=5):
        return bbtest.wait_for(lambda: text in self.output(), timeout)

    def settings(self, plugin, fmt):
        with open(self.graph) as f:
            rows = [l.split(" ", 5) for l in f.read().splitlines() if l.startswith("set %s %s " % (plugin, fmt))]
        return {r[3]: r[5] if len(r) > 5 else "" for r in rows}

    def graph_lines(self):
        with open(self.graph) as f:
            return f.read().splitlines()

    def stop(self, p):
        p.send_signal(signal.SIGINT)
        return p.wait(timeout=bbtest.deadline(5))

    def played(self, argv, env=None):
        p = self.start(argv, env)
        self.assertTrue(self.wait_output("set to PLAYING") and bbtest.wait_for(lambda: os.path.exists(self.graph)),
                        self.output())
        self.assertEqual(self.stop(p), 0, self.output())
        return self.graph_lines()

    def test_arguments_build_the_chain_or_are_refused(self):
        lines = self.played(args())
        self.assertIn("link textfilter encq", lines)
        self.assertIn("link videoencoder tee", lines)
        self.assertEqual(self.settings("v4l2src", "v4l2fmt")["height"], "1088")
        enc = self.settings("videoencoder", "encfmt")
        self.assertEqual((enc["encheight"], enc["clk"], enc["profile"], enc["level"], enc["deblock"]),
                         ("1088", "510", "3", "50", "0"))
        self.assertIn("height(1080)", self.output())  # logged before it is aligned
        self.assertEqual(self.settings("avbsink", "avbfmt"), {"ethname": "eth1"})

        # A camera delivering the target codec needs no encoder; one that cannot be made is left out.
        for argv, env, load_error in [(args(fmt=7, codec=1), {}, False),
                                      (args(), {"BB_QEN_FAIL": "qenvideoenc"}, True)]:
            with self.subTest(env=env):
                lines = self.played(argv, env)
                self.assertIn("link textfilter tee", lines)
                self.assertFalse(any("videoencoder" in l for l in lines))
                self.assertEqual("can not load some one of plugins." in self.output(), load_error)

        for argv, text in [(args()[:-1], "invalid arguments num(12)"), (args(total=6), "invalid arguments num(63)"),
                           (args()[:8], "Usage:"), (args(fmt=8), "invalid clolor format ch(0)"),
                           (args(codec=4), "invalid codec ch(0): 4"), (args(w=8), "size 8x1080 is outside")]:
            with self.subTest(argv=argv):
                p = self.start(argv)
                self.assertEqual(p.wait(timeout=bbtest.deadline(10)), 1)
                self.assertIn(text, self.output())
                self.assertIn("This is focus application.", self.output())

    def test_a_relative_dump_from_a_folder_outside_the_root_lands_in_the_root(self):
        outside = tempfile.mkdtemp(prefix="bbcwd.")
        self.addCleanup(shutil.rmtree, outside, True)
        p = self.start(args(w=64, h=48, codec=3, count=2, path="./focus.avi"), cwd=outside)
        self.assertTrue(self.wait_output("dump done"), self.output())
        self.assertEqual(self.stop(p), 0, self.output())
        self.assertGreater(os.path.getsize(self.board.path("/focus.avi")), 0)
        self.assertEqual(os.listdir(outside), [])

    def test_card_settings(self):
        # (config.ini, wdr, 3dnr, deblock, bitrate, ifconfig run)
        cases = [
            ("deblock = 3\nCam0_HDR = 1\n", "0", "2", "0", "8000000", None),
            ("deblock = 3\ncam0_hdr = 1\nBITRATE = 2000000\n", "1", "0", "3", "2000000", None),
            ("ipaddress = 10.1.2.3\n", "0", "2", "0", "8000000", "run ifconfig eth0 10.1.2.3 up"),
            ("ipaddress = 10.1.2.3; reboot\nbogus = 1\n", "0", "2", "0", "8000000", "ifconfig"),
        ]
        for ini, wdr, dnr, deblock, bitrate, run in cases:
            with self.subTest(ini=ini):
                self.write("/mnt/mmc/apifile/config.ini", ini)
                before = len(self.board.journal())
                self.played(args())
                cap, enc = self.settings("v4l2src", "v4l2fmt"), self.settings("videoencoder", "encfmt")
                self.assertEqual((cap["wdr"], cap["3dnr"], enc["deblock"], enc["bitrate"], cap["iq-serv"]),
                                 (wdr, dnr, deblock, bitrate, "1"))
                journal = [l for l in self.board.journal()[before:] if "ifconfig" in l]
                if run and run.startswith("run"):
                    # The runner's line and the stand-in's own, once each.
                    self.assertEqual(len(journal), 2, journal)
                    self.assertTrue(journal[0].endswith(run), journal)
                    self.assertTrue(journal[1].endswith("stub ifconfig eth0 10.1.2.3 up"), journal)
                else:
                    self.assertEqual(journal, [])

    def test_focus_link(self):
        server = Server()
        self.write("/mnt/mmc/focus.txt", "127.0.0.1:%d\n00:11:22:33:44:55\n" % server.port)
        p = self.start(args(w=64, h=48))
        conn = server.accept()
        self.assertTrue(self.wait_output("Default XPOS(100)"))
        self.assertEqual(self.settings("avbsink", "avbfmt")["ethname"], "eth1")

        # A second of silence brings a keep-alive.
        self.assertEqual(recv_keepalive(conn), b"KeepAlive")
        # Five commands in one block: one keep-alive, the first four acted on.
        conn.sendall(b"XOffsetUp\r\nXOffsetUp\r\nYOffsetUp\r\nYOffsetUp\r\nYOffsetUp\r\n")
        self.assertEqual(recv_keepalive(conn), b"KeepAlive")
        self.assertTrue(bbtest.wait_for(lambda: self.crop("crop_top") == "14"), self.output())
        self.assertEqual(self.crop("crop_left"), "104")
        # Down to the floor of 4 and up to the ceiling of 24, a block of four at a time.
        for cmd in [b"YOffsetDown"] * 3 + [b"YOffsetUp"] * 7:
            conn.sendall(b"\n".join([cmd] * 4) + b"\n")
            recv_keepalive(conn)
        want = [102, 104, 13, 14] + list(range(13, 3, -1)) + [4, 4] + list(range(5, 25)) + [24] * 8
        self.assertTrue(bbtest.wait_for(lambda: len(self.writes()) == len(want)), self.output())
        self.assertEqual(self.writes(), want)
        self.assertEqual(self.crop("crop_top"), "24")

        # Garbage, a keep-alive and an over-long line are refused; the link stays.
        conn.sendall(b"KeepAlive\n\x01\x02junk\n" + b"Y" * 200 + b"\n")
        recv_keepalive(conn)
        self.assertTrue(self.wait_output("invalid cmd (??junk)"))
        self.assertIn("invalid cmd (KeepAlive)", self.output())
        self.assertIn("command of more than 32 characters refused", self.output())

        # A close brings a reconnect after a pause.
        conn.close()
        t0 = time.monotonic()
        conn = server.accept()
        self.assertGreaterEqual(time.monotonic() - t0, 0.8)
        self.assertIn("connection close", self.output())
        conn.sendall(b"XOffsetDown\n")
        recv_keepalive(conn)
        self.assertTrue(bbtest.wait_for(lambda: self.crop("crop_left") == "102"))

        self.assertEqual(self.stop(p), 0)
        self.assertIn("recevied signal (2)", self.output())
        conn.close()
        server.close()

    def test_refusing_server_is_retried_with_a_pause(self):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()  # nothing listens there
        self.write("/mnt/mmc/focus.txt", "127.0.0.1:%d\n" % port)
        os.remove(self.board.path(CROP + "/crop_top"))
        p = self.start(args(w=64, h=48))
        self.assertTrue(self.wait_output("Default YPOS(-1)"))
        t0 = time.monotonic()
        time.sleep(2.5)  # the time a spinning link would use to retry thousands of times
        self.assertTrue(bbtest.wait_for(lambda: self.output().count("connect error") >= 2))
        attempts = self.output().count("connect error")
        # One a second at most, however long the sleep really took.
        self.assertLessEqual(attempts, time.monotonic() - t0 + 2)
        with open("/proc/%d/stat" % p.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        self.assertLess((int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK"), 1.0)  # user + system
        self.assertIn("Adjust XPOS(100) YPOS(12)", self.output())
        self.assertEqual(self.stop(p), 0)


if __name__ == "__main__":
    unittest.main()
