"""Small signed-distance rasteriser: shapes, paints and an RGBA canvas.

Coordinates are pixels, y down; a pixel's centre is (x + 0.5, y + 0.5).
Coverage comes from the signed distance to the shape's edge, which gives
anti-aliased edges without supersampling.
"""

import math

FAR = 1e9


def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def hexrgb(s, a=1.0):
    s = s.lstrip('#')
    return (int(s[0:2], 16) / 255.0, int(s[2:4], 16) / 255.0, int(s[4:6], 16) / 255.0, a)


def mix(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def box_distance(bb, x, y):
    dx = max(bb[0] - x, 0.0, x - bb[2])
    dy = max(bb[1] - y, 0.0, y - bb[3])
    return math.hypot(dx, dy)


class Shape:
    def __or__(self, other):
        return Union([self, other])

    def __and__(self, other):
        return Intersect(self, other)

    def __sub__(self, other):
        return Subtract(self, other)


class Union(Shape):
    # Children far from a point are skipped: their box distance is a lower
    # bound and only distances near zero change the coverage.
    NEAR = 4.0

    def __init__(self, shapes):
        self.shapes = list(shapes)
        bbs = [s.bb for s in self.shapes]
        self.bb = (min(b[0] for b in bbs), min(b[1] for b in bbs),
                   max(b[2] for b in bbs), max(b[3] for b in bbs))

    def sd(self, x, y):
        best = FAR
        for s in self.shapes:
            d = box_distance(s.bb, x, y)
            if d < self.NEAR:
                d = s.sd(x, y)
            if d < best:
                best = d
        return best


class Intersect(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.bb = (max(a.bb[0], b.bb[0]), max(a.bb[1], b.bb[1]),
                   min(a.bb[2], b.bb[2]), min(a.bb[3], b.bb[3]))

    def sd(self, x, y):
        return max(self.a.sd(x, y), self.b.sd(x, y))


class Subtract(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.bb = a.bb

    def sd(self, x, y):
        return max(self.a.sd(x, y), -self.b.sd(x, y))


class Grow(Shape):
    """The shape widened (or, negative r, narrowed) by r pixels."""

    def __init__(self, shape, r):
        self.s, self.r = shape, r
        b = shape.bb
        self.bb = (b[0] - r, b[1] - r, b[2] + r, b[3] + r)

    def sd(self, x, y):
        return self.s.sd(x, y) - self.r


class Outline(Shape):
    """A band of width w centred on the shape's edge."""

    def __init__(self, shape, w):
        self.s, self.h = shape, w / 2.0
        b = shape.bb
        self.bb = (b[0] - self.h, b[1] - self.h, b[2] + self.h, b[3] + self.h)

    def sd(self, x, y):
        return abs(self.s.sd(x, y)) - self.h


class Moved(Shape):
    def __init__(self, shape, dx, dy):
        self.s, self.dx, self.dy = shape, dx, dy
        b = shape.bb
        self.bb = (b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy)

    def sd(self, x, y):
        return self.s.sd(x - self.dx, y - self.dy)


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r
        self.bb = (cx - r, cy - r, cx + r, cy + r)

    def sd(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r


class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, r=0.0):
        self.cx, self.cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
        self.hx, self.hy = (x1 - x0) / 2.0, (y1 - y0) / 2.0
        self.r = min(r, self.hx, self.hy)
        self.bb = (x0, y0, x1, y1)

    def sd(self, x, y):
        qx = abs(x - self.cx) - self.hx + self.r
        qy = abs(y - self.cy) - self.hy + self.r
        return (math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0)
                - self.r)


class Segment(Shape):
    """A stroke of width w; butt caps end flush with the end points."""

    def __init__(self, x0, y0, x1, y1, w, round_caps=False):
        self.x0, self.y0 = x0, y0
        self.dx, self.dy = x1 - x0, y1 - y0
        self.len = math.hypot(self.dx, self.dy) or 1e-9
        self.ux, self.uy = self.dx / self.len, self.dy / self.len
        self.h = w / 2.0
        self.round = round_caps
        h = self.h
        self.bb = (min(x0, x1) - h, min(y0, y1) - h, max(x0, x1) + h, max(y0, y1) + h)

    def sd(self, x, y):
        px, py = x - self.x0, y - self.y0
        t = px * self.ux + py * self.uy
        u = -px * self.uy + py * self.ux
        if self.round:
            tc = min(max(t, 0.0), self.len)
            return math.hypot(t - tc, u) - self.h
        qx = abs(t - self.len / 2.0) - self.len / 2.0
        qy = abs(u) - self.h
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0)


class Arc(Shape):
    """A circular stroke with butt caps.

    Angles are in degrees, counter-clockwise as seen on screen (90 is up),
    from a0 to a1.
    """

    def __init__(self, cx, cy, r, a0, a1, w):
        self.cx, self.cy, self.r, self.h = cx, cy, r, w / 2.0
        self.a0 = a0 % 360.0
        self.span = a1 - a0
        self.full = self.span >= 360.0
        self.span %= 360.0
        ro = r + self.h
        self.bb = (cx - ro, cy - ro, cx + ro, cy + ro)
        self.caps = []
        if not self.full:
            for a in (a0, a1):
                c, s = math.cos(math.radians(a)), -math.sin(math.radians(a))
                self.caps.append(Segment(cx + c * (r - self.h), cy + s * (r - self.h),
                                         cx + c * (r + self.h), cy + s * (r + self.h), 0.0))

    def sd(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        ring = abs(math.hypot(dx, dy) - self.r) - self.h
        if self.full:
            return ring
        ang = math.degrees(math.atan2(-dy, dx))
        if (ang - self.a0) % 360.0 <= self.span:
            return ring
        return min(c.sd(x, y) for c in self.caps)


class Polygon(Shape):
    """Any simple polygon (even-odd), exact distance to its edges."""

    def __init__(self, pts):
        self.p = [(float(a), float(b)) for a, b in pts]
        xs = [a for a, _ in self.p]
        ys = [b for _, b in self.p]
        self.bb = (min(xs), min(ys), max(xs), max(ys))

    def sd(self, x, y):
        p = self.p
        n = len(p)
        d = FAR
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = p[i]
            xj, yj = p[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            ee = ex * ex + ey * ey
            t = clamp01((wx * ex + wy * ey) / ee) if ee > 0 else 0.0
            bx, by = wx - ex * t, wy - ey * t
            dd = bx * bx + by * by
            if dd < d:
                d = dd
            if (yi > y) != (yj > y):
                if x < xi + (y - yi) * ex / ey:
                    inside = not inside
            j = i
        d = math.sqrt(d)
        return -d if inside else d


# Paints return straight (not premultiplied) RGBA in 0..1 for a pixel centre.

class Solid:
    def __init__(self, c):
        self.c = c if len(c) == 4 else (c[0], c[1], c[2], 1.0)

    def at(self, x, y):
        return self.c


def _stops_at(stops, t):
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            u = (t - t0) / (t1 - t0) if t1 > t0 else 0.0
            # Smooth each stop-to-stop step so long gradients show no kinks.
            u = u * u * (3.0 - 2.0 * u)
            return mix(c0, c1, u)
    return stops[-1][1]


class Linear:
    def __init__(self, x0, y0, x1, y1, stops):
        self.x0, self.y0 = x0, y0
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy
        self.kx, self.ky = dx / ll, dy / ll
        self.stops = [(t, c if len(c) == 4 else (c[0], c[1], c[2], 1.0)) for t, c in stops]

    def at(self, x, y):
        t = (x - self.x0) * self.kx + (y - self.y0) * self.ky
        return _stops_at(self.stops, t)


class Radial:
    def __init__(self, cx, cy, rx, ry, stops):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        self.stops = [(t, c if len(c) == 4 else (c[0], c[1], c[2], 1.0)) for t, c in stops]

    def at(self, x, y):
        t = math.hypot((x - self.cx) / self.rx, (y - self.cy) / self.ry)
        return _stops_at(self.stops, t)


class Steps:
    """A horizontal ramp through colours, quantised to n flat steps (0: smooth)."""

    def __init__(self, x0, x1, colours, n):
        self.x0, self.w, self.cols, self.n = x0, x1 - x0, colours, n

    def at(self, x, y):
        t = clamp01((x - self.x0) / self.w)
        if self.n:
            t = min(int(t * self.n), self.n - 1) / (self.n - 1)
        k = len(self.cols) - 1
        f = t * k
        i = min(int(f), k - 1)
        return mix(self.cols[i], self.cols[i + 1], f - i)


def as_paint(p):
    return p if hasattr(p, 'at') else Solid(p)


class Canvas:
    """Premultiplied RGBA floats, composited with source-over."""

    def __init__(self, w, h, bg=(0.0, 0.0, 0.0, 0.0)):
        self.w, self.h = w, h
        bg = bg if len(bg) == 4 else (bg[0], bg[1], bg[2], 1.0)
        n = w * h
        self.r = [bg[0] * bg[3]] * n
        self.g = [bg[1] * bg[3]] * n
        self.b = [bg[2] * bg[3]] * n
        self.a = [bg[3]] * n

    def _blend(self, i, c, k):
        a = c[3] * k
        if a <= 0.0:
            return
        inv = 1.0 - a
        self.r[i] = c[0] * a + self.r[i] * inv
        self.g[i] = c[1] * a + self.g[i] * inv
        self.b[i] = c[2] * a + self.b[i] * inv
        self.a[i] = a + self.a[i] * inv

    def _range(self, bb, pad):
        x0 = max(int(math.floor(bb[0] - pad)), 0)
        y0 = max(int(math.floor(bb[1] - pad)), 0)
        x1 = min(int(math.ceil(bb[2] + pad)), self.w)
        y1 = min(int(math.ceil(bb[3] + pad)), self.h)
        return x0, y0, x1, y1

    def paint(self, paint, opacity=1.0, bb=None):
        """Covers a box (default: everything) with a paint."""
        paint = as_paint(paint)
        x0, y0, x1, y1 = self._range(bb or (0, 0, self.w, self.h), 0)
        for y in range(y0, y1):
            for x in range(x0, x1):
                self._blend(y * self.w + x, paint.at(x + 0.5, y + 0.5), opacity)

    def fill(self, shape, paint, opacity=1.0, blur=0.0):
        """Fills a shape; blur > 0 feathers its edge over about 2 * blur pixels."""
        paint = as_paint(paint)
        x0, y0, x1, y1 = self._range(shape.bb, blur + 1.0)
        w = self.w
        for y in range(y0, y1):
            cy = y + 0.5
            for x in range(x0, x1):
                cx = x + 0.5
                d = shape.sd(cx, cy)
                if blur > 0.0:
                    t = clamp01((blur - d) / (2.0 * blur))
                    k = t * t * (3.0 - 2.0 * t)
                else:
                    k = 0.5 - d
                    k = 0.0 if k < 0.0 else (1.0 if k > 1.0 else k)
                if k > 0.0:
                    self._blend(y * w + x, paint.at(cx, cy), k * opacity)


# 4 x 4 ordered dither: breaks up banding in slow dark gradients while flat
# colours stay exactly flat.
_BAYER = (0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5)


def to_rgba8(canvas, dither=True):
    """Rows top to bottom of straight-alpha (r, g, b, a) byte tuples."""
    rows = []
    for y in range(canvas.h):
        row = []
        for x in range(canvas.w):
            i = y * canvas.w + x
            a = canvas.a[i]
            off = (_BAYER[(y & 3) * 4 + (x & 3)] - 7.5) / 16.0 if dither else 0.0
            if a <= 0.0:
                row.append((0, 0, 0, 0))
                continue
            px = []
            for v in (canvas.r[i] / a, canvas.g[i] / a, canvas.b[i] / a):
                px.append(min(max(int(math.floor(v * 255.0 + 0.5 + off)), 0), 255))
            px.append(min(max(int(math.floor(a * 255.0 + 0.5)), 0), 255))
            row.append(tuple(px))
        rows.append(row)
    return rows
