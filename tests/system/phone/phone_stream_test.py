"""The phone's live view and recorded video against the real camwriter, with a
peer in the controller's place that relays the stream commands as mainctl
does: the requests reach the controller in order, the stream is served over
RTSP at the mount and port asked for and ffprobe reads its frames; paths
outside the recording folders, a second stream and a client that vanishes
are refused or ended without stopping the recording."""
import json
import os
import socket
import struct
import subprocess
import time
import unittest

import bbtest
import phonetest

# GStreamer is not built for ThreadSanitizer: the order its threads keep
# among themselves is hidden from it, so every hand-over into the streamer's
# callbacks reads as a race. The ThreadSanitizer run (which sets
# TSAN_OPTIONS) leaves these tests out.
NO_TSAN = unittest.skipIf("TSAN_OPTIONS" in os.environ, "GStreamer is not built for ThreadSanitizer")

STREAM_IDS = set(range(1184, 1194))  # the stream and record-start requests
LIVE_CHANGE = 4057  # the controller's channel change for the recorder
VOD_START = 4059
TWO_CHANNELS = phonetest.small_info("two")


def probe(url, frames=3, timeout=15.0):
    """ffprobe's view of the stream's video and of its first frames, decoded,
    or None when nothing could be read or decoded."""
    cmd = ["ffprobe", "-v", "error", "-rtsp_transport", "tcp", "-timeout", "5000000", "-select_streams", "v:0",
           "-show_entries", "stream=codec_name,width,height:frame=pts_time", "-read_intervals", "%%+#%d" % frames,
           "-of", "json", url]
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=bbtest.deadline(timeout))
    except subprocess.TimeoutExpired:
        return None
    # A picture the receiver cannot decode (RTP/JPEG carries no Huffman
    # tables) shows as decoder errors.
    if r.returncode != 0 or "error" in r.stderr:
        return None
    return json.loads(r.stdout)


def relay(peer):
    """The controller's relays of the stream requests."""
    peer.answer(1184, lambda r: peer.send(8000, 8000, r.data))
    peer.answer(1186, lambda r: peer.send(8000, 8001))
    peer.answer(1187, lambda r: peer.send(8000, 8001))
    peer.answer(1185, lambda r: peer.send(4000, LIVE_CHANGE, r.data))
    peer.answer(1191, lambda r: peer.send(4000, VOD_START, r.data))
    peer.answer(1192, lambda r: peer.send(8000, 8003))
    peer.answer(1193, lambda r: peer.send(4000, 4060, r.data))


@NO_TSAN
class Stream(unittest.TestCase):
    def setUp(self):
        self.pb = phonetest.PhoneBoard(speed=5, info=TWO_CHANNELS)
        self.addCleanup(self.pb.close)
        self.peer, self.phone = self.pb.peer, self.pb.phone
        relay(self.peer)
        self.peer.stopped_by_recorder()
        self.assertEqual(self.phone.login().status, 200)
        self.port = phonetest.free_port()

    def stream_ids(self, mark):
        return [i for i in self.peer.phone_ids(mark) if i in STREAM_IDS]

    def url(self, mount):
        return "rtsp://127.0.0.1:%d/%s" % (self.port, mount)

    def live(self, **extra):
        params = dict(mount="live", port=self.port, ipaddress="127.0.0.1", video=1, audio=0)
        params.update(extra)
        return self.phone.get("/startliveview", **params)

    def recording_file(self):
        """The clip being written on the card, and its size."""
        folder = self.pb.board.path("/mnt/mmc/INF")
        for name in sorted(n for n in os.listdir(folder) if n.endswith(".tmp")):
            try:
                return name, os.path.getsize(os.path.join(folder, name))
            except FileNotFoundError:
                continue  # closed (renamed) since the listing
        return None, 0

    def assert_still_recording(self):
        first = self.recording_file()
        self.assertTrue(bbtest.wait_for(lambda: self.recording_file() != first and self.recording_file()[0], 15.0),
                        self.pb.logs()[-2000:])

    def test_live_view_start_change_and_stop(self):
        mark = self.peer.mark()
        self.assertEqual(self.live().status, 200, self.pb.logs()[-2000:])
        got = probe(self.url("live"))
        self.assertIsNotNone(got, self.pb.logs()[-2000:])
        self.assertEqual(got["streams"][0]["codec_name"], "mjpeg")
        self.assertEqual((got["streams"][0]["width"], got["streams"][0]["height"]), (320, 240))
        self.assertGreaterEqual(len(got["frames"]), 3)
        # The rear channel: the controller's change reaches the engine.
        self.assertEqual(self.phone.get("/changeliveview", video=2).status, 200)

        def size():
            got = probe(self.url("live"), frames=1)
            return got and (got["streams"][0]["width"], got["streams"][0]["height"])
        self.assertTrue(bbtest.wait_for(lambda: size() == (160, 120), 10.0), self.pb.logs()[-3000:])
        self.assertEqual(self.phone.get("/stopliveview").status, 200)
        self.assertEqual(self.stream_ids(mark), [1184, 1185, 1186])
        self.assertEqual(len(self.peer.records(mark, {1184})[0].data), 484)
        self.assertIsNone(probe(self.url("live"), timeout=8.0))
        self.assert_still_recording()

    def test_refused_live_requests(self):
        mark = self.peer.mark()
        # A start without a port: traced, refused, nothing asked.
        self.assertNotEqual(self.live(port=0).status, 200)
        self.assertIn("mount(live) port(0) video(1) audio(0)", self.pb.logs())
        self.assertEqual(self.stream_ids(mark), [])
        # A second stream while one runs is refused; the first goes on.
        self.assertEqual(self.live().status, 200)
        other = phonetest.free_port()
        self.assertNotEqual(self.live(port=other, mount="again").status, 200)
        self.assertIn("LIVE start fail", self.pb.logs())
        # A client that connects and vanishes: one without a word, one that
        # leaves in the middle of a request, one killed while it plays.
        socket.create_connection(("127.0.0.1", self.port)).close()
        s = socket.create_connection(("127.0.0.1", self.port))
        s.sendall(b"DESCRIBE %s RTSP/1.0\r\nCSeq: 1\r\n" % self.url("live").encode())
        s.close()
        progress = os.path.join(self.pb.board.root, "player-progress")
        player = subprocess.Popen(["ffmpeg", "-v", "quiet", "-progress", progress, "-rtsp_transport", "udp", "-i",
                                   self.url("live"), "-f", "null", "-"], stdin=subprocess.DEVNULL)

        def playing():
            try:
                with open(progress) as f:
                    return any(line.startswith("frame=") and line.strip() != "frame=0" for line in f)
            except OSError:
                return False
        # Killed once it has played frames (or given up on them).
        bbtest.wait_for(lambda: playing() or player.poll() is not None, 15.0)
        player.kill()
        player.wait()
        got = probe(self.url("live"))
        self.assertIsNotNone(got, self.pb.logs()[-2000:])
        self.assertIsNone(probe("rtsp://127.0.0.1:%d/again" % other, timeout=8.0))
        self.assert_still_recording()
        self.assertEqual(self.phone.get("/stopliveview").status, 200)
        self.assertIsNone(self.pb.recorder.proc.poll())

    def test_live_view_after_the_phone_stopped_recording(self):
        self.pb.recording_settled()
        self.assertEqual(self.phone.get("/setcommand", command="recstop").status, 200)
        self.assertEqual(self.phone.get("/stopliveview").status, 200)
        mark = self.peer.mark()
        self.assertEqual(self.live().status, 200, self.pb.logs()[-2000:])
        # The record start goes first; the live start follows its completion.
        self.assertEqual(self.stream_ids(mark), [1188, 1184])
        self.assertIsNotNone(probe(self.url("live")))
        self.assertEqual(self.phone.get("/stopliveview").status, 200)

    def clip(self):
        self.pb.recording_settled()
        self.assertEqual(self.phone.get("/setcommand", command="recstop").status, 200)
        folder = self.pb.board.path("/mnt/mmc/INF")
        names = [n for n in os.listdir(folder) if n.endswith(".avi")]
        self.assertTrue(names, self.pb.logs()[-2000:])
        # A whole clip: the last one was cut short by the stop.
        return max(names, key=lambda n: os.path.getsize(os.path.join(folder, n)))

    def vod(self, path, name, **extra):
        params = dict(path=path, name=name, mount="vod", port=self.port, ipaddress="127.0.0.1", video=1, audio=0)
        params.update(extra)
        return self.phone.get("/startrecordvod", **params)

    def test_recorded_video_start_and_stop(self):
        name = self.clip()
        mark = self.peer.mark()
        self.assertEqual(self.vod("/mnt/mmc/INF", name).status, 200, self.pb.logs()[-2000:])
        frames = int(subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                     "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                     self.pb.board.path("/mnt/mmc/INF/" + name)],
                                    capture_output=True, text=True, check=True).stdout)
        got = probe(self.url("vod"), frames=frames)
        self.assertIsNotNone(got, self.pb.logs()[-2000:])
        self.assertEqual(got["streams"][0]["codec_name"], "mjpeg")
        # The whole clip, from its first frame.
        self.assertEqual(len(got["frames"]), frames)
        self.assertEqual(float(got["frames"][0]["pts_time"]), 0.0)
        # Running already: answered at once, nothing asked.
        self.assertEqual(self.vod("/mnt/mmc/INF", name).status, 200)
        self.assertIn("ALREADY VOD RUNNING", self.pb.logs())
        self.assertEqual(self.phone.get("/changevtrack", track=1).status, 200)
        # A cut track change is traced and still carried out; the stream goes on.
        self.peer.send(8000, 8004, b"\x01\x00")
        self.assertTrue(bbtest.wait_for(
            lambda: "IPC_MSG_ID_STREAMER_CHANGEVODTRACK: IPC size mismatch! (2 != 4)" in self.pb.logs(), 5.0))
        self.assertIsNotNone(probe(self.url("vod"), frames=1))
        self.assertEqual(self.phone.get("/stoprecordvod").status, 200)
        self.assertEqual(self.stream_ids(mark), [1191, 1193, 1192])
        self.assertIsNone(probe(self.url("vod"), timeout=8.0))

    def test_recorded_video_outside_the_recording_folders(self):
        name = self.clip()
        outside = self.pb.board.path("/mnt/mmc/CONFIG/secret.avi")
        with open(self.pb.board.path("/mnt/mmc/INF/" + name), "rb") as src, open(outside, "wb") as dst:
            dst.write(src.read())
        os.symlink(outside, self.pb.board.path("/mnt/mmc/INF/link.avi"))
        mark = self.peer.mark()
        for path, name_ in [("/mnt/mmc/CONFIG", "secret.avi"), ("/mnt/mmc/INF/../CONFIG", "secret.avi"),
                            ("/mnt/mmc/INF", "../CONFIG/secret.avi"), ("/mnt/mmc/INF", "link.avi"),
                            ("/etc", "passwd"), ("/mnt/mmc/INF", "missing.avi"), ("", "")]:
            self.assertNotEqual(self.vod(path, name_).status, 200, (path, name_))
        self.assertEqual(self.stream_ids(mark), [])
        # The streaming thread checks again what the controller relays.
        record = bytearray(484)
        phonetest.put_text(record, 36, 16, "wlan0")
        phonetest.put_text(record, 52, 16, "vod")
        struct.pack_into("<i", record, 32, self.port)
        phonetest.put_text(record, 68, 96, "/mnt/mmc/CONFIG")
        phonetest.put_text(record, 164, 96, "secret.avi")
        self.peer.send(8000, 8002, record)
        self.assertTrue(bbtest.wait_for(lambda: "VOD start fail" in self.pb.logs(), 15.0))
        self.assertIsNone(probe(self.url("vod"), timeout=8.0))


@NO_TSAN
class WithMainctl(unittest.TestCase):
    """The real controller relays the requests: the phone stops recording
    with the peer in the controller's place, then mainctl takes its place."""

    def setUp(self):
        self.pb = pb = phonetest.PhoneBoard(speed=5)
        self.addCleanup(self.pb.close)
        self.assertEqual(pb.phone.login().status, 200)
        pb.peer.stream_stops()
        pb.peer.stopped_by_recorder()
        pb.recording_settled()
        self.assertEqual(pb.phone.get("/setcommand", command="recstop").status, 200)
        pb.peer.close()
        os.unlink(pb.board.path("/mnt/blackbox/bin/network_ap.cfg"))
        self.out_path = pb.board.path("/run/mainctl.out")
        out = open(self.out_path, "wb")
        self.addCleanup(out.close)
        mainctl = subprocess.Popen([pb.board.path("/mnt/blackbox/bin/mainctl")],
                                   env=dict(pb.board.env, BB_SIM_SPEED="20"), stdout=out, stderr=subprocess.STDOUT)
        self.addCleanup(phonetest.stop_process, mainctl, 30.0)
        self.assertTrue(bbtest.wait_for(lambda: "run IPC App Thread" in self.mainctl_log(), 15.0))
        # mainctl starts the recorder itself; a live view it is asked for
        # before it counts itself recording is answered without a stream.
        self.assertTrue(bbtest.wait_for(lambda: "AppRecordStart end." in self.mainctl_log(), 15.0))
        self.assertTrue(bbtest.wait_for(lambda: self.pb.logs().count("Elapse Record Start End") >= 2, 15.0))
        self.started = time.monotonic()  # the controller's own start, logged once done
        self.port = phonetest.free_port()

    def mainctl_log(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def requests(self):
        """The phone's requests as mainctl took them, in order."""
        return [l.split("IPC_MSG_ID_MAINCTL_NETWORK_", 1)[1].strip() for l in self.mainctl_log().splitlines()
                if "app ipc msg : IPC_MSG_ID_MAINCTL_NETWORK_" in l and "STREAM_INFO" not in l]

    def test_live_view_and_recorded_video_through_the_controller(self):
        phone, url = self.pb.phone, "rtsp://127.0.0.1:%d/" % self.port
        before = len(self.requests())
        self.assertEqual(phone.get("/startliveview", mount="live", port=self.port, video=1).status, 200,
                         self.pb.logs()[-2000:])
        got = probe(url + "live")
        self.assertIsNotNone(got, self.pb.logs()[-2000:])
        self.assertEqual((got["streams"][0]["width"], got["streams"][0]["height"]), (1920, 1080))
        self.assertGreaterEqual(len(got["frames"]), 3)
        self.assertEqual(phone.get("/stopliveview").status, 200)
        phonetest.recording_settled(self.started)
        self.assertEqual(phone.get("/setcommand", command="recstop").status, 200)
        folder = self.pb.board.path("/mnt/mmc/INF")
        name = max((n for n in os.listdir(folder) if n.endswith(".avi")),
                   key=lambda n: os.path.getsize(os.path.join(folder, n)))
        self.assertEqual(phone.get("/startrecordvod", path="/mnt/mmc/INF", name=name, mount="vod", port=self.port,
                                   video=1).status, 200, self.pb.logs()[-2000:])
        got = probe(url + "vod")
        self.assertIsNotNone(got, self.pb.logs()[-2000:])
        self.assertEqual(got["streams"][0]["codec_name"], "mjpeg")
        self.assertEqual(phone.get("/stoprecordvod").status, 200)
        self.assertIsNone(probe(url + "vod", timeout=8.0))
        # The requests in order: the record start before the live start; the
        # phone's record stop ends both streams first.
        self.assertEqual(self.requests()[before:], ["RECORD_START_REQUEST(0)", "LIVEVIEW_START", "LIVEVIEW_STOP",
                                                    "LIVEVIEW_STOP", "VOD_STOP", "RECORD_STOP_REQUEST(0)", "VOD_START",
                                                    "VOD_STOP"])


if __name__ == "__main__":
    unittest.main()
