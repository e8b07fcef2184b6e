"""Pieces of the phone tests: a phone (http.client with the session cookie),
a peer that plays the controller on the board's queue, and camwriter run from
the board's program folder with its own HTTP port."""
import http.client
import os
import signal
import socket
import struct
import subprocess
import threading
import time
import urllib.parse
import uuid

import bbtest

PASSWORD = "50962703"
WAIT = 10.0  # the recorder's one reply wait
# The recorder holds a stop until its recording has run 5 s; past this a
# phone's stop gets the whole reply wait for itself.
STABLE = 5.5

# Record layouts, as offsets and widths.
INFO_FIELDS = [("name", 0, 32), ("company", 32, 32), ("model", 64, 32), ("version", 96, 32),
               ("osversion", 128, 32), ("protocol", 160, 32), ("vchannels", 192, 4), ("macaddress", 196, 48),
               ("ssid", 244, 48), ("netpasswd", 292, 48), ("time", 340, 16)]
CONFIG_KEYS = [("videobitrate", 0), ("audiorec", 4), ("audioguide", 8), ("memoryassign", 12),
               ("speakervolume", 16), ("alertevent", 20), ("voltagelimit", 24), ("infsensorsen", 28),
               ("parksensorsen", 32), ("language", 36), ("parkrectime", 40), ("parkeventnoti", 44),
               ("parkmode", 48), ("frontmotionsensoren", 52), ("rearmotionsensoren", 56), ("timelapse", 60),
               ("drvtimelapse", 64), ("ldws", 68), ("stopngo", 72), ("secureled", 76), ("speedunit", 80),
               ("timeregion", 84), ("wifionauto", 88), ("summertime", 92), ("hdr", 96), ("nightvision", 100),
               ("speedcam", 104), ("sleepmode", 140), ("rearuse", 144), ("park_delay", 168),
               ("hdrAlwaysTime", 172), ("hdrSunriseTime", 176), ("hdrSunSetTime", 180)]


def text_at(blob, off, n):
    return blob[off:off + n].split(b"\0")[0].decode("utf-8", "replace")


def put_text(blob, off, n, value):
    raw = value.encode()[:n]
    blob[off:off + len(raw)] = raw


def stop_process(proc, timeout=20.0):
    """SIGTERM, then SIGKILL when it does not end in time."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(bbtest.deadline(timeout))
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def recording_settled(started):
    """Returns once a recording seen started at `started` (monotonic time,
    taken when its start was reported) is past the recorder's hold of a
    stop."""
    time.sleep(max(0.0, started + STABLE - time.monotonic()))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def listening(port):
    """Something accepts connections on that loopback port."""
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
        return True
    except OSError:
        return False


class Record:
    def __init__(self, type_, id_, data):
        self.type, self.id, self.data = type_, id_, data

    def int(self, index=0):
        return struct.unpack_from("<i", self.data, 4 * index)[0]

    def __repr__(self):
        return "Record(%d, %d bytes)" % (self.id, len(self.data))


SETTLE_ID = -7


class Peer:
    """The controller's side of the queue: takes every record for type 1000
    (on a thread of its own), keeps them in order and answers the ids it has
    an answer for."""

    def __init__(self, key):
        self.q = bbtest.SysvQueue(key, create=True)
        self.log = []
        self.answers = {}
        self.lock = threading.Lock()
        self.settled = threading.Event()
        self.run = True
        self.thread = threading.Thread(target=self._loop, daemon=True)
        self.thread.start()

    def close(self):
        self.run = False
        self.thread.join()

    def send(self, type_, id_, data=b""):
        data = bytes(data)
        self.q.send(type_, struct.pack("<ii", id_, len(data)) + data.ljust(800, b"\0"))

    def answer(self, id_, reply):
        """reply(record) runs on the peer's thread when id_ arrives; None
        removes the answer."""
        with self.lock:
            if reply is None:
                self.answers.pop(id_, None)
            else:
                self.answers[id_] = reply

    def _loop(self):
        while self.run:
            got = self.q.receive(1000, timeout=0.05)
            if got is None:
                continue
            _, text = got
            id_, size = struct.unpack_from("<ii", text, 0)
            if id_ == SETTLE_ID:
                self.settled.set()
                continue
            rec = Record(1000, id_, text[8:8 + max(0, min(size, 800))])
            with self.lock:
                self.log.append(rec)
                reply = self.answers.get(id_)
            if reply is not None:
                reply(rec)

    def settle(self, timeout=30.0):
        """Returns once every record already on the queue for the controller
        has been taken: a mark of our own queues up behind them."""
        self.settled.clear()
        self.send(1000, SETTLE_ID)
        if not self.settled.wait(bbtest.deadline(timeout)):
            raise AssertionError("the peer took no records for %.0f s" % timeout)

    def records(self, start=0, ids=None):
        with self.lock:
            return [r for r in self.log[start:] if ids is None or r.id in ids]

    def mark(self):
        with self.lock:
            return len(self.log)

    def phone_ids(self, start=0):
        """The phone's requests (ids 1177 to 1215), in order."""
        return [r.id for r in self.records(start) if 1177 <= r.id <= 1215]

    def wait(self, id_, start=0, timeout=10.0):
        got = bbtest.wait_for(lambda: [r for r in self.records(start) if r.id == id_], timeout)
        return got[0] if got else None

    # Answers as the controller gives them.
    def status(self, value=0):
        self.send(7000, 7009, struct.pack("<i", value))

    def stopped_by_recorder(self):
        """Record stop requests stop the recorder, which then reports 7014 itself."""
        self.answer(1189, lambda r: self.send(4000, 4002, SMALL_INFO))
        self.answer(1188, lambda r: self.send(4000, 4001, SMALL_INFO))

    def stream_stops(self):
        self.answer(1186, lambda r: self.status(0))
        self.answer(1187, lambda r: self.status(0))
        self.answer(1192, lambda r: self.status(0))


def small_info(*args):
    out = subprocess.run([bbtest.program("phone_small_info"), *args], check=True, capture_output=True,
                         text=True).stdout
    return bytes.fromhex(out.strip())


SMALL_INFO = small_info()


class Recorder:
    """camwriter from the board's program folder, on a port of its own."""

    def __init__(self, board, port, speed=5, extra_env=None):
        self.board, self.port = board, port
        env = dict(board.env, BB_HTTP_PORT=str(port), BB_SIM_SPEED=str(speed), BB_DEBUG_RECORD_NET="1",
                   BB_DEBUG_QZXHTTP="1")
        env.update(extra_env or {})
        self.out_path = board.path("/run/camwriter.out")
        self.out = open(self.out_path, "wb")
        self.proc = subprocess.Popen([board.path("/mnt/blackbox/bin/camwriter")], env=env, stdout=self.out,
                                     stderr=subprocess.STDOUT)

    def start_recording(self, peer, info=None):
        mark = peer.mark()
        peer.send(4000, 4001, info or SMALL_INFO)
        if peer.wait(1097, mark, 15.0) is None:
            raise AssertionError("no started report:\n" + self.output())
        # The report follows the start, so the recording is at least this old.
        self.started = time.monotonic()
        if not bbtest.wait_for(self.listening, 10.0):
            raise AssertionError("no HTTP server:\n" + self.output())

    def listening(self):
        return listening(self.port)

    def output(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def close(self):
        stop_process(self.proc)
        self.out.close()


class Reply:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    def json(self):
        import json
        return json.loads(self.body.decode("utf-8"), object_pairs_hook=lambda pairs: pairs)

    def header(self, name):
        return self.headers.get(name.lower())


class Phone:
    """An HTTP client that keeps the session cookie it is given. keep=True
    sends every request on one connection (HTTP keep-alive)."""

    def __init__(self, port, keep=False):
        self.port, self.keep = port, keep
        self.cookie = None
        self.conn = None

    def _connection(self, timeout):
        if self.keep:
            if self.conn is None:
                self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
            return self.conn
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, path, params=None, method="GET", body=None, headers=None, timeout=30.0, raw_query=None):
        query = raw_query if raw_query is not None else (urllib.parse.urlencode(params) if params else "")
        url = path + ("?" + query if query else "")
        h = dict(headers or {})
        if self.cookie:
            h["Cookie"] = "bbsession=" + self.cookie
        conn = self._connection(bbtest.deadline(timeout))
        conn.request(method, url, body=body, headers=h)
        r = conn.getresponse()
        data = r.read()
        heads = {k.lower(): v for k, v in r.getheaders()}
        if not self.keep:
            conn.close()
        cookie = heads.get("set-cookie")
        if cookie:
            self.cookie = cookie.split(";")[0].split("=", 1)[1]
        return Reply(r.status, heads, data)

    def get(self, target, **params):
        return self.request(target, params)

    def login(self, password=PASSWORD):
        return self.request("/verifypassword", {"password": password})

    def upload(self, path, filename, content, field="file"):
        boundary = uuid.uuid4().hex
        body = (("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                 "Content-Type: application/octet-stream\r\n\r\n") % (boundary, field, filename)).encode()
        body += content + ("\r\n--%s--\r\n" % boundary).encode()
        return self.request(path, method="POST", body=body,
                            headers={"Content-Type": "multipart/form-data; boundary=" + boundary})

    def close(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None


def info_record(**values):
    blob = bytearray(376)
    for name, off, n in INFO_FIELDS:
        if name in values:
            put_text(blob, off, n, values[name])
    struct.pack_into("<i", blob, 356, values.get("userlanguage", 0))
    put_text(blob, 360, 16, values.get("userlanguagever", ""))
    return bytes(blob)


def status_record(**v):
    blob = bytearray(104)
    for i, key in enumerate(["bootCount", "recmode", "gpsstatus", "voltage", "temperature", "g_sensor_x",
                             "g_sensor_y", "g_sensor_z", "rearcam"]):
        struct.pack_into("<i", blob, 4 * i, v.get(key, 0))
    put_text(blob, 52, 48, v.get("ssid", ""))
    struct.pack_into("<i", blob, 100, v.get("drivemode", 0))
    return bytes(blob)


def config_record(values, time_text=""):
    blob = bytearray(184)
    for key, off in CONFIG_KEYS:
        struct.pack_into("<i", blob, off, values.get(key, 0))
    put_text(blob, 108, 32, time_text)
    return bytes(blob)


def config_fields(blob):
    fields = {key: struct.unpack_from("<i", blob, off)[0] for key, off in CONFIG_KEYS}
    fields["time"] = text_at(blob, 108, 32)
    fields["reserved"] = list(struct.unpack_from("<5i", blob, 148))
    return fields


class PhoneBoard:
    """A board with camwriter recording, a peer in the controller's place and
    a phone; closed in reverse."""

    def __init__(self, speed=5, record=True, info=None, extra_env=None):
        self.board = bbtest.Board()
        self.port = free_port()
        self.peer = Peer(self.board.key)
        self.recorder = Recorder(self.board, self.port, speed, extra_env)
        if record:
            self.recorder.start_recording(self.peer, info)
        self.phone = Phone(self.port)

    def logs(self):
        return self.recorder.output()

    def recording_settled(self):
        """Before a phone's stop of the recording this board started."""
        recording_settled(self.recorder.started)

    def close(self):
        self.phone.close()
        self.recorder.close()
        self.peer.close()
        self.board.close()


def card_files(board, folder, ending=""):
    """The names in a folder of the card, sorted; only those with that
    ending (any letter case) when one is given."""
    path = board.path("/mnt/mmc/" + folder)
    names = sorted(os.listdir(path)) if os.path.isdir(path) else []
    return [n for n in names if n.lower().endswith(ending)]


class Unit:
    """The whole unit: the real mainctl started from a board root's program
    folder, which starts camwriter (on a port of its own) and wlanlink, and a
    phone for it. args are mainctl's options; board and port carry a unit
    over to its next start."""

    runs = 0

    def __init__(self, args=(), board=None, port=None, speed=10):
        self.board = board or bbtest.Board()
        self.port = port or free_port()
        Unit.runs += 1
        self.out_path = self.board.path("/tmp/mainctl-%d.out" % Unit.runs)
        env = dict(self.board.env, BB_HTTP_PORT=str(self.port), BB_SIM_SPEED=str(speed), BB_DEBUG_APP="1",
                   BB_DEBUG_RECORD_NET="1")
        with open(self.out_path, "wb") as out:
            self.proc = subprocess.Popen([self.board.path("/mnt/blackbox/bin/mainctl")] + list(args), env=env,
                                         stdout=out, stderr=subprocess.STDOUT, cwd=self.board.root)
        self.queue = bbtest.SysvQueue(self.board.key, create=True)
        self.phone = Phone(self.port)

    def output(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_output(self, text, after=0, timeout=60.0):
        """Where text is first found at or after offset after."""
        found = bbtest.wait_for(lambda: self.output().find(text, after) >= 0, timeout, 0.05)
        if not found:
            raise AssertionError("no %r in:\n%s" % (text, self.output()[after:][-4000:]))
        return self.output().find(text, after)

    def files(self, folder):
        return card_files(self.board, folder)

    def writing(self, folder="INF"):
        return card_files(self.board, folder, ".tmp")

    def finished(self, folder="INF"):
        return card_files(self.board, folder, ".avi")

    def send(self, ident, payload=b""):
        """A record to mainctl (type 1000) as another program sends it."""
        self.queue.send(1000, struct.pack("<ii", ident, len(payload)) + payload.ljust(800, b"\0"))

    def recording(self, folder="INF", timeout=60.0):
        if not bbtest.wait_for(lambda: self.writing(folder), timeout, 0.1):
            raise AssertionError("nothing records in %s:\n%s" % (folder, self.output()[-4000:]))

    def login(self):
        """A phone session that outlasts the test, once the recorder's HTTP
        server listens."""

        def logged_in():
            try:
                return self.phone.login().status == 200
            except OSError:
                return False

        if not bbtest.wait_for(logged_in, 30.0, 0.2):
            raise AssertionError("no login:\n" + self.output()[-3000:])
        assert self.phone.get("/keepalive", timeout="3600").status == 200

    def wait_exit(self, timeout=60.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("mainctl still runs:\n" + self.output()[-4000:])

    def stop(self):
        self.phone.close()
        bbtest.end_unit(self.proc, self.board.root)

    def close(self):
        self.stop()
        self.board.close()
