"""The phone against the real camwriter and the real mainctl on one board: the
controller answers the status, information and configuration itself, a
configuration change reaches its settings store and the card's copy, a
network change is relayed to the Wi-Fi manager, and no password or pass
phrase reaches a log.

Recording is started and then stopped by the phone with a peer in the
controller's place; the peer then leaves and mainctl takes the controller's
place."""
import os
import re
import struct
import subprocess
import time
import unittest

import bbtest
import phonetest

AP_PASS = "ap-pass-phrase-77"
NEW_PASS = "new-pass-phrase-88"


def settings_value(text, key):
    m = re.search(r"^%s=(-?\d+)$" % key, text, re.M)
    return int(m.group(1)) if m else None


class WithMainctl(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pb = pb = phonetest.PhoneBoard(speed=5)
        inf = pb.board.path("/mnt/mmc/INF")
        assert bbtest.wait_for(lambda: len([n for n in os.listdir(inf) if n.endswith(".avi")]) >= 3, 20.0), \
            "some clips on the card:\n" + pb.logs()[-2000:]
        pb.peer.stream_stops()
        pb.peer.stopped_by_recorder()
        assert pb.phone.login().status == 200
        pb.recording_settled()
        assert pb.phone.get("/setcommand", command="recstop").status == 200
        pb.peer.close()
        # The Wi-Fi manager's report is played below: without a configuration
        # the real one the controller starts reports none.
        os.unlink(pb.board.path("/mnt/blackbox/bin/network_ap.cfg"))
        cls.out_path = pb.board.path("/run/mainctl.out")
        cls.out = open(cls.out_path, "wb")
        # BB_SIM_SPEED: the rear camera's start-up wait, which holds the first start, passes quickly.
        cls.mainctl = subprocess.Popen([pb.board.path("/mnt/blackbox/bin/mainctl")],
                                       env=dict(pb.board.env, BB_SIM_SPEED="20"),
                                       stdout=cls.out, stderr=subprocess.STDOUT)
        assert bbtest.wait_for(lambda: "run IPC App Thread" in cls.output(), 15.0), cls.output()
        # The Wi-Fi manager's report of the network, as it sends it.
        stream = bytearray(484)
        phonetest.put_text(stream, 36, 16, "ra0")
        phonetest.put_text(stream, 384, 48, "BB-AP-01")
        phonetest.put_text(stream, 432, 48, AP_PASS)
        cls.queue = bbtest.SysvQueue(pb.board.key)
        cls.queue.send(1000, struct.pack("<ii", 1177, len(stream)) + bytes(stream) + bytes(800 - len(stream)))
        assert bbtest.wait_for(lambda: "mainctlNetDeviceConfig ssid:BB-AP-01" in cls.output(), 10.0), cls.output()

    @classmethod
    def tearDownClass(cls):
        phonetest.stop_process(cls.mainctl, 30.0)
        cls.out.close()
        logs = cls.output() + cls.pb.logs()
        cls.pb.recorder.close()
        cls.pb.board.close()
        for secret in [phonetest.PASSWORD, AP_PASS, NEW_PASS]:
            assert secret not in logs, secret

    @classmethod
    def output(cls):
        with open(cls.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def test_status_and_information_come_from_the_controller(self):
        status = {}

        def refreshed():
            r = self.pb.phone.get("/getstatus")
            self.assertEqual(r.status, 200, r.body)
            status.update(dict(r.json()))
            return status["voltage"] > 1000  # the board's supply, volts x 100, once the loop read it

        self.assertTrue(bbtest.wait_for(refreshed, 5.0, 0.2), status)
        self.assertEqual(status["ssid"], "BB-AP-01")
        self.assertEqual(status["drivemode"], 0)

        r = self.pb.phone.get("/getinformation")
        self.assertEqual(r.status, 200, r.body)
        info = dict(r.json())
        release = subprocess.run(["uname", "-r"], capture_output=True, text=True).stdout.strip()[:31]
        self.assertEqual(info["name"], "mainctl")
        self.assertEqual(info["company"], "QX&")
        self.assertEqual(info["model"], "TALO_FHD")
        self.assertEqual(info["version"], "1.03")
        self.assertEqual(info["osversion"], ("Linux " + release)[:31])
        self.assertEqual(info["protocol"], "RTP/RTSP")
        self.assertEqual(info["vchannels"], "1")
        with open(self.pb.board.path("/sys/class/net/ra0/address")) as f:
            self.assertEqual(info["macaddress"], f.read().strip())
        self.assertEqual(info["ssid"], "BB-AP-01")
        self.assertEqual(info["netpasswd"], AP_PASS)

        self.assertEqual(self.pb.phone.get("/setinformation", time="20260301100000").status, 200)
        self.assertTrue(bbtest.wait_for(lambda: "time from phone : 2026-03-01 10:00:00" in self.output(), 5.0))

    def test_a_configuration_change_reaches_the_settings_store_and_the_card(self):
        r = self.pb.phone.get("/getconfiguration")
        self.assertEqual(r.status, 200, r.body)
        before = dict(r.json())
        self.assertEqual(before["gmt-index-time"], 0)
        volume = 0 if before["speakervolume"] != 0 else 2
        noti = 1 - before["parkeventnoti"]
        r = self.pb.phone.get("/setconfiguration", speakervolume=volume, parkeventnoti=noti, voltagelimit=999)
        self.assertEqual(r.status, 200)
        self.assertTrue(bbtest.wait_for(lambda: "REMOTE_SETTING_STOP(1)" in self.output(), 5.0), self.output())
        after = {}

        def changed():
            after.update(dict(self.pb.phone.get("/getconfiguration").json()))
            return after["speakervolume"] == volume

        self.assertTrue(bbtest.wait_for(changed, 5.0, 0.2))
        self.assertEqual(after["parkeventnoti"], noti)
        self.assertEqual(after["voltagelimit"], before["voltagelimit"])  # out of range: kept
        with open(self.pb.board.path("/mnt/mmc/CONFIG/setting.cfg")) as f:
            card = f.read()
        self.assertEqual(settings_value(card, "SPEAKER_VOLUME"), volume, card[:400])

    def test_files_of_the_card_with_the_controller_present(self):
        r = self.pb.phone.get("/getfilelist", type=0, thumb=0)
        self.assertEqual(r.status, 200)
        listing = dict(r.json())
        self.assertEqual(listing["path"], "/mnt/mmc/INF")
        names = [dict(e)["filename"] for e in listing["list"]]
        self.assertTrue(names)
        name = names[-1]
        r = self.pb.phone.get("/filedownload", path="/mnt/mmc/INF", name=name)
        self.assertEqual(r.status, 200)
        with open(self.pb.board.path("/mnt/mmc/INF/" + name), "rb") as f:
            self.assertEqual(r.body, f.read())
        self.assertEqual(self.pb.phone.get("/deletefile", path="/mnt/mmc/INF", name=name).status, 200)
        self.assertFalse(os.path.exists(self.pb.board.path("/mnt/mmc/INF/" + name)))

    def test_a_network_change_is_relayed_to_the_wifi_manager(self):
        r = self.pb.phone.get("/setnetwork", id="NEWNET", password=NEW_PASS)
        self.assertEqual(r.status, 200)
        # The controller also tells the Wi-Fi manager to connect on its own
        # time; only the reconfiguration is this request's.
        deadline = time.monotonic() + bbtest.deadline(5.0)
        ident = size = None
        while ident != 9003 and time.monotonic() < deadline:
            got = self.queue.receive(9000, timeout=max(0.1, deadline - time.monotonic()))
            self.assertIsNotNone(got)
            _, text = got
            ident, size = struct.unpack_from("<ii", text, 0)
        self.assertEqual((ident, size), (9003, 96))
        self.assertEqual(phonetest.text_at(text[8:], 0, 48), "NEWNET")
        self.assertEqual(phonetest.text_at(text[8:], 48, 48), NEW_PASS)


if __name__ == "__main__":
    unittest.main()
