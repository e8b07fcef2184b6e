"""The phone against the whole unit: the real mainctl on a board root starts
the real camwriter and wlanlink, and the phone talks to camwriter's HTTP
server. A configuration the settings refuse changes nothing on the card (a
marker file and the recordings survive every row of the table, stopped and
recording); only a real change of the card's allocation formats it. An
uploaded voice pack is installed and an uploaded firmware image resets the
unit into its upgrade. A network name the Wi-Fi manager would refuse is
refused at once and resets nothing."""
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import urllib.parse

import bbtest
import fwimage
import phonetest

EXIT_REBOOT = 81
MARKER = "/mnt/mmc/marker.txt"
SETTING_STOP = "APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP("
# The keys camwriter reads from a configuration.
KEYS = ["videobitrate", "audiorec", "memoryassign", "speakervolume", "alertevent", "voltagelimit", "infsensorsen",
        "parksensorsen", "language", "parkrectime", "parkeventnoti", "parkmode", "frontmotionsensoren",
        "rearmotionsensoren", "timelapse", "secureled", "speedunit", "timeregion", "wifionauto", "summertime", "hdr",
        "nightvision", "sleepmode", "rearuse", "park_delay", "hdrAlwaysTime", "hdrSunriseTime", "hdrSunSetTime"]


class PhoneSettingsKeepTheCard(unittest.TestCase):
    def setUp(self):
        self.u = phonetest.Unit()
        self.at = 0

    def tearDown(self):
        self.u.close()

    def config(self):
        r = self.u.phone.get("/getconfiguration")
        self.assertEqual(r.status, 200, r.body)
        return dict(r.json())

    def card_intact(self, clips, what):
        with open(self.u.board.path(MARKER)) as f:
            self.assertEqual(f.read(), "keep me", what)
        for name in clips:
            self.assertTrue(os.path.exists(self.u.board.path("/mnt/mmc/INF/" + name)), (what, name))
        self.assertFalse([l for l in self.u.board.journal() if "mkfs" in l], what)
        self.assertIsNone(self.u.proc.poll(), what)

    def write(self, query):
        """A configuration as the phone sends it; the class the controller
        found, from its log."""
        r = self.u.phone.request("/setconfiguration", raw_query=query)
        self.assertEqual(r.status, 200, (query, r.body))
        self.at = self.u.wait_output(SETTING_STOP, self.at) + len(SETTING_STOP)
        out = self.u.output()
        return int(out[self.at:out.index(")", self.at)])

    def test_a_refused_setting_changes_nothing_and_only_a_real_allocation_change_formats(self):
        u = self.u
        u.recording()
        self.assertTrue(bbtest.wait_for(lambda: len(u.finished()) >= 2, 60.0, 0.2), u.files("INF"))
        with open(u.board.path(MARKER), "w") as f:
            f.write("keep me")
        u.login()
        # Recording for the phone: the recorder refuses a change itself.
        self.assertEqual(u.phone.get("/setconfiguration", memoryassign=999).status, 400)
        self.assertEqual(u.phone.get("/setcommand", command="recstop").status, 200)
        self.assertTrue(bbtest.wait_for(lambda: not u.writing(), 30.0, 0.1), u.files("INF"))
        clips = u.finished()
        self.card_intact(clips, "a phone's stop")

        before = self.config()
        memory = before["memoryassign"]
        other = (memory + 1) % 4
        volume = 0 if before["speakervolume"] != 0 else 2
        every = "&".join("%s=999" % k for k in KEYS)
        refused = [
            ("the memory assignment out of range", "memoryassign=999"),
            ("the bit rate out of range", "videobitrate=999"),
            ("HDR out of range", "hdr=7"),
            ("nothing given", ""),
            ("negative values", "memoryassign=-5&videobitrate=-2"),
            ("over-long values", "memoryassign=" + "9" * 40 + "&videobitrate=" + "1" * 300),
            ("not numbers", "memoryassign=2x&videobitrate=abc"),
            ("repeated, the first refused", "memoryassign=999&memoryassign=%d" % other),
            ("repeated, the first as stored", "memoryassign=%d&memoryassign=%d" % (memory, other)),
            ("every key out of range", every),
            ("a time the clock refuses", urllib.parse.urlencode({"time": "2024-01-01 00:00:00"})),
        ]
        for what, query in refused:
            self.assertEqual(self.write(query), 0, what)
            self.card_intact(clips, what)
        # Refused formats beside a real change: only the change counts.
        self.assertEqual(self.write("memoryassign=999&videobitrate=999&hdr=7&speakervolume=%d" % volume), 1)
        self.card_intact(clips, "a real change beside refused ones")
        after = self.config()
        self.assertEqual(after["speakervolume"], volume)
        self.assertEqual(after["memoryassign"], memory)
        self.assertEqual(after["videobitrate"], before["videobitrate"])

        # Recording while the phone's own state is stopped (the controller
        # started it): refused values leave the recording running.
        u.send(1188, b"\0\0\0\0")
        u.recording()
        for what, query in refused[:1] + refused[7:10]:
            self.assertEqual(self.write(query), 0, what + ", recording")
            self.card_intact(clips, what + ", recording")
        more = set(u.finished())
        self.assertTrue(bbtest.wait_for(lambda: set(u.finished()) - more, 60.0, 0.2), "a clip closes after the rows")
        u.send(1189, b"\0\0\0\0")
        self.assertTrue(bbtest.wait_for(lambda: not u.writing(), 30.0, 0.1), u.files("INF"))
        self.card_intact(clips, "stopped again")

        # A real change of the allocation formats the card and resets the unit.
        self.assertEqual(self.write("memoryassign=%d" % other), 4)
        self.assertEqual(u.wait_exit(), EXIT_REBOOT)
        self.assertTrue([l for l in u.board.journal() if "mkfs.fat" in l])
        self.assertFalse(os.path.exists(u.board.path(MARKER)))

    def test_a_network_name_the_wifi_manager_refuses_is_refused_and_resets_nothing(self):
        u = self.u
        u.recording()
        u.login()
        self.assertEqual(u.phone.get("/setcommand", command="recstop").status, 200)
        for query in ['id=ab%22c&password=12345678', "id=ok%80&password=12345678", "id=" + "x" * 33 +
                      "&password=12345678", "id=NET&password=" + "p" * 64]:
            r = u.phone.request("/setnetwork", raw_query=query)
            self.assertEqual(r.status, 400, query)
        # The controller has taken everything sent before this answer.
        self.assertEqual(u.phone.get("/getstatus").status, 200)
        self.assertNotIn("SET_NETCONFIGURATION", u.output())
        self.assertFalse(os.path.exists(u.board.path("/mnt/userdata/network_ap.cfg")))
        self.assertIsNone(u.proc.poll())
        # A name the rule takes goes through and resets the unit with it.
        self.assertEqual(u.phone.get("/setnetwork", id="Home 2", password="12345678").status, 200)
        self.assertEqual(u.wait_exit(), EXIT_REBOOT)
        self.assertIn('\nSSID="BLACKBOX_Home 2"\n', u.board.read("/mnt/userdata/network_ap.cfg"))


class PhoneUploads(unittest.TestCase):
    def setUp(self):
        self.u = phonetest.Unit()
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.u.close()
        self.tmp.cleanup()

    def test_a_voice_pack_archived_from_its_folder_is_installed(self):
        u = self.u
        # A pack of two prompts: the built-in parking prompt as its drive
        # prompt, so the installed file tells which one it is.
        pack = os.path.join(self.tmp.name, "pack")
        builtin = u.board.path("/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng/")
        os.makedirs(os.path.join(pack, "wav"))
        os.makedirs(os.path.join(pack, "upgrade"))
        shutil.copyfile(builtin + "start_park.wav", os.path.join(pack, "wav", "start_drive.wav"))
        shutil.copyfile(builtin + "upgrade.wav", os.path.join(pack, "upgrade", "upgrade.wav"))
        with open(os.path.join(pack, "version.txt"), "w") as f:
            f.write("7.7.7")
        archive = os.path.join(self.tmp.name, "voice_kor.tar")
        subprocess.run(["tar", "cf", archive, "-C", pack, "."], check=True)
        with tarfile.open(archive) as t:
            self.assertIn("./wav/start_drive.wav", t.getnames())
        with open(archive, "rb") as f:
            content = f.read()

        u.recording()
        u.login()
        r = u.phone.upload("/newbinaryfile", "voice_kor.tar", content)
        self.assertEqual(r.status, 200, r.body)

        def played():
            try:
                return "user_voice_pack_update_success" in u.board.read("/run/audio/played.log")
            except FileNotFoundError:
                return False

        # The success prompt comes last, after the pack is in place.
        self.assertTrue(bbtest.wait_for(played, 30.0, 0.1), u.output()[-3000:])
        self.assertEqual(u.board.read("/mnt/blackbox/other/version.txt"), "7.7.7")
        with open(u.board.path("/mnt/blackbox/other/wav/start_drive.wav"), "rb") as a, \
                open(os.path.join(pack, "wav", "start_drive.wav"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        self.assertFalse(os.path.exists(u.board.path("/mnt/mmc/voice_kor.tar")), "the archive is used up")
        info = dict(u.phone.get("/getinformation").json())
        self.assertEqual(info["userlanguagever"], "7.7.7")
        self.assertIsNone(u.proc.poll())

    def test_a_firmware_upload_resets_the_unit_into_its_upgrade(self):
        u = self.u
        pieces = {"logo": os.urandom(1500), "kernel": os.urandom(9000), "rootfs": os.urandom(30001)}
        image = fwimage.pack(pieces)
        name = "TALO_FHD_firmware_v1.23.dat"
        u.recording()
        u.login()
        r = u.phone.upload("/newfirmware", name, image)
        self.assertEqual(r.status, 200, r.body)
        self.assertEqual(u.wait_exit(), EXIT_REBOOT)
        self.assertIn("APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE:/mnt/mmc/" + name, u.output())
        with open(u.board.path("/mnt/mmc/" + name), "rb") as f:
            self.assertEqual(f.read(), image)
        u.stop()
        # The start after the reset is the upgrade: the image is written and
        # the board reboots again.
        up = phonetest.Unit(["-s", "UPGRADE"], board=u.board, port=u.port)
        try:
            self.assertEqual(up.wait_exit(), EXIT_REBOOT, up.output()[-3000:])
            for part, device in [("logo", "/dev/nanda"), ("kernel", "/dev/nandc"), ("rootfs", "/dev/nandd")]:
                with open(u.board.path(device), "rb") as f:
                    self.assertEqual(f.read(), pieces[part], part)
            self.assertFalse(os.path.exists(u.board.path("/mnt/mmc/" + name)))
            self.assertFalse(os.path.exists(u.board.path("/mnt/mmc/firmware.bin")))
        finally:
            up.stop()


if __name__ == "__main__":
    unittest.main()
