"""Every program with -h, --help, an option it does not take and a value
that is no number, run from a folder outside a fresh board root: the help
options print their usage, everything else is refused with one usage line on
standard error and exit code 2, and nothing is made: no queue, no file in the
board root or in the folder it was started from."""
import os
import shutil
import subprocess
import tempfile
import unittest

import bbtest

SHOW = ["1", "/dev/video0", "0", "0", "64", "48", "30", "3", "1", "2", "./s.yuv", "1", "0", "0", "0", "96", "64", "1"]
PACK = ["1", "/dev/video0", "64", "48", "30", "3", "1", "3", "4", "2", "./p.avi"]
SAVE = ["1", "/dev/video0", "0", "0", "64", "48", "30", "3", "1", "2", "./s.yuv"]
LENS = ["1", "eth1", "/dev/video0", "64", "48", "30", "5", "1", "3", "8000000", "-1", "/mnt/mmc/dump"]


def wide(args, at):
    """The arguments with the number at position at replaced by a word."""
    return args[:at] + ["wide"] + args[at + 1:]


# (program, arguments, exit code, where the usage goes, a text it says)
HELP, REFUSED = ("out", 0), ("err", 2)
CASES = [
    ("mainctl", ["-h"], *HELP, "Usage: ./mainctl [OPTION]"),
    ("mainctl", ["--help"], *HELP, "Usage: ./mainctl [OPTION]"),
    ("mainctl", ["-x"], *REFUSED, "mainctl: unknown option -x"),
    ("mainctl", ["-s"], *REFUSED, "mainctl: option -s needs a value"),
    ("mainctl", ["PLAY"], *REFUSED, "mainctl: unexpected argument 'PLAY'"),
    ("camwriter", ["-h"], *HELP, "Usage: ./camwriter [OPTION]"),
    ("camwriter", ["--help"], *HELP, "Usage: ./camwriter [OPTION]"),
    ("camwriter", ["--verbose"], *REFUSED, "camwriter: unknown option --verbose"),
    ("camwriter", ["-r", "park"], *REFUSED, "camwriter: option -r takes a number, not 'park'"),
    ("panelview", ["-h"], *HELP, "Usage: ./panelview [OPTION]"),
    ("panelview", ["--help"], *HELP, "Usage: ./panelview [OPTION]"),
    ("panelview", ["-x"], *REFUSED, "panelview: unknown option -x"),
    ("panelview", ["SETTING"], *REFUSED, "panelview: unexpected argument 'SETTING'"),
    ("clipview", ["-H"], *HELP, "Usage: ./clipview [OPTION] [FILE]"),
    ("clipview", ["--help"], *HELP, "Usage: ./clipview [OPTION] [FILE]"),
    ("clipview", ["-h"], *REFUSED, "clipview: option -h needs a value"),
    ("clipview", ["-q"], *REFUSED, "clipview: unknown option -q"),
    ("clipview", ["-f", "/mnt/mmc/a.avi", "-s", "fast"], *REFUSED, "clipview: option -s takes a number, not 'fast'"),
    ("clipview", ["/mnt/mmc/a.avi"], *REFUSED, "clipview: unexpected argument '/mnt/mmc/a.avi'"),
    ("clipmend", ["-h"], *REFUSED, "clipmend: unknown option -h"),
    ("clipmend", ["--help"], *REFUSED, "clipmend: unknown option --help"),
    ("clipmend", ["-b", "/mnt/mmc/a.avi"], *REFUSED, "clipmend: option -b needs two more arguments"),
    ("clipmend", ["/mnt/mmc/a.avi", "yes"], *REFUSED, "clipmend: the test flag 'yes' is not a number"),
    ("lensalign", ["-h"], "out", 1, "This is focus application."),
    ("lensalign", ["--help"], "out", 1, "This is focus application."),
    ("lensalign", wide(LENS, 0), *REFUSED, "lensalign: 'wide' is not a channel count"),
    ("lensalign", wide(LENS, 4), *REFUSED, "lensalign: value 3 of channel 0, 'wide', is not a number"),
]
for tool, args in (("grabshow", SHOW), ("grabpack", PACK), ("grabsave", SAVE)):
    CASES += [
        (tool, ["-h"], *REFUSED, tool + ": '-h' is not a channel count"),
        (tool, ["--help"], *REFUSED, tool + ": '--help' is not a channel count"),
        (tool, wide(args, 0), *REFUSED, tool + ": 'wide' is not a channel count"),
        (tool, wide(args, 5), *REFUSED, "value 5 of channel 0, 'wide', is not a number"),
    ]
for tool in ("wlanlink", "cardtally", "msgprobe"):
    CASES += [(tool, [a], *REFUSED, "%s: takes no arguments (got '%s')" % (tool, a)) for a in ("-h", "--help", "-x", "1")]

# What a run may change in the board root: the journal gets the controller's
# one shell line that comes before its options (the GPS port's echo off).
MAY_CHANGE = {"mainctl": {"run/journal.log"}}


def tree(root):
    """Every path below root with its kind, size and time of change."""
    out = {}
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(top, name)
            st = os.lstat(path)
            out[os.path.relpath(path, root)] = (st.st_mode, st.st_size, st.st_mtime_ns)
    return out


class CommandLines(unittest.TestCase):
    def test_wrong_arguments_are_refused_and_make_nothing(self):
        with bbtest.Board() as board:
            outside = tempfile.mkdtemp(prefix="bbcwd.")
            self.addCleanup(shutil.rmtree, outside, True)
            for tool, args, stream, code, text in CASES:
                with self.subTest(tool=tool, args=args):
                    before = tree(board.root)
                    r = subprocess.run([bbtest.program(tool)] + args, cwd=outside, env=board.env, text=True,
                                       capture_output=True, timeout=30, stdin=subprocess.DEVNULL)
                    self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                    said = r.stdout if stream == "out" else r.stderr
                    self.assertIn(text, said)
                    if stream == "err":
                        lines = r.stderr.splitlines()
                        self.assertEqual(len(lines), 2, r.stderr)
                        self.assertTrue(lines[1].startswith("usage: " + tool), r.stderr)
                        self.assertEqual(r.stdout, "")
                    self.assertFalse(bbtest.SysvQueue.exists(board.key), "a queue was made")
                    self.assertEqual(os.listdir(outside), [])
                    after = tree(board.root)
                    changed = {p for p in set(before) | set(after) if before.get(p) != after.get(p)}
                    self.assertEqual(changed - MAY_CHANGE.get(tool, set()), set())


if __name__ == "__main__":
    unittest.main()
