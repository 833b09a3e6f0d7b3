"""A geometric monoline face drawn from strokes: only the letters the pictures use.

Glyphs are built in units of the cap height, y up from the baseline, for a
given stroke weight, then placed on the canvas as vector shapes.
"""

import math

from vector import Arc, Circle, Intersect, RoundRect, Segment, Union

XH = 0.72      # x-height
ASC = 1.04     # ascenders stand a little above the capitals
DESC = -0.27
OVER = 0.012   # round letters overshoot so they look as tall as flat ones

# Glyph parts: ('s', x0, y0, x1, y1) stroke, ('a', cx, cy, r, a0, a1) arc,
# ('d', cx, cy, r) dot, ('clip', y0, y1, parts) parts cut to a band of heights.


def _bowl(w):
    return (XH - w) / 2.0 + OVER


def _glyph(ch, w):
    h = w / 2.0
    r = _bowl(w)
    cy = XH / 2.0
    bw = 2 * r + w                       # width of a bowl
    rn = (0.56 - w) / 2.0                # shoulder radius of n, h, u
    if ch == 'o':
        return [('a', r + h, cy, r, 0, 360)], bw
    if ch in 'adq':
        top, bot = {'a': (XH, 0.0), 'd': (ASC, 0.0), 'q': (XH, DESC)}[ch]
        return [('a', r + h, cy, r, 0, 360), ('s', bw - h, bot, bw - h, top)], bw
    if ch == 'p':
        return [('a', r + h, cy, r, 0, 360), ('s', h, DESC, h, XH)], bw
    if ch == 'g':
        rg = r * 0.96
        yc = DESC + rg + h
        xs = bw - h
        return [('a', r + h, cy, r, 0, 360), ('s', xs, yc, xs, XH),
                ('a', xs - rg, yc, rg, 205, 360)], bw
    if ch == 'e':
        return [('a', r + h, cy, r, 0, 318), ('s', h, cy, bw, cy)], bw
    if ch == 'c':
        return [('a', r + h, cy, r, 48, 312)], bw - 0.03
    if ch in 'nh':
        top = XH if ch == 'n' else ASC
        yc = XH - h - rn
        return [('s', h, 0, h, top), ('a', h + rn, yc, rn, 0, 180),
                ('s', h + 2 * rn, 0, h + 2 * rn, yc)], 2 * rn + w
    if ch == 'u':
        yc = h + rn
        return [('s', h + 2 * rn, 0, h + 2 * rn, XH), ('a', h + rn, yc, rn, 180, 360),
                ('s', h, yc, h, XH)], 2 * rn + w
    if ch == 'r':
        rr = 0.25
        yc = XH - h - rr
        return [('s', h, 0, h, XH), ('a', h + rr, yc, rr, 70, 180)], w + rr * 1.15
    if ch == 'l':
        return [('s', h, 0, h, ASC)], w
    if ch == 'i':
        return [('s', h, 0, h, XH), ('d', h, XH + 0.18, h * 1.12)], w
    if ch == 't':
        x = 0.16
        return [('s', x, 0, x, 0.95), ('s', 0.0, XH - h, 0.40, XH - h)], 0.40
    if ch == 'f':
        x, rf = 0.15, 0.17
        yc = ASC - h - rf
        return [('s', x, 0, x, yc), ('a', x + rf, yc, rf, 55, 180),
                ('s', 0.0, XH - h, 0.40, XH - h)], 0.40
    if ch == 'v':
        vw = 0.60
        # Put each stroke's outer edge on the glyph's side at x-height.
        xl = h
        for _ in range(6):
            th = math.atan2(vw / 2.0 - xl, XH)
            xl = h / math.cos(th)
        ux, uy = (vw / 2.0 - xl), -XH
        k = 0.3
        return [('clip', 0.0, XH, [
            ('s', xl - ux * k, XH - uy * k, vw / 2.0 + ux * k, uy * k),
            ('s', vw - xl + ux * k, XH - uy * k, vw / 2.0 - ux * k, uy * k)])], vw
    if ch == 'T':
        tw = 0.62
        return [('s', 0.0, 1.0 - h, tw, 1.0 - h), ('s', tw / 2.0, 0.0, tw / 2.0, 1.0)], tw
    if ch == 'C':
        rc = (1.0 - w) / 2.0 + OVER
        return [('a', rc + h, 0.5, rc, 45, 315)], 2 * rc + w - 0.06
    if ch == ' ':
        return [], 0.22
    raise KeyError('no glyph for %r' % ch)


# Pairs whose outlines leave a visibly larger gap than the rest.
KERN = {('T', 'a'): -0.11, ('T', 'o'): -0.11, ('T', 'e'): -0.11,
        ('r', 'a'): -0.03, ('r', 'v'): -0.02, ('f', 'i'): -0.02,
        ('a', 't'): -0.01, ('r', 'e'): -0.02}


def _place(parts, ox, base, size, w):
    shapes = []
    for p in parts:
        kind = p[0]
        if kind == 's':
            _, x0, y0, x1, y1 = p
            shapes.append(Segment(ox + x0 * size, base - y0 * size,
                                  ox + x1 * size, base - y1 * size, w * size))
        elif kind == 'a':
            _, cx, cy, r, a0, a1 = p
            shapes.append(Arc(ox + cx * size, base - cy * size, r * size, a0, a1, w * size))
        elif kind == 'd':
            _, cx, cy, r = p
            shapes.append(Circle(ox + cx * size, base - cy * size, r * size))
        elif kind == 'clip':
            _, y0, y1, sub = p
            inner = Union(_place(sub, ox, base, size, w))
            band = RoundRect(inner.bb[0] - 1, base - y1 * size, inner.bb[2] + 1, base - y0 * size)
            shapes.append(Intersect(inner, band))
    return shapes


def measure(text, size, weight, tracking):
    """Width in pixels of the text's outlines."""
    x = 0.0
    for i, ch in enumerate(text):
        _, adv = _glyph(ch, weight)
        x += adv
        if i + 1 < len(text):
            x += tracking + KERN.get((ch, text[i + 1]), 0.0)
    return x * size


def text_shape(text, x, base, size, weight=0.14, tracking=0.08, centre=False):
    """The text as one shape; x is its left edge (or centre), base its baseline."""
    if centre:
        x -= measure(text, size, weight, tracking) / 2.0
    shapes = []
    pen = 0.0
    for i, ch in enumerate(text):
        parts, adv = _glyph(ch, weight)
        shapes.extend(_place(parts, x + pen * size, base, size, weight))
        pen += adv
        if i + 1 < len(text):
            pen += tracking + KERN.get((ch, text[i + 1]), 0.0)
    return Union(shapes)
