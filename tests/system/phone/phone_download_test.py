"""Downloads from the real camwriter while it records: a clip comes whole
however slowly the phone reads, a phone that stops reading is dropped, a clip
that grows or is deleted while it is sent ends cleanly, a clip being written
is refused like a missing one, and 50 downloads at once all come whole while
the recording goes on, leaving no thread or descriptor behind."""
import hashlib
import os
import socket
import subprocess
import threading
import time
import unittest

import bbtest
import phonetest

BIG = "20250101_000000_INF_1.avi"
BIG_BYTES = 8 << 20
SLOW = "20250101_000100_INF_1.avi"
SLOW_BYTES = 120 << 10
STALL_S = 3.0  # the server drops a download that moves nothing for this long


class Fetch:
    """One download over a socket of its own, read as the phone reads it."""

    def __init__(self, port, cookie, name, source="127.0.0.1", rcvbuf=None):
        self.sock = socket.socket()
        if rcvbuf:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        self.sock.bind((source, 0))
        self.sock.settimeout(60.0)
        self.sock.connect(("127.0.0.1", port))
        self.sock.sendall(("GET /filedownload?path=/mnt/mmc/INF&name=%s HTTP/1.1\r\nHost: x\r\n"
                           "Cookie: bbsession=%s\r\nConnection: close\r\n\r\n" % (name, cookie)).encode())
        self.status, self.length = 0, -1
        self.hash, self.got = hashlib.sha256(), 0
        head = b""
        while b"\r\n\r\n" not in head:
            d = self.sock.recv(4096)
            if not d:
                return
            head += d
        head, rest = head.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        self.status = int(lines[0].split()[1])
        for line in lines[1:]:
            key, _, value = line.partition(":")
            if key.lower() == "content-length":
                self.length = int(value)
        self._take(rest)

    def _take(self, data):
        self.hash.update(data)
        self.got += len(data)

    def read(self, limit=None, rate=None):
        """Reads to the end of the connection (or limit bytes of body), at
        rate bytes a second when given. False when it ended short of the
        reply's length."""
        start, start_got = time.monotonic(), self.got
        while limit is None or self.got < limit:
            d = self.sock.recv(4096 if rate else 1 << 20)
            if not d:
                return self.got == self.length
            self._take(d)
            if rate:
                ahead = start + (self.got - start_got) / rate - time.monotonic()
                if ahead > 0:
                    time.sleep(ahead)
        return True

    def close(self):
        self.sock.close()


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Downloads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pb = pb = phonetest.PhoneBoard(speed=5, extra_env={"BB_HTTP_STALL_MS": str(int(STALL_S * 1000))})
        pb.peer.stream_stops()
        pb.peer.stopped_by_recorder()
        cls.phone = pb.phone
        assert cls.phone.login().status == 200
        pb.recording_settled()
        assert cls.phone.get("/setcommand", command="recstop").status == 200
        # The controller starts a recording of its own (a parking clip, say):
        # the engine writes while the phone, which stopped recording, downloads.
        pb.recorder.start_recording(pb.peer)
        cls.inf = pb.board.path("/mnt/mmc/INF/")
        for name, size in [(BIG, BIG_BYTES), (SLOW, SLOW_BYTES)]:
            with open(cls.inf + name, "wb") as f:
                f.write(os.urandom(size))
        cls.pid = pb.recorder.proc.pid
        cls.port, cls.cookie = pb.port, cls.phone.cookie

    @classmethod
    def tearDownClass(cls):
        cls.pb.close()

    def counts(self):
        """The recorder's descriptors and threads."""
        return (len(os.listdir("/proc/%d/fd" % self.pid)), len(os.listdir("/proc/%d/task" % self.pid)))

    def assert_nothing_left(self, before):
        # A clip file the engine opens or closes meanwhile may come or go.
        settled = bbtest.wait_for(lambda: all(n <= b + 2 for n, b in zip(self.counts(), before)), 30.0)
        self.assertTrue(settled, "descriptors and threads %s, before %s" % (self.counts(), before))
        self.assertIsNone(self.pb.recorder.proc.poll())

    def test_a_slow_phone_gets_it_all_and_a_stalled_one_is_dropped(self):
        before = self.counts()
        mark = len(self.pb.logs())
        stalled = Fetch(self.port, self.cookie, BIG)
        self.assertEqual((stalled.status, stalled.length), (200, BIG_BYTES))
        # 10 KB/s through a small window: longer than the stall limit in all,
        # never that long without progress.
        slow = Fetch(self.port, self.cookie, SLOW, rcvbuf=16 << 10)
        began = time.monotonic()
        self.assertTrue(slow.read(rate=10000))
        self.assertGreater(time.monotonic() - began, STALL_S)
        self.assertEqual((slow.status, slow.got), (200, SLOW_BYTES))
        self.assertEqual(slow.hash.hexdigest(), sha(self.inf + SLOW))
        slow.close()
        # The one that never read was dropped: what the kernel holds for it
        # comes, then the end, short of the length.
        self.assertTrue(bbtest.wait_for(lambda: "took nothing for" in self.pb.logs()[mark:], 60.0),
                        self.pb.logs()[mark:][-2000:])
        self.assertFalse(stalled.read())
        self.assertLess(stalled.got, BIG_BYTES)
        stalled.close()
        self.assert_nothing_left(before)

    def test_a_clip_that_grows_or_is_deleted_while_sent_comes_as_it_was(self):
        before = self.counts()
        for change in ("grows", "is deleted"):
            name = "20250101_000200_INF_1.avi"
            with open(self.inf + name, "wb") as f:
                f.write(os.urandom(BIG_BYTES))
            whole = sha(self.inf + name)
            fetch = Fetch(self.port, self.cookie, name, rcvbuf=64 << 10)
            self.assertTrue(fetch.read(limit=256 << 10), change)
            if change == "grows":
                with open(self.inf + name, "ab") as f:
                    f.write(os.urandom(1 << 20))
            else:
                os.unlink(self.inf + name)
            fetch.read()
            fetch.close()
            self.assertEqual((fetch.status, fetch.length, fetch.got), (200, BIG_BYTES, BIG_BYTES), change)
            self.assertEqual(fetch.hash.hexdigest(), whole, change)
            if change == "grows":
                os.unlink(self.inf + name)
        self.assert_nothing_left(before)

    def test_a_clip_being_written_is_refused_like_a_missing_one(self):
        def writing():
            names = [n for n in os.listdir(self.inf) if n.lower().endswith(".tmp")]
            return names[0] if names else None
        name = bbtest.wait_for(writing, 20.0)
        self.assertTrue(name, self.pb.logs()[-2000:])
        # One the engine writes now, and one with the extension in capitals.
        upper = "20250101_000300_INF_1.TMP"
        with open(self.inf + upper, "wb") as f:
            f.write(b"RIFF" + bytes(60))
        for target in (name, upper, "20250101_000400_INF_1.avi"):
            r = self.phone.get("/filedownload", path="/mnt/mmc/INF", name=target)
            self.assertEqual((r.status, r.body), (400, b"request failed\n"), target)
        self.assertEqual(self.phone.get("/filedownload", path="/mnt/mmc/INF", name=SLOW).status, 200)

    def test_fifty_downloads_at_once_all_come_whole_while_it_records(self):
        before = self.counts()
        clips = set(n for n in os.listdir(self.inf) if n.endswith(".avi"))
        whole = sha(self.inf + BIG)
        results = []
        lock = threading.Lock()

        def one(source):
            try:
                f = Fetch(self.port, self.cookie, BIG, source=source)
                f.read()
                f.close()
                got = (f.status, f.got, f.hash.hexdigest())
            except OSError as e:
                got = (0, 0, repr(e))
            with lock:
                results.append(got)
        # Five at once from each of ten addresses: a phone's share each.
        threads = [threading.Thread(target=one, args=("127.0.3.%d" % (i % 10 + 1),)) for i in range(50)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(120.0)
        self.assertEqual(results, [(200, BIG_BYTES, whole)] * 50)
        self.assert_nothing_left(before)
        # The recording went on: a clip finished since, whole for ffprobe.
        new = bbtest.wait_for(lambda: set(n for n in os.listdir(self.inf) if n.endswith(".avi")) - clips, 30.0)
        self.assertTrue(new, self.pb.logs()[-2000:])
        probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "default=nw=1:nk=1", self.inf + sorted(new)[0]],
                               capture_output=True, text=True)
        self.assertEqual((probe.returncode, probe.stderr), (0, ""))
        self.assertGreater(int(probe.stdout), 0)


if __name__ == "__main__":
    unittest.main()
