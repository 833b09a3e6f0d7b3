"""Writers (and readers, for the checks) of the BMP, PNG and ICO files."""

import struct
import zlib

BI_RGB = 0


def bmp24(rows):
    """Uncompressed bottom-up 24-bit BMP with a BITMAPINFOHEADER."""
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, _ in row:
            line += bytes((b, g, r))
        line += b'\0' * (stride - len(line))
        pixels += line
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, BI_RGB, len(pixels),
                       3780, 3780, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + bytes(pixels)


def read_bmp(data):
    """(width, height, bits, compression, header size, rows top to bottom of (r, g, b))."""
    magic, _, _, _, off = struct.unpack_from('<2sIHHI', data, 0)
    if magic != b'BM':
        raise ValueError('not a BMP')
    size, w, h, _, bits, comp = struct.unpack_from('<IiiHHI', data, 14)
    rows = []
    if bits == 24 and comp == BI_RGB:
        stride = (w * 3 + 3) & ~3
        for y in range(abs(h)):
            o = off + y * stride
            rows.append([(data[o + 3 * x + 2], data[o + 3 * x + 1], data[o + 3 * x])
                         for x in range(w)])
        if h > 0:
            rows.reverse()
    return w, h, bits, comp, size, rows


def _chunk(kind, body):
    return (struct.pack('>I', len(body)) + kind + body
            + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def _filtered(line, prev):
    """The row under each of PNG's five filters, as (filter type, bytes)."""
    left = bytes(4) + line[:-4]
    upper_left = bytes(4) + prev[:-4]
    predictors = (
        lambda i: 0,
        lambda i: left[i],
        lambda i: prev[i],
        lambda i: (left[i] + prev[i]) // 2,
        lambda i: _paeth(left[i], prev[i], upper_left[i]),
    )
    return [(f, bytes((line[i] - predict(i)) & 255 for i in range(len(line))))
            for f, predict in enumerate(predictors)]


def png_rgba(rows):
    # Each row takes the filter whose output is smallest as signed bytes, the usual choice of
    # encoders: on these smooth pictures it compresses a third better than no filter.
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    prev = bytes(w * 4)
    for row in rows:
        line = bytes(b for px in row for b in px)
        f, data = min(_filtered(line, prev),
                      key=lambda c: sum(x if x < 128 else 256 - x for x in c[1]))
        raw.append(f)
        raw += data
        prev = line
    return (b'\x89PNG\r\n\x1a\n'
            + _chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + _chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + _chunk(b'IEND', b''))


def read_png_rgba(data):
    """Rows of (r, g, b, a) from an 8-bit RGBA, non-interlaced PNG."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos, idat, w = 8, b'', None
    while pos < len(data):
        n, kind = struct.unpack_from('>I4s', data, pos)
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype, _, _, lace = struct.unpack('>IIBBBBB', body)
            if (depth, ctype, lace) != (8, 6, 0):
                raise ValueError('unsupported PNG layout')
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * 4
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(w)])
        prev = line
    return rows


def _icon_dib(rows):
    """32-bit BGRA icon image: double-height header, colour rows, then the AND mask."""
    h, w = len(rows), len(rows[0])
    colour = bytearray()
    mask = bytearray()
    mstride = ((w + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mstride)
        for x, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x >> 3] |= 0x80 >> (x & 7)
        mask += bits
    info = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, BI_RGB,
                       len(colour) + len(mask), 0, 0, 0, 0)
    return info + bytes(colour) + bytes(mask)


def ico(images):
    """ICO from [(rows, as_png)], one entry per size."""
    blobs = [png_rgba(rows) if as_png else _icon_dib(rows) for rows, as_png in images]
    out = struct.pack('<HHH', 0, 1, len(images))
    off = 6 + 16 * len(images)
    for (rows, _), blob in zip(images, blobs):
        w, h = len(rows[0]), len(rows)
        out += struct.pack('<BBBBHHII', w & 255, h & 255, 0, 0, 1, 32, len(blob), off)
        off += len(blob)
    return out + b''.join(blobs)


def read_ico(data):
    """[(width, height, bits, 'png' or 'bmp', rows of (r, g, b, a))] per entry."""
    _, kind, n = struct.unpack_from('<HHH', data, 0)
    if kind != 1:
        raise ValueError('not an icon')
    out = []
    for k in range(n):
        bw, bh, _, _, _, bits, size, off = struct.unpack_from('<BBBBHHII', data, 6 + 16 * k)
        w, h = bw or 256, bh or 256
        blob = data[off:off + size]
        if blob[:8] == b'\x89PNG\r\n\x1a\n':
            out.append((w, h, bits, 'png', read_png_rgba(blob)))
            continue
        hsize, dw, dh, _, dbits = struct.unpack_from('<IiiHH', blob, 0)
        if (dw, dh, dbits) != (w, 2 * h, 32):
            raise ValueError('icon entry %d: header disagrees with directory' % k)
        rows = []
        for y in range(h):
            o = hsize + y * w * 4
            rows.append([(blob[o + 4 * x + 2], blob[o + 4 * x + 1], blob[o + 4 * x],
                          blob[o + 4 * x + 3]) for x in range(w)])
        rows.reverse()
        out.append((w, h, bits, 'bmp', rows))
    return out
