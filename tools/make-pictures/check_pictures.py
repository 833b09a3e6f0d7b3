#!/usr/bin/env python3
# Usage: python3 tools/make-pictures/check_pictures.py [RES_DIR]  (checks the committed pictures; exit 1 on any failure)
"""The formats the resource script and the windows rely on, and that the files
are what the generator draws today (so nobody edits one without the other)."""

import os
import shutil
import sys
import tempfile

import make_pictures
from formats import read_bmp, read_ico

HERE = os.path.dirname(os.path.abspath(__file__))
RES = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', '..', 'res')
BITMAPS = {'banner.bmp': (413, 75), 'logo.bmp': (150, 220)}
ICON_SIZES = [16, 32, 48, 256]

results = []


def check(name, ok, detail=''):
    results.append(ok)
    print('%s: %s%s' % ('ok' if ok else 'FAILED', name, '' if ok or not detail else ' (%s)' % detail))


def load(folder, name):
    with open(os.path.join(folder, name), 'rb') as f:
        return f.read()


def max_difference(a, b):
    if len(a) != len(b) or any(len(x) != len(y) for x, y in zip(a, b)):
        return 256
    return max(abs(p - q) for ra, rb in zip(a, b) for pa, pb in zip(ra, rb)
               for p, q in zip(pa, pb))


def main():
    fresh = tempfile.mkdtemp(prefix='pictures-')
    try:
        sys.argv = [sys.argv[0], fresh]
        make_pictures.main()
        run_checks(fresh)
    finally:
        shutil.rmtree(fresh)
    failed = results.count(False)
    print('%d passed, %d failed' % (len(results) - failed, failed))
    return 1 if failed else 0


def run_checks(fresh):

    for name, (w, h) in BITMAPS.items():
        bw, bh, bits, comp, hsize, rows = read_bmp(load(RES, name))
        check('%s is %dx%d' % (name, w, h), (bw, abs(bh)) == (w, h), '%dx%d' % (bw, bh))
        check('%s is bottom-up, 24-bit, uncompressed, BITMAPINFOHEADER' % name,
              (bh > 0, bits, comp, hsize) == (True, 24, 0, 40),
              'height %d, %d bpp, compression %d, header %d' % (bh, bits, comp, hsize))
        if rows:
            new_rows = read_bmp(load(fresh, name))[5]
            d = max_difference(rows, new_rows)
            check('%s matches the generator' % name, d <= 1, 'differs by up to %d' % d)

    entries = read_ico(load(RES, 'Tarvelle.ico'))
    check('Tarvelle.ico holds %s pixel images' % ICON_SIZES,
          [e[0] for e in entries] == ICON_SIZES and all(e[0] == e[1] for e in entries),
          str([(e[0], e[1]) for e in entries]))
    check('Tarvelle.ico images are 32-bit', all(e[2] == 32 for e in entries))
    for w, _, _, kind, rows in entries:
        alphas = {px[3] for row in rows for px in row}
        check('%d px icon has transparent, opaque and partly covered pixels' % w,
              0 in alphas and 255 in alphas and len(alphas) > 2)
    new_entries = read_ico(load(fresh, 'Tarvelle.ico'))
    for old, new in zip(entries, new_entries):
        d = max_difference(old[4], new[4])
        check('%d px icon matches the generator' % old[0], d <= 1, 'differs by up to %d' % d)


if __name__ == '__main__':
    sys.exit(main())
