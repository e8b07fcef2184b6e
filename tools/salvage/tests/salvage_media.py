"""Recordings for the repair tool's tests: AVI files in the recording engine's
layout and MP4 files in the engine's own MP4 layout, both built from ffmpeg's
raw streams, and the checks made on them with ffprobe and ffmpeg."""
import json
import os
import struct
import subprocess

import bbtest

CLIPMEND = bbtest.program("clipmend")


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y"] + [str(a) for a in args], check=True, timeout=bbtest.deadline(120))


def ffmpeg_bytes(*args):
    return subprocess.run(["ffmpeg", "-v", "error", "-nostdin"] + [str(a) for a in args] + ["-"],
                          check=True, capture_output=True, timeout=bbtest.deadline(120)).stdout


def clipmend(args, env=None, program=CLIPMEND):
    r = subprocess.run([program] + list(args), env=env, capture_output=True, text=True, timeout=bbtest.deadline(120))
    return r.returncode, r.stdout


def probe(path):
    """Streams and packets as ffprobe reads them."""
    r = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-show_streams", "-show_packets",
                        "-show_entries", "packet=stream_index,flags,size,duration,pts", "-of", "json", path],
                       capture_output=True, text=True, timeout=bbtest.deadline(120))
    if r.returncode != 0:
        raise AssertionError("ffprobe failed on %s: %s" % (path, r.stderr))
    return json.loads(r.stdout)


def decode_errors(path, video_frames=None):
    """What a decode of every stream prints at level error ("" when clean);
    with video_frames, of that many video frames only (one decoder thread,
    so no later packet is decoded ahead)."""
    limit = [] if video_frames is None else ["-threads", "1"]
    out = [] if video_frames is None else ["-map", "0:v", "-frames:v", str(video_frames)]
    r = subprocess.run(["ffmpeg", "-v", "error", "-nostdin"] + limit + ["-i", path] + out + ["-f", "null", "-"],
                       capture_output=True, text=True, timeout=bbtest.deadline(120))
    return r.stderr.strip() if r.returncode == 0 else "exit %d: %s" % (r.returncode, r.stderr.strip())


def packets_of(info, codec_type):
    idx = [s["index"] for s in info["streams"] if s["codec_type"] == codec_type]
    return [p for p in info["packets"] if p["stream_index"] in idx]


def stream_of(info, codec_type):
    return next(s for s in info["streams"] if s["codec_type"] == codec_type)


def sine_pcm(seconds, rate=8000, channels=1, fmt="s16le"):
    return ffmpeg_bytes("-f", "lavfi", "-i", "sine=frequency=440:sample_rate=%d" % rate, "-t", seconds,
                        "-ac", channels, "-f", fmt)


# ---------------------------------------------------------------- AVI ------

def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def chunk(cid, data):
    return cid + le32(len(data)) + data + (b"\0" if len(data) & 1 else b"")


def riff_list(ltype, body):
    return b"LIST" + le32(len(body) + 4) + ltype + body


def path_chunk(stored_path):
    """The 328-byte chunk the engine writes last when it closes a file."""
    p = stored_path.encode()[:255]
    c = bytearray(328)
    c[0:4] = b"JUNK"
    c[4:8] = le32(320)
    c[8:8 + len(p)] = p
    c[264:268] = b"HASH"
    c[268:284] = b"ENC3" * 4
    return bytes(c)


def mjpeg_frames(count, fps=25, size="160x120"):
    raw = ffmpeg_bytes("-f", "lavfi", "-i", "testsrc=size=%s:rate=%d" % (size, fps), "-frames:v", count,
                       "-c:v", "mjpeg", "-q:v", 10, "-f", "mjpeg")
    starts = []
    i = raw.find(b"\xff\xd8\xff")
    while i >= 0:
        starts.append(i)
        i = raw.find(b"\xff\xd8\xff", i + 3)
    return [raw[a:b] for a, b in zip(starts, starts[1:] + [len(raw)])]


class EngineAvi:
    """An AVI in the recording engine's layout: MJPEG frames padded to the bit
    rate's frame size, mono 16-bit PCM interleaved, idx1, and the path chunk
    last. Offsets of every media chunk are kept for damage and checks."""

    def __init__(self, frames, pcm, fps=25, width=160, height=120, frame_bytes=None, rate=8000, extra_video=0):
        self.fps = fps
        frame_bytes = frame_bytes or max(len(f) for f in frames) + 16
        per_frame = rate // fps * 2
        movi = bytearray()
        self.chunks = []  # (id, offset in movi data, size)
        for n, jpeg in enumerate(frames):
            data = jpeg + bytes(frame_bytes - len(jpeg))
            self.chunks.append((b"00dc", len(movi), len(data)))
            movi += chunk(b"00dc", data)
            audio = pcm[n * per_frame:(n + 1) * per_frame]
            if audio:
                self.chunks.append((b"01wb", len(movi), len(audio)))
                movi += chunk(b"01wb", audio)
        self.video = len(frames)
        self.audio_bytes = sum(s for c, _, s in self.chunks if c == b"01wb")
        avih = struct.pack("<14I", 1000000 // fps, frame_bytes * fps, 0, 0x110, self.video, 0, 2, frame_bytes,
                           width, height, 0, 0, 0, 0)
        vstrh = b"vidsMJPG" + struct.pack("<IHHIIIIIIiI4h", 0, 0, 0, 0, 1, fps, 0, self.video, frame_bytes, -1, 0,
                                          0, 0, width, height)
        vstrf = struct.pack("<IiiHH4sIiiII", 40, width, height, 1, 24, b"MJPG", width * height * 3, 0, 0, 0, 0)
        astrh = b"auds" + bytes(4) + struct.pack("<IHHIIIIIIiI4h", 0, 0, 0, 0, 2, rate * 2, 0,
                                                 self.audio_bytes // 2, per_frame, -1, 2, 0, 0, 0, 0)
        astrf = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
        vstrl = riff_list(b"strl", chunk(b"strh", vstrh) + chunk(b"strf", vstrf))
        hdrl = chunk(b"avih", avih) + vstrl + riff_list(b"strl", chunk(b"strh", astrh) + chunk(b"strf", astrf))
        hdrl += vstrl * extra_video  # declared video streams beyond the first
        head = riff_list(b"hdrl", hdrl) + chunk(b"JUNK", bytes(100))
        self.movi_pos = 12 + len(head)
        base = self.movi_pos + 12
        idx = b"".join(c + le32(0x10) + le32(base + off) + le32(size) for c, off, size in self.chunks)
        self.body = head + riff_list(b"movi", bytes(movi)) + chunk(b"idx1", idx)
        self.idx1_pos = 12 + len(head) + 12 + len(movi)

    def chunk_pos(self, n):
        """File offset of the n-th media chunk's identifier."""
        return self.movi_pos + 12 + self.chunks[n][1]

    def file(self, stored_path):
        """The complete file, as the engine closes it."""
        body = self.body + path_chunk(stored_path)
        return b"RIFF" + le32(len(body) + 4) + b"AVI " + body

    def interrupted(self, cut):
        """The file as a power loss leaves it: counts zero, no index, no path
        chunk, the RIFF size unset, cut at the file offset cut."""
        data = bytearray(self.file("/mnt/mmc/x.avi"))
        data[4:8] = le32(0)
        avih = data.find(b"avih") + 8
        data[avih + 16:avih + 20] = le32(0)
        for strh in (data.find(b"vids") , data.find(b"auds")):
            data[strh + 32:strh + 36] = le32(0)
        return bytes(data[:cut])


def riff_chunks(data, start=12, end=None):
    """Top-level (id, offset, size) of a RIFF file, to the RIFF end."""
    end = end if end is not None else 8 + struct.unpack_from("<I", data, 4)[0]
    out, pos = [], start
    while pos + 8 <= end:
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        out.append((cid, pos, size))
        pos += 8 + size + (size & 1)
    return out


# ---------------------------------------------------------------- MP4 ------

def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def split_units(raw):
    """NAL units of an Annex B stream, without their start codes."""
    out, i, start = [], raw.find(b"\0\0\1"), None
    while i >= 0:
        if start is not None:
            out.append(raw[start:i].rstrip(b"\0"))
        start = i + 3
        i = raw.find(b"\0\0\1", start)
    if start is not None:
        out.append(raw[start:].rstrip(b"\0"))
    return [u for u in out if u]


def h264_stream(frames, fps=25, size="160x120"):
    raw = ffmpeg_bytes("-f", "lavfi", "-i", "testsrc=size=%s:rate=%d" % (size, fps), "-frames:v", frames,
                       "-c:v", "libx264", "-g", fps, "-bf", 0, "-pix_fmt", "yuv420p", "-f", "h264")
    config, pictures = [], []
    for u in split_units(raw):
        t = u[0] & 0x1F
        if t in (7, 8):
            if u not in config:
                config.append(u)
        elif t in (1, 5):
            pictures.append((t == 5, u))
    return config, pictures


def h265_stream(frames, fps=25, size="160x120"):
    raw = ffmpeg_bytes("-f", "lavfi", "-i", "testsrc=size=%s:rate=%d" % (size, fps), "-frames:v", frames,
                       "-c:v", "libx265", "-x265-params", "log-level=error:keyint=%d:bframes=0" % fps,
                       "-pix_fmt", "yuv420p", "-f", "hevc")
    config, pictures = [], []
    for u in split_units(raw):
        t = (u[0] >> 1) & 0x3F
        if t in (32, 33, 34):
            if u not in config:
                config.append(u)
        elif t < 32:
            pictures.append((16 <= t <= 23, u))
    return config, pictures


def mp3_frames(seconds, rate=48000):
    raw = ffmpeg_bytes("-f", "lavfi", "-i", "sine=frequency=440:sample_rate=%d" % rate, "-t", seconds,
                       "-ac", 1, "-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", 0, "-id3v2_version", 0,
                       "-f", "mp3")
    rates = {0: 44100, 1: 48000, 2: 32000}
    out, i = [], 0
    while i + 4 <= len(raw):
        h = struct.unpack(">I", raw[i:i + 4])[0]
        if h >> 21 != 0x7FF:
            break
        kbps = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320][(h >> 12) & 15]
        length = 144000 * kbps // rates[(h >> 10) & 3] + ((h >> 9) & 1)
        out.append(raw[i:i + length])
        i += length
    return out


def description_box(code, f1, f2, f3, bitrate, config=b""):
    """A stream description box: the stream code at 12, its fields from 16."""
    code = code if isinstance(code, bytes) else be32(code)
    body = bytes(4) + code + be32(f1) + be32(f2) + be32(f3) + be32(bitrate) + be32(len(config)) + config
    return be32(8 + len(body)) + b"strd" + body


def reco(kind, key, ts, duration, payload, length=None):
    return b"RECO" + be32(kind) + be32(1 if key else 0) + be32(ts) + be32(duration) + be32(0) + \
        be32(len(payload) if length is None else length) + payload


class EngineMp4:
    """An MP4 in the recording engine's layout: a 28-byte ftyp, stream
    description boxes, then mdat with a RecoFrameHeader before every frame.
    add() takes frames in time order; build() lays the file out."""

    START_MS = 5000

    def __init__(self):
        self.descriptions = []
        self.frames = []  # [kind, key, ts, duration, payload, length]

    def video(self, codec, config, pictures, fps=25, width=160, height=120, start_code_at=None, inband=False):
        code = b"avc1" if codec == "h264" else b"hvc1"
        units = b"".join(b"\0\0\0\1" + u for u in config)
        self.descriptions.append(description_box(code, width, height, fps * 1000, 200000, units))
        step = 1000 // fps
        for n, (key, unit) in enumerate(pictures):
            payload = be32(len(unit)) + unit
            if key and inband:
                payload = b"".join(be32(len(u)) + u for u in config) + payload
            if n == start_code_at:
                payload = b"\0\0\0\1" + unit
            self.frames.append([1, key, self.START_MS + n * step, step, payload, None])
        return self

    def pcm(self, pcm, rate=8000, channels=1, frame_ms=40, code=0xF7774):
        self.descriptions.append(description_box(code, channels, rate, 16, rate * 16 * channels))
        size = rate * frame_ms // 1000 * 2 * channels
        for n in range(len(pcm) // size):
            self.frames.append([2, True, self.START_MS + n * frame_ms, frame_ms, pcm[n * size:(n + 1) * size], None])
        return self

    def mp3(self, frames, rate=48000):
        self.descriptions.append(description_box(85, 1, rate, 16, 64000))
        ms = 1152 * 1000 // rate
        for n, f in enumerate(frames):
            self.frames.append([2, True, self.START_MS + n * ms, ms, f, None])
        return self

    def text(self, seconds, per_second=10):
        self.descriptions.append(description_box(b"TEXT", per_second * 1000, 0, 0, 0))
        ms = 1000 // per_second
        for n in range(seconds * per_second):
            record = be32(n) + bytes(4) + bytes(72) + bytes(12)
            self.frames.append([3, True, self.START_MS + n * ms, ms, record, None])
        return self

    def ordered(self):
        return sorted(self.frames, key=lambda f: (f[2], f[0]))

    def build(self, closed=None):
        """closed: None for a file being recorded (mdat size 8, no moov),
        "moov" or "GPSR" for the boxes a closing engine writes behind a sized
        mdat (with the closed marker not yet at byte 0)."""
        ftyp = be32(0) + b"ftypisom" + be32(0x200) + b"isomiso2mp41"
        head = ftyp + b"".join(self.descriptions)
        self.mdat_pos = len(head)
        body = bytearray()
        self.frame_pos = []
        for kind, key, ts, dur, payload, length in self.ordered():
            self.frame_pos.append(self.mdat_pos + 8 + len(body))
            body += reco(kind, key, ts, dur, payload, length)
        size = 8 if closed is None else 8 + len(body)
        out = head + be32(size) + b"mdat" + bytes(body)
        if closed == "GPSR":
            out += be32(8 + 80) + b"GPSR" + bytes(80) + be32(8 + 12) + b"SENS" + bytes(12)
        if closed is not None:
            out += be32(8 + 3000) + b"moov" + b"\xee" * 3000
        return out


def mp4_boxes(data, start=0):
    """Top-level (type, offset, size) of an MP4 file, to its end."""
    out, pos = [], start
    while pos + 8 <= len(data):
        size = struct.unpack_from(">I", data, pos)[0]
        out.append((data[pos + 4:pos + 8], pos, size))
        if size < 8:
            break
        pos += size
    return out


def find_box(data, path):
    """Payload offsets of every box on a path such as b"moov/trak/mdia/minf/stbl/stts"."""
    containers = {b"moov", b"trak", b"mdia", b"minf", b"stbl"}
    names = path.split(b"/")

    def walk(pos, end, depth):
        found = []
        while pos + 8 <= end:
            size = struct.unpack_from(">I", data, pos)[0]
            typ = data[pos + 4:pos + 8]
            if size < 8:
                break
            if typ == names[depth]:
                if depth == len(names) - 1:
                    found.append((pos + 8, size - 8))
                elif typ in containers:
                    found += walk(pos + 8, pos + size, depth + 1)
            pos += size
        return found

    return walk(0, len(data), 0)
