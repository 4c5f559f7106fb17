#!/usr/bin/env python3
"""Writes seed containers for fuzz_storage_stream into the folder given (default
tests/fuzz/corpus_storage_stream): a small picture database, a container with compression,
a group identity, a frame CRC, an encrypted frame and a whole-stream CRC, UTF-8 frame IDs, and
a version 2 header with a global encryption GUID."""
import os
import struct
import sys
import zlib

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                          'corpus_storage_stream')
os.makedirs(out, exist_ok=True)


def frame(frame_id, frame_type, payload, flags=0, optional=b'', children=b'', utf8=False):
    name = frame_id.encode() + b'\0' if utf8 else frame_id.encode('utf-16-le') + b'\0\0'
    body = optional
    if children:
        flags |= 0x0002
        body += struct.pack('<q', len(children))
    size = len(body) + len(payload) + len(children)
    return name + struct.pack('<qHB', size, flags, frame_type) + body + payload + children


def container(frames, flags=0, major=3, extra=b''):
    return (b'NVSCLKWD' + bytes([major, 2]) + struct.pack('<Hq', flags, len(frames) + len(extra))
            + extra + frames)


def text(s):
    return b'\x01\xff\xfe' + s.encode('utf-16-le') + b'\0\0'


def write(name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)


entry = (frame('File name', 1, text('/a/b.jpg')) + frame('Bitmap', 11, bytes(range(16)))
         + frame('Original width', 16, struct.pack('<i', 40)))
write('db', container(frame('Database name', 1, text('x'))
                      + frame('Picture width', 16, struct.pack('<i', 2))
                      + frame('Pictures', 0, b'', children=frame('0', 0, b'', children=entry))))

packed = zlib.compress(b'hello hello hello hello', 9)
date = b'\x002024-01-02T03:04:05.006\x00'
frames = (frame('c', 11, packed, flags=0x0009, optional=struct.pack('<q', 23))
          + frame('g', 12, b'\x05', flags=0x0010, optional=struct.pack('<q', 7))
          + frame('d', 9, date, flags=0x0020, optional=struct.pack('<I', zlib.crc32(date)))
          + frame('e', 11, b'LKG1' + bytes(44), flags=0x0004, optional=b'\xff' + bytes(16)))
write('features', container(frames, flags=0x0002, extra=struct.pack('<I', zlib.crc32(frames))))

write('utf8', container(frame('Grö', 1, b'\x03abc\x00', utf8=True)
                        + frame('p', 0, b'', utf8=True,
                                children=frame('q', 8, struct.pack('<d', 1.5), utf8=True)),
                        flags=0x0001))

write('global_guid', container(frame('e', 11, b'x', flags=0x0004, optional=b'\x00'),
                               flags=0x0004, major=2, extra=bytes(16)))
