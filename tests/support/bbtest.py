"""Fixtures for the Python tests: a private board root and queue key, the
built programs, and a System V queue peer written with ctypes only."""
import ctypes
import ctypes.util
import itertools
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time

# The build under test: ctest names it, whatever its folder.
BUILD_DIR = os.environ.get("BB_BUILD_DIR")
if not BUILD_DIR:
    raise SystemExit("BB_BUILD_DIR must name the build folder under test (ctest sets it)")
SOURCE_DIR = os.environ.get("BB_SOURCE_DIR", os.getcwd())
BIN = os.path.join(BUILD_DIR, "bin")


def _time_factor():
    for name in ("BB_TEST_TIME_FACTOR", "BB_BUILD_TIME_FACTOR"):
        try:
            v = float(os.environ.get(name, ""))
        except ValueError:
            continue
        if v >= 1.0:
            return v
    return 1.0


# How many times longer than on a quiet plain host build a test may wait for
# anything: BB_TEST_TIME_FACTOR when set, else the build's own factor (ctest
# passes it; sanitizers and emulation are slower).
TIME_FACTOR = _time_factor()


def deadline(seconds):
    """The one deadline of the tests: a wait that takes seconds on a quiet
    plain build, scaled by TIME_FACTOR. Every time-out of a wait goes through
    it (wait_for, receive and end_unit do so themselves)."""
    return seconds * TIME_FACTOR


def program(name):
    return os.path.join(BIN, name)


_BOARD_KEYS = itertools.count(random.randrange(128))


class Board:
    """A board root made by `boardctl init`, with its own IPC key."""

    def __init__(self):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="bbroot."))
        subprocess.run([program("boardctl"), "init", self.root], check=True)
        # Distinct for every board of this process (tests run several at
        # once), apart from other processes' by the pid.
        self.key = 0x30000000 + ((os.getpid() & 0xFFFFF) << 7) + next(_BOARD_KEYS) % 128
        # A queue an earlier process of the same pid left here is not ours.
        SysvQueue.remove_key(self.key)
        self.env = dict(os.environ, BB_BOARD_ROOT=self.root, BB_IPC_KEY=str(self.key))

    def path(self, board_path):
        return self.root + board_path

    def read(self, board_path, mode="r"):
        with open(self.path(board_path), mode) as f:
            return f.read()

    def journal(self):
        return self.read("/run/journal.log").splitlines()

    def boardctl(self, *args):
        subprocess.run([program("boardctl"), "-r", self.root] + list(args), check=True)

    def close(self):
        SysvQueue.remove_key(self.key)
        if os.environ.get("BB_KEEP_TEST_ROOT") != "1":
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def board_pids(name, root):
    """Live processes of that command name in that board root."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as f:
                if f.read().strip() != name:
                    continue
            with open("/proc/%s/stat" % entry) as f:
                if f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X"):
                    continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if ("BB_BOARD_ROOT=" + root).encode() not in f.read().split(b"\0"):
                    continue
        except OSError:
            continue
        pids.append(int(entry))
    return pids


def end_unit(proc, root):
    """Ends a controller started on a board root (SIGTERM, then SIGKILL) and
    the programs it started there."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=deadline(20))
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    for name in ("camwriter", "wlanlink"):
        for pid in board_pids(name, root):
            os.kill(pid, signal.SIGKILL)


def wait_for(cond, timeout=10.0, step=0.02):
    """Polls cond until it returns something true or the (scaled) time-out;
    returns its last value."""
    end = time.monotonic() + deadline(timeout)
    while True:
        v = cond()
        if v:
            return v
        if time.monotonic() >= end:
            return v
        time.sleep(step)


_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.msgget.argtypes = [ctypes.c_int, ctypes.c_int]
_libc.msgsnd.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
_libc.msgrcv.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_long, ctypes.c_int]
_libc.msgrcv.restype = ctypes.c_ssize_t
_libc.msgctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
IPC_CREAT, IPC_NOWAIT, IPC_RMID, MSG_NOERROR = 0o1000, 0o4000, 0, 0o10000


class SysvQueue:
    """The kernel queue, spoken to directly: type (a long), then the text."""

    def __init__(self, key, create=False):
        self.qid = _libc.msgget(key, (IPC_CREAT | 0o600) if create else 0)
        if self.qid < 0:
            raise OSError(ctypes.get_errno(), "msgget")

    def send(self, mtype, text):
        buf = ctypes.create_string_buffer(ctypes.sizeof(ctypes.c_long) + len(text))
        ctypes.c_long.from_buffer(buf).value = mtype
        ctypes.memmove(ctypes.addressof(buf) + ctypes.sizeof(ctypes.c_long), text, len(text))
        if _libc.msgsnd(self.qid, buf, len(text), IPC_NOWAIT) != 0:
            raise OSError(ctypes.get_errno(), "msgsnd")

    def receive(self, mtype, timeout=5.0, size=808):
        """The next record of that type within the (scaled) time-out, or None."""
        buf = ctypes.create_string_buffer(ctypes.sizeof(ctypes.c_long) + size)
        end = time.monotonic() + deadline(timeout)
        while True:
            n = _libc.msgrcv(self.qid, buf, size, mtype, IPC_NOWAIT | MSG_NOERROR)
            if n >= 0:
                t = ctypes.c_long.from_buffer(buf).value
                return t, buf.raw[ctypes.sizeof(ctypes.c_long):ctypes.sizeof(ctypes.c_long) + n]
            if time.monotonic() >= end:
                return None
            time.sleep(0.005)

    @staticmethod
    def exists(key):
        return _libc.msgget(key, 0) >= 0

    @staticmethod
    def remove_key(key):
        qid = _libc.msgget(key, 0)
        if qid >= 0:
            _libc.msgctl(qid, IPC_RMID, None)
