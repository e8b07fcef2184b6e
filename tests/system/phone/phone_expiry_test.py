"""Streams across the end of a phone session, against the real camwriter with
the controller's relays: a session that runs out during recorded video or
live view stops the stream and resumes recording, and after a new login the
next start runs a new stream."""
import os
import time
import unittest

import bbtest
import phone_stream_test as streams
import phonetest


@streams.NO_TSAN
class AfterTheSessionRunsOut(unittest.TestCase):
    def setUp(self):
        self.pb = phonetest.PhoneBoard(speed=5)
        self.addCleanup(self.pb.close)
        self.peer, self.phone = self.pb.peer, self.pb.phone
        streams.relay(self.peer)
        self.peer.stopped_by_recorder()
        self.assertEqual(self.phone.login().status, 200)
        self.port = phonetest.free_port()
        self.url = "rtsp://127.0.0.1:%d/" % self.port

    def run_out(self):
        """Lets the session run out, waits for recording to resume and logs
        in again; the time the resumed recording was asked for."""
        mark = self.peer.mark()
        self.assertEqual(self.phone.get("/keepalive", timeout=2).status, 200)
        self.assertIsNotNone(self.peer.wait(1188, mark, 30.0), self.pb.logs()[-2000:])
        resumed = time.monotonic()
        self.assertEqual([r.id for r in self.peer.records(mark, ids={1212, 1186, 1192, 1188})], [1212, 1186, 1192, 1188])
        self.assertTrue(bbtest.wait_for(lambda: "Session timeout! Resume recording.." in self.pb.logs(), 10.0))
        self.assertEqual(self.phone.get("/getstatus").status, 401)
        self.phone.cookie = None
        self.assertEqual(self.phone.login().status, 200)
        return resumed

    def vod(self, name):
        return self.phone.get("/startrecordvod", path="/mnt/mmc/INF", name=name, mount="vod", port=self.port,
                              ipaddress="127.0.0.1", video=1, audio=0)

    def stop_recording(self, started):
        phonetest.recording_settled(started)
        self.assertEqual(self.phone.get("/setcommand", command="recstop").status, 200)
        folder = self.pb.board.path("/mnt/mmc/INF")
        return max((n for n in os.listdir(folder) if n.endswith(".avi")),
                   key=lambda n: os.path.getsize(os.path.join(folder, n)))

    def test_recorded_video_starts_again_after_the_session_ran_out(self):
        name = self.stop_recording(self.pb.recorder.started)
        self.assertEqual(self.vod(name).status, 200, self.pb.logs()[-2000:])
        self.assertIsNotNone(streams.probe(self.url + "vod"), self.pb.logs()[-2000:])
        resumed = self.run_out()
        self.assertIsNone(streams.probe(self.url + "vod", timeout=8.0))
        name = self.stop_recording(resumed)
        mark = self.peer.mark()
        self.assertEqual(self.vod(name).status, 200, self.pb.logs()[-2000:])
        # A new stream was asked for and runs.
        self.assertEqual([i for i in self.peer.phone_ids(mark) if i in streams.STREAM_IDS], [1191])
        self.assertIsNotNone(streams.probe(self.url + "vod"), self.pb.logs()[-2000:])
        self.assertEqual(self.phone.get("/stoprecordvod").status, 200)

    def test_live_view_starts_again_after_the_session_ran_out(self):
        live = dict(mount="live", port=self.port, ipaddress="127.0.0.1", video=1, audio=0)
        self.assertEqual(self.phone.get("/startliveview", **live).status, 200, self.pb.logs()[-2000:])
        self.assertIsNotNone(streams.probe(self.url + "live"), self.pb.logs()[-2000:])
        self.run_out()
        self.assertIsNone(streams.probe(self.url + "live", timeout=8.0))
        mark = self.peer.mark()
        self.assertEqual(self.phone.get("/startliveview", **live).status, 200, self.pb.logs()[-2000:])
        self.assertEqual([i for i in self.peer.phone_ids(mark) if i in streams.STREAM_IDS], [1184])
        self.assertIsNotNone(streams.probe(self.url + "live"), self.pb.logs()[-2000:])
        self.assertEqual(self.phone.get("/stopliveview").status, 200)


if __name__ == "__main__":
    unittest.main()
