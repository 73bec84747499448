/*
 * Builds line drawings from points and circles, changes them as a whole and writes them as SVG.
 * The curve helpers return plain point lists, which an Art stores as filled or stroked shapes
 * together with how their points are joined. Smooth joins are Catmull-Rom splines; flatten() and
 * pathData() derive them from the same helpers, so the outline that is measured matches the one
 * that is written. Fitting needs bounds() first, and simplify() replaces the points of a shape but
 * leaves circles alone.
 */
#include "geometry.h"

#include <algorithm>
#include <cstdio>

namespace ornaments {

// Fills are treated as closed when measured, thinned and written, so a contour need not repeat its
// first point.
void Art::fill(Poly contour, Join join) {
  Shape s;
  s.kind = Kind::Fill;
  s.contours.push_back(std::move(contour));
  s.join = join;
  shapes.push_back(std::move(s));
}

// The contours must share one shape, because the even-odd rule cuts holes only between outlines of
// the same path.
void Art::fillEvenOdd(std::vector<Poly> contours, Join join) {
  Shape s;
  s.kind = Kind::Fill;
  s.contours = std::move(contours);
  s.join = join;
  s.evenOdd = true;
  shapes.push_back(std::move(s));
}

void Art::stroke(Poly line, double w, Join join, bool closed) {
  Shape s;
  s.kind = Kind::Stroke;
  s.contours.push_back(std::move(line));
  s.join = join;
  s.closed = closed;
  s.width = w;
  shapes.push_back(std::move(s));
}

// Circles keep a centre and radius instead of points, so they are written as circle elements and
// have no contours to thin.
void Art::disc(Pt centre, double radius) {
  Shape s;
  s.kind = Kind::Circle;
  s.centre = centre;
  s.radius = radius;
  s.filled = true;
  shapes.push_back(s);
}

void Art::ring(Pt centre, double radius, double w) {
  Shape s;
  s.kind = Kind::Circle;
  s.centre = centre;
  s.radius = radius;
  s.filled = false;
  s.width = w;
  shapes.push_back(s);
}

void Art::add(const Art& other) {
  shapes.insert(shapes.end(), other.shapes.begin(), other.shapes.end());
}

Pt rotateAbout(Pt p, Pt c, double angle) {
  double cs = std::cos(angle), sn = std::sin(angle);
  Pt d = p - c;
  // With y pointing down, as in SVG, a positive angle turns clockwise on screen.
  return {c.x + d.x * cs - d.y * sn, c.y + d.x * sn + d.y * cs};
}

// Applies x' = a x + c y + e, y' = b x + d y + f (the SVG matrix order).
Art transformed(const Art& art, double a, double b, double c, double d, double e, double f) {
  auto map = [&](Pt p) { return Pt{a * p.x + c * p.y + e, b * p.x + d * p.y + f}; };
  // The square root of the area factor scales radii and line widths. It is exact for turns,
  // mirrors and even scaling: doubling gives a determinant of 4 and a factor of 2. An uneven
  // stretch of 4 by 1 also gives 2, and circles stay circles. The absolute value keeps a mirror,
  // whose determinant is negative, from breaking the root.
  double scale = std::sqrt(std::abs(a * d - b * c));
  Art out;
  out.width = art.width;
  out.height = art.height;
  // Each shape is copied on purpose, so the source drawing is left unchanged.
  for (Shape s : art.shapes) {
    for (Poly& poly : s.contours)
      for (Pt& p : poly)
        p = map(p);
    s.centre = map(s.centre);
    s.radius *= scale;
    s.width *= scale;
    out.shapes.push_back(std::move(s));
  }
  return out;
}

Art rotated(const Art& art, Pt c, double angle) {
  double cs = std::cos(angle), sn = std::sin(angle);
  // The last two values move the centre back to where it was. A quarter turn about (24, 24) gives
  // offsets 48 and 0, which map (24, 24) to itself.
  return transformed(art, cs, sn, -sn, cs, c.x - c.x * cs + c.y * sn, c.y - c.x * sn - c.y * cs);
}

// x becomes 2 * axisX - x, so 62 mirrored about 60 lands on 58.
Art mirroredX(const Art& art, double axisX) { return transformed(art, -1, 0, 0, 1, 2 * axisX, 0); }
Art mirroredY(const Art& art, double axisY) { return transformed(art, 1, 0, 0, -1, 0, 2 * axisY); }

// The copies divide a full turn evenly, the first at `startAngle`; a count of zero gives an empty
// drawing of the same size.
Art radial(const Art& art, Pt c, int copies, double startAngle) {
  Art out;
  out.width = art.width;
  out.height = art.height;
  for (int i = 0; i < copies; ++i)
    out.add(rotated(art, c, startAngle + 2 * kPi * i / copies));
  return out;
}

// The original is kept and its mirror image added after it, so parts lying on the axis end up
// there twice.
Art symmetricX(const Art& art, double axisX) {
  Art out = art;
  out.add(mirroredX(art, axisX));
  return out;
}

Art symmetricY(const Art& art, double axisY) {
  Art out = art;
  out.add(mirroredY(art, axisY));
  return out;
}

namespace {
// Control points of the Catmull-Rom segment p1 -> p2.
void catmull(Pt p0, Pt p1, Pt p2, Pt p3, Pt& c1, Pt& c2) {
  // The spline's tangent at p1 is half of p2 - p0, and a Bezier control point lies a third of the
  // tangent away, hence one sixth.
  c1 = p1 + (p2 - p0) * (1.0 / 6.0);
  c2 = p2 - (p3 - p1) * (1.0 / 6.0);
}
Pt bez(Pt p0, Pt p1, Pt p2, Pt p3, double t) {
  double u = 1 - t;
  return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}
Pt at(const Poly& p, long i, bool closed) {
  long n = long(p.size());
  // Closed outlines wrap round and open ones repeat their end points as the missing neighbours.
  // The second remainder is needed because % keeps the sign in C++: for i = -1 and n = 5 it turns
  // -1 into 4. The list must not be empty.
  if (closed)
    return p[std::size_t(((i % n) + n) % n)];
  return p[std::size_t(std::clamp(i, 0L, n - 1))];
}
} // namespace

Poly flatten(const Poly& poly, Join join, bool closed, int steps) {
  // Two points cannot bend, so they are treated as straight whatever the join. In both branches a
  // closed result ends with its first point repeated, which evenlySpaced() relies on.
  if (join == Join::Straight || poly.size() < 3) {
    Poly out = poly;
    if (closed && !poly.empty())
      out.push_back(poly.front());
    return out;
  }
  Poly out;
  long n = long(poly.size());
  long segs = closed ? n : n - 1;
  out.push_back(poly[0]);
  for (long i = 0; i < segs; ++i) {
    Pt c1, c2;
    catmull(at(poly, i - 1, closed), at(poly, i, closed), at(poly, i + 1, closed),
            at(poly, i + 2, closed), c1, c2);
    for (int s = 1; s <= steps; ++s)
      out.push_back(bez(at(poly, i, closed), c1, c2, at(poly, i + 1, closed), double(s) / steps));
  }
  return out;
}

void Box::add(Pt p, double pad) {
  x0 = std::min(x0, p.x - pad);
  y0 = std::min(y0, p.y - pad);
  x1 = std::max(x1, p.x + pad);
  y1 = std::max(y1, p.y + pad);
}

Box bounds(const Art& art) {
  Box box;
  for (const Shape& s : art.shapes) {
    if (s.kind == Kind::Circle) {
      // A ring's line straddles its radius, so half its width lies outside.
      double r = s.radius + (s.filled ? 0 : s.width / 2);
      box.add(s.centre, r);
      continue;
    }
    // toSvg() gives strokes round caps and joins, so they reach no further than half their width
    // from the line, even at sharp corners.
    double pad = s.kind == Kind::Stroke ? s.width / 2 : 0;
    bool closed = s.kind == Kind::Fill || s.closed;
    for (const Poly& poly : s.contours)
      for (Pt p : flatten(poly, s.join, closed))
        box.add(p, pad);
  }
  return box;
}

void fitInto(Art& art, double canvasW, double canvasH, double margin) {
  Box b = bounds(art);
  if (b.empty())
    return;
  double w = b.x1 - b.x0, h = b.y1 - b.y0;
  // The smaller ratio wins, so the drawing keeps its proportions and fits both ways. Bounds of 100
  // by 10 on a 120 by 24 canvas with margin 1 allow 1.18 and 2.2, and 1.18 is used. The tiny
  // minimum avoids dividing by zero for a drawing without width or height.
  double s = std::min((canvasW - 2 * margin) / std::max(w, 1e-6),
                      (canvasH - 2 * margin) / std::max(h, 1e-6));
  double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
  // Scales about the origin, then moves the middle of the bounds to the middle of the canvas. Line
  // widths scale too, so the measured margin still holds.
  Art out = transformed(art, s, 0, 0, s, canvasW / 2 - cx * s, canvasH / 2 - cy * s);
  out.width = canvasW;
  out.height = canvasH;
  art = std::move(out);
}

Poly cubic(Pt p0, Pt p1, Pt p2, Pt p3, int steps) {
  Poly out;
  for (int i = 0; i <= steps; ++i)
    out.push_back(bez(p0, p1, p2, p3, double(i) / steps));
  return out;
}

Poly leafShape(Pt base, Pt tip, double w, double bulge, double tipSharp, int steps) {
  Pt axis = tip - base;
  Pt n = perp(normalised(axis));
  Poly left, right;
  // Both ends are left out here and added once below, where the two sides meet.
  for (int i = 1; i < steps; ++i) {
    double t = double(i) / steps;
    // A bump whose peak sits at `bulge`, rounder at the base, sharper at the tip.
    double u = t < bulge ? t / bulge : (1 - t) / (1 - bulge);
    double shape =
        t < bulge ? std::sin(u * kPi / 2) : std::pow(std::sin(u * kPi / 2), 0.5 + tipSharp);
    double hw = w * shape;
    Pt c = base + axis * t;
    left.push_back(c + n * hw);
    right.push_back(c - n * hw);
  }
  Poly out;
  out.push_back(base);
  out.insert(out.end(), left.begin(), left.end());
  out.push_back(tip);
  // The right side is added backwards so that the outline runs up one side and down the other
  // without crossing itself.
  for (std::size_t i = right.size(); i-- > 0;)
    out.push_back(right[i]);
  return out;
}

Poly spiral(Pt c, double r0, double r1, double a0, double turns, int steps) {
  Poly out;
  for (int i = 0; i <= steps; ++i) {
    double t = double(i) / steps;
    // The radius changes evenly with the angle. A negative `turns` winds the other way.
    double r = r0 + (r1 - r0) * t;
    out.push_back(c + polar(r, a0 + turns * 2 * kPi * t));
  }
  return out;
}

Poly circlePoly(Pt c, double r, int steps) {
  // Stops one step short of a full turn, since the start point would otherwise appear twice in a
  // closed contour.
  Poly out;
  for (int i = 0; i < steps; ++i)
    out.push_back(c + polar(r, 2 * kPi * i / steps));
  return out;
}

Poly regularPolygon(Pt c, double r, int n, double rotation) {
  Poly out;
  for (int i = 0; i < n; ++i)
    out.push_back(c + polar(r, rotation + 2 * kPi * i / n));
  return out;
}

Poly starPoly(Pt c, double outer, double inner, int points, double rotation) {
  Poly out;
  // Tips and notches alternate at half the spacing of the tips, beginning with a tip at
  // `rotation`; six points give twelve vertices, 30 degrees apart.
  for (int i = 0; i < 2 * points; ++i)
    out.push_back(c + polar(i % 2 == 0 ? outer : inner, rotation + kPi * i / points));
  return out;
}

std::uint64_t Rng::next() {
  // This is the SplitMix64 generator. Unsigned arithmetic wraps by definition, so the same
  // starting state yields the same sequence on any platform.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
double Rng::uniform(double lo, double hi) {
  // The top 53 bits are as many as a double holds exactly, so the fraction runs from 0 up to but
  // not including 1.
  return lo + (hi - lo) * double(next() >> 11) / double(1ULL << 53);
}
// Both ends can be returned. `hi` must not be less than `lo`: one below would make the divisor
// zero.
int Rng::range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
// Since the draw stays below 1, a chance of 0 never succeeds and a chance of 1 always does.
bool Rng::chance(double p) { return uniform(0, 1) < p; }

namespace {
std::string num(double v, int decimals = 2) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Shortens "1.50" to "1.5" and "2.00" to "2". `decimals` must be at least 1: without a decimal
  // point the loop would eat the zeros of a whole number such as 10.
  while (!s.empty() && s.back() == '0')
    s.pop_back();
  if (!s.empty() && s.back() == '.')
    s.pop_back();
  // Small negative values round to "-0.00", which is trimmed to "-0" by now.
  if (s == "-0")
    s = "0";
  return s;
}
// A tenth of a unit is a fifth of a pixel at twice the drawing's size: finer adds bytes, not
// detail.
std::string pt(Pt p) { return num(p.x, 1) + " " + num(p.y, 1); }

std::string pathData(const Poly& poly, Join join, bool closed) {
  // Needs at least one point; toSvg() skips empty contours before calling.
  std::string d = "M" + pt(poly[0]);
  if (join == Join::Straight || poly.size() < 3) {
    for (std::size_t i = 1; i < poly.size(); ++i)
      d += "L" + pt(poly[i]);
  } else {
    long n = long(poly.size());
    // The spline goes out as exact cubic segments, not samples. A closed outline has one more
    // segment, which returns to the start before the Z.
    long segs = closed ? n : n - 1;
    for (long i = 0; i < segs; ++i) {
      Pt c1, c2;
      catmull(at(poly, i - 1, closed), at(poly, i, closed), at(poly, i + 1, closed),
              at(poly, i + 2, closed), c1, c2);
      d += "C" + pt(c1) + " " + pt(c2) + " " + pt(at(poly, i + 1, closed));
    }
  }
  if (closed)
    d += "Z";
  return d;
}
} // namespace

std::string toSvg(const Art& art) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    num(std::round(art.width)) + "\" height=\"" + num(std::round(art.height)) +
                    "\" viewBox=\"0 0 " + num(std::round(art.width)) + " " +
                    num(std::round(art.height)) + "\">";
  const auto& shapes = art.shapes;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
    out += "\n  ";
    if (s.kind == Kind::Circle) {
      out += "<circle cx=\"" + num(s.centre.x) + "\" cy=\"" + num(s.centre.y) + "\" r=\"" +
             num(s.radius) + "\"";
      if (s.filled)
        out += " fill=\"currentColor\"/>";
      else
        out += " fill=\"none\" stroke=\"currentColor\" stroke-width=\"" + num(s.width) + "\"/>";
      continue;
    }
    std::string d;
    // All contours of a shape go into one path, which is what lets the even-odd rule see them
    // together.
    for (const Poly& poly : s.contours)
      if (!poly.empty())
        d += pathData(poly, s.join, s.kind == Kind::Fill || s.closed);
    if (s.kind == Kind::Stroke) {
      // Strokes of one weight share a path element: subpaths do not interact when stroked
      // (fills are kept apart, where the winding of overlapping pieces would matter).
      while (i + 1 < shapes.size() && shapes[i + 1].kind == Kind::Stroke &&
             shapes[i + 1].width == s.width) {
        // Moving `i` on here keeps the outer loop from writing the merged shape again. Only
        // neighbours are merged, so the drawing order does not change.
        const Shape& next = shapes[++i];
        for (const Poly& poly : next.contours)
          if (!poly.empty())
            d += pathData(poly, next.join, next.closed);
      }
    }
    out += "<path d=\"" + d + "\"";
    if (s.kind == Kind::Fill) {
      out += " fill=\"currentColor\"";
      if (s.evenOdd)
        out += " fill-rule=\"evenodd\"";
      out += "/>";
    } else {
      out += " fill=\"none\" stroke=\"currentColor\" stroke-width=\"" + num(s.width) +
             "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
    }
  }
  out += "\n</svg>\n";
  return out;
}

} // namespace ornaments

namespace ornaments {
Poly curl(Pt start, double heading, double length, double k0, double k1, int steps) {
  Poly out{start};
  double ds = length / steps, theta = heading;
  Pt p = start;
  for (int i = 0; i < steps; ++i) {
    // Curvature is read at the middle of each step. As it changes evenly along the line, the steps
    // then add up to the exact total turn, the mean of k0 and k1 times the length, however many
    // there are.
    double s = (i + 0.5) * ds;
    double k = k0 + (k1 - k0) * s / length;
    theta += k * ds;
    p = p + polar(ds, theta);
    out.push_back(p);
  }
  return out;
}

double arcLength(const Poly& line) {
  double l = 0;
  for (std::size_t i = 1; i < line.size(); ++i)
    l += len(line[i] - line[i - 1]);
  return l;
}

// Points are spaced along the line itself, across its corners, and both ends are meant to survive.
// `step` must be above zero, or the inner loop would not advance.
Poly resample(const Poly& line, double step) {
  if (line.size() < 2)
    return line;
  Poly out{line.front()};
  double carry = 0;
  for (std::size_t i = 1; i < line.size(); ++i) {
    Pt a = line[i - 1], b = line[i];
    // `carry` is the distance already covered since the last point placed. With step 3 and two
    // segments of length 4, the first places a point at 3 and carries 1, so the second places its
    // point 2 along, at 6.
    double l = len(b - a), pos = step - carry;
    while (pos <= l) {
      out.push_back(lerp(a, b, pos / l));
      pos += step;
    }
    carry = l - (pos - step);
  }
  // The line has to finish on its true end. A remainder of more than 0.3 steps earns its own
  // point; a shorter one moves the last point instead, which avoids a tiny final segment.
  if (len(out.back() - line.back()) > step * 0.3)
    out.push_back(line.back());
  else
    out.back() = line.back();
  return out;
}
} // namespace ornaments

namespace ornaments {
namespace {
// Marks in `keep` the points needed to stay within `tol` of the line. The caller marks both ends,
// as only points between them are examined.
void douglasPeucker(const Poly& p, std::size_t i, std::size_t j, double tol,
                    std::vector<bool>& keep) {
  if (j <= i + 1)
    return;
  Pt a = p[i], b = p[j], ab = b - a;
  double l = len(ab), best = -1;
  std::size_t at = i;
  for (std::size_t k = i + 1; k < j; ++k) {
    Pt ap = p[k] - a;
    // The cross product divided by the chord's length is the distance from the chord. When both
    // ends coincide there is no chord, so the distance to that point is used.
    double d = l > 1e-9 ? std::abs(ab.x * ap.y - ab.y * ap.x) / l : len(ap);
    if (d > best) {
      best = d;
      at = k;
    }
  }
  // The farthest point stays and splits the run in two; if even that one is within tolerance,
  // everything between the ends is dropped.
  if (best > tol) {
    keep[at] = true;
    douglasPeucker(p, i, at, tol, keep);
    douglasPeucker(p, at, j, tol, keep);
  }
}
Poly simplified(const Poly& p, double tol, bool closed) {
  // Triangles, rectangles and other outlines of up to four points have nothing to spare.
  if (p.size() < 5)
    return p;
  std::vector<bool> keep(p.size(), false);
  std::size_t last = p.size() - 1;
  keep[0] = keep[last] = true;
  if (closed) {
    // Split a closed contour at its farthest point from the start so both halves are open runs.
    std::size_t far = 0;
    double best = -1;
    for (std::size_t k = 1; k < p.size(); ++k)
      if (len(p[k] - p[0]) > best) {
        best = len(p[k] - p[0]);
        far = k;
      }
    keep[far] = true;
    douglasPeucker(p, 0, far, tol, keep);
    douglasPeucker(p, far, last, tol, keep);
  } else {
    douglasPeucker(p, 0, last, tol, keep);
  }
  Poly out;
  for (std::size_t k = 0; k < p.size(); ++k)
    if (keep[k])
      out.push_back(p[k]);
  return out;
}
} // namespace

// Catmull-Rom through unevenly spaced points wobbles, so smooth contours are resampled at an
// even step between their corners (where the outline turns sharply) instead of thinned.
Poly evenlySpaced(const Poly& source, double step, bool closed) {
  // Sample the spline itself, not the polygon under it, so the new points stay on the curve.
  Poly p = flatten(source, Join::Smooth, closed, 8);
  // flatten() repeats the start of a closed outline. The copy is removed because the indexing
  // below wraps round by itself.
  if (closed && p.size() > 1)
    p.pop_back();
  std::size_t n = p.size();
  if (n < 4)
    return p;
  std::vector<bool> corner(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    // The ends of an open line count as corners, which also keeps the wrapped neighbours below
    // from being used for them.
    if (!closed && (i == 0 || i + 1 == n)) {
      corner[i] = true;
      continue;
    }
    Pt a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
    Pt u = normalised(b - a), v = normalised(c - b);
    // Coinciding neighbours have no direction to compare, so such a point is not taken for a
    // corner.
    if (len(b - a) < 1e-9 || len(c - b) < 1e-9)
      continue;
    // The dot product of unit directions is the cosine of the turn, so this marks turns sharper
    // than 0.35 radians, about 20 degrees.
    if (u.x * v.x + u.y * v.y < std::cos(0.35))
      corner[i] = true;
  }
  std::size_t first = 0;
  if (closed) {
    // A closed outline starts at a corner, so that no run between corners is split by the start. A
    // loop without corners is cut at point 0 instead.
    while (first < n && !corner[first])
      ++first;
    if (first == n)
      first = 0, corner[0] = true;
  }
  Poly out;
  // A closed outline takes n steps, the last of which returns to `first`; an open one ends at its
  // last point.
  std::size_t count = closed ? n : n - 1;
  Poly run{p[first]};
  auto flush = [&]() {
    double l = arcLength(run), turn = 0;
    for (std::size_t i = 1; i + 1 < run.size(); ++i) {
      Pt u = run[i] - run[i - 1], v = run[i + 1] - run[i];
      // The angle between neighbouring steps is summed without its sign, so bends in opposite
      // directions add up instead of cancelling.
      if (len(u) > 1e-9 && len(v) > 1e-9)
        turn += std::abs(std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y));
    }
    // A spline point every 0.4 radians of turning holds a curve; straighter runs need few.
    int pieces = std::max({1, int(std::ceil(turn / 0.4)), int(std::ceil(l / (step * 3)))});
    // The spacing is stretched to divide the run evenly. With step 1.92, a run of length 10
    // turning by pi needs 8 pieces for the turn and 2 for the length, so 8 are used.
    Poly even = resample(run, l / pieces);
    // The last point is held back because the next run begins with it. In a closed outline the
    // final one is the starting point, already present; an open line has its end added after the
    // loop.
    out.insert(out.end(), even.begin(), even.end() - 1);
    run = {run.back()};
  };
  for (std::size_t k = 1; k <= count; ++k) {
    std::size_t i = (first + k) % n;
    run.push_back(p[i]);
    if (corner[i] || k == count)
      flush();
  }
  if (!closed)
    out.push_back(p.back());
  return out;
}

void simplify(Art& art, double tolerance) {
  for (Shape& s : art.shapes) {
    if (s.kind == Kind::Circle)
      continue;
    bool closed = s.kind == Kind::Fill || s.closed;
    // At tolerance 0.06, smooth contours get a base step of 1.92 and straight ones are thinned to
    // within 0.03. Straight contours must not be resampled, as points spaced evenly would add
    // nothing to them.
    for (Poly& poly : s.contours)
      poly = s.join == Join::Smooth ? evenlySpaced(poly, tolerance * 32, closed)
                                    : simplified(poly, tolerance / 2, closed);
  }
}
} // namespace ornaments
