"""The chunks of an AVI clip's movi list, as (fourcc, bytes)."""
import struct


def movi_chunks(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"AVI ":
        raise ValueError("not an AVI file: %s" % path)
    pos = 12
    while pos + 12 <= len(data):
        fourcc, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if fourcc == b"LIST" and data[pos + 8:pos + 12] == b"movi":
            end = pos + 8 + size
            p = pos + 12
            while p + 8 <= end:
                cid, csize = data[p:p + 4], struct.unpack_from("<I", data, p + 4)[0]
                yield cid.decode("latin-1"), data[p + 8:p + 8 + csize]
                p += 8 + csize + (csize & 1)
            return
        pos += 8 + size + (size & 1)
