#pragma once
// Small motifs that several sets share: leaves, hearts, diamonds, beads, tapered strokes.

#include "geometry.h"

namespace ornaments {

/// Width that swells from `thin` at both ends to `thick` in the middle.
struct Swell {
  double thin, thick;
  double operator()(double t) const { return thin + (thick - thin) * std::sin(kPi * t); }
};
/// Width that runs from `from` to `to`.
struct Fade {
  double from, to;
  double operator()(double t) const { return from + (to - from) * t; }
};
/// A calligraphic stroke: thin start, full weight early, fine hairline at the end.
struct Pen {
  double start, full, end;
  double operator()(double t) const {
    double rise = std::min(1.0, t / 0.25);
    double fall = std::pow(1 - t, 0.8);
    return (start + (full - start) * rise) * fall + end * t;
  }
};

/// The heart-shaped leaf of the classical fleuron, its notch at `notch`, pointing along `angle`.
/// `lobe` (4..6.5) deepens the notch lobes, `point` (1..3) sharpens the tip, `slim` narrows it.
Poly heartLeaf(Pt notch, double angle, double size, double lobe = 5, double point = 2,
               double slim = 1);
/// A filled diamond (rhombus) with half-diagonals rx, ry.
Poly diamond(Pt c, double rx, double ry);
/// A pointed oval (vesica) between two points.
Poly lens(Pt a, Pt b, double halfWidth);
/// A teardrop hanging from `top` to a round bottom at `bottom`.
Poly drop(Pt top, Pt bottom, double radius);

} // namespace ornaments
