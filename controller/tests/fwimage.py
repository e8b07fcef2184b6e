"""The firmware image packer of the tests: a 96-byte header with the
partitions' offsets and sizes, their data, the 15-byte trailer marker and the
checksum byte that makes every byte of the file sum to 0 modulo 256."""
import struct

TRAILER = b"TALOFHD-FW-END!"
# The header's order of the partitions.
ORDER = ("logo", "uboot", "kernel", "rootfs", "boot0", "env", "mbr")
HEADER_SIZE = 96


def checksum(data):
    """The last byte for data (the file without it)."""
    return (-sum(data)) & 0xFF


def pack(pieces, places=None, text1=b"TALO_FHD", text2=b"1.23", trailer=TRAILER, body=None):
    """An image holding pieces (name -> bytes) one after another after the
    header; places (name -> (offset, size)) overrides what the header says,
    body replaces the bytes between header and trailer."""
    data = b""
    header_places = {}
    for name in ORDER:
        piece = pieces.get(name, b"")
        header_places[name] = (HEADER_SIZE + len(data), len(piece)) if piece else (0, 0)
        data += piece
    header_places.update(places or {})
    header = text1.ljust(16, b"\0") + text2.ljust(16, b"\0")
    for name in ORDER:
        header += struct.pack("<II", *header_places[name])
    header += b"\0" * 8
    image = header + (data if body is None else body) + trailer
    return image + bytes([checksum(image)])


def offset_of(image, name):
    """(offset, size) of a partition as the header of image says."""
    i = ORDER.index(name)
    return struct.unpack_from("<II", image, 32 + 8 * i)
