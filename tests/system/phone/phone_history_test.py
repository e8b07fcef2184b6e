"""The phone's history downloads and bookmarks against the real camwriter:
refused while the unit records; bookmarks reach the controller as the zeroed
record and a cut name is refused; with the real mainctl feeding the card's
databases once a second, each download is a whole gzip file that sqlite3
opens, holding the rows the controller wrote; a database being written is
refused without mounting anything and its rows come after the write."""
import gzip
import os
import sqlite3
import subprocess
import tempfile
import time
import unittest

import bbtest
import phonetest

DRIVE = "/mnt/mmc/CONFIG/.history-drive.db"
GPS = "/mnt/mmc/CONFIG/.history-gps.db"


def card_rows(path, table):
    db = sqlite3.connect(path, timeout=5.0)
    try:
        return db.execute("SELECT * FROM %s ORDER BY rowid" % table).fetchall()
    finally:
        db.close()


def rows_so_far(path, table):
    """The rows once the recorder has made the file and its table, else none."""
    if not os.path.exists(path):
        return []
    try:
        return card_rows(path, table)
    except sqlite3.OperationalError:
        return []


class History(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pb = phonetest.PhoneBoard(speed=5)
        cls.phone = cls.pb.phone
        assert cls.phone.login().status == 200
        cls.mainctl = None

    @classmethod
    def tearDownClass(cls):
        if cls.mainctl is not None:
            phonetest.stop_process(cls.mainctl, 30.0)
            cls.out.close()
        else:
            cls.pb.peer.close()
        cls.pb.recorder.close()
        cls.pb.board.close()

    def mounts(self):
        """The RAM file system's mount commands as the recorder ran them."""
        return [l.split(" sh ", 1)[1].split()[0] for l in self.pb.board.journal()
                if " sh " in l and l.endswith(" /mnt/ramdisk") and "mount" in l]

    def download(self, target):
        r = self.phone.get(target)
        if r.status != 200:
            return r, None
        with tempfile.NamedTemporaryFile(suffix=".gz", delete=False) as f:
            f.write(r.body)
        self.addCleanup(os.unlink, f.name)
        subprocess.run(["gzip", "-t", f.name], check=True)
        db = f.name[:-3]
        with open(db, "wb") as out:
            out.write(gzip.decompress(r.body))
        self.addCleanup(os.unlink, db)
        return r, db

    def sqlite(self, db, sql):
        out = subprocess.run(["sqlite3", "-batch", "-separator", ",", db, sql], check=True, capture_output=True,
                             text=True).stdout
        return [line for line in out.splitlines() if line]

    def test_1_while_recording_the_history_and_bookmarks_are_refused(self):
        begin = time.monotonic()
        r = self.phone.get("/getdriverecord")
        self.assertNotEqual(r.status, 200)
        self.assertFalse(r.body.startswith(b"\x1f\x8b"))
        self.assertGreater(time.monotonic() - begin, 2.5)
        self.assertEqual(self.mounts(), [])
        mark = self.pb.peer.mark()
        self.assertNotEqual(self.phone.get("/setbookmark", name="a", path="/mnt/mmc/INF").status, 200)
        r = self.phone.get("/getbookmarkstat")
        self.assertEqual((r.status, r.body), (200, b""))
        self.assertEqual(self.pb.peer.records(mark, {1205}), [])

    def test_2_bookmarks(self):
        self.pb.peer.stream_stops()
        self.pb.peer.stopped_by_recorder()
        self.pb.recording_settled()
        self.assertEqual(self.phone.get("/setcommand", command="recstop").status, 200, self.pb.logs())
        mark = self.pb.peer.mark()
        self.assertEqual(self.phone.get("/setbookmark", name="20250102_133005_INF_1.avi", path="/mnt/mmc/INF").status,
                         200)
        got = self.pb.peer.wait(1205, mark)
        self.assertIsNotNone(got)
        self.assertEqual(got.data, bytes(144))
        # A name or path cut to fit, or missing, is refused and sends nothing.
        for params in [{"name": "n" * 128, "path": "/mnt/mmc/INF"}, {"name": "a", "path": "/" + "p" * 127},
                       {"name": "a"}, {"path": "/mnt/mmc/INF"}]:
            mark = self.pb.peer.mark()
            self.assertNotEqual(self.phone.request("/setbookmark", params).status, 200, params)
            time.sleep(bbtest.deadline(0.2))  # room for a record that must not come
            self.assertEqual(self.pb.peer.records(mark, {1205}), [], params)
        r = self.phone.get("/getbookmarkstat")
        self.assertEqual(r.json(), [("wholefiles", 0), ("bookmarks", 0), ("wholesize", 0), ("bookmarksize", 0),
                                    ("done", 0), ("cancel", 0)])
        self.assertEqual(self.phone.get("/bookmarkcancel").status, 200)

    def start_mainctl(self):
        cls = type(self)
        cls.pb.peer.close()
        os.unlink(self.pb.board.path("/mnt/blackbox/bin/network_ap.cfg"))
        cls.out = open(self.pb.board.path("/run/mainctl.out"), "wb")
        cls.mainctl = subprocess.Popen([self.pb.board.path("/mnt/blackbox/bin/mainctl")], env=self.pb.board.env,
                                       stdout=cls.out, stderr=subprocess.STDOUT)

    def test_3_downloads_hold_the_rows_the_controller_wrote(self):
        self.start_mainctl()
        drive, gps = self.pb.board.path(DRIVE), self.pb.board.path(GPS)
        self.assertTrue(bbtest.wait_for(lambda: len(rows_so_far(gps, "gps")) >= 3, 20.0))
        for target, name, path, table in [("/getdriverecord", "history-drive.db.gz", drive, "drive"),
                                          ("/getgpsrecord", "history-gps.db.gz", gps, "gps")]:
            r, db = self.download(target)
            self.assertEqual(r.status, 200, self.pb.logs()[-2000:])
            self.assertEqual(r.header("content-type"), "application/zip")
            self.assertIn(name, r.header("content-disposition"))
            got = self.sqlite(db, "SELECT * FROM %s ORDER BY rowid" % table)
            self.assertGreaterEqual(len(got), 3)
            # Exactly the card's rows up to the download (the controller goes
            # on adding rows), in the order of the board's clock.
            card = card_rows(path, table)
            self.assertEqual(got, [",".join(str(v) for v in row) for row in card[:len(got)]])
            times = [int(line.split(",")[0]) for line in got]
            self.assertTrue(all(b >= a for a, b in zip(times, times[1:])), times)
        self.assertEqual(self.mounts(), ["mount", "umount"] * 2)
        self.assertFalse(os.path.exists(self.pb.board.path("/mnt/ramdisk/db.gz")))

    def test_4_a_database_being_written_is_refused(self):
        drive = self.pb.board.path(DRIVE)
        before = len(card_rows(drive, "drive"))
        mounts = len(self.mounts())
        writer = sqlite3.connect(drive, timeout=5.0, isolation_level=None)
        writer.execute("BEGIN IMMEDIATE")
        try:
            r = self.phone.get("/getdriverecord")
            self.assertNotEqual(r.status, 200)
            self.assertFalse(r.body.startswith(b"\x1f\x8b"))
            self.assertEqual(len(self.mounts()), mounts)
            time.sleep(1.0)  # the controller's rows of this time wait
        finally:
            writer.execute("COMMIT")
            writer.close()
        self.assertTrue(bbtest.wait_for(lambda: len(rows_so_far(drive, "drive")) >= before + 2, 10.0))
        r, db = self.download("/getdriverecord")
        self.assertEqual(r.status, 200)
        self.assertGreaterEqual(len(self.sqlite(db, "SELECT time FROM drive")), before + 2)


if __name__ == "__main__":
    unittest.main()
