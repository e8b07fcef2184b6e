"""grabshow, grabpack and grabsave run as "./<tool>" from a working folder in
a board root: the pipelines they build (read from the pipeline's own
description), their INI files, what their sinks leave behind and their stop
on SIGINT and SIGTERM."""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

import bbtest

NV12, NV21 = 0x3231564E, 0x3132564E
SHOW_TEMPLATE = """total_channel\t=\t1
[ch0]
device\t=\t/dev/video0
wdr\t=\t0
rot\t=\t0
width\t=\t1920
height\t=\t1080
fps\t=\t30
buffers\t=\t3
pixelformat\t=\t6
dump_count\t=\t30
dump_path\t=\t./grabshow.yuv
disp_enable\t=\t1
ipp_rot\t=\t90
disp_x\t=\t0
disp_y\t=\t0
disp_w\t=\t800
disp_h\t=\t480
zorder\t=\t1
"""
MODULES = {"grabshow": "GRABSHOW-TEST", "grabpack": "V4L2SRCENC-TEST", "grabsave": "GRABSAVE-TEST"}


def show_args(disp=1, rot=90, count=2, path="./show.yuv", fmt=1, w=64, h=48):
    return ["1", "/dev/video0", "0", "0", str(w), str(h), "30", "3", str(fmt), str(count), path,
            str(disp), str(rot), "0", "0", "96", "64", "1"]


def pack_args(total=1, bitrate=4, codec=1, count=3, path="./pack.avi", w=64, h=48, fmt=1):
    ch = ["/dev/video0", str(w), str(h), "30", "3", str(fmt), str(codec), str(bitrate), str(count), path]
    return [str(total)] + ch * total


def save_args(total=1, count=3, path="./save.yuv", w=64, h=48, fmt=1):
    ch = ["/dev/video0", "0", "0", str(w), str(h), "30", "3", str(fmt), str(count), path]
    return [str(total)] + ch * total


class Run:
    """One tool started in the working folder, its output in a file."""

    def __init__(self, case, tool, args, env=None):
        self.out = os.path.join(case.work, tool + ".out")
        self.graph = os.path.join(case.board.root, "run", tool + ".graph")
        e = dict(case.board.env, BB_QEN_DUMP=self.graph, **{"BB_DEBUG_" + MODULES[tool]: "1"})
        e.update(env or {})
        # None takes a variable out.
        e = {k: v for k, v in e.items() if v is not None}
        with open(self.out, "w") as f:
            self.proc = subprocess.Popen(["./" + tool] + args, cwd=case.work, env=e, stdout=f,
                                         stderr=subprocess.STDOUT)

    def output(self):
        with open(self.out) as f:
            return f.read()

    def playing(self):
        return bbtest.wait_for(lambda: "set to PLAYING" in self.output() and os.path.exists(self.graph))

    def stop(self, sig=signal.SIGINT):
        """Signals the tool and gives its exit code (None when it did not end)."""
        self.proc.send_signal(sig)
        try:
            return self.proc.wait(timeout=bbtest.deadline(5))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None

    def lines(self):
        with open(self.graph) as f:
            return f.read().splitlines()

    def settings(self, plugin):
        """{key: value} of one plug-in's settings."""
        out = {}
        for line in self.lines():
            parts = line.split(" ", 5)
            if parts[0] == "set" and parts[1] == plugin:
                out[parts[3]] = parts[5] if len(parts) > 5 else ""
        return out

    def plugins(self):
        return {l.split()[1]: l.split()[2] for l in self.lines() if l.startswith("plugin ")}

    def links(self):
        return {tuple(l.split()[1:3]) for l in self.lines() if l.startswith("link ")}


class CaptureTools(unittest.TestCase):
    def setUp(self):
        self.board = bbtest.Board()
        self.work = tempfile.mkdtemp(dir=self.board.root, prefix="work.")
        for tool in MODULES:
            os.symlink(bbtest.program(tool), os.path.join(self.work, tool))
        self.runs = []

    def tearDown(self):
        for r in self.runs:
            if r.proc.poll() is None:
                r.proc.kill()
                r.proc.wait()
        self.board.close()

    def start(self, tool, args, env=None):
        r = Run(self, tool, args, env)
        self.runs.append(r)
        return r

    def run_to_end(self, tool, args, env=None):
        r = self.start(tool, args, env)
        return r.proc.wait(timeout=bbtest.deadline(20)), r.output()

    def played(self, tool, args, env=None):
        """Starts the tool, waits for its pipeline and stops it with SIGINT."""
        r = self.start(tool, args, env)
        self.assertTrue(r.playing(), r.output())
        self.assertEqual(r.stop(), 0, r.output())
        return r

    def test_grabshow_writes_its_template_once_and_then_runs_it(self):
        rc, out = self.run_to_end("grabshow", [])
        self.assertEqual(rc, 0)
        self.assertIn("INI file create!!!", out)
        self.assertIn("This is ./grabshow video capture test application.", out)
        with open(os.path.join(self.work, "grabshow.ini")) as f:
            self.assertEqual(f.read(), SHOW_TEMPLATE)

        r = self.start("grabshow", [])
        self.assertTrue(r.playing(), r.output())
        dump = os.path.join(self.work, "grabshow.yuv")
        self.assertTrue(bbtest.wait_for(lambda: os.path.exists(dump) and os.path.getsize(dump) > 0))
        self.assertEqual(r.stop(), 0, r.output())
        self.assertEqual(r.plugins(), {
            "disp_00": "qendispsink", "dispque_00": "qenqueue", "imgpp_00": "qenimagepp", "que_00": "qenqueue",
            "dump_00": "qenfilesink", "dumpque_00": "qenqueue", "tee_00": "qentee", "vcap_00": "qenv4l2src"})
        self.assertEqual(r.links(), {("vcap_00", "tee_00"), ("tee_00", "que_00"), ("que_00", "imgpp_00"),
                                     ("imgpp_00", "dispque_00"), ("dispque_00", "disp_00"),
                                     ("tee_00", "dumpque_00"), ("dumpque_00", "dump_00")})
        cap = r.settings("vcap_00")
        self.assertEqual((cap["width"], cap["height"], cap["pixelformat"], cap["mplane"], cap["input"]),
                         ("1920", "1080", str(NV21), "2", "0"))
        self.assertEqual(r.settings("imgpp_00")["degree"], "90")
        disp = r.settings("disp_00")
        self.assertEqual((disp["imgw"], disp["imgh"], disp["dispw"], disp["disph"], disp["device"]),
                         ("1080", "1920", "800", "480", "/dev/fb0"))
        self.assertEqual(disp["disprect"], "00 00 00 00 00 00 00 00 20 03 00 00 e0 01 00 00")
        self.assertEqual(r.settings("dump_00"), {"count": "30", "filepath": "./grabshow.yuv"})
        # The dump holds whole frames of the declared size; the display got
        # the turned picture (opaque pixels in the frame buffer).
        size = os.path.getsize(dump)
        self.assertEqual(size % (1920 * 1080 * 3 // 2), 0)
        fb = self.board.read("/dev/fb0", "rb")
        self.assertEqual(fb[3], 0xFF)

    def test_the_trace_filter_from_the_shell_turns_the_progress_traces_on(self):
        # The tools' own variables carry a hyphen; QZX_TRACE is the switch a shell can set.
        for tool, args in (("grabsave", save_args()), ("grabpack", pack_args()), ("grabshow", show_args())):
            module = MODULES[tool].lower()
            for trace, shown in ((None, False), (module + ":2", True), ("*:2", True), (module + ":1", False)):
                with self.subTest(tool=tool, trace=trace):
                    r = self.start(tool, args, {"BB_DEBUG_" + MODULES[tool]: None, "QZX_TRACE": trace})
                    self.assertTrue(bbtest.wait_for(lambda: os.path.exists(r.graph)), r.output())
                    rc = r.stop()
                    self.assertEqual(rc, 0, r.output())
                    self.assertEqual("[%s] set to PLAYING" % module in r.output(), shown, r.output())
                    os.unlink(r.graph)

    def test_pipeline_graphs_follow_the_arguments(self):
        # (tool, arguments, environment, plug-in, settings expected (None: absent), plug-ins absent)
        cases = [
            ("grabshow", show_args(disp=0), {}, "disp_00", {"__type": "qenfakesink"}, ["imgpp_00", "dispque_00"]),
            ("grabshow", show_args(rot=0), {}, "disp_00", {"rotation": "0", "imgw": "64", "imgh": "48"},
             ["imgpp_00"]),
            ("grabshow", show_args(count=1), {}, "dump_00", {"skip": "10", "count": "1"}, []),
            ("grabshow", show_args(count=2), {"QEN_CAPTURE_INPUT_0": "-1"}, "vcap_00",
             {"input": str(2**32 - 1)}, []),
            ("grabshow", show_args() + ["/mnt/mmc/isp.ini"], {}, "vcap_00", {"ini_path": "/mnt/mmc/isp.ini"}, []),
            ("grabpack", pack_args(bitrate=4), {}, "videoencoder",
             {"bitrate": "4000000", "profile": "2", "level": "41", "min_qp": "20", "clk": None}, []),
            ("grabpack", pack_args(codec=3), {}, "videoencoder", {"profile": None, "encfourcc": str(0x47504A4D)},
             []),
            ("grabpack", pack_args(), {}, "filesink", {"multifile": "1", "chunk": "3", "count": "3"}, []),
            ("grabpack", pack_args(), {}, "v4l2src", {"vtotal": "1", "3dnr": "2", "mplane": "2"}, []),
            ("grabsave", save_args(fmt=7), {}, "vcap_00", {"mplane": "2", "input": "0", "pixelformat": str(0x34363248)},
             []),
        ]
        for tool, args, env, plugin, want, absent in cases:
            with self.subTest(tool=tool, args=args, env=env):
                r = self.played(tool, args, env)
                got = dict(r.settings(plugin), __type=r.plugins().get(plugin))
                for key, value in want.items():
                    self.assertEqual(got.get(key), value, key)
                for name in absent:
                    self.assertNotIn(name, r.plugins())

    def test_grabpack_clock_goes_to_channel_zero_only(self):
        r = self.played("grabpack", pack_args(total=2), {"ENC_CLK": "300"})
        clk = [l for l in r.lines() if " encfmt clk " in l]
        index = [l.split()[-1] for l in r.lines() if " encfmt index " in l]
        self.assertEqual(len(clk), 1)
        self.assertEqual(index, ["0", "1"])
        # The clock is the first channel's: set before its second index.
        lines = r.lines()
        self.assertLess(lines.index(clk[0]), max(i for i, l in enumerate(lines) if " encfmt index 4 1" in l))

    def test_ini_files_give_values_by_position(self):
        # Misspelt keys, a section, blank and comment-like lines: values count in file order;
        # a value over 63 characters is cut.
        long_path = "./" + "p" * 100
        ini = ("totl = 1\n[ch0]\n\ndev = /dev/video0\nwdr=0\nrot =0\nwidht = 64\nheigt = 48\nfps = 30\n"
               "buffers = 3\npixfmt = 1\ncount = 2\npath = %s\n" % long_path)
        with open(os.path.join(self.work, "grabsave.ini"), "w") as f:
            f.write(ini)
        r = self.played("grabsave", [])
        self.assertEqual(r.settings("vsink_00")["filepath"], long_path[:63])
        self.assertIn("value cut to 63 characters", r.output())
        self.assertEqual(r.settings("vcap_00")["width"], "64")
        # grabsave also describes its pipeline in its working folder.
        with open(os.path.join(self.work, "grabsave.txt")) as f:
            text = f.read()
        self.assertIn("link vcap_00 vqueue_00\n", text)
        self.assertIn("link vqueue_00 vsink_00\n", text)

    def test_refusals(self):
        os.mkdir(os.path.join(self.work, "grabpack.ini"))  # there but unreadable: never written over
        cases = [
            ("grabsave", save_args(total=10), 1, "invalid arguments num(102)"),
            ("grabshow", show_args()[:-1], 1, "invalid arguments num(18)"),
            ("grabpack", pack_args(total=6), 1, "invalid arguments num(62)"),
            ("grabshow", show_args(fmt=9), 1, "invalid clolor format ch(0): w(64)h(48)fps(30)bufs(3)"),
            ("grabsave", save_args(fmt=0), 1, "invalid clolor format ch(0)"),
            ("grabpack", pack_args(codec=5), 1, "invalid codec ch(0): 5"),
            ("grabsave", save_args(w=0), 1, "size 0x48 is outside"),
            ("grabpack", pack_args(h=99999), 1, "size 64x99999 is outside"),
            ("grabpack", [], 1, "grabpack.ini] cannot be read"),
        ]
        for tool, args, code, text in cases:
            with self.subTest(tool=tool, args=args):
                rc, out = self.run_to_end(tool, args)
                self.assertEqual(rc, code, out)
                self.assertIn(text, out)
                self.assertIn("Usage:", out)
        self.assertTrue(os.path.isdir(os.path.join(self.work, "grabpack.ini")))

    def test_started_from_a_folder_outside_the_root_they_write_only_in_the_root(self):
        outside = tempfile.mkdtemp(prefix="bbcwd.")
        self.addCleanup(shutil.rmtree, outside, True)
        ini = os.path.join(os.path.dirname(bbtest.program("grabshow")), "grabshow.ini")
        ini_there = os.path.exists(ini)

        def run(tool, args):
            out = os.path.join(self.board.root, "run", tool + ".outside.out")
            e = dict(self.board.env, **{"BB_DEBUG_" + MODULES[tool]: "1"})
            with open(out, "w") as f:
                p = subprocess.Popen([bbtest.program(tool)] + args, cwd=outside, env=e, stdout=f,
                                     stderr=subprocess.STDOUT)
            self.addCleanup(lambda: p.poll() is not None or (p.kill(), p.wait()))
            return p, out

        def said(out):
            with open(out) as f:
                return f.read()

        # Without arguments: the template goes where the board keeps the program.
        p, out = run("grabshow", [])
        self.assertEqual(p.wait(timeout=20), 0)
        with open(self.board.path("/mnt/blackbox/bin/grabshow.ini")) as f:
            self.assertEqual(f.read(), SHOW_TEMPLATE)
        self.assertEqual(os.path.exists(ini), ini_there, "a template beside the program in the build folder")

        # Relative dump paths and grabsave's description land in the root's "/".
        frame = 64 * 48 * 3 // 2
        for tool, args, dumps in [("grabsave", save_args(count=2, path="./save.yuv"), {"save.yuv": 2 * frame,
                                                                                        "grabsave.txt": None}),
                                  ("grabshow", show_args(count=2, path="show.yuv"), {"show.yuv": 2 * frame}),
                                  ("grabpack", pack_args(codec=3, count=2, path="./pack.avi"), {"pack.avi": None})]:
            with self.subTest(tool=tool):
                p, out = run(tool, args)
                for name, size in dumps.items():
                    path = os.path.join(self.board.root, name)
                    self.assertTrue(bbtest.wait_for(lambda: os.path.exists(path) and (
                        size is None or os.path.getsize(path) == size)), said(out))
                p.send_signal(signal.SIGINT)
                self.assertEqual(p.wait(timeout=20), 0)
                self.assertEqual(os.listdir(outside), [])

    def test_sinks_leave_raw_frames_and_a_clip_ffprobe_reads(self):
        r = self.start("grabsave", save_args(count=3, w=64, h=48, fmt=1))
        self.assertTrue(r.playing(), r.output())
        raw = os.path.join(self.work, "save.yuv")
        self.assertTrue(bbtest.wait_for(lambda: os.path.exists(raw) and os.path.getsize(raw) == 3 * 64 * 48 * 3 // 2))
        self.assertEqual(r.stop(signal.SIGTERM), 0)
        self.assertEqual(os.path.getsize(raw), 3 * 64 * 48 * 3 // 2)

        r = self.start("grabpack", pack_args(codec=3, count=4, w=320, h=240))
        self.assertTrue(r.playing(), r.output())
        self.assertTrue(bbtest.wait_for(lambda: "dump done" in r.output()), r.output())
        self.assertEqual(r.stop(), 0)
        probe = subprocess.run(
            ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
             "stream=codec_name,width,height,nb_read_frames", "-of", "json", os.path.join(self.work, "pack.avi")],
            capture_output=True, text=True, check=True)
        stream = json.loads(probe.stdout)["streams"][0]
        self.assertEqual((stream["codec_name"], stream["width"], stream["height"], stream["nb_read_frames"]),
                         ("mjpeg", 320, 240, "4"))


if __name__ == "__main__":
    unittest.main()
