"""Benchmark of the phone service: camwriter on a board root with a peer in
the controller's place.

1. Download of a 200 MB recording over loopback, camwriter against nginx
   (sendfile) serving the same file on another loopback port, alternating:
   best and median of N each.
2. File-list latency with 1,000 recordings on the card (with and without
   thumbnails).
3. 50 clients at once for 10 s (five from each of ten loopback addresses, a
   phone's share each) over a mix of paths on kept-alive connections: every
   response must succeed and camwriter must still run.
4. 50 downloads at once of a 16 MB recording, round after round for 5 s,
   while the engine records: the recording's write rate on the card beside
   its rate before.

Run from the build folder's parent: python3 bench/phone/phone_bench.py
[--mib 200] [--rounds 5] [--files 1000] [--clients 50] [--seconds 10]."""
import argparse
import datetime
import http.client
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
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


# The paths of the mix, one after the other on each connection.
MIX = ["/getfilelist?type=0&thumb=0", "/keepalive?timeout=600", "/getstatus",
       "/getfileinfo?path=/mnt/mmc/INF&name=%(name)s", "/filedownload?path=/mnt/mmc/INF&name=%(name)s",
       "/getthumbnail?name=%(name)s"]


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


def send_retrying(peer, type_, id_, data):
    """An answer that waits while the shared queue is full, rather than
    ending the peer's thread."""
    for _ in range(200):
        try:
            return peer.send(type_, id_, data)
        except BlockingIOError:
            time.sleep(0.01)


def mix_load(port, cookie, paths, clients, seconds):
    """clients kept-alive connections, five from each loopback address (a
    phone's share), each going over paths in turn for seconds."""
    latencies, bad, lock = [], [0], threading.Lock()
    end = time.monotonic() + seconds

    def client(i):
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=15,
                                          source_address=("127.0.4.%d" % (i // 5 + 1), 0))
        mine, worse = [], 0
        n = i
        while time.monotonic() < end:
            t = time.monotonic()
            try:
                conn.request("GET", paths[n % len(paths)], headers={"Cookie": "bbsession=" + cookie})
                r = conn.getresponse()
                r.read()
                worse += r.status != 200
            except (OSError, http.client.HTTPException):
                worse += 1
                conn.close()
            mine.append(time.monotonic() - t)
            n += 1
        conn.close()
        with lock:
            latencies.extend(mine)
            bad[0] += worse
    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    latencies.sort()
    return ("%d clients over %d addresses: %d requests in %d s, %d not 200, latency p50 %.1f ms p99 %.1f ms "
            "max %.1f ms" % (clients, (clients + 4) // 5, len(latencies), seconds, bad[0],
                             latencies[len(latencies) // 2] * 1000, latencies[int(len(latencies) * 0.99)] * 1000,
                             latencies[-1] * 1000))


def fetch_many(port, cookie, name, count):
    """count downloads at once, five from each loopback address; their sizes."""
    sizes = [0] * count

    def one(i):
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60,
                                          source_address=("127.0.5.%d" % (i // 5 + 1), 0))
        conn.request("GET", "/filedownload?path=/mnt/mmc/INF&name=" + name, headers={"Cookie": "bbsession=" + cookie})
        r = conn.getresponse()
        got = 0
        while True:
            d = r.read(1 << 20)
            if not d:
                break
            got += len(d)
        sizes[i] = got if r.status == 200 else -r.status
        conn.close()
    threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sizes


def card_bytes(folder):
    total = 0
    for n in os.listdir(folder):
        try:
            total += os.path.getsize(os.path.join(folder, n))
        except FileNotFoundError:
            pass
    return total


def write_rate(folder, seconds):
    """Bytes a second the folder's files grew by over seconds."""
    first, t = card_bytes(folder), time.monotonic()
    time.sleep(seconds)
    return (card_bytes(folder) - first) / (time.monotonic() - t)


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
        medium = "20250101_000001_INF_1.avi"
        with open(os.path.join(inf, medium), "wb") as f:
            f.write(os.urandom(16 << 20))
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
        peer.answer(1201, lambda r: send_retrying(peer, 7000, 7003, phonetest.status_record(voltage=1260)))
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
              "ratio best %.2f, median %.2f" % (a.mib, max(ours), statistics.median(ours), max(theirs),
                                                statistics.median(theirs), max(ours) / max(theirs),
                                                statistics.median(ours) / statistics.median(theirs)))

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
        small = next(names(1, datetime.datetime(2025, 1, 2)))
        print(mix_load(port, cookie, [p % {"name": small} for p in MIX], a.clients, a.seconds))
        print("camwriter %s after the load" % ("runs" if recorder.proc.poll() is None else "ENDED"))

        # 50 downloads at once while the engine records (the controller's own
        # start; the phone's state stays stopped).
        recorder.start_recording(peer)
        before = write_rate(inf, 5.0)
        during = {}
        loader = threading.Thread(target=lambda: during.update(write=write_rate(inf, 5.0)))
        begin = time.monotonic()
        loader.start()
        rounds = 0
        while loader.is_alive():
            sizes = fetch_many(port, cookie, medium, 50)
            assert sizes == [16 << 20] * 50, sizes
            rounds += 1
        took = time.monotonic() - begin
        loader.join()
        print("50 downloads of 16 MiB at once, %d rounds in %.1f s: %.0f MB/s in all; the recording writes "
              "%.1f KB/s before, %.1f KB/s during" % (rounds, took, rounds * 50 * (16 << 20) / took / 1e6,
                                                      before / 1e3, during["write"] / 1e3))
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
