"""The phone's login and session against the real camwriter: nothing is served
or relayed outside a session, a wrong password opens none, the session is
kept, extended and ended as the phone and the controller say, and its end
resumes recording."""
import struct
import time
import unittest

import bbtest
import phonetest

# Every path but the login.
PATHS = ["/keepalive", "/getthumbnail", "/changevtrack", "/setinformation", "/getinformation", "/startrecordvod",
         "/stoprecordvod", "/startliveview", "/stopliveview", "/stoplivech", "/ldwslineget", "/ldwslineset",
         "/adasget", "/adasset", "/adastriggerget", "/adastriggerset", "/setnetwork", "/getconfiguration",
         "/setconfiguration", "/setcommand", "/newfirmware", "/newbinaryfile", "/getstatus", "/getstatusfactory",
         "/getfilelist", "/getfileinfo", "/filedownload", "/changeliveview", "/getdriverecord", "/getgpsrecord",
         "/deldrvrecdbrange", "/setbookmark", "/getbookmarkstat", "/bookmarkcancel", "/deletefile", "/testvolume",
         "/sendsignal"]
WRONG = ["", "5096270", "509627030", "50962703 ", "50962704", "Wrong-Pass-Q7", "x" * 40]


class Session(unittest.TestCase):
    def setUp(self):
        self.pb = phonetest.PhoneBoard()
        self.peer, self.phone = self.pb.peer, self.pb.phone
        self.peer.answer(1201, lambda r: self.peer.send(7000, 7003, phonetest.status_record(voltage=1260)))

    def tearDown(self):
        logs = self.pb.logs()
        self.pb.close()
        for secret in [phonetest.PASSWORD] + [w for w in WRONG if len(w) > 3]:
            self.assertNotIn(secret, logs)

    def test_nothing_is_served_or_relayed_before_a_good_login(self):
        mark = self.peer.mark()
        for path in PATHS:
            r = self.phone.request(path, {"path": "/mnt/mmc/INF", "name": "x.avi", "command": "reboot", "timeout": 60})
            self.assertEqual(r.status, 401, path)
        # A wrong or missing password is answered as a plain status, with no
        # session.
        for password in WRONG:
            r = self.phone.request("/verifypassword", raw_query="password=" + password.replace(" ", "%20"))
            self.assertEqual((r.status, r.body), (200, b""), password)
            self.assertIsNone(self.phone.cookie)
        self.assertEqual(self.phone.request("/verifypassword").status, 200)
        self.assertIsNone(self.phone.cookie)
        self.assertEqual(self.phone.get("/getstatus").status, 401)
        # Nothing reached the controller, not even a session start.
        self.assertEqual(self.peer.phone_ids(mark), [])

        self.assertEqual(self.phone.login().status, 200)
        self.assertEqual(len(self.phone.cookie), 64)
        self.assertIsNotNone(self.peer.wait(1213, mark))
        r = self.phone.get("/getstatus")
        self.assertEqual(r.status, 200)
        self.assertEqual(dict(r.json())["voltage"], 1260)

        # A second phone's login takes the session; the first is out.
        other = phonetest.Phone(self.pb.port)
        self.assertEqual(other.login().status, 200)
        self.assertEqual(self.phone.get("/getstatus").status, 401)
        self.assertEqual(other.get("/getstatus").status, 200)
        forged = phonetest.Phone(self.pb.port)
        forged.cookie = "0" * 64
        self.assertEqual(forged.get("/getstatus").status, 401)

    def test_paths_match_byte_for_byte(self):
        self.phone.login()
        self.assertIsNotNone(self.peer.wait(1213))
        mark = self.peer.mark()
        for path in ["/GetStatus", "/getstatus/", "/getstatusx", "//getstatus", "/./getstatus", "/getstatus%20",
                     "/get%0Astatus", "/getstatus/../getstatus", "/x/../getstatus", "/%67etstatus", "/getstatus%00",
                     "/%2Fgetstatus"]:
            r = self.phone.request(path)
            self.assertEqual(r.status, 400, path)
        self.assertEqual(self.peer.phone_ids(mark), [])
        # A query is no part of the path.
        self.assertEqual(self.phone.request("/getstatus", {"x": "1"}).status, 200)
        self.assertIn("'/GetStatus' is unknown request!", self.pb.logs())

    def test_keepalive_on_one_connection_then_the_end_resumes_recording(self):
        phone = phonetest.Phone(self.pb.port, keep=True)
        self.assertEqual(phone.login().status, 200)
        self.assertEqual(phone.get("/keepalive").status, 400)
        self.assertEqual(phone.get("/keepalive", timeout="abc").status, 400)
        # Long enough for the requests below, each answered through the peer.
        self.assertEqual(phone.get("/keepalive", timeout="6").status, 200)
        mark = self.peer.mark()
        sock = phone.conn.sock
        for _ in range(3):
            self.assertEqual(phone.get("/getstatus").status, 200)
        self.assertIs(phone.conn.sock, sock)
        self.assertIsNotNone(self.peer.wait(1188, mark, 20.0))
        resumed = self.peer.records(mark, ids={1212, 1186, 1192, 1188})
        self.assertEqual([r.id for r in resumed], [1212, 1186, 1192, 1188])
        self.assertEqual(resumed[-1].int(), 0)
        # Idle longer than the server keeps a connection: the cookie on a new one.
        phone.close()
        self.assertEqual(phone.get("/getstatus").status, 401)
        self.assertIn("Session timeout! Resume recording..", self.pb.logs())
        phone.close()

    def test_the_controller_extends_and_ends_the_session(self):
        self.phone.login()
        # The controller's extension must be taken before this runs out.
        self.assertEqual(self.phone.get("/keepalive", timeout="5").status, 200)
        kept = time.monotonic()
        self.peer.send(7000, 7011)
        self.assertTrue(bbtest.wait_for(lambda: "Session extended (60 s)" in self.pb.logs(), 20.0))
        time.sleep(max(0.0, kept + 6.0 - time.monotonic()))  # past the keepalive's end
        self.assertEqual(self.phone.get("/getstatus").status, 200)
        mark = self.peer.mark()
        self.peer.send(7000, 7012)
        self.assertIsNotNone(self.peer.wait(1188, mark, 20.0))
        self.assertEqual(self.phone.get("/getstatus").status, 401)
        self.assertIn("Session finished", self.pb.logs())


if __name__ == "__main__":
    unittest.main()
