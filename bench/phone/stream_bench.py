"""Benchmark of the phone's live view: camwriter on a board root with a peer
in the controller's place that relays the stream requests as mainctl does.
Each round asks /startliveview, then takes the first frame of the RTSP
stream, then stops it. Reported from the request: its answer (the stream is
up); the first whole frame received by a minimal RTSP client of this script
(DESCRIBE, SETUP over TCP, PLAY, up to the RTP packet that ends the first
picture); the first frame decoded by ffprobe with probing cut short
(ffprobe's default probing alone reads about 2 s of stream); and ffprobe's
own start-up on a local clip as its floor.

Run from the build folder's parent: python3 bench/phone/stream_bench.py
[--rounds 10]."""
import argparse
import os
import re
import socket
import struct
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path[:0] = [os.path.join(SOURCE, "tests", "support"), os.path.join(SOURCE, "tests", "system", "phone")]
os.environ.setdefault("BB_BUILD_DIR", os.path.join(SOURCE, "build"))

import phonetest  # noqa: E402
import phone_stream_test  # noqa: E402


class Rtsp:
    """Just enough RTSP over one TCP connection to play a stream."""

    def __init__(self, host, port):
        self.s = socket.create_connection((host, port), timeout=10)
        self.buf = b""
        self.cseq = 0

    def _read(self, n):
        while len(self.buf) < n:
            got = self.s.recv(65536)
            if not got:
                raise EOFError
            self.buf += got
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def request(self, method, url, headers=()):
        self.cseq += 1
        text = "%s %s RTSP/1.0\r\nCSeq: %d\r\n%s\r\n" % (method, url, self.cseq, "".join(h + "\r\n" for h in headers))
        self.s.sendall(text.encode())
        while b"\r\n\r\n" not in self.buf:
            self.buf += self.s.recv(65536)
        head, self.buf = self.buf.split(b"\r\n\r\n", 1)
        head = head.decode()
        m = re.search(r"Content-Length: *(\d+)", head, re.I)
        body = self._read(int(m.group(1))).decode() if m else ""
        return head, body

    def first_frame(self):
        """Reads interleaved RTP until a packet with the marker bit (the end of
        a picture)."""
        while True:
            if self._read(1) != b"$":
                continue
            _, length = struct.unpack(">BH", self._read(3))
            packet = self._read(length)
            if len(packet) > 1 and packet[1] & 0x80:
                return

    def close(self):
        self.s.close()


def first_rtsp_frame(port):
    url = "rtsp://127.0.0.1:%d/live" % port
    c = Rtsp("127.0.0.1", port)
    try:
        head, sdp = c.request("DESCRIBE", url, ["Accept: application/sdp"])
        base = re.search(r"Content-Base: *(\S+)", head, re.I)
        control = re.search(r"a=control:(\S+)", sdp.split("m=video", 1)[1]).group(1)
        track = control if control.startswith("rtsp:") else (base.group(1) if base else url + "/").rstrip("/") + "/" + control
        head, _ = c.request("SETUP", track, ["Transport: RTP/AVP/TCP;unicast;interleaved=0-1"])
        session = re.search(r"Session: *([^;\r\n]+)", head).group(1)
        c.request("PLAY", url, ["Session: " + session, "Range: npt=0-"])
        c.first_frame()
    finally:
        c.close()


def first_frame(url):
    r = subprocess.run(["ffprobe", "-v", "error", "-rtsp_transport", "tcp", "-analyzeduration", "0", "-probesize", "32",
                        "-select_streams", "v:0",
                        "-show_entries", "frame=pts_time", "-read_intervals", "%+#1", "-of", "csv=p=0", url],
                       capture_output=True, text=True, timeout=20)
    return r.returncode == 0 and r.stdout.strip() != ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=10)
    args = ap.parse_args()
    pb = phonetest.PhoneBoard(speed=1)
    try:
        phone_stream_test.relay(pb.peer)
        assert pb.phone.login().status == 200
        answer, raw, frame, floor = [], [], [], []
        clip = None
        for _ in range(args.rounds):
            port = phonetest.free_port()
            url = "rtsp://127.0.0.1:%d/live" % port
            t0 = time.monotonic()
            r = pb.phone.get("/startliveview", mount="live", port=port, ipaddress="127.0.0.1", video=1, audio=0)
            t1 = time.monotonic()
            assert r.status == 200, pb.logs()[-2000:]
            first_rtsp_frame(port)
            t2 = time.monotonic()
            assert pb.phone.get("/stopliveview").status == 200
            answer.append(1000 * (t1 - t0))
            raw.append(1000 * (t2 - t0))
            port = phonetest.free_port()
            url = "rtsp://127.0.0.1:%d/live" % port
            t0 = time.monotonic()
            r = pb.phone.get("/startliveview", mount="live", port=port, ipaddress="127.0.0.1", video=1, audio=0)
            assert r.status == 200, pb.logs()[-2000:]
            assert first_frame(url), pb.logs()[-2000:]
            frame.append(1000 * (time.monotonic() - t0))
            assert pb.phone.get("/stopliveview").status == 200
            if clip is None:
                inf = pb.board.path("/mnt/mmc/INF")
                names = [n for n in os.listdir(inf) if n.endswith(".avi")]
                clip = os.path.join(inf, names[0]) if names else None
            if clip is not None:
                t3 = time.monotonic()
                subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
                                "-read_intervals", "%+#1", "-of", "csv=p=0", clip], capture_output=True, check=True)
                floor.append(1000 * (time.monotonic() - t3))

        def line(name, xs):
            if xs:
                print("%-44s median %7.1f ms  min %7.1f  max %7.1f  (n=%d)" % (name, statistics.median(xs), min(xs),
                                                                            max(xs), len(xs)))
        line("/startliveview answered (stream up)", answer)
        line("first whole RTSP frame received", raw)
        line("first RTSP frame decoded by ffprobe", frame)
        line("ffprobe's first frame of a local clip", floor)
    finally:
        pb.close()


if __name__ == "__main__":
    main()
