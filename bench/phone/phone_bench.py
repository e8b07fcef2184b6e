"""Benchmark of the phone service: camwriter on a board root with a peer in
the controller's place.

1. Download of a 200 MB recording over loopback, camwriter against nginx
   serving the same file on another loopback port, alternating, best of N.
2. File-list latency with 1,000 recordings on the card (with and without
   thumbnails).
3. 50 concurrent clients for 10 s (wrk) over a mix of paths: every response
   must succeed and camwriter must still run.

Run from the build folder's parent: python3 bench/phone/phone_bench.py
[--mib 200] [--rounds 5] [--files 1000] [--clients 50] [--seconds 10]."""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path[:0] = [os.path.join(SOURCE, "tests", "support"), os.path.join(SOURCE, "tests", "system", "phone")]
os.environ.setdefault("BB_BUILD_DIR", os.path.join(SOURCE, "build"))

import bbtest  # noqa: E402
import phonetest  # noqa: E402

NGINX_CONF = """daemon off;
master_process off;
worker_processes 1;
pid {tmp}/nginx.pid;
error_log {tmp}/error.log;
events {{ worker_connections 256; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    default_type application/octet-stream;
    server {{
        listen 127.0.0.1:{port};
        root {root};
    }}
}}
"""


# Each request takes the next path; every answer must be a 200.
WRK_SCRIPT = """
local paths = {"/getfilelist?type=0&thumb=0", "/keepalive?timeout=600", "/getstatus",
               "/getfileinfo?path=/mnt/mmc/INF&name=%(name)s", "/filedownload?path=/mnt/mmc/INF&name=%(name)s",
               "/getthumbnail?name=%(name)s"}
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init(args) i = 0; bad = 0 end
function request()
    i = i + 1
    return wrk.format("GET", paths[(i %% #paths) + 1])
end
function response(status, headers, body)
    if status ~= 200 then bad = bad + 1 end
end
function done(summary, latency, requests)
    local b = 0
    for _, t in ipairs(threads) do b = b + t:get("bad") end
    local e = summary.errors
    io.write(string.format("wrk: %%d requests in %%.1f s, %%d not 200, socket errors connect %%d read %%d write %%d "
        .. "timeout %%d, latency p50 %%.1f ms p99 %%.1f ms max %%.1f ms\\n",
        summary.requests, summary.duration / 1e6, b, e.connect, e.read, e.write, e.timeout,
        latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000))
end
"""


def names(count, start):
    t = start
    for _ in range(count):
        yield t.strftime("%Y%m%d_%H%M%S") + "_INF_1.avi"
        t += datetime.timedelta(seconds=1)


def curl_seconds(url, cookie=None):
    cmd = ["curl", "-s", "-o", "/dev/null", "-w", "%{http_code} %{time_total} %{size_download}", url]
    if cookie:
        cmd[1:1] = ["-H", "Cookie: bbsession=" + cookie]
    code, seconds, size = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.split()
    if code != "200":
        raise RuntimeError("%s answered %s" % (url, code))
    return float(seconds), int(size)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mib", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--files", type=int, default=1000)
    ap.add_argument("--clients", type=int, default=50)
    ap.add_argument("--seconds", type=int, default=10)
    a = ap.parse_args()

    board = bbtest.Board()
    tmp = tempfile.mkdtemp(prefix="phonebench.")
    nginx = None
    recorder = None
    peer = None
    try:
        inf = board.path("/mnt/mmc/INF")
        thumbs = board.path("/mnt/mmc/CONFIG/.thumb")
        os.makedirs(inf, exist_ok=True)
        os.makedirs(thumbs, exist_ok=True)
        # The recordings are in place before the recorder scans the card.
        big = "20250101_000000_INF_1.avi"
        with open(os.path.join(inf, big), "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(a.mib):
                f.write(chunk)
        jpeg = bytes.fromhex("ffd8ffe000104a46494600") + os.urandom(1500) + bytes.fromhex("ffd9")
        for n in names(a.files, datetime.datetime(2025, 1, 2)):
            with open(os.path.join(inf, n), "wb") as f:
                f.write(b"RIFF" + bytes(60))
            with open(os.path.join(thumbs, n[:-3] + "jpg"), "wb") as f:
                f.write(jpeg)

        port = phonetest.free_port()
        peer = phonetest.Peer(board.key)
        recorder = phonetest.Recorder(board, port, speed=1)
        recorder.start_recording(peer)
        peer.stream_stops()
        peer.stopped_by_recorder()
        peer.answer(1201, lambda r: peer.send(7000, 7003, phonetest.status_record(voltage=1260)))
        phone = phonetest.Phone(port)
        assert phone.login().status == 200
        assert phone.get("/setcommand", command="recstop").status == 200
        cookie = phone.cookie

        # The same file from nginx on its own loopback port.
        nport = phonetest.free_port()
        with open(os.path.join(tmp, "nginx.conf"), "w") as f:
            f.write(NGINX_CONF.format(tmp=tmp, port=nport, root=board.path("/mnt/mmc")))
        nginx = subprocess.Popen(["nginx", "-p", tmp, "-c", os.path.join(tmp, "nginx.conf")],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert bbtest.wait_for(lambda: phonetest.listening(nport), 10.0)

        ours_url = "http://127.0.0.1:%d/filedownload?path=/mnt/mmc/INF&name=%s" % (port, big)
        nginx_url = "http://127.0.0.1:%d/INF/%s" % (nport, big)
        size = a.mib << 20
        ours, theirs = [], []
        for _ in range(a.rounds):
            s, n = curl_seconds(ours_url, cookie)
            assert n == size, n
            ours.append(size / s / 1e6)
            s, n = curl_seconds(nginx_url)
            assert n == size, n
            theirs.append(size / s / 1e6)
        print("download %d MiB: camwriter best %.0f MB/s (median %.0f), nginx best %.0f MB/s (median %.0f), "
              "ratio %.2f" % (a.mib, max(ours), statistics.median(ours), max(theirs), statistics.median(theirs),
                              max(ours) / max(theirs)))

        for thumb in (0, 1):
            url = "http://127.0.0.1:%d/getfilelist?type=0&thumb=%d" % (port, thumb)
            times = []
            for _ in range(20):
                s, n = curl_seconds(url, cookie)
                times.append(s * 1000)
            times.sort()
            print("file list of %d recordings, thumb=%d: median %.1f ms, p95 %.1f ms, %d bytes"
                  % (a.files + 1, thumb, statistics.median(times), times[int(len(times) * 0.95) - 1], n))

        # Many clients at once over the session's paths.
        script = os.path.join(tmp, "mix.lua")
        small = next(names(1, datetime.datetime(2025, 1, 2)))
        with open(script, "w") as f:
            f.write(WRK_SCRIPT % {"name": small})
        out = subprocess.run(["wrk", "-t", "4", "-c", str(a.clients), "-d", "%ds" % a.seconds, "--timeout", "15s",
                              "-s", script, "-H", "Cookie: bbsession=" + cookie, "http://127.0.0.1:%d" % port],
                             capture_output=True, text=True)
        print(out.stdout.strip().splitlines()[-1])
        print("camwriter %s after the load" % ("runs" if recorder.proc.poll() is None else "ENDED"))
    finally:
        if nginx is not None:
            phonetest.stop_process(nginx)
        if recorder is not None:
            recorder.close()
        if peer is not None:
            peer.close()
        board.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
