"""The phone application against the real mainctl, which starts the real
camwriter and wlanlink from a board root's program folder: recording stopped
and started by the phone, the configuration read and written, a clip
downloaded and another deleted, the event key, parking after an ignition off
while stopped, and a new network name taking effect after the reset."""
import os
import signal
import struct
import subprocess
import time
import unittest

import bbtest
import phonetest

EXIT_REBOOT = 81
CLIP_DIRS = ["INF", "EVENT", "PARK", "USER"]


class PhoneWithController(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.board = bbtest.Board()
        cls.port = phonetest.free_port()
        cls.out_path = cls.board.path("/tmp/mainctl.out")
        env = dict(cls.board.env, BB_HTTP_PORT=str(cls.port), BB_SIM_SPEED="10", BB_DEBUG_APP="1")
        cls.out = open(cls.out_path, "wb")
        cls.mainctl = subprocess.Popen([cls.board.path("/mnt/blackbox/bin/mainctl")], env=env, stdout=cls.out,
                                       stderr=subprocess.STDOUT, cwd=cls.board.root)
        cls.phone = phonetest.Phone(cls.port)

    @classmethod
    def tearDownClass(cls):
        phonetest.stop_process(cls.mainctl, 30.0)
        cls.out.close()
        for name in ["camwriter", "wlanlink"]:
            for pid in bbtest.board_pids(name, cls.board.root):
                os.kill(pid, signal.SIGKILL)
        cls.board.close()

    @classmethod
    def output(cls):
        with open(cls.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_output(self, text, after=0, timeout=30.0):
        found = bbtest.wait_for(lambda: self.output().find(text, after) >= 0, timeout=timeout, step=0.05)
        self.assertTrue(found, "no %r in:\n%s" % (text, self.output()[after:][-4000:]))
        return self.output().find(text, after)

    def files(self, folder):
        return phonetest.card_files(self.board, folder)

    def writing(self, folder="INF"):
        return phonetest.card_files(self.board, folder, ".tmp")

    def finished(self, folder="INF"):
        return phonetest.card_files(self.board, folder, ".avi")

    def command(self, name):
        """The status of a phone command: 200 only when every reply it waits
        for came before the recorder's reply wait ran out."""
        return self.phone.get("/setcommand", command=name).status

    def recording(self, folder="INF"):
        """Waits for a clip being written and logs in when not yet."""
        self.assertTrue(bbtest.wait_for(lambda: self.writing(folder), 30.0), self.output()[-4000:])
        if self.phone.cookie is None:
            # The recorder's HTTP server may listen only after its first clip.
            def logged_in():
                try:
                    return self.phone.login().status == 200
                except OSError:
                    return False
            self.assertTrue(bbtest.wait_for(logged_in, 15.0, 0.2), self.output()[-3000:])

    def stop_by_phone(self):
        self.assertEqual(self.command("recstop"), 200, self.output()[-3000:])
        self.assertTrue(bbtest.wait_for(lambda: not self.writing(), 10.0), self.files("INF"))

    def test_1_the_phone_stops_and_starts_recording(self):
        self.recording()
        self.assertTrue(bbtest.wait_for(lambda: self.finished(), 30.0))
        self.stop_by_phone()
        stopped = self.files("INF")
        time.sleep(bbtest.deadline(1.5))  # fifteen recorded seconds at ten times real time
        self.assertEqual(self.files("INF"), stopped, "nothing records after the stop")
        # A second stop changes nothing and is answered.
        self.assertEqual(self.command("recstop"), 200)
        self.assertEqual(self.command("recstart"), 200, self.output()[-3000:])
        self.recording()

    def test_2_the_configuration_is_read_and_written_through_the_controller(self):
        self.recording()
        r = self.phone.get("/getconfiguration")  # stops recording first
        self.assertEqual(r.status, 200, self.output()[-3000:])
        before = dict(r.json())
        noti = 1 - before["parkeventnoti"]
        self.assertEqual(self.phone.get("/setconfiguration", parkeventnoti=noti).status, 200)
        self.wait_output("REMOTE_SETTING_STOP(1)")

        def on_card():
            try:
                with open(self.board.path("/mnt/mmc/CONFIG/setting.cfg")) as f:
                    return ("\nPARK_EVENT_NOTICE=%d\n" % noti) in f.read()
            except FileNotFoundError:  # between two saves
                return False

        self.assertTrue(bbtest.wait_for(on_card, 10.0))
        self.assertEqual(dict(self.phone.get("/getconfiguration").json())["parkeventnoti"], noti)
        self.assertEqual(self.command("recstart"), 200)
        self.recording()

    def test_3_a_download_is_the_clip_and_a_delete_removes_only_its_clip(self):
        self.recording()
        self.assertTrue(bbtest.wait_for(lambda: len(self.finished()) >= 3, 60.0), self.files("INF"))
        self.stop_by_phone()
        names = self.finished()
        r = self.phone.get("/filedownload", path="/mnt/mmc/INF", name=names[0])
        self.assertEqual(r.status, 200)
        with open(self.board.path("/mnt/mmc/INF/" + names[0]), "rb") as f:
            self.assertEqual(r.body, f.read())
        # Names outside the recording folders are refused and kept.
        for path, name in [("/mnt/mmc/CONFIG", "setting.cfg"), ("/mnt/mmc/INF", "../CONFIG/setting.cfg"),
                           ("/mnt/mmc/INF/../CONFIG", "setting.cfg")]:
            self.assertEqual(self.phone.get("/filedownload", path=path, name=name).status, 400, (path, name))
            self.assertEqual(self.phone.get("/deletefile", path=path, name=name).status, 400, (path, name))
        self.assertTrue(os.path.exists(self.board.path("/mnt/mmc/CONFIG/setting.cfg")))
        self.assertEqual(self.phone.get("/deletefile", path="/mnt/mmc/INF", name=names[1]).status, 200)
        self.assertEqual(self.finished(), [n for n in names if n != names[1]])
        # Recording goes on where the phone left it.
        self.assertEqual(self.command("recstart"), 200)
        self.recording()

    def test_4_a_long_press_of_the_event_key_saves_a_manual_clip(self):
        self.recording()
        before = self.files("USER")
        self.board.boardctl("key", "manual", "long")
        self.assertTrue(bbtest.wait_for(lambda: [n for n in self.finished("USER") if n not in before], 60.0),
                        self.output()[-3000:])
        self.assertTrue(bbtest.wait_for(lambda: self.writing("INF"), 30.0), "drive recording goes on")

    def test_5_ignition_off_after_a_phone_stop_starts_parking(self):
        self.recording()
        self.stop_by_phone()
        mark = len(self.output())
        self.board.boardctl("ignition", "off")
        self.wait_output("app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_OUT", mark)
        self.wait_output("app Ui msg : APP_MSG_ID_UI_PARK_START", mark)
        self.wait_output("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED", mark)
        # A motion report saves a parking clip.
        before = self.files("PARK")
        queue = bbtest.SysvQueue(self.board.key)
        queue.send(1000, struct.pack("<ii", 1030, 0) + bytes(800))
        self.assertTrue(bbtest.wait_for(lambda: [n for n in self.finished("PARK") if n not in before], 60.0),
                        (self.files("PARK"), self.output()[-3000:]))
        # Wi-Fi went off with the ignition, and the phone's session with it.
        self.assertEqual(self.phone.get("/getstatus").status, 401)
        self.phone.cookie = None
        self.board.boardctl("ignition", "on")
        self.wait_output("app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_IN", mark)
        self.recording()

    def test_9_a_new_network_name_resets_the_unit_and_the_next_wifi_start_uses_it(self):
        self.recording()
        self.stop_by_phone()
        r = self.phone.get("/setnetwork", id="NEWNET", password="new-pass-phrase-88")
        self.assertEqual(r.status, 200)
        self.assertEqual(self.mainctl.wait(timeout=bbtest.deadline(60)), EXIT_REBOOT, self.output()[-3000:])
        user = self.board.read("/mnt/userdata/network_ap.cfg")
        self.assertIn('\nSSID="BLACKBOX_NEWNET"\n', user)
        # wlanlink's next start reports the new network.
        for pid in bbtest.board_pids("wlanlink", self.board.root):
            os.kill(pid, signal.SIGKILL)
        queue = bbtest.SysvQueue(self.board.key, create=True)
        while queue.receive(1000, timeout=0.05) is not None:
            pass
        w = subprocess.Popen([self.board.path("/mnt/blackbox/bin/wlanlink")], env=self.board.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        try:
            got = None
            deadline = time.monotonic() + bbtest.deadline(10)
            while time.monotonic() < deadline:
                m = queue.receive(1000, timeout=1.0)
                if m is not None and struct.unpack_from("<i", m[1])[0] == 1177:
                    got = m[1][8:]
                    break
            self.assertIsNotNone(got, "no network report")
            self.assertEqual(phonetest.text_at(got, 384, 48), '"BLACKBOX_NEWNET"')
            self.assertEqual(phonetest.text_at(got, 432, 48), '"new-pass-phrase-88"')
        finally:
            phonetest.stop_process(w, 5.0)
        self.assertNotIn("new-pass-phrase-88", self.output())


if __name__ == "__main__":
    unittest.main()
