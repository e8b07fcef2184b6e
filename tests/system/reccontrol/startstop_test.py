"""Starts and stops that cross a pending stop or a running recorder, on the
whole unit (the real mainctl starting the real camwriter): a phone start
while a phone stop of type 0 is on its way waits for that stop and records
again, a start while the recorder still records (settings left after a
change while recording) restarts it instead of resetting the unit, and the
boot log records each start of the unit once, with DRIVE ON or PARK ON for
its first recording."""
import os
import re
import unittest

import bbtest
import phonetest


class StartsAndStops(unittest.TestCase):
    def setUp(self):
        self.u = None
        self.at = 0

    def tearDown(self):
        if self.u is not None:
            self.u.close()

    def settled(self, at):
        """After a stop and a start sent at offset at of the output: the
        recorder's next start report or its error, then no error, no
        reset, and recording."""
        u = self.u
        started = "app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED("
        ends = (started, "Encoder Error is occurred")
        bbtest.wait_for(lambda: any(e in u.output()[at:] for e in ends) or u.proc.poll() is not None, 60.0, 0.05)
        self.assertNotIn("Encoder Error is occurred", u.output()[at:])
        self.assertIsNone(u.proc.poll(), u.output()[-3000:])
        # The controller took the start: its sensors are set for the recording.
        mode = u.wait_output("Gsensor Record Mode Set - record:DRIVE", u.wait_output(started, at))
        u.wait_output("[Gsensor Driver] thread enable", mode)
        u.recording()

    def controller_records(self):
        """The controller knows that it records, as the phone's status says
        (with the record status at 0 it would save no event and send a second
        start at the next ignition change)."""
        u = self.u
        # Wi-Fi going off on the way ends the phone's session: a login before
        # the recorder has taken that end would lose its session to it.
        off = u.output().find("[WIFI OFF] OFF.", self.at)
        if off >= 0:
            u.wait_output("Session finished", self.at)
        u.login()
        r = u.phone.get("/getstatus")
        self.assertEqual(r.status, 200, r.body)
        self.assertEqual(dict(r.json())["recmode"], 1, u.output()[-3000:])

    def recording_taken(self):
        """The first recording runs and the controller has taken its start
        (a clip on the card comes before the recorder's started report)."""
        u = self.u
        u.recording()
        mode = u.wait_output("Gsensor Record Mode Set - record:DRIVE", u.wait_output("ENCODING_STARTED("))
        u.wait_output("[Gsensor Driver] thread enable", mode)

    def test_a_phone_start_during_a_phone_stop_of_type_0_waits_for_it(self):
        self.u = u = phonetest.Unit()
        self.recording_taken()
        self.at = at = len(u.output())
        # The phone's stop without a reason and its start, both queued before
        # the recorder can answer the stop.
        u.send(1189, b"\0\0\0\0")
        u.send(1188, b"\0\0\0\0")
        self.settled(at)
        self.controller_records()
        # The start waited: the stop's follow-up was the start, muted.
        out = u.output()[at:]
        self.assertIn(">>>>> Stop Request Type Changed. [0] ==> [1] <<<<<", out)
        self.assertIn("app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(1)", out)
        self.assertIn("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:1)", out)

    def test_leaving_the_settings_after_a_change_while_recording_restarts_the_recorder(self):
        self.u = u = phonetest.Unit()
        self.recording_taken()
        self.at = at = len(u.output())
        u.send(1050)  # into the settings, still recording
        u.send(1086)  # a setting changed: loaded again
        u.send(1051, b"\0\0\0\0")  # out of the settings: record
        self.settled(at)
        self.controller_records()
        out = u.output()[at:]
        self.assertIn("[ERROR] Record start(mode:0) while the recorder records. Stop, then start again.", out)
        self.assertIn("app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(38)", out)

    def boot_records(self):
        text = self.u.board.read("/mnt/mmc/CONFIG/boot.log", "rb").decode("ascii", "replace")
        count = int(text[:4])
        return [text[50 * i + 22:50 * i + 48].rstrip() for i in range(1, count + 1)]

    def test_each_start_of_the_unit_is_one_boot_and_its_first_recording_drive_or_park_on(self):
        board = bbtest.Board()
        os.makedirs(board.path("/mnt/mmc/CONFIG"), exist_ok=True)
        for switch in ("bootlog.txt", "bootcount.txt"):
            open(board.path("/mnt/mmc/CONFIG/" + switch), "w").close()
        self.u = u = phonetest.Unit(board=board)
        u.recording()
        self.assertTrue(bbtest.wait_for(lambda: "DRIVE ON" in self.boot_records(), 30.0, 0.1), self.boot_records())
        u.stop()
        # The next start, with the car parked.
        board.boardctl("ignition", "off")
        self.u = u = phonetest.Unit(board=board, port=u.port)
        self.assertTrue(bbtest.wait_for(lambda: "PARK ON" in self.boot_records(), 30.0, 0.1), self.boot_records())
        records = self.boot_records()
        self.assertEqual(len([r for r in records if r.startswith("BOOT")]), 2, records)
        self.assertEqual([r for r in records if r in ("DRIVE ON", "PARK ON")], ["DRIVE ON", "PARK ON"], records)
        # The second start counts the one boot before it.
        m = re.search(r"\[BOOT LOG\] total count:\d+, bootCount:(\d+)", u.output())
        self.assertIsNotNone(m, u.output()[-3000:])
        self.assertEqual(int(m.group(1)), 1)


if __name__ == "__main__":
    unittest.main()
