"""mainctl and camwriter on a board root: the ignition goes off and on again,
and the board's aplay keeps what it was given to play, in order."""
import filecmp
import os
import re
import signal
import subprocess
import unittest
import wave

import bbtest

PACK = "/mnt/blackbox/res/ardeno_wifi_no_lcd/wav/eng/"


class Prompts(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.out = self.board.path("/tmp/mainctl.out")
        self.p = None

    def start(self):
        env = dict(self.board.env, BB_SIM_SPEED="20", BB_DEBUG_APP="1")
        with open(self.out, "wb") as f:
            self.p = subprocess.Popen([self.board.path("/mnt/blackbox/bin/mainctl")], env=env, stdout=f,
                                      stderr=subprocess.STDOUT, cwd=self.board.root)

    def tearDown(self):
        if self.p is not None and self.p.poll() is None:
            self.p.send_signal(signal.SIGTERM)
            try:
                self.p.wait(timeout=bbtest.deadline(20))
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait()
        for name in ("camwriter", "wlanlink", "aplay"):
            for pid in bbtest.board_pids(name, self.board.root):
                os.kill(pid, signal.SIGKILL)
        self.board.close()

    def output(self):
        with open(self.out, "rb") as f:
            return f.read().decode(errors="replace")

    def played(self):
        """(copy, board path) of every prompt played so far, in order."""
        try:
            lines = self.board.read("/run/audio/played.log").splitlines()
        except FileNotFoundError:
            return []
        out = []
        for line in lines:
            n, path = line.split(" ", 1)
            out.append((self.board.path("/run/audio/%04d-%s" % (int(n), os.path.basename(path))), path))
        return out

    def wait_played(self, stem, after):
        found = bbtest.wait_for(lambda: [p for p in self.played()[after:] if p[1] == PACK + stem], timeout=60)
        self.assertTrue(found, "no %s after #%d: %s\n%s" % (stem, after, self.played(), self.output()[-3000:]))
        return self.played().index(found[0])

    def wait_output(self, text, after=0):
        found = bbtest.wait_for(lambda: self.output().find(text, after) >= 0, timeout=60, step=0.05)
        self.assertTrue(found, "no %r in:\n%s" % (text, self.output()[after:][-4000:]))
        return self.output().find(text, after)

    def test_ignition_off_then_on_plays_the_parking_then_the_driving_prompt(self):
        self.start()
        self.wait_output("Gsensor Record Mode Set - record:DRIVE")
        first = self.wait_played("start_drive.wav", 0)
        mark = len(self.played())
        at = len(self.output())
        self.board.boardctl("ignition", "off")
        self.wait_output("Gsensor Record Mode Set - record:PARK", at)
        park = self.wait_played("start_park.wav", mark)
        at = len(self.output())
        self.board.boardctl("ignition", "on")
        self.wait_output("Gsensor Record Mode Set - record:DRIVE", at)
        drive = self.wait_played("start_drive.wav", park + 1)
        self.assertLess(first, park)
        self.assertLess(park, drive)
        # Other prompts of the start (Wi-Fi) may come in between; no driving one does.
        stems = [os.path.basename(p[1]) for p in self.played()[mark:drive + 1]]
        self.assertNotIn("start_drive.wav", stems[:stems.index("start_park.wav")], stems)

        # What was played is the pack's sound itself, and it is not silence.
        for copy, path in (self.played()[park], self.played()[drive]):
            self.assertTrue(filecmp.cmp(copy, self.board.path(path), shallow=False), copy)
        stat = subprocess.run(["sox", self.played()[drive][0], "-n", "stat"], capture_output=True, text=True).stderr
        rms = float(re.search(r"RMS\s+amplitude:\s+([0-9.]+)", stat).group(1))
        self.assertGreater(rms, 0.01, stat)
        # Every prompt went to aplay as an argument list, not through a shell.
        spawned = [l for l in self.board.journal() if " spawn /usr/bin/aplay -twav " + PACK in l]
        self.assertGreaterEqual(len(spawned), 3)
        self.assertIsNone(self.p.poll())

    def test_a_parking_record_left_by_a_power_off_is_announced_when_driving_starts(self):
        record = b"2026/12/24 22:05:09\n2\n1\n2026/12/25 06:30:00\n"
        with open(self.board.path("/mnt/mmc/CONFIG/parkevent.txt"), "wb") as f:
            f.write(record + bytes(128 - len(record)))
        self.start()
        self.wait_output("app Ui msg : APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION. g:2, m:1")
        self.wait_played("park_event.wav", 0)
        self.assertEqual(self.board.read("/mnt/mmc/CONFIG/parkevent.txt", "rb"), bytes(128), "reported once")


    def test_the_audio_test_file_plays_every_prompt_in_turn(self):
        # Every built-in prompt the unit has, in id order; each made short so
        # the run of all of them takes seconds.
        expected = []
        with open(os.path.join(bbtest.SOURCE_DIR, "common", "VoicePrompts.def")) as f:
            rows = re.findall(r'^X\((\d+), "([^"]+)"\)', f.read(), re.M)
        for n, stem in rows:
            if 119 <= int(n) <= 123:
                continue  # effect sounds of a voice pack only: the built-in voice has none
            folder = "/mnt/blackbox/upgrade/eng/" if 104 <= int(n) <= 109 else PACK
            path = folder + stem + ".wav"
            if not os.path.lexists(self.board.path(path)):
                continue
            os.unlink(self.board.path(path))  # a link into the build: replaced, not written through
            with wave.open(self.board.path(path), "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(8000)
                w.writeframes(bytes(2 * 80))
            expected.append(path)
        self.assertIn(PACK + "start_system.wav", expected)
        self.assertGreater(len(expected), 100)
        with open(self.board.path("/mnt/mmc/CONFIG/audio_test.txt"), "w") as f:
            f.write("70\n")
        self.start()
        self.wait_output("Audio File Test. volume:70")

        def all_in_turn():
            played = [p for _, p in self.played()]
            return any(played[i:i + len(expected)] == expected for i in range(len(played)))

        self.assertTrue(bbtest.wait_for(all_in_turn, timeout=120, step=0.2),
                        "%s\n%s" % ([p for _, p in self.played()], self.output()[-3000:]))
        self.assertNotIn("Queue Overflow", self.output())
        # Recording starts once the last prompt has played.
        self.wait_played("start_drive.wav", len(expected))


if __name__ == "__main__":
    unittest.main()
