"""The phone's file requests on a card the real camwriter recorded: the list
with its thumbnails, file information, a download equal to the file, a
delete, and a table of hostile requests that read and remove nothing."""
import base64
import os
import time
import unittest

import bbtest
import phonetest

CANARY = b"nothing outside the recording folders is served\n"


class Files(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pb = pb = phonetest.PhoneBoard(speed=5)
        assert bbtest.wait_for(lambda: len(cls.inf()) >= 3, 20.0), "some clips on the card:\n" + pb.logs()[-2000:]
        cls.phone = pb.phone
        assert cls.phone.login().status == 200
        cls.root = pb.board.root
        for path in ["/mnt/userdata/canary.txt", "/mnt/mmc/CONFIG/canary.cfg", "/mnt/mmc/INF/.hidden.avi"]:
            with open(pb.board.path(path), "wb") as f:
                f.write(CANARY)
        os.symlink(pb.board.path("/mnt/userdata/canary.txt"), pb.board.path("/mnt/mmc/INF/link.avi"))
        os.makedirs(pb.board.path("/mnt/mmc1"), exist_ok=True)
        os.symlink(pb.board.path("/mnt/userdata"), pb.board.path("/mnt/mmc1/INF"))

    @classmethod
    def tearDownClass(cls):
        cls.pb.close()

    @classmethod
    def inf(cls):
        return sorted(n for n in os.listdir(cls.pb.board.path("/mnt/mmc/INF")) if n.endswith("_INF_1.avi"))

    def stop(self):
        self.pb.peer.stream_stops()
        self.pb.peer.stopped_by_recorder()
        self.pb.recording_settled()
        if self.phone.get("/setcommand", command="recstop").status != 200:
            raise AssertionError("the phone could not stop recording:\n" + self.pb.logs())

    def test_1_while_recording_files_are_refused_and_the_list_waits(self):
        name = self.inf()[0]
        self.assertEqual(self.phone.get("/filedownload", path="/mnt/mmc/INF", name=name).status, 400)
        self.assertEqual(self.phone.get("/deletefile", path="/mnt/mmc/INF", name=name).status, 400)
        r = self.phone.get("/getthumbnail", name=name)
        self.assertEqual((r.status, r.body), (200, b""))
        begin = time.monotonic()
        r = self.phone.get("/getfilelist", type=0, thumb=0)
        self.assertEqual(r.status, 200)
        self.assertGreater(time.monotonic() - begin, 2.5)
        self.assertIn(name, self.inf())

    def test_2_list_information_download_and_delete(self):
        self.stop()
        files = self.inf()
        self.assertGreater(len(files), 2)
        r = self.phone.get("/getfilelist", type=0, thumb=0)
        self.assertEqual(r.status, 200)
        listing = r.json()
        self.assertEqual([k for k, _ in listing], ["path", "list"])
        self.assertEqual(dict(listing)["path"], "/mnt/mmc/INF")
        entries = [dict(e) for e in dict(listing)["list"]]
        missing = set(files) - set(e["filename"] for e in entries)
        self.assertEqual([e["filename"] for e in entries], sorted(files, reverse=True),
                         [l for l in self.pb.logs().splitlines() if any(m[:15] in l for m in missing)])
        self.assertTrue(all(e["thumbsize"] == 0 and e["thumbdata"] == "NUL" for e in entries))

        entries = [dict(e) for e in dict(self.phone.get("/getfilelist", type=0, thumb=1).json())["list"]]
        for e in entries:
            self.assertEqual(len(e["thumbdata"]), e["thumbsize"])
            self.assertEqual(base64.b64decode(e["thumbdata"], validate=True)[:2], b"\xff\xd8")
        for kind in [{"type": 4, "thumb": 0}, {"type": -1, "thumb": 0}, {"type": 0}, {"thumb": 0}]:
            self.assertEqual(self.phone.request("/getfilelist", kind).status, 400, kind)
        for kind in (1, 2, 3):
            self.assertEqual(self.phone.get("/getfilelist", type=kind, thumb=0).status, 200, kind)

        name = files[0]
        host = self.pb.board.path("/mnt/mmc/INF/" + name)
        with open(host, "rb") as f:
            content = f.read()
        info = self.phone.get("/getfileinfo", path="/mnt/mmc/INF", name=name).json()
        self.assertEqual(info, [("path", "/mnt/mmc/INF"), ("name", name), ("size", len(content)), ("vtracks", 1)])
        r = self.phone.get("/filedownload", path="/mnt/mmc/INF/", name=name)
        self.assertEqual(r.status, 200)
        self.assertEqual(r.body, content)
        self.assertEqual(r.header("content-length"), str(len(content)))
        self.assertIn('attachment; filename="%s"' % name, r.header("content-disposition"))
        r = self.phone.get("/getthumbnail", name=name)
        self.assertEqual(r.status, 200)
        self.assertEqual(r.body[:2], b"\xff\xd8")
        self.assertIn(name[:-3] + "jpg", r.header("content-disposition"))

        self.assertEqual(self.phone.get("/deletefile", path="/mnt/mmc/INF", name=name).status, 200)
        self.assertFalse(os.path.exists(host))
        self.assertNotIn(name, [dict(e)["filename"] for e in
                                dict(self.phone.get("/getfilelist", type=0, thumb=0).json())["list"]])
        self.assertEqual(self.phone.get("/deletefile", path="/mnt/mmc/INF", name=name).status, 400)
        r = self.phone.get("/getfileinfo", path="/mnt/mmc/INF", name=name)
        self.assertEqual((r.status, r.body), (200, b""))

    def test_3_hostile_requests_read_and_remove_nothing(self):
        self.stop()
        real = self.inf()[-1]
        before = {d: sorted(os.listdir(self.pb.board.path(d))) for d in ["/mnt/mmc/INF", "/mnt/mmc", "/mnt/userdata"]}
        cases = [
            ("/mnt/mmc/INF/../../userdata", "canary.txt"),
            ("/mnt/mmc/INF", "../../userdata/canary.txt"),
            ("/mnt/mmc/INF", "..%2F..%2Fuserdata%2Fcanary.txt"),
            ("/mnt/userdata", "canary.txt"),
            ("/mnt/mmc/CONFIG", "canary.cfg"),
            ("/mnt/mmc/CONFIG", "setting.cfg"),
            ("/mnt/mmc", "INF/" + real),
            ("/mnt/mmc/INF", "link.avi"),
            ("/mnt/mmc/INF", ".hidden.avi"),
            ("/mnt/mmc1/INF", "canary.txt"),
            (self.root + "/mnt/mmc/INF", real),
            ("/mnt/mmcX/INF", real),
            ("/mnt/mmc/./INF", real),
            ("mnt/mmc/INF", real),
            ("/mnt/mmc/INF", "x" * 200),
            ("/mnt/mmc/INF" + "/" * 200, real),
            ("/mnt/mmc/INF", "a;rm -rf /;b.avi"),
            ("/mnt/mmc/INF", "$(touch /tmp/phone-pwn).avi"),
            ("/mnt/mmc/INF", "`reboot`.avi"),
            ("/mnt/mmc/INF", "x\nb.avi"),
            ("/mnt/mmc/INF", real + "\x00.txt"),
            ("/mnt/mmc/INF", ""),
            (None, real),
            ("/mnt/mmc/INF", None),
        ]
        for path, name in cases:
            params = {k: v for k, v in (("path", path), ("name", name)) if v is not None}
            r = self.phone.request("/filedownload", params)
            self.assertEqual(r.status, 400, params)
            self.assertNotIn(CANARY, r.body)
            r = self.phone.request("/getfileinfo", params)
            self.assertEqual((r.status, r.body), (200, b""), params)
            self.assertEqual(self.phone.request("/deletefile", params).status, 400, params)
        for name in ["../../../mnt/userdata/canary.txt", "/mnt/userdata/canary.txt", "x" * 100, ".hidden.avi"]:
            r = self.phone.get("/getthumbnail", name=name)
            self.assertEqual(r.status, 400, name)
        after = {d: sorted(os.listdir(self.pb.board.path(d))) for d in before}
        self.assertEqual(after, before)
        for path in ["/mnt/userdata/canary.txt", "/mnt/mmc/CONFIG/canary.cfg", "/mnt/mmc/INF/.hidden.avi"]:
            with open(self.pb.board.path(path), "rb") as f:
                self.assertEqual(f.read(), CANARY)
        self.assertFalse(os.path.exists("/tmp/phone-pwn"))


if __name__ == "__main__":
    unittest.main()
