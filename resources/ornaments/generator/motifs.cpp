/*
 * Turns a few anchor points and sizes into closed outlines in absolute coordinates. The functions
 * share no state, and none repeats its first point at the end, so the results are meant to be
 * filled as closed contours.
 */
#include "motifs.h"

namespace ornaments {

Poly heartLeaf(Pt notch, double angle, double size, double lobe, double point, double slim) {
  auto y = [&](double t) {
    return 13 * std::cos(t) - lobe * std::cos(2 * t) - point * std::cos(3 * t) - std::cos(4 * t);
  };
  double yNotch = y(0), yTip = y(kPi);
  // With lobe 5 and point 2, y(0) = 5 and y(π) = -17, so the scale is size / 22 and u runs from 0
  // at the notch to `size` at the tip.
  double scale = size / (yNotch - yTip);
  Pt dir = polar(1, angle), side = perp(dir);
  Poly out;
  const int steps = 40;
  for (int i = 0; i < steps; ++i) {
    double t = 2 * kPi * i / steps;
    double x = 16 * std::pow(std::sin(t), 3) * slim;
    double u = (yNotch - y(t)) * scale, v = x * scale;
    // Narrow the tip so the heart reads as a leaf rather than a valentine.
    double f = u / size;
    v *= 1 - 0.32 * f * f;
    out.push_back(notch + dir * u + side * v);
  }
  return out;
}

Poly diamond(Pt c, double rx, double ry) {
  return {{c.x, c.y - ry}, {c.x + rx, c.y}, {c.x, c.y + ry}, {c.x - rx, c.y}};
}

Poly lens(Pt a, Pt b, double hw) {
  Pt n = perp(normalised(b - a));
  Poly out;
  const int steps = 10;
  for (int i = 0; i <= steps; ++i) {
    double t = double(i) / steps;
    out.push_back(lerp(a, b, t) + n * (hw * std::sin(kPi * t)));
  }
  // The way back skips both end points, which the first pass already emitted.
  for (int i = steps - 1; i >= 1; --i) {
    double t = double(i) / steps;
    out.push_back(lerp(a, b, t) - n * (hw * std::sin(kPi * t)));
  }
  return out;
}

Poly drop(Pt top, Pt bottom, double r) {
  Pt axis = normalised(bottom - top), side = perp(axis);
  Pt c = bottom - axis * r;
  Poly out{top};
  const int steps = 16;
  for (int i = 0; i <= steps; ++i) {
    double a = kPi * i / steps; // the round end, from one side through the bottom to the other
    out.push_back(c + side * (r * std::cos(a)) + axis * (r * std::sin(a)));
  }
  return out;
}

} // namespace ornaments
