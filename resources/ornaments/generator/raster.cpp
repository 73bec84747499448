/*
 * Turns a drawing into a small grid of ink coverage and measures how far two such grids differ.
 * rasterise flattens each shape and marks cells in a finer one-bit grid, by scanline for fills and
 * by distance to the line for strokes, then averages blocks of cells into pixels. The drawing must
 * already lie within its canvas, since cells outside it are dropped. difference works on the
 * finished rasters alone.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace ornaments {
namespace {

constexpr int kSub = 4;

struct Grid {
  int w, h;
  double scale;
  std::vector<unsigned char> bits;
  // Marking a cell twice changes nothing, so overlapping shapes do not add up to more than full
  // ink.
  void set(int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y < h)
      bits[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
  }
};

// Only consecutive points form edges, so each contour must arrive with its closing point included.
void fillContours(Grid& g, const std::vector<Poly>& contours, bool evenOdd) {
  struct Edge {
    Pt a, b;
    int dir;
  };
  std::vector<Edge> edges;
  for (const Poly& c : contours) {
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
      Pt a = c[i] * g.scale, b = c[i + 1] * g.scale;
      if (a.y == b.y)
        continue;
      edges.push_back(a.y < b.y ? Edge{a, b, 1} : Edge{b, a, -1});
    }
  }
  std::vector<std::pair<double, int>> xs;
  for (int y = 0; y < g.h; ++y) {
    double sy = y + 0.5;
    xs.clear();
    for (const Edge& e : edges) {
      // The upper end counts and the lower end does not, so a vertex shared by two edges of a
      // descending line gives one crossing, not two.
      if (sy < e.a.y || sy >= e.b.y)
        continue;
      double t = (sy - e.a.y) / (e.b.y - e.a.y);
      xs.push_back({e.a.x + t * (e.b.x - e.a.x), e.dir});
    }
    std::sort(xs.begin(), xs.end());
    int winding = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      winding += xs[i].second;
      bool inside = evenOdd ? ((i + 1) % 2 == 1) : winding != 0;
      if (!inside)
        continue;
      // Selects cells whose centres lie in the span: crossings at 2.2 and 5.7 give cells 2 to 5,
      // with centres 2.5 to 5.5.
      int x0 = int(std::ceil(xs[i].first - 0.5)), x1 = int(std::floor(xs[i + 1].first - 0.5));
      for (int x = x0; x <= x1; ++x)
        g.set(x, y);
    }
  }
}

void strokeLine(Grid& g, const Poly& line, double width) {
  double r = width * g.scale / 2;
  // A floor of half a cell keeps hairlines from slipping between cell centres.
  r = std::max(r, 0.5);
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    Pt a = line[i] * g.scale, b = line[i + 1] * g.scale;
    int x0 = int(std::floor(std::min(a.x, b.x) - r)), x1 = int(std::ceil(std::max(a.x, b.x) + r));
    int y0 = int(std::floor(std::min(a.y, b.y) - r)), y1 = int(std::ceil(std::max(a.y, b.y) + r));
    Pt ab = b - a;
    double l2 = ab.x * ab.x + ab.y * ab.y;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        Pt p{x + 0.5, y + 0.5};
        // Clamping t to the segment gives round caps and joints; a zero-length segment becomes a
        // dot.
        double t =
            l2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0;
        if (len(p - (a + ab * t)) <= r)
          g.set(x, y);
      }
  }
}

} // namespace

double Raster::ink() const {
  double s = 0;
  for (float c : coverage)
    s += c;
  return s;
}

Raster rasterise(const Art& art, int size) {
  double scale = size / std::max(art.width, art.height);
  Raster out;
  out.width = std::max(1, int(std::lround(art.width * scale)));
  // A 120x24 drawing at size 32 becomes 32x6 pixels, sampled on a 128x24 grid. The floor of 1
  // keeps very thin drawings from vanishing.
  out.height = std::max(1, int(std::lround(art.height * scale)));
  Grid g{out.width * kSub, out.height * kSub, scale * kSub, {}};
  g.bits.assign(std::size_t(g.w) * std::size_t(g.h), 0);
  for (const Shape& s : art.shapes) {
    if (s.kind == Kind::Circle) {
      Poly c = circlePoly(s.centre, s.radius, 64);
      if (s.filled)
        fillContours(g, {flatten(c, Join::Straight, true)}, false);
      else
        strokeLine(g, flatten(c, Join::Straight, true), s.width);
    } else if (s.kind == Kind::Fill) {
      std::vector<Poly> flat;
      for (const Poly& p : s.contours)
        flat.push_back(flatten(p, s.join, true));
      fillContours(g, flat, s.evenOdd);
    } else {
      for (const Poly& p : s.contours)
        strokeLine(g, flatten(p, s.join, s.closed), s.width);
    }
  }
  out.coverage.assign(std::size_t(out.width) * std::size_t(out.height), 0.f);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.bits[std::size_t(y) * std::size_t(g.w) + std::size_t(x)])
        out.coverage[std::size_t(y / kSub) * std::size_t(out.width) + std::size_t(x / kSub)] +=
            1.f / (kSub * kSub);
  return out;
}

// Sums over the union of both canvases, so ink outside the smaller one counts in full. Two
// drawings of equal ink that never overlap score 2, not 1; two empty ones score 0.
double difference(const Raster& a, const Raster& b) {
  int w = std::max(a.width, b.width), h = std::max(a.height, b.height);
  auto sample = [](const Raster& r, int w, int h, int x, int y) -> float {
    int ox = (w - r.width) / 2, oy = (h - r.height) / 2;
    int rx = x - ox, ry = y - oy;
    if (rx < 0 || ry < 0 || rx >= r.width || ry >= r.height)
      return 0.f;
    return r.coverage[std::size_t(ry) * std::size_t(r.width) + std::size_t(rx)];
  };
  double diff = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      diff += std::abs(sample(a, w, h, x, y) - sample(b, w, h, x, y));
  double ink = std::max(a.ink(), b.ink());
  return ink > 0 ? diff / ink : 0;
}

} // namespace ornaments
