"""The controller's recording control end to end: the real mainctl on a board
root, first with a stand-in recorder under the name camwriter on the board's
private queue key (drive recording from the card-ready start, ignition off
to parking through the board's ignition input, an impact event, ignition on
to driving, and a recorder error that ends in a reset), then with the real
camwriter (its drive clips closed by the stop for parking, and parking
confirmed)."""
import glob
import os
import signal
import struct
import subprocess
import threading
import time
import unittest

import bbtest

EXIT_REBOOT = 81


class Output:
    """A process's output lines, read on a thread of their own."""

    def __init__(self, proc):
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(proc,), daemon=True)
        self._thread.start()

    def _read(self, proc):
        for raw in proc.stdout:
            with self._lock:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))

    def join(self):
        """Waits for the end of the output (every writer gone)."""
        self._thread.join(timeout=bbtest.deadline(10))

    def since(self, start):
        with self._lock:
            return list(self.lines[start:])

    def mark(self):
        with self._lock:
            return len(self.lines)

    def wait(self, text, start=0, timeout=20.0):
        found = bbtest.wait_for(lambda: any(text in l for l in self.since(start)), timeout)
        if not found:
            raise AssertionError("no line with %r; the last lines:\n%s" % (text, "\n".join(self.since(start)[-40:])))
        return next(i for i, l in enumerate(self.since(start)) if text in l) + start


class OnBoard(unittest.TestCase):
    """mainctl started from a board root's program folder; links maps program
    names to built programs that take their place there."""

    def start(self, links=(), **env):
        self.board = bbtest.Board()
        self.bin = self.board.path("/mnt/blackbox/bin")
        for name, target in links:
            link = os.path.join(self.bin, name)
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(bbtest.program(target), link)
        self.proc = subprocess.Popen([os.path.join(self.bin, "mainctl")], env=dict(self.board.env, **env),
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.out = Output(self.proc)

    def tearDown(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        for name in ("camwriter", "wlanlink", "clipmend"):
            for pid in bbtest.board_pids(name, self.board.root):
                os.kill(pid, signal.SIGKILL)
        self.out.join()
        self.proc.stdout.close()
        self.board.close()


class RecordingControl(OnBoard):
    def setUp(self):
        self.start((("camwriter", "recorder_standin"), ("wlanlink", "mainctl_test_child")))

    def send(self, ipc_id, payload=b""):
        text = struct.pack("<ii", ipc_id, len(payload)) + payload.ljust(800, b"\0")
        bbtest.SysvQueue(self.board.key).send(1000, text)

    def post(self, event):
        """The controller's test hook posts the event to its own loop."""
        self.send(1002, struct.pack("<i", event))

    def command(self, cmd, mode, start):
        return self.out.wait("[STANDIN] command %d mode %d" % (cmd, mode), start)

    def test_drive_parking_event_drive_then_a_recorder_error_resets(self):
        at = self.command(4001, 0, 0)  # the card-ready start records driving
        self.out.wait("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)", at)

        at = self.out.mark()
        self.board.boardctl("ignition", "off")  # held off for 2 s: no park delay
        stop = self.command(4002, 0, at)
        park = self.command(4005, 1, stop)
        self.out.wait("app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(7)", at)
        self.assertLess(stop, park)

        at = self.out.mark()
        self.post(281)  # an impact while parked
        self.command(4028, 1, at)
        self.out.wait("app Ui msg : APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(/mnt/mmc/EVENT/", at)

        at = self.out.mark()
        self.board.boardctl("ignition", "on")  # held on for 9 s
        self.command(4002, 1, at)
        self.out.wait("[STANDIN] command 4004 mode 0", at, timeout=30)
        self.out.wait("app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(3)", at)

        # The recorder reports an error: a power-off stop first, then the reset.
        at = self.out.mark()
        self.send(1119, struct.pack("<i", 5))
        self.command(4006, 0, at)
        self.out.wait("[STANDIN] end", at)
        self.assertEqual(self.proc.wait(timeout=bbtest.deadline(30)), EXIT_REBOOT)
        self.assertTrue(bbtest.wait_for(lambda: any("System reboot" in l for l in self.out.since(at)), 5))
        rest = self.out.since(at)
        for line in ("AppSystemPowerOff - command:7, subtype:8", "AppSystemPowerOff - power_mode : 2"):
            self.assertTrue(any(line in l for l in rest), line)
        journal = "\n".join(self.board.journal())
        self.assertIn("sh reboot -nf", journal)


    def status_recmode(self):
        """The phone's status query, answered by the controller itself."""
        queue = bbtest.SysvQueue(self.board.key)
        while queue.receive(7000, timeout=0) is not None:
            pass
        self.send(1201)
        reply = queue.receive(7000, timeout=10)
        self.assertIsNotNone(reply, "no status answer")
        ipc_id, size = struct.unpack_from("<ii", reply[1])
        self.assertEqual(ipc_id, 7003)
        return struct.unpack_from("<i", reply[1], 8 + 4)[0]

    def test_a_recorder_that_stops_by_itself_leaves_the_controller_not_recording(self):
        at = self.command(4001, 0, 0)
        self.out.wait("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)", at)
        self.assertEqual(self.status_recmode(), 1)
        at = self.out.mark()
        self.send(1098, struct.pack("<i", 0))  # stopped, with no stop asked
        self.out.wait("app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(-1)", at)
        # The controller clears its state just after that line, on another
        # thread than the one that answers the status.
        self.assertTrue(bbtest.wait_for(lambda: self.status_recmode() == 0, 10.0))
        # Nothing is started again, and no watch timer resets the unit.
        self.assertFalse(any("[STANDIN] command" in l for l in self.out.since(at)))
        self.assertIsNone(self.proc.poll())


class WithTheRecorder(OnBoard):
    """The same commands to the real camwriter: drive clips, then the stop
    for parking closes the open clip and the recorder confirms parking."""

    def setUp(self):
        self.start(BB_SIM_SPEED="20")

    def files(self, pattern):
        return sorted(glob.glob(self.board.path("/mnt/mmc/INF/" + pattern)))

    def test_ignition_off_closes_the_drive_clip_and_parking_is_confirmed(self):
        self.assertTrue(bbtest.wait_for(lambda: self.files("*.avi"), 60.0, 0.1), "\n".join(self.out.since(0)[-40:]))
        at = self.out.mark()
        self.board.boardctl("ignition", "off")
        self.out.wait("app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(7)", at, timeout=30)
        self.out.wait("app Ui msg : APP_MSG_ID_UI_ENCODING_PARK_STARTED", at, timeout=30)
        self.out.wait("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)", at, timeout=30)
        # The stop finished every drive clip before the recorder reported it.
        self.assertEqual(self.files("*.tmp"), [])
        clip = self.files("*.avi")[-1]
        probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "csv=p=0", clip], capture_output=True, text=True)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        self.assertGreater(int(probe.stdout.strip().strip(",")), 0)
        # The parking recording runs on: no watch timer resets the unit.
        time.sleep(bbtest.deadline(2))  # room for a reset that must not come
        self.assertIsNone(self.proc.poll())


if __name__ == "__main__":
    unittest.main()
