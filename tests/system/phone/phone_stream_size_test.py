"""The stream size the recorder tells the controller after a start (which
keeps it for the phone) is the picture its live stream carries: ffprobe
reads that size on the stream itself."""
import struct
import unittest

import phonetest
from phone_stream_test import NO_TSAN, TWO_CHANNELS, probe, relay

STREAM_INFO = 1178
WIDTH_AT, HEIGHT_AT = 308, 312


@NO_TSAN
class StreamSize(unittest.TestCase):
    def test_the_size_told_is_the_size_streamed(self):
        pb = phonetest.PhoneBoard(speed=5, info=TWO_CHANNELS)
        self.addCleanup(pb.close)
        told = pb.peer.wait(STREAM_INFO)
        self.assertIsNotNone(told, pb.logs()[-2000:])
        size = struct.unpack_from("<ii", told.data, WIDTH_AT)
        relay(pb.peer)
        self.assertEqual(pb.phone.login().status, 200)
        port = phonetest.free_port()
        reply = pb.phone.get("/startliveview", mount="live", port=port, ipaddress="127.0.0.1", video=1, audio=0)
        self.assertEqual(reply.status, 200, pb.logs()[-2000:])
        got = probe("rtsp://127.0.0.1:%d/live" % port)
        self.assertIsNotNone(got, pb.logs()[-2000:])
        self.assertEqual((got["streams"][0]["width"], got["streams"][0]["height"]), size)
        self.assertEqual(size, (320, 240))  # the front camera of the record
        self.assertEqual(pb.phone.get("/stopliveview").status, 200)


if __name__ == "__main__":
    unittest.main()
