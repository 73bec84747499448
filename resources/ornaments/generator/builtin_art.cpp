// The art of the built-in SVG ornaments that builtin.json carries inline (the hand-made sigil,
// flourish and grid, and the named SVG definitions). Their ids and metadata live in the JSON.

#include "builtin_art.h"

#include "motifs.h"

#include <algorithm>

namespace ornaments {
namespace {

// Centre of the 48 by 48 canvases.
const Pt kC{24, 24};

Art canvas(double w, double h) {
  Art a;
  a.width = w;
  a.height = h;
  return a;
}

/// A ring drawn as arcs, leaving out short windows where another strand passes over it.
void ringWithGaps(Art& a, Pt c, double r, double w, const std::vector<double>& gapAngles,
                  double gapHalf) {
  std::vector<double> gaps = gapAngles;
  for (double& g : gaps)
    g = std::remainder(g, 2 * kPi);
  Poly run;
  const int steps = 160;
  std::vector<Poly> runs;
  for (int i = 0; i <= steps; ++i) {
    // Samples run from -pi to pi in steps of 2.25 degrees, so the first and last fall on the same
    // point of the ring.
    double ang = -kPi + 2 * kPi * i / steps;
    bool hidden = false;
    // Taking the remainder of the difference gives the shorter way round, so a window lying across
    // the -pi/pi seam hides samples on both sides of it.
    for (double g : gaps)
      if (std::abs(std::remainder(ang - g, 2 * kPi)) < gapHalf)
        hidden = true;
    if (hidden) {
      // A lone point between two windows has no length to stroke and is dropped.
      if (run.size() > 1)
        runs.push_back(run);
      run.clear();
    } else {
      run.push_back(c + polar(r, ang));
    }
  }
  if (run.size() > 1) {
    // When the ring is visible at the seam, the last run ends where the first begins. They are
    // joined into one, without the shared point, so the line does not break there. With no gaps at
    // all the list is still empty and the whole ring is kept as one run.
    if (!runs.empty() && len(runs.front().front() - run.back()) < 1e-6) {
      run.insert(run.end(), runs.front().begin() + 1, runs.front().end());
      runs.front() = run;
    } else {
      runs.push_back(run);
    }
  }
  for (Poly& p : runs)
    a.stroke(p, w, Join::Smooth);
}

Art sigil() {
  Art a = canvas(48, 48);
  a.ring(kC, 21, 1.6);
  a.ring(kC, 8, 1.4);
  for (int k = 0; k < 4; ++k) {
    // Four full diameters, 45 degrees apart: even k gives the heavier upright and level lines, odd
    // k the thin diagonals whose ends carry the discs below.
    double ang = k * kPi / 4;
    a.stroke({kC + polar(21, ang), kC + polar(21, ang + kPi)}, k % 2 ? 1.0 : 1.4, Join::Straight);
  }
  for (int k = 0; k < 4; ++k)
    a.disc(kC + polar(21, kPi / 4 + k * kPi / 2), 1.8);
  return a;
}

Art curledFlourish() {
  Art half = canvas(120, 24);
  // The curvature rises from -0.05 to 0.42, so the arm first leans one way and then coils the
  // other. Its mean, 0.185, over a length of 52 turns the line by about 9.6 radians, roughly one
  // and a half turns.
  Poly arm = curl({62, 12}, -0.35, 52, -0.05, 0.42, 70);
  half.fill(taper(arm, Pen{0.8, 2.6, 0.0}));
  // Mirrored before the disc is added, since anything already on the axis would be drawn twice.
  Art a = symmetricX(half, 60);
  a.disc({60, 12}, 2.4);
  return a;
}

Art grid() {
  Art a = canvas(120, 24);
  a.stroke({{20, 12}, {100, 12}}, 1.2, Join::Straight);
  for (int k = 0; k <= 10; ++k) {
    double x = 20 + k * 8;
    // k = 5 is x = 60, the middle of the square drawn last, so no tick is needed there.
    if (k == 5)
      continue;
    double h = k % 2 ? 3 : 5;
    a.stroke({{x, 12 - h}, {x, 12 + h}}, 1.0, Join::Straight);
  }
  a.fill({{56, 8}, {64, 8}, {64, 16}, {56, 16}}, Join::Straight);
  return a;
}

Art lotus() {
  Art a = canvas(48, 48);
  Pt base{24, 38};
  a.fill(leafShape(base, {24, 5}, 5.2, 0.5, 0.8));
  for (int side : {-1, 1}) {
    a.stroke(leafShape(base + Pt{side * 2.0, -1}, {24 + side * 13.0, 9}, 4.4, 0.5, 0.8), 1.4,
             Join::Smooth, true);
    a.fill(leafShape(base + Pt{side * 3.0, 0}, {24 + side * 21.0, 25}, 3.4, 0.5, 0.8));
  }
  Poly water;
  // Each wave takes six samples, so the 24 steps draw four waves.
  for (int i = 0; i <= 24; ++i)
    water.push_back({8 + 32.0 * i / 24, 43 + 1.1 * std::sin(i * kPi / 3)});
  a.stroke(water, 1.3);
  return a;
}

Art palmette() {
  Art a = canvas(48, 48);
  Pt base{24, 34};
  const int lobes = 9;
  for (int k = 0; k < lobes; ++k) {
    // `off` runs from -4 to 4. The lobes therefore fan out 1.2 radians to either side of upright,
    // and their tips lie 25 units from the base in the middle but 17 at the outermost.
    double off = k - (lobes - 1) / 2.0;
    double ang = -kPi / 2 + off * 0.3;
    double l = 25 - std::abs(off) * 2.0;
    a.fill(leafShape(base + polar(3, ang), base + polar(l, ang), 1.9, 0.62, 0.25));
  }
  Art volute;
  volute.fill(taper(curl({24, 37}, kPi, 15, 0.05, 0.8, 40), Fade{2.4, 0.6}));
  a.add(symmetricX(volute, 24));
  a.fill(diamond({24, 41}, 2.4, 3.2), Join::Straight);
  return a;
}

Art ribbonFlourish() {
  Art a = canvas(120, 24);
  for (int strand = 0; strand < 2; ++strand) {
    Poly wave;
    for (int i = 0; i <= 80; ++i) {
      double x = 6 + 108.0 * i / 80;
      // The strands are mirror images about y = 12 and make one and a half waves, so they meet at
      // x = 6, 42, 78 and 114.
      wave.push_back({x, 12 + (strand ? -1 : 1) * 6 * std::sin((x - 6) / 108 * 3 * kPi)});
    }
    a.fill(taper(wave, Swell{0.4, strand ? 2.6 : 1.6}));
  }
  return a;
}

Art waveOrnament() {
  Art a = canvas(120, 24);
  Poly wave;
  for (int i = 0; i <= 96; ++i) {
    double x = 6 + 108.0 * i / 96;
    wave.push_back({x, 12 + 6 * std::sin((x - 6) / 108 * 4 * kPi)});
  }
  a.fill(taper(wave, Swell{0.5, 2.4}));
  return a;
}

Art interlacedRings() {
  Art a = canvas(120, 24);
  // The gap is half a window in radians: with radius 10 it hides 2.8 units of arc on each side of
  // a crossing.
  const double r = 10, w = 1.8, gap = 0.28;
  const double xs[] = {44, 60, 76};
  for (int i = 0; i < 3; ++i) {
    std::vector<double> gaps;
    // Each ring passes under its left neighbour at the top crossing and under its right
    // neighbour at the bottom one, so the three read as one chain.
    double d = 16, half = std::acos(d / 2 / r);
    // Centres 16 apart with radius 10 cross 8 units across and 6 up or down from each centre, so
    // `half` is acos(0.8), about 0.64. In each pair the right ring is broken at the lower crossing
    // and the left one at the upper, which leaves one unbroken ring at both.
    if (i > 0)
      gaps.push_back(kPi - half); // lower crossing with the left ring
    if (i < 2)
      gaps.push_back(-half); // upper crossing with the right ring
    ringWithGaps(a, {xs[i], 12}, r, w, gaps, gap);
  }
  return a;
}

Art asterism() {
  Art a = canvas(48, 48);
  const Pt centres[] = {{24, 12}, {12, 33}, {36, 33}};
  for (Pt c : centres)
    for (int k = 0; k < 6; ++k)
      a.fill(leafShape(c, c + polar(9, -kPi / 2 + k * kPi / 3), 2.2, 0.55, 0.3));
  return a;
}

Art ornamentalRule() {
  Art a = canvas(120, 24);
  Art right;
  // A two-point line is resampled to a point every 2 units so that the taper has points in between
  // to work on.
  right.fill(taper(resample(Poly{{66, 12}, {114, 12}}, 2), Fade{2.4, 0.3}));
  a.add(symmetricX(right, 60));
  a.fill(diamond({60, 12}, 5, 6), Join::Straight);
  return a;
}

Art arrowRule() {
  Art a = canvas(120, 24);
  a.stroke({{14, 12}, {106, 12}}, 1.4, Join::Straight);
  a.fill({{4, 12}, {16, 6}, {13, 12}, {16, 18}}, Join::Straight);
  a.fill({{116, 12}, {104, 6}, {107, 12}, {104, 18}}, Join::Straight);
  return a;
}

Art dottedChain() {
  Art a = canvas(120, 24);
  for (int k = 0; k < 11; ++k)
    a.disc({10 + k * 10.0, 12}, k % 2 ? 1.3 : 2.6);
  return a;
}

Art braidedRule() {
  Art a = canvas(120, 24);
  const double x0 = 6, x1 = 114, period = 18, w = 2.0;
  for (int strand = 0; strand < 2; ++strand) {
    // Crossings fall every half period; the strands take turns on top.
    Poly run;
    for (double x = x0; x <= x1 + 1e-9; x += 0.5) {
      double phase = (x - x0) / period * 2 * kPi;
      double y = 12 + (strand ? -1 : 1) * 5 * std::sin(phase);
      // Signed distance to the nearest crossing; crossings lie 9 units apart.
      double toCross = std::remainder(x - x0, period / 2);
      int crossing = int(std::round((x - x0) / (period / 2)));
      // Strand 0 goes under at odd crossings and strand 1 at even ones. At x = 15, crossing 1,
      // strand 0 loses its samples from 13 to 17 while strand 1 runs through. The meeting point at
      // the left end is left whole.
      bool under = (crossing + strand) % 2 == 1 && crossing > 0 && x < x1 - 1;
      if (under && std::abs(toCross) < 2.4) {
        if (run.size() > 1)
          a.stroke(run, w);
        run.clear();
        continue;
      }
      run.push_back({x, y});
    }
    if (run.size() > 1)
      a.stroke(run, w);
  }
  return a;
}

Art artDecoBar() {
  Art a = canvas(120, 24);
  a.fill({{52, 4}, {68, 4}, {68, 20}, {52, 20}}, Join::Straight);
  for (int side : {-1, 1}) {
    double x = 60 + side * 16;
    a.fill({{x - 4, 8}, {x + 4, 8}, {x + 4, 16}, {x - 4, 16}}, Join::Straight);
    // Multiplying by `side` mirrors the bar: 83 to 116 on the right, 37 to 4 on the left. The thin
    // lines above and below stop 10 units short of its outer end.
    double from = 60 + side * 23, to = 60 + side * 56;
    a.fill({{from, 10.6}, {to, 10.6}, {to, 13.4}, {from, 13.4}}, Join::Straight);
    a.fill({{from, 7}, {to - side * 10, 7}, {to - side * 10, 8}, {from, 8}}, Join::Straight);
    a.fill({{from, 16}, {to - side * 10, 16}, {to - side * 10, 17}, {from, 17}}, Join::Straight);
  }
  return a;
}

Art sixPointStar() {
  Art a = canvas(48, 48);
  // The inner radius is 22 divided by the square root of 3, which puts the edges in line as two
  // overlapping triangles. Another outer radius needs the inner one changed in proportion.
  Poly star = starPoly(kC, 22, 12.7, 6, -kPi / 2);
  // Under the even-odd rule the hexagon inside the star becomes a hole, in which the disc then
  // sits.
  a.fillEvenOdd({star, regularPolygon(kC, 8.5, 6, 0)}, Join::Straight);
  a.disc(kC, 3.4);
  return a;
}

Art sunOrnament() {
  Art a = canvas(48, 48);
  a.disc(kC, 9);
  for (int k = 0; k < 12; ++k) {
    // Long rays fall on even k, starting at the top. Their feet at radius 11 leave a gap of about
    // 2 around the disc.
    double ang = -kPi / 2 + k * kPi / 6, r1 = k % 2 ? 18 : 22;
    a.fill({kC + polar(11, ang - 0.17), kC + polar(r1, ang), kC + polar(11, ang + 0.17)},
           Join::Straight);
  }
  return a;
}

Art eclipse() {
  Art a = canvas(48, 48);
  a.ring(kC, 14, 1.8);
  Poly half;
  // The arc covers the right half from top to bottom; filling closes it along the vertical
  // diameter.
  for (int i = 0; i <= 30; ++i)
    half.push_back(kC + polar(14, -kPi / 2 + kPi * i / 30));
  a.fill(half, Join::Straight);
  for (int k = 0; k < 16; ++k) {
    double ang = k * kPi / 8;
    a.stroke({kC + polar(17.5, ang), kC + polar(k % 2 ? 20 : 22, ang)}, 1.2, Join::Straight);
  }
  return a;
}

} // namespace

std::vector<std::pair<std::string, Art>> builtinArt() {
  std::vector<std::pair<std::string, Art>> out{
      {"fantasy-sigil", sigil()},
      {"romance-flourish", curledFlourish()},
      {"scifi-grid", grid()},
      {"svg-lotus", lotus()},
      {"svg-palmette", palmette()},
      {"svg-ribbon-flourish", ribbonFlourish()},
      {"svg-wave-ornament", waveOrnament()},
      {"svg-interlaced-rings", interlacedRings()},
      {"svg-asterism", asterism()},
      {"svg-ornamental-rule", ornamentalRule()},
      {"svg-arrow-rule", arrowRule()},
      {"svg-dotted-chain", dottedChain()},
      {"svg-braided-rule", braidedRule()},
      {"svg-art-deco-bar", artDecoBar()},
      {"svg-six-point-star", sixPointStar()},
      {"svg-sun-ornament", sunOrnament()},
      {"svg-eclipse", eclipse()},
  };
  for (auto& [id, art] : out) {
    // The grid is drawn in the middle 80 by 20 of its canvas; the rest fill theirs.
    double margin = id == "scifi-grid" ? 0 : std::max(1.0, 0.04 * std::min(art.width, art.height));
    if (id != "scifi-grid")
      fitInto(art, art.width, art.height, margin);
    // Runs after fitting because the tolerance is in final canvas units: 0.06 for a 48-unit square
    // and 0.15 for a canvas 120 wide.
    simplify(art, 0.06 * std::max(art.width, art.height) / 48);
  }
  return out;
}

} // namespace ornaments
