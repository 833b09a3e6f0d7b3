#!/usr/bin/env python3
# Usage: python3 tools/make-pictures/make_pictures.py [OUTPUT_DIR]  (default: res/; writes banner.bmp, logo.bmp, Tarvelle.ico)
"""Draws Tarvelle's pictures from vector shapes; nothing is read from disk."""

import os
import sys

from formats import bmp24, ico
from glyphs import text_shape
from vector import (Canvas, Grow, Linear, Moved, Outline, Polygon, Radial, RoundRect,
                    Steps, hexrgb, to_rgba8)

# Muted hues shared by the screens, the colour-depth ramps and the icon.
BARS = [hexrgb(c) for c in ('#E0524F', '#EF8E3B', '#E9C646', '#5BAE5B', '#3F8FD8', '#8A63C7')]

NAVY_DEEP = hexrgb('#0D2138')
NAVY = hexrgb('#163A5F')
WHITE = hexrgb('#FFFFFF')
SILVER_TOP = hexrgb('#EEF1F4')
SILVER_BOTTOM = hexrgb('#B3BCC7')
GRAPHITE = hexrgb('#1B2430')
SHADOW = (0.0, 0.0, 0.0, 1.0)


def draw_monitor(cv, x0, y0, x1, y1, bezel, radius, stand_h, neck_w, base_w, base_h,
                 outline=0.0, ramp=0.28, frame=True, gloss=True):
    """A flat-panel monitor whose screen shows palette bars over a smooth ramp.

    (x0, y0)-(x1, y1) is the panel, outline the dark rim drawn around it,
    ramp the share of the screen's height given to the smooth ramp; the
    stand hangs below, stand_h tall.
    """
    cx = (x0 + x1) / 2.0
    # Stand first, so the panel's bottom edge covers the neck's top.
    neck = RoundRect(cx - neck_w / 2, y1 - radius, cx + neck_w / 2, y1 + stand_h - base_h / 2)
    base = RoundRect(cx - base_w / 2, y1 + stand_h - base_h, cx + base_w / 2, y1 + stand_h,
                     base_h / 2)
    stand = neck | base
    panel = RoundRect(x0, y0, x1, y1, radius)
    if outline:
        cv.fill(Grow(stand, outline), GRAPHITE)
        cv.fill(Grow(panel, outline), GRAPHITE)
    cv.fill(stand, Linear(0, y1, 0, y1 + stand_h, [(0, hexrgb('#8E9AA7')), (1, hexrgb('#C9D0D8'))]))
    cv.fill(panel, Linear(0, y0, 0, y1, [(0, SILVER_TOP), (1, SILVER_BOTTOM)]))
    if frame:
        # A lit top edge gives the frame some thickness.
        cv.fill(Outline(Grow(panel, -0.5), 1.0) & RoundRect(x0, y0, x1, y0 + radius + 1),
                WHITE, 0.7)
    sx0, sy0, sx1, sy1 = x0 + bezel, y0 + bezel, x1 - bezel, y1 - bezel
    screen = RoundRect(sx0, sy0, sx1, sy1, max(radius - bezel, 0.0) * 0.5)
    if frame:
        cv.fill(Grow(screen, 1.0), hexrgb('#6E7A88'))
    cv.fill(screen, GRAPHITE)
    split = sy1 - round((sy1 - sy0) * ramp) if ramp else sy1
    n = len(BARS)
    bw = (sx1 - sx0) / n
    for i, c in enumerate(BARS):
        bar = RoundRect(sx0 + i * bw, sy0, sx0 + (i + 1) * bw, split)
        cv.fill(bar & screen, c)
    if ramp:
        cv.fill(RoundRect(sx0, split, sx1, sy1) & screen, Steps(sx0, sx1, BARS, 0))
        # A thin dark rule keeps the palette and the smooth ramp apart.
        rule = max(round((sy1 - sy0) / 60.0), 1)
        cv.fill(RoundRect(sx0, split - rule, sx1, split) & screen, GRAPHITE, 0.5)
    if gloss:
        # Glass reflection: a soft diagonal sheet over the left of the screen.
        sw = sx1 - sx0
        sheet = Polygon([(sx0, sy0), (sx0 + sw * 0.58, sy0), (sx0 + sw * 0.30, sy1), (sx0, sy1)])
        cv.fill(sheet & screen, Linear(sx0, sy0, sx0 + sw * 0.4, sy1,
                                       [(0, (1, 1, 1, 0.20)), (1, (1, 1, 1, 0.03))]))
    return screen


def soft_shadow(cv, cx, cy, rx, ry, alpha):
    cv.paint(Radial(cx, cy, rx, ry, [(0, (0, 0, 0, alpha)), (1, (0, 0, 0, 0))]),
             bb=(cx - rx, cy - ry, cx + rx, cy + ry))


def colour_depth_ramps(cv, x0, y0, x1, row_h, gap, radius):
    """Three ramps through the hues: few colours, more colours, every colour."""
    for k, steps in enumerate((6, 18, 0)):
        y = y0 + k * (row_h + gap)
        r = RoundRect(x0, y, x1, y + row_h, radius)
        cv.fill(Grow(r, 1.0), SHADOW, 0.35)
        cv.fill(r, Steps(x0, x1, BARS, steps))
        cv.fill(r & RoundRect(x0, y, x1, y + row_h * 0.45), WHITE, 0.14)


def banner():
    W, H = 413, 75          # shown 413 x 73: the last two rows are cut off
    cv = Canvas(W, H, NAVY_DEEP)
    cv.paint(Linear(0, 0, W, 0, [(0, NAVY_DEEP), (0.55, NAVY), (1, hexrgb('#1F4C78'))]))
    cv.paint(Radial(52, 34, 90, 60, [(0, (0.25, 0.50, 0.78, 0.35)), (1, (0.25, 0.50, 0.78, 0.0))]))
    cv.paint(Linear(0, 0, 0, 73, [(0, (1, 1, 1, 0.06)), (0.5, (1, 1, 1, 0.0)), (1, (0, 0, 0, 0.12))]))

    soft_shadow(cv, 52, 62, 36, 4.5, 0.5)
    draw_monitor(cv, 18, 10, 86, 52, bezel=4.0, radius=3.5, stand_h=10.0,
                 neck_w=11.0, base_w=30.0, base_h=3.0, ramp=0.3)

    title = text_shape('Tarvelle', 104, 38, 27, weight=0.155, tracking=0.075)
    cv.fill(Moved(title, 0, 1.5), SHADOW, 0.45, blur=1.6)
    cv.fill(title, Linear(0, 38 - 27, 0, 38, [(0, WHITE), (1, hexrgb('#D3E3F2'))]))
    sub = text_shape('Configuration graphique', 105, 56, 10.5, weight=0.13, tracking=0.10)
    cv.fill(sub, hexrgb('#A9C4DD'))

    colour_depth_ramps(cv, 292, 17, 396, 9, 5, 2.0)

    # Hue rule along the bottom; it runs into the rows that get cut off.
    cv.fill(RoundRect(0, 70, W, H), Steps(0, W, BARS, 0))
    cv.fill(RoundRect(0, 70, W, 71), WHITE, 0.25)
    return cv


def logo():
    W, H = 150, 220          # centred in a 185 x 225 box of the About window
    cv = Canvas(W, H, NAVY_DEEP)
    cv.paint(Linear(0, 0, 0, H, [(0, hexrgb('#1B4470')), (0.6, NAVY), (1, NAVY_DEEP)]))
    cv.paint(Radial(75, 58, 95, 80, [(0, (0.30, 0.56, 0.85, 0.40)), (1, (0.30, 0.56, 0.85, 0.0))]))

    soft_shadow(cv, 75, 105, 52, 6, 0.5)
    draw_monitor(cv, 21, 20, 129, 90, bezel=6.0, radius=5.0, stand_h=15.0,
                 neck_w=17.0, base_w=48.0, base_h=4.0, ramp=0.3)

    title = text_shape('Tarvelle', 75, 144, 24, weight=0.155, tracking=0.07, centre=True)
    cv.fill(Moved(title, 0, 1.5), SHADOW, 0.45, blur=1.5)
    cv.fill(title, Linear(0, 144 - 24, 0, 144, [(0, WHITE), (1, hexrgb('#D3E3F2'))]))
    cv.fill(RoundRect(24, 157, 126, 158),
            Linear(24, 0, 126, 0, [(0, (1, 1, 1, 0)), (0.5, (0.66, 0.77, 0.87, 0.8)), (1, (1, 1, 1, 0))]))
    sub = text_shape('Configuration graphique', 75, 175, 9.0, weight=0.13, tracking=0.09, centre=True)
    cv.fill(sub, hexrgb('#A9C4DD'))

    colour_depth_ramps(cv, 35, 188, 115, 4, 3, 1.5)

    # A dark rim and a faint inner light line finish the panel on either window grey.
    cv.fill(Outline(RoundRect(0.5, 0.5, W - 0.5, H - 0.5), 1.0), hexrgb('#0A1A2C'))
    cv.fill(Outline(RoundRect(1.5, 1.5, W - 1.5, H - 1.5), 1.0), WHITE, 0.07)
    return cv


# Per size: panel, bezel, corner radius, stand height, neck and base widths,
# base height, rim, smooth-ramp share of the screen. Small sizes sit on whole
# pixels so the bars stay crisp.
ICON_LAYOUT = {
    16: ((1, 1, 15, 11), 1, 1.5, 4, 2, 8, 1, 1.0, 0.0),
    32: ((2, 3, 30, 23), 2, 2.5, 6, 4, 14, 2, 1.0, 0.25),
    48: ((3, 5, 45, 35), 3, 3.5, 8, 6, 20, 3, 1.0, 0.25),
    256: ((16, 24, 240, 186), 14, 16, 40, 32, 112, 12, 3.0, 0.28),
}


def icon(size):
    panel, bezel, radius, stand_h, neck_w, base_w, base_h, rim, ramp_share = ICON_LAYOUT[size]
    x0, y0, x1, y1 = panel
    cv = Canvas(size, size)
    draw_monitor(cv, x0, y0, x1, y1, bezel, radius, stand_h, neck_w, base_w, base_h,
                 outline=rim, ramp=ramp_share, frame=size >= 48, gloss=size >= 32)
    return cv


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'res')
    with open(os.path.join(out, 'banner.bmp'), 'wb') as f:
        f.write(bmp24(to_rgba8(banner())))
    with open(os.path.join(out, 'logo.bmp'), 'wb') as f:
        f.write(bmp24(to_rgba8(logo())))
    sizes = (16, 32, 48, 256)
    with open(os.path.join(out, 'Tarvelle.ico'), 'wb') as f:
        f.write(ico([(to_rgba8(icon(n), dither=False), n == 256) for n in sizes]))


if __name__ == '__main__':
    main()
