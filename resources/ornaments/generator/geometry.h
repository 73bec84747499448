#pragma once
// Vector geometry for the ornament art: points, smooth contours, strokes and circles, plus the
// few transforms the drawing routines compose with (rotation, mirroring, radial repetition).
// Everything is drawn in absolute coordinates; the SVG writer emits no transforms.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ornaments {

inline constexpr double kPi = 3.14159265358979323846;

struct Pt {
  double x = 0;
  double y = 0;
};
inline Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
inline Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline Pt operator*(Pt a, double s) { return {a.x * s, a.y * s}; }
inline double len(Pt a) { return std::hypot(a.x, a.y); }
inline Pt normalised(Pt a) {
  double l = len(a);
  return l > 1e-12 ? Pt{a.x / l, a.y / l} : Pt{0, 0};
}
inline Pt perp(Pt a) { return {-a.y, a.x}; }
inline Pt polar(double r, double angle) { return {r * std::cos(angle), r * std::sin(angle)}; }
inline Pt lerp(Pt a, Pt b, double t) { return a + (b - a) * t; }

using Poly = std::vector<Pt>;

/// How a contour's points are joined: straight edges, or a Catmull-Rom spline through them
/// (written as cubic Béziers).
enum class Join { Straight, Smooth };

enum class Kind { Fill, Stroke, Circle };

struct Shape {
  Kind kind = Kind::Fill;
  std::vector<Poly> contours; // Fill: closed contours; Stroke: one open or closed line
  Join join = Join::Smooth;
  bool closed = true;   // Stroke only
  bool evenOdd = false; // Fill only: holes by even-odd
  double width = 0;     // Stroke and outlined circle
  Pt centre;            // Circle
  double radius = 0;    // Circle
  bool filled = true;   // Circle
};

struct Art {
  double width = 48;
  double height = 48;
  std::vector<Shape> shapes;

  void fill(Poly contour, Join join = Join::Smooth);
  void fillEvenOdd(std::vector<Poly> contours, Join join = Join::Smooth);
  void stroke(Poly line, double width, Join join = Join::Smooth, bool closed = false);
  void disc(Pt centre, double radius);
  void ring(Pt centre, double radius, double width);
  void add(const Art& other);
};

// Transforms of shapes and whole drawings.
Pt rotateAbout(Pt p, Pt centre, double angle);
Art transformed(const Art& art, double a, double b, double c, double d, double e, double f);
Art rotated(const Art& art, Pt centre, double angle);
Art mirroredX(const Art& art, double axisX);
Art mirroredY(const Art& art, double axisY);
/// `copies` copies of `art` turned about `centre` at equal angles.
Art radial(const Art& art, Pt centre, int copies, double startAngle = 0);
/// `art` plus its mirror image about the vertical line x = axisX.
Art symmetricX(const Art& art, double axisX);
Art symmetricY(const Art& art, double axisY);

/// The flattened form of a contour: what the rasteriser and the bounding box use.
Poly flatten(const Poly& poly, Join join, bool closed, int stepsPerSegment = 6);

struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  void add(Pt p, double pad = 0);
  bool empty() const { return x1 < x0; }
};
Box bounds(const Art& art);

/// Scales and moves `art` so that its ink fills the canvas less `margin` on every side, centred;
/// stroke widths scale with it so that proportions hold.
void fitInto(Art& art, double canvasW, double canvasH, double margin);

// Building blocks shared by the drawing routines.

/// Points of a cubic Bézier, end points included.
Poly cubic(Pt p0, Pt p1, Pt p2, Pt p3, int steps = 16);
/// A closed outline around a centre line whose width at parameter t (0..1) is `w(t)`.
template <class F> Poly taper(const Poly& line, F w) {
  Poly left, right;
  std::size_t n = line.size();
  for (std::size_t i = 0; i < n; ++i) {
    Pt a = line[i == 0 ? 0 : i - 1];
    Pt b = line[i + 1 < n ? i + 1 : n - 1];
    Pt nrm = perp(normalised(b - a));
    double t = n > 1 ? double(i) / double(n - 1) : 0;
    double hw = w(t) / 2;
    left.push_back(line[i] + nrm * hw);
    right.push_back(line[i] - nrm * hw);
  }
  Poly out = left;
  for (std::size_t i = right.size(); i-- > 0;)
    out.push_back(right[i]);
  return out;
}
/// A leaf or petal between `base` and `tip`: half-width `w` at its widest, `bulge` in 0..1 moves
/// the widest point toward the tip; `tipSharp` in 0..1 sharpens the tip.
Poly leafShape(Pt base, Pt tip, double w, double bulge = 0.45, double tipSharp = 0.6,
               int steps = 14);
/// An Archimedean-like spiral curl from `start`, turning `turns` times, shrinking to `endRadius`.
Poly spiral(Pt centre, double r0, double r1, double a0, double turns, int steps = 48);
Poly circlePoly(Pt c, double r, int steps = 48);
Poly regularPolygon(Pt c, double r, int n, double rotation);
Poly starPoly(Pt c, double outer, double inner, int points, double rotation);

/// SplitMix64: a random source that gives the same sequence on every platform.
class Rng {
public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform(double lo, double hi);
  int range(int lo, int hiInclusive);
  bool chance(double p);

private:
  std::uint64_t state_;
};

/// The drawing as an SVG document: SVG namespace, integer width and height, a viewBox, paths and
/// circles only, fill and stroke currentColor or none.
std::string toSvg(const Art& art);

} // namespace ornaments

namespace ornaments {
/// A curve whose curvature runs linearly from k0 to k1 along its length (an Euler spiral):
/// the natural shape of a calligraphic flourish ending in a curl.
Poly curl(Pt start, double heading, double length, double k0, double k1, int steps = 60);
/// Points every `step` units along a polyline.
Poly resample(const Poly& line, double step);
double arcLength(const Poly& line);
} // namespace ornaments

namespace ornaments {
/// Drops points that lie within `tolerance` of the line through their neighbours
/// (Douglas-Peucker), for every contour of the drawing. Keeps the files small.
void simplify(Art& art, double tolerance);
} // namespace ornaments
