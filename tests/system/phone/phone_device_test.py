"""The phone's status, information, configuration, commands, network change
and uploads against the real camwriter, with a peer answering as the
controller: what the phone gets back (read by a JSON parser, keys in order)
and what reaches the controller, record by record."""
import os
import struct
import threading
import time
import unittest

import bbtest
import phonetest

STATUS_KEYS = ["recmode", "gpsstatus", "voltage", "temperature", "g_sensor_x", "g_sensor_y", "g_sensor_z", "rearcam",
               "ssid", "drivemode"]
INFO_KEYS = ["name", "company", "model", "version", "osversion", "vchannels", "protocol", "macaddress",
             "userlanguage", "userlanguagever", "ssid", "netpasswd"]
CONFIG_KEYS = ["videobitrate", "voltagelimit", "parkrectime", "parkeventnoti", "parkmode", "infsensorsen",
               "parksensorsen", "frontmotionsensoren", "rearmotionsensoren", "audiorec", "speakervolume", "timeregion",
               "summertime", "time", "memoryassign", "language", "secureled", "speedunit", "timelapse", "wifionauto",
               "alertevent", "hdr", "nightvision", "sleepmode", "rearuse", "gmt-index-time", "park_delay",
               "hdrAlwaysTime", "hdrSunriseTime", "hdrSunSetTime"]
PASSPHRASES = ["exactly8", "Secret-Phrase-With-47-Characters-0123456789abcd", "pass-for-the-AP"]
assert len(PASSPHRASES[1]) == 47


class Device(unittest.TestCase):
    def setUp(self):
        self.pb = phonetest.PhoneBoard()
        self.peer, self.phone = self.pb.peer, self.pb.phone
        self.assertEqual(self.phone.login().status, 200)
        self.assertIsNotNone(self.peer.wait(1213))

    def tearDown(self):
        logs = self.pb.logs()
        self.pb.close()
        for secret in [phonetest.PASSWORD] + PASSPHRASES:
            self.assertNotIn(secret, logs)

    def ask(self, target, params=None, expect=200):
        mark = self.peer.mark()
        r = self.phone.request(target, params)
        self.assertEqual(r.status, expect, "%s %s: %s" % (target, params, r.body))
        time.sleep(bbtest.deadline(0.1))  # room for a record that should not come
        self.peer.settle()
        return r, self.peer.records(mark, ids=set(range(1179, 1216)))

    def stop_by_phone(self):
        self.peer.stream_stops()
        self.peer.stopped_by_recorder()
        self.pb.recording_settled()
        r, sent = self.ask("/setcommand", {"command": "recstop"})
        self.assertEqual([x.id for x in sent], [1186, 1192, 1189])

    def test_status_and_information_in_key_order(self):
        self.peer.answer(1201, lambda r: self.peer.send(7000, 7003, phonetest.status_record(
            bootCount=9, recmode=1, gpsstatus=2, voltage=1234, temperature=45, g_sensor_x=-12, g_sensor_y=34,
            g_sensor_z=100, rearcam=1, ssid="BB-AP", drivemode=1)))
        r, sent = self.ask("/getstatus")
        self.assertEqual([x.id for x in sent], [1201])
        self.assertEqual(r.header("content-type"), "application/json")
        self.assertEqual(r.json(), [("recmode", 1), ("gpsstatus", 2), ("voltage", 1234), ("temperature", 45),
                                    ("g_sensor_x", -12), ("g_sensor_y", 34), ("g_sensor_z", 100), ("rearcam", 1),
                                    ("ssid", "BB-AP"), ("drivemode", 1)])
        page, _ = self.ask("/getstatusfactory")
        html = page.body.decode()
        for line in ["GPS        : ON", "G-SENSOR   : -12, 34, 100", "REAR CAM   : ON", "VOLTAGE    : 12.3",
                     "TEMPERATURE: 45"]:
            self.assertIn(line, html)
        self.assertTrue(html.startswith("<html>\n<head>\n") and html.endswith("</body>\n</html>\n"))

        # Texts that fill their whole field are read within it.
        name = "N" * 32
        self.peer.answer(1179, lambda r: self.peer.send(7000, 7001, phonetest.info_record(
            name=name, company="QX&", model="TALO_FHD", version="1.03", osversion="Linux 6.1", vchannels="2",
            protocol="ignored", macaddress="02:00:00:00:00:01", ssid="BB-AP", netpasswd="pass-for-the-AP",
            userlanguage=1, userlanguagever="1.0")))
        r, _ = self.ask("/getinformation")
        info = r.json()
        self.assertEqual([k for k, _ in info], INFO_KEYS)
        info = dict(info)
        self.assertEqual(info["name"], name)
        self.assertEqual(info["protocol"], "RTP/RTSP")  # the recorder's own list
        self.assertEqual(info["vchannels"], "2")
        self.assertEqual(info["userlanguage"], 1)
        self.assertEqual(info["netpasswd"], "pass-for-the-AP")

        r, sent = self.ask("/setinformation", {"protocol": "hls", "time": "20260301100000"})
        self.assertEqual(len(sent[0].data), 376)
        self.assertEqual(phonetest.text_at(sent[0].data, 160, 32), "hls")
        self.assertEqual(phonetest.text_at(sent[0].data, 340, 16), "20260301100000")
        self.assertEqual(sent[0].data[:160], bytes(160))

    def test_the_configuration_read_stops_recording_and_a_write_goes_out_whole(self):
        self.ask("/setconfiguration", {"videobitrate": 2}, expect=400)  # recording: refused
        self.peer.stopped_by_recorder()
        values = {key: i + 1 for i, (key, _) in enumerate(phonetest.CONFIG_KEYS)}
        values["timeregion"] = 29
        self.peer.answer(1181, lambda r: self.peer.send(7000, 7002, phonetest.config_record(
            values, "2026-03-01 10:00:00")))
        mark = self.peer.mark()
        self.pb.recording_settled()
        r, sent = self.ask("/getconfiguration")
        self.assertEqual([x.id for x in sent], [1189, 1181])
        self.assertEqual(sent[0].int(), 1)
        # The configuration was asked for only on the recorder's own stop report
        # (without it the wait runs out and the read fails), and the controller
        # hears of the stop too.
        self.assertIsNotNone(self.peer.wait(1098, mark))
        config = r.json()
        self.assertEqual([k for k, _ in config], CONFIG_KEYS)
        config = dict(config)
        self.assertEqual(config["time"], "2026-03-01 10:00:00")
        self.assertEqual(config["gmt-index-time"], 9 * 3600)
        self.assertEqual(config["speakervolume"], values["speakervolume"])
        self.assertEqual(config["hdrSunSetTime"], values["hdrSunSetTime"])

        # Once stopped, a second read asks only for the configuration.
        _, sent = self.ask("/getconfiguration")
        self.assertEqual([x.id for x in sent], [1181])

        cases = [
            ({}, {}, ""),
            ({"videobitrate": 2, "speakervolume": 0, "time": "2026-01-02 03:04:05"},
             {"videobitrate": 2, "speakervolume": 0}, "2026-01-02 03:04:05"),
            # Bad values read as not given; "gmt-index-time" and unknown keys are no fields.
            ({"hdr": "abc", "sleepmode": "3;reboot", "gmt-index-time": 5, "bogus": 1, "time": "t" * 40},
             {}, ""),
            ({"park_delay": -7, "hdrSunSetTime": 19}, {"park_delay": -7, "hdrSunSetTime": 19}, ""),
        ]
        for params, given, time_text in cases:
            _, sent = self.ask("/setconfiguration", params)
            self.assertEqual([x.id for x in sent], [1182], params)
            self.assertEqual(len(sent[0].data), 184)
            fields = phonetest.config_fields(sent[0].data)
            for key, _ in phonetest.CONFIG_KEYS:
                self.assertEqual(fields[key], given.get(key, -1), (params, key))
            self.assertEqual(fields["time"], time_text)
            self.assertEqual(fields["reserved"], [0] * 5)

    def test_commands_and_their_records(self):
        self.peer.stream_stops()
        self.peer.stopped_by_recorder()
        self.pb.recording_settled()
        _, sent = self.ask("/setcommand", {"command": "recstop", "param": 2})
        self.assertEqual([x.id for x in sent], [1186, 1192, 1189])
        self.assertEqual(sent[2].int(), 2)
        # Already stopped: the streams are stopped, recording is not asked for.
        _, sent = self.ask("/setcommand", {"command": "recstop"})
        self.assertEqual([x.id for x in sent], [1186, 1192])
        _, sent = self.ask("/setcommand", {"command": "recstart", "param": 1})
        self.assertEqual([x.id for x in sent], [1186, 1192, 1188])
        self.assertEqual(sent[2].int(), 1)
        for command, ident in [("reboot", 1190), ("format", 1199), ("confreset", 1198)]:
            _, sent = self.ask("/setcommand", {"command": command, "param": 3})
            self.assertEqual([(x.id, x.int()) for x in sent], [(ident, 3)], command)
        for bad in [{"command": "REBOOT"}, {"command": "recstart;reboot"}, {"command": "x" * 40}, {}]:
            _, sent = self.ask("/setcommand", bad, expect=400)
            self.assertEqual(sent, [], bad)

        for volume, ok in [("5", True), ("0", True), ("6", False), ("-1", False), ("abc", False), (None, False)]:
            _, sent = self.ask("/testvolume", {"volume": volume} if volume is not None else {},
                               expect=200 if ok else 400)
            self.assertEqual([(x.id, x.int()) for x in sent], [(1204, int(volume))] if ok else [], volume)
        _, sent = self.ask("/sendsignal", {"signal": 7})
        self.assertEqual([(x.id, x.int()) for x in sent], [(1215, 7)])
        _, sent = self.ask("/sendsignal")
        self.assertEqual([(x.id, x.int()) for x in sent], [(1215, 0)])
        for path in ["/ldwslineget", "/ldwslineset", "/adasget", "/adasset", "/adastriggerget", "/adastriggerset"]:
            _, sent = self.ask(path)
            self.assertEqual(sent, [], path)

    def test_a_network_change_is_checked_before_it_is_sent(self):
        self.ask("/setnetwork", {"id": "NET", "password": "exactly8"}, expect=400)  # recording: refused
        self.stop_by_phone()
        cases = [
            ("", "longenough1", False),
            ("NET", "short77", False),
            ("NET", "exactly8", True),
            ("x" * 32, "pass-for-the-AP", True),
            ("x" * 33, "pass-for-the-AP", False),
            ("bad\nname", "pass-for-the-AP", False),
            ("tab\tname", "pass-for-the-AP", False),
            ("NET", "pass\x01word", False),
            ("NET", "pass\x7fword", False),
            ("NET", PASSPHRASES[1], True),
            ("NET", PASSPHRASES[1] + "X", False),
            ("na;me $(reboot)", "pass-for-the-AP", True),
            # What the Wi-Fi manager would refuse is refused here, before the answer.
            ('ab"c', "pass-for-the-AP", False),
            ("Caf\u00e9", "pass-for-the-AP", False),
            ("NET", "pass-\u00e9-word", False),
        ]
        for ssid, password, ok in cases:
            _, sent = self.ask("/setnetwork", {"id": ssid, "password": password}, expect=200 if ok else 400)
            if not ok:
                self.assertEqual(sent, [], (ssid, password))
                continue
            self.assertEqual([x.id for x in sent], [1183])
            self.assertEqual(len(sent[0].data), 96)
            self.assertEqual(phonetest.text_at(sent[0].data, 0, 48), ssid)
            self.assertEqual(phonetest.text_at(sent[0].data, 48, 48), password)
        self.ask("/setnetwork", {"id": "NET"}, expect=400)
        # A byte that is no character of its own (not UTF-8 either).
        mark = self.peer.mark()
        r = self.phone.request("/setnetwork", raw_query="id=ok%80&password=pass-for-the-AP")
        self.assertEqual(r.status, 400, r.body)
        self.peer.settle()
        self.assertEqual(self.peer.records(mark, ids={1183}), [])

    def test_uploads_are_kept_on_the_card_under_their_own_name(self):
        image = os.urandom(300000)
        for target, name, ident in [("/newfirmware", "TALO_FHD_firmware_v1.23.dat", 1196),
                                    ("/newbinaryfile", "voice_kor.tar", 1197)]:
            mark = self.peer.mark()
            r = self.phone.upload(target, name, image)
            self.assertEqual(r.status, 200, r.body)
            self.peer.settle()
            sent = self.peer.records(mark, ids={ident})
            self.assertEqual([x.data for x in sent], [("/mnt/mmc/" + name).encode()])
            with open(self.pb.board.path("/mnt/mmc/" + name), "rb") as f:
                self.assertEqual(f.read(), image)
        # A client's path keeps only its last part, in the card's root.
        mark = self.peer.mark()
        self.assertEqual(self.phone.upload("/newfirmware", "../../mnt/userdata/x.dat", b"x").status, 200)
        self.assertEqual(self.peer.wait(1196, mark).data, b"/mnt/mmc/x.dat")
        self.assertTrue(os.path.exists(self.pb.board.path("/mnt/mmc/x.dat")))
        before = sorted(os.listdir(self.pb.board.path("/mnt/mmc")))
        mark = self.peer.mark()
        for name in [".hidden.dat", "a b.dat", "x;reboot.dat", "$(reboot)", "INF", "CONFIG", "../.."]:
            r = self.phone.upload("/newfirmware", name, b"bad")
            self.assertEqual(r.status, 400, name)
        self.assertEqual(self.phone.request("/newfirmware", {"file": "x"}).status, 400)
        time.sleep(bbtest.deadline(0.1))  # room for records that should not come
        self.peer.settle()
        self.assertEqual(self.peer.records(mark, ids={1196, 1197}), [])
        self.assertEqual(sorted(os.listdir(self.pb.board.path("/mnt/mmc"))), before)
        self.assertFalse(os.path.exists(self.pb.board.path("/mnt/userdata/x.dat")))


class ReplyWait(unittest.TestCase):
    """One slow case: the reply wait runs out after 10 s."""

    def setUp(self):
        self.pb = phonetest.PhoneBoard()
        self.peer, self.phone = self.pb.peer, self.pb.phone
        self.phone.login()
        self.peer.wait(1213)

    def tearDown(self):
        self.pb.close()

    def test_only_the_answer_asked_for_wakes_the_request_and_a_late_one_none(self):
        result = {}

        def status():
            result["r"] = self.phone.get("/getstatus")

        t = threading.Thread(target=status)
        t.start()
        self.assertIsNotNone(self.peer.wait(1201))
        # Answers to other requests, and the recorder's own reports, wake nothing.
        for ident, data in [(7013, b""), (7014, b""), (7009, struct.pack("<i", 0)), (7001, phonetest.info_record()),
                            (7002, phonetest.config_record({})), (7006, bytes(88))]:
            self.peer.send(7000, ident, data)
        time.sleep(min(bbtest.deadline(1.0), phonetest.WAIT / 2))  # room for a wrong wake
        self.assertTrue(t.is_alive())
        self.peer.send(7000, 7003, phonetest.status_record(voltage=999))
        t.join(bbtest.deadline(20))
        self.assertEqual(dict(result["r"].json())["voltage"], 999)

        begin = time.monotonic()
        self.assertEqual(self.phone.get("/getinformation").status, 400)
        self.assertGreater(time.monotonic() - begin, phonetest.WAIT - 0.5)
        self.peer.send(7000, 7001, phonetest.info_record(name="LATE"))
        # Taken (and traced) while no request waits: dropped.
        self.assertTrue(bbtest.wait_for(lambda: "name(LATE" in self.pb.logs(), 10.0))
        self.peer.answer(1179, lambda r: self.peer.send(7000, 7001, phonetest.info_record(name="FRESH")))
        self.assertEqual(dict(self.phone.get("/getinformation").json())["name"], "FRESH")
        # An answer of a size no request uses is only traced.
        self.peer.send(7000, 7006, bytes(70))
        self.assertTrue(bbtest.wait_for(lambda: "Unknown Structure! (size 70)" in self.pb.logs(), 5.0))


if __name__ == "__main__":
    unittest.main()
