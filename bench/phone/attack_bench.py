"""Benchmark of the phone service under attackers: camwriter on a board root
with a peer in the controller's place.

1. Slow half-requests, 60 connections from each of 1, 2 and 5 loopback
   addresses kept up for --seconds: the owner's phone (another address) asks
   for the file list, its status and a download one after the other; the
   count answered and their latency.
2. Wrong passwords from one address, one after the other: the owner's right
   password from its own address, each of --logins times.

Run from the build folder's parent: python3 bench/phone/attack_bench.py
[--seconds 30] [--logins 5]."""
import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path[:0] = [os.path.join(SOURCE, "tests", "support"), os.path.join(SOURCE, "tests", "system", "phone")]
os.environ.setdefault("BB_BUILD_DIR", os.path.join(SOURCE, "build"))

import bbtest  # noqa: E402
import phoneattack  # noqa: E402
import phonetest  # noqa: E402


def figures(times):
    times = sorted(times)
    return "%d answered, median %.0f ms, max %.0f ms" % (len(times), statistics.median(times) * 1000,
                                                        times[-1] * 1000) if times else "none answered"


def owner_requests(pb, seconds):
    """The owner's requests one after the other for seconds: their latencies."""
    # The phone keeps its session for as long as it asks.
    assert pb.phone.get("/keepalive", timeout=seconds + 60).status == 200
    name = dict(dict(pb.phone.get("/getfilelist", type=0, thumb=0).json())["list"][0])["filename"]
    requests = [("/getfilelist", {"type": 0, "thumb": 0}), ("/getstatus", {}),
                ("/filedownload", {"path": "/mnt/mmc/INF", "name": name})]
    times, failed = [], 0
    end = time.monotonic() + seconds
    n = 0
    while time.monotonic() < end:
        path, params = requests[n % len(requests)]
        t = time.monotonic()
        try:
            ok = pb.phone.request(path, params, timeout=60.0).status == 200
        except OSError:
            ok = False
        if ok:
            times.append(time.monotonic() - t)
        else:
            failed += 1
        n += 1
    return times, failed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=int, default=30)
    ap.add_argument("--logins", type=int, default=5)
    a = ap.parse_args()

    pb = phonetest.PhoneBoard(speed=1)
    try:
        pb.peer.stream_stops()
        pb.peer.stopped_by_recorder()
        pb.peer.answer(1201, lambda r: pb.peer.send(7000, 7003, phonetest.status_record(voltage=1260)))
        assert pb.phone.login().status == 200
        pb.recording_settled()
        assert pb.phone.get("/setcommand", command="recstop").status == 200
        times, failed = owner_requests(pb, min(a.seconds, 10))
        print("no attacker: the owner's requests in %d s: %s, %d failed" % (min(a.seconds, 10), figures(times), failed))
        for count in (1, 2, 5):
            addresses = ["127.0.6.%d" % (i + 1) for i in range(count)]
            slow = phoneattack.SlowRequests(pb.port, addresses)
            time.sleep(1.0)  # the attack under way
            times, failed = owner_requests(pb, a.seconds)
            slow.stop()
            print("%d attacker address%s, 60 slow half-requests each: the owner's requests in %d s: %s, %d failed; "
                  "attackers' connections refused %d, dropped after the request time-out %d"
                  % (count, "" if count == 1 else "es", a.seconds, figures(times), failed, slow.refused,
                     slow.dropped))
        guesser = phoneattack.Guesser(pb.port, "127.0.7.1")
        bbtest.wait_for(lambda: guesser.answered >= 10, 60.0)
        logins = []
        for _ in range(a.logins):
            pb.phone.cookie = None
            t = time.monotonic()
            ok = pb.phone.login().status == 200 and pb.phone.cookie is not None
            logins.append(time.monotonic() - t)
            assert ok
            time.sleep(1.0)
        guesser.stop()
        print("owner's login while another address guesses (%d guesses answered so far): %s"
              % (guesser.answered, figures(logins)))
    finally:
        pb.close()


if __name__ == "__main__":
    main()
