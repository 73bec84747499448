// Geometric sets: rosettes, stars, knots, gothic foils, crosses, art-deco fans and bars,
// compass roses and border rules.

#include "motifs.h"
#include "sets.h"

#include <algorithm>

namespace ornaments {
namespace {

// Generates drawings by running through tables and nested style counters, placing most motifs by
// angle around the shared centre kC of a 48-unit canvas. Angles start at -pi / 2, which points up
// because y grows downward. Only the rosettes and stars draw random numbers, each from its own
// fixed seed, so there the order of draws matters; the other sets follow from their counters
// alone. Both knot sets sample a closed curve with a depth per point and pass it to interlace,
// which breaks the line at the crossings. Finished drawings get their size and are moved into a
// Candidate.
const Pt kC{24, 24};

// Takes its arguments by value and moves them on. Callers move the Art in, while the tag list is
// copied because each set reuses it for the next drawing.
Candidate make(Art art, std::vector<std::string> tags, std::vector<std::string> genre,
               std::string preview) {
  return Candidate{std::move(art), std::move(tags), std::move(genre), std::move(preview)};
}

/// One petal from radius r0 to r1 along `angle`; `style` picks its outline.
Poly petal(double r0, double r1, double angle, double halfWidth, int style) {
  // Both ends lie on the same ray from the centre, so r0 must be smaller than r1 for the petal to
  // point outward.
  Pt a = kC + polar(r0, angle), b = kC + polar(r1, angle);
  switch (style) {
  case 0:
    return lens(a, b, halfWidth);
  case 1:
    return leafShape(a, b, halfWidth, 0.62, 0.2); // round-tipped
  case 2:
    return leafShape(a, b, halfWidth, 0.35, 0.9); // pointed
  default: {
    // Heart-tipped: a round petal with a notch at its outer end.
    return heartLeaf(b, angle + kPi, r1 - r0, 5.5, 1.6, halfWidth / (r1 - r0) * 2.6);
  }
  }
}

} // namespace

std::vector<Candidate> rosettes() {
  std::vector<Candidate> out;
  Rng rng(0x2053);
  const std::vector<std::string> tags{"geometric", "botanical", "rosette",
                                      "flower",    "radial",    "symmetrical"};
  const int counts[] = {5, 6, 8, 10, 12, 16};
  for (int i = 0; i < 66; ++i) {
    Art a;
    // The petal count changes with every drawing and the style after every six, so 24 drawings
    // cover each pairing once. Later rounds differ only through the random draws.
    int n = counts[i % 6];
    int style = (i / 6) % 4;
    double r0 = rng.uniform(3, 6), r1 = 22;
    // The half width is 42 percent of the petal spacing at the middle radius, capped at 7 so that
    // few petals do not grow too fat. With r0 = 4, five petals get about 6.9 and sixteen about
    // 2.1, before the random reduction.
    double hw = std::min(2 * kPi * (r0 + r1) / 2 / n * 0.42, 7.0) * rng.uniform(0.75, 1.0);
    bool outlined = rng.chance(0.3);
    for (int k = 0; k < n; ++k) {
      double ang = -kPi / 2 + 2 * kPi * k / n;
      Poly p = petal(r0, r1, ang, hw, style);
      if (outlined) {
        a.stroke(p, 1.3, Join::Smooth, true);
        if (style != 3)
          a.fill(lens(kC + polar(r0 + 2, ang), kC + polar(r1 - 5, ang), 0.9));
      } else if (rng.chance(0.4) && style != 3) {
        a.fillEvenOdd({p, lens(kC + polar(r0 + 2.5, ang), kC + polar(r1 - 4, ang), hw * 0.32)});
      } else {
        a.fill(p);
      }
    }
    // As the counts repeat every six drawings, this selects the rosettes with 6 and 12 petals. The
    // half step in the angle puts the short petals into the gaps.
    if (i % 3 == 1) {
      // A second, shorter ring of petals between the first.
      for (int k = 0; k < n; ++k) {
        double ang = -kPi / 2 + 2 * kPi * (k + 0.5) / n;
        a.fill(petal(r0, r1 * 0.62, ang, hw * 0.6, 2));
      }
    }
    int centre = rng.range(0, 2);
    if (centre == 0)
      a.disc(kC, r0 * 0.9);
    else if (centre == 1) {
      a.ring(kC, r0 + 0.4, 1.2);
      a.disc(kC, r0 * 0.4);
    } else {
      for (int k = 0; k < n; ++k)
        a.disc(kC + polar(r0 * 0.75, 2 * kPi * k / n), 0.8);
    }
    a.width = 48;
    a.height = 48;
    out.push_back(
        make(std::move(a), tags, {"literary", "romance", "historical"}, n % 5 == 0 ? "✿" : "❀"));
  }
  return out;
}

// Makes six styles for each count from 4 to 12 points, 54 stars in all. One random draw per star
// sets how deep the notches are.
std::vector<Candidate> stars() {
  std::vector<Candidate> out;
  Rng rng(0x57A2);
  const std::vector<std::string> tags{"celestial", "geometric", "star", "radiant", "points"};
  for (int points = 4; points <= 12; ++points)
    for (int style = 0; style < 6; ++style) {
      Art a;
      // The ratio of notch radius to tip radius depends on the point count, as many points with
      // deep notches would become needles. A draw of 0.4 gives 0.4 for five points, 0.36 for seven
      // and 0.48 for ten.
      double inner = rng.uniform(0.32, 0.5) * (points <= 5 ? 1.0 : 0.9) + (points >= 9 ? 0.12 : 0);
      double R = 22, rot = -kPi / 2;
      Poly star = starPoly(kC, R, R * inner, points, rot);
      switch (style) {
      case 0:
        a.fill(star, Join::Straight);
        break;
      case 1:
        a.stroke(star, 1.6, Join::Straight, true);
        a.disc(kC, 2.2);
        break;
      case 2: { // faceted: every point split into a dark and a light half
        a.stroke(star, 1.0, Join::Straight, true);
        for (int k = 0; k < points; ++k) {
          double ang = rot + 2 * kPi * k / points;
          // The triangle joins the centre, a tip and the notch that follows it, which is exactly
          // one half of the point. The other half stays empty inside the outline.
          a.fill({kC, kC + polar(R, ang), kC + polar(R * inner, ang + kPi / points)},
                 Join::Straight);
        }
        break;
      }
      case 3: // a star over a turned, smaller star
        // Turning by half a step aims the tips of the small star at the notches of the outlined
        // one.
        a.fill(starPoly(kC, R * 0.72, R * 0.72 * inner, points, rot + kPi / points),
               Join::Straight);
        a.stroke(star, 1.2, Join::Straight, true);
        break;
      case 4: // ringed
        a.fill(starPoly(kC, R * 0.78, R * 0.78 * inner, points, rot), Join::Straight);
        a.ring(kC, R - 0.8, 1.3);
        break;
      default: // concave points: curved sides
      {
        Poly curved;
        for (int k = 0; k < points; ++k) {
          double a0 = rot + 2 * kPi * k / points, a1 = rot + 2 * kPi * (k + 1) / points;
          Pt p0 = kC + polar(R, a0), p1 = kC + polar(R, a1),
             mid = kC + polar(R * inner * 0.75, (a0 + a1) / 2);
          // Both control points lie 70 percent of the way to the notch point, so the side bows
          // inward without reaching it.
          Poly seg = cubic(p0, lerp(p0, mid, 0.7), lerp(p1, mid, 0.7), p1, 10);
          // The last point of a segment is left out because the next segment begins there.
          curved.insert(curved.end(), seg.begin(), seg.end() - 1);
        }
        a.fill(curved, Join::Straight);
        break;
      }
      }
      a.width = 48;
      a.height = 48;
      out.push_back(make(std::move(a), tags, {"fantasy", "scifi", "ya"}, points == 6 ? "✦" : "✦"));
    }
  return out;
}

namespace {
/// Knotwork from a closed space curve: the line is broken where it passes under another strand.
/// `band` draws each strand as a double line instead of a single one.
Art interlace(const std::vector<Pt>& xy, const std::vector<double>& z, double weight, bool band) {
  // Expects one depth in z for each point in xy. The segment from the last point back to the first
  // is implied, so callers do not repeat the first point.
  std::size_t n = xy.size();
  std::vector<double> arc(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i)
    arc[i + 1] = arc[i] + len(xy[(i + 1) % n] - xy[i]);
  double total = arc[n];
  std::vector<std::pair<double, double>> gaps; // arc ranges left out
  double gap = weight * 2.2;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1)
        continue;
      Pt p = xy[i], r = xy[(i + 1) % n] - p, q = xy[j], s = xy[(j + 1) % n] - q;
      double den = r.x * s.y - r.y * s.x;
      // Nearly parallel segments have no usable intersection, and dividing by this value would
      // blow up.
      if (std::abs(den) < 1e-12)
        continue;
      Pt qp = q - p;
      double t = (qp.x * s.y - qp.y * s.x) / den, u = (qp.x * r.y - qp.y * r.x) / den;
      // The ranges include the start of a segment but not its end, so a crossing that falls on a
      // sample point belongs to one segment only.
      if (t < 0 || t >= 1 || u < 0 || u >= 1)
        continue;
      // Depth is interpolated to the crossing itself, and the strand with the smaller value goes
      // under. On a tie the second strand is broken.
      double zi = z[i] + (z[(i + 1) % n] - z[i]) * t, zj = z[j] + (z[(j + 1) % n] - z[j]) * u;
      double under =
          zi < zj ? arc[i] + t * (arc[i + 1] - arc[i]) : arc[j] + u * (arc[j + 1] - arc[j]);
      // The under strand stops clear of the over strand, allowing for a slanting crossing.
      double sine = std::abs(den) / (len(r) * len(s));
      // A slanting strand covers more of the one below, so half its width is divided by the sine.
      // For a single line of weight 2, a right-angled crossing gives 1 + 1.7 = 2.7 on each side,
      // while a sine of 0.3 would give 5.03 and is capped at 4.4.
      double half =
          std::min(gap, (weight / 2) / std::max(sine, 0.3) + (band ? 1.0 : weight * 0.6 + 0.5));
      gaps.push_back({under - half, under + half});
    }
  auto hidden = [&](double s) {
    for (auto [g0, g1] : gaps) {
      // A gap near the start of the loop can reach below 0 or beyond the total length. With a
      // total of 100, a gap from 98 to 103 must also hide position 1, which the shift by -100
      // finds.
      for (double shift : {-total, 0.0, total})
        if (s >= g0 + shift && s <= g1 + shift)
          return true;
    }
    return false;
  };
  // Walk the loop from a visible point and collect the visible runs.
  std::size_t start = 0;
  // If every point is hidden, start ends up at n, the walk below collects no run and the result is
  // an empty Art.
  while (start < n && hidden(arc[start]))
    ++start;
  Art art;
  std::vector<Poly> runs;
  Poly run;
  // The walk includes k = n and so visits the starting point twice. This lets the last run reach
  // the place where the first one began.
  for (std::size_t k = 0; k <= n; ++k) {
    std::size_t i = (start + k) % n;
    double s = arc[i];
    if (hidden(s)) {
      if (run.size() > 1)
        runs.push_back(run);
      run.clear();
    } else {
      run.push_back(xy[i]);
    }
  }
  // The walk started inside a visible run: its tail and head are one strand.
  if (!runs.empty() && run.size() > 1) {
    // The joined run already ends with the starting point, so the first point of the front run is
    // skipped to avoid a duplicate.
    run.insert(run.end(), runs.front().begin() + 1, runs.front().end());
    runs.front() = run;
  } else if (run.size() > 1) {
    runs.push_back(run);
  }
  // Without crossings the single run is the entire loop and must be stroked closed. Otherwise the
  // runs are open strands.
  bool whole = gaps.empty();
  for (Poly& r : runs) {
    // Hiding was decided on the finely sampled input, which keeps the gaps accurate. Only then are
    // the points spaced out for drawing.
    Poly line = resample(r, 1.2);
    if (!band) {
      art.stroke(line, weight, Join::Smooth, whole);
      continue;
    }
    // The strand as a double line, its ends closed across.
    Poly left, right;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // The direction comes from the points before and after. At the two ends the missing
      // neighbour is replaced by the point itself, which keeps the indices in range.
      Pt d = normalised(line[std::min(i + 1, line.size() - 1)] - line[i == 0 ? 0 : i - 1]);
      left.push_back(line[i] + perp(d) * (weight / 2));
      right.push_back(line[i] - perp(d) * (weight / 2));
    }
    if (whole) {
      art.stroke(left, 0.9, Join::Smooth, true);
      art.stroke(right, 0.9, Join::Smooth, true);
    } else {
      Poly outline = left;
      // Going out along the left edge and back along the right one lets the closed stroke draw the
      // short end caps.
      outline.insert(outline.end(), right.rbegin(), right.rend());
      art.stroke(outline, 0.9, Join::Smooth, true);
    }
  }
  return art;
}
} // namespace

std::vector<Candidate> torusKnots() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"celtic",    "geometric", "knot",
                                      "interlace", "knotwork",  "woven"};
  // Windings around the axis (p) fewer than around the tube (q): these read as knots, the others
  // as rings.
  const int pq[][2] = {{2, 3}, {2, 5}, {3, 4}, {2, 7}, {3, 5}, {4, 5},
                       {3, 7}, {2, 9}, {5, 6}, {4, 7}, {5, 7}, {3, 8}};
  // The two numbers in each pair share no factor, so one turn of t traces the whole knot once. A
  // pair such as 4 and 6 would run over the same smaller loop twice.
  for (auto [p, q] : pq)
    for (int style = 0; style < 4; ++style) {
      // A deeper radial swing makes the strands kink where they pass the centre.
      double inner = style == 3 ? 0.62 : 0.5;
      std::vector<Pt> xy;
      std::vector<double> z;
      const int steps = 720;
      for (int i = 0; i < steps; ++i) {
        double t = 2 * kPi * i / steps;
        // The radius swings around 14, between 10 and 18 for the usual depth and between about 9
        // and 19 for style 3, which leaves room for the ring at 23.
        double r = 14 + 8 * inner * std::cos(q * t);
        xy.push_back(kC + polar(r, p * t - kPi / 2));
        // The depth is a quarter period out of step with the radius, so strands moving outward and
        // inward lie at different heights where they cross.
        z.push_back(std::sin(q * t));
      }
      Art a = interlace(xy, z, style == 1 ? 3.4 : 2.0, style == 1);
      if (style == 2)
        a.ring(kC, 23, 1.2);
      a.width = 48;
      a.height = 48;
      out.push_back(make(std::move(a), tags, {"fantasy", "historical"}, "⌘"));
    }
  return out;
}

std::vector<Candidate> lissajousKnots() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"celtic",    "geometric", "knot",
                                      "interlace", "lissajous", "loop"};
  // Low frequencies only: more crossings than these crowd a 48-unit drawing.
  const int ab[][3] = {{3, 2, 7}, {2, 3, 7}, {3, 4, 5}, {4, 3, 5}, {5, 4, 7},
                       {4, 5, 7}, {2, 5, 3}, {5, 2, 3}, {3, 5, 7}, {5, 3, 7}};
  for (auto [fa, fb, fc] : ab)
    for (int style = 0; style < 2; ++style) {
      std::vector<Pt> xy;
      std::vector<double> z;
      const int steps = 900;
      for (int i = 0; i < steps; ++i) {
        double t = 2 * kPi * i / steps;
        // The offset keeps the curve open. Without it both coordinates would be equal at t and -t,
        // and the line would run back over itself.
        double phase = style == 1 ? 0.3 : 0.7;
        xy.push_back({24 + 20 * std::cos(fa * t + phase), 24 + 20 * std::cos(fb * t)});
        z.push_back(std::cos(fc * t + 0.3));
      }
      // Lissajous strands cross too often for a double-line band to read; a single line does.
      Art a = interlace(xy, z, style == 1 ? 2.4 : 1.9, false);
      a.width = 48;
      a.height = 48;
      out.push_back(make(std::move(a), tags, {"fantasy", "historical"}, "⌘"));
    }
  return out;
}

// Makes six styles for each of 3 to 8 lobes. Even styles turn a notch upward and put a disc in the
// centre; odd styles turn a lobe upward and add a leaf along each lobe.
std::vector<Candidate> foils() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"architecture", "religious", "foil",      "gothic",
                                      "tracery",      "trefoil",   "quatrefoil"};
  for (int lobes = 3; lobes <= 8; ++lobes)
    for (int style = 0; style < 6; ++style) {
      // The outline of the union of `lobes` circles, found ray by ray from the centre.
      double d = 9.5, rl = std::min(12.0, d * std::sin(kPi / lobes) * 1.5 + 2);
      double rot = style % 2 ? -kPi / 2 : -kPi / 2 + kPi / lobes;
      // Shrinking the radii while the centres stay put gives an inset copy of the outline, and the
      // even-odd fill leaves the band between the two. Even eight lobes shrunk by 2.6 keep a
      // radius near 4.9, so neighbours overlap and each ray still meets a circle.
      auto outline = [&](double shrink) {
        Poly p;
        for (int i = 0; i < 360; ++i) {
          double th = 2 * kPi * i / 360, best = 0;
          for (int k = 0; k < lobes; ++k) {
            Pt c = polar(d, rot + 2 * kPi * k / lobes);
            // Far intersection of the ray with this circle.
            double b = c.x * std::cos(th) + c.y * std::sin(th);
            // This is the discriminant of the quadratic for ray and circle. A negative value means
            // that the ray misses this circle, which then adds nothing to the outline.
            double disc = b * b - (c.x * c.x + c.y * c.y - (rl - shrink) * (rl - shrink));
            if (disc >= 0)
              best = std::max(best, b + std::sqrt(disc));
          }
          p.push_back(kC + polar(best, th));
        }
        return p;
      };
      Art a;
      Poly outer = outline(0);
      if (style < 2)
        a.stroke(outer, 1.8, Join::Straight, true);
      else if (style < 4) {
        a.fillEvenOdd({outer, outline(2.6)}, Join::Straight);
      } else {
        a.fillEvenOdd({outer, outline(2.4)}, Join::Straight);
        // The ring clears the lobes by 1.8. For three lobes its radius is 9.5 + 12 + 1.8 = 23.3,
        // just inside the canvas.
        a.ring(kC, d + rl + 1.8, 1.2);
      }
      if (style == 1 || style == 3 || style == 5) {
        for (int k = 0; k < lobes; ++k) {
          double ang = rot + 2 * kPi * k / lobes;
          a.fill(leafShape(kC + polar(2.5, ang), kC + polar(d + rl * 0.55, ang), 1.8));
        }
      } else {
        a.disc(kC, 2.6);
      }
      a.width = 48;
      a.height = 48;
      out.push_back(make(std::move(a), tags, {"historical", "gothic", "fantasy"}, "✤"));
    }
  return out;
}

// Only the upper arm is drawn for each of the six kinds, and the cross is made from four turned
// copies. The variants add a ring, four discs or a longer foot.
std::vector<Candidate> crosses() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"religious", "heraldic", "cross", "sacred", "emblem"};
  for (int kind = 0; kind < 6; ++kind)
    for (int variant = 0; variant < 4; ++variant) {
      Art arm; // one arm pointing up, drawn in absolute coordinates
      double w = 3.2, L = 21;
      switch (kind) {
      case 0: // pattée: arms flaring with curved sides
      {
        Poly p = cubic({24 - w, 24}, {24 - w, 14}, {24 - 7, 8}, {24 - 9, 24 - L}, 10);
        // The second side runs from the outer end back to the centre, so appending it to the first
        // gives one continuous outline.
        Poly q = cubic({24 + 9, 24 - L}, {24 + 7, 8}, {24 + w, 14}, {24 + w, 24}, 10);
        p.insert(p.end(), q.begin(), q.end());
        arm.fill(p, Join::Straight);
        break;
      }
      case 1: // botonnée: trefoil ends
        arm.fill({{24 - w / 2, 24}, {24 - w / 2, 10}, {24 + w / 2, 10}, {24 + w / 2, 24}},
                 Join::Straight);
        arm.disc({24, 24 - L + 3.2}, 3.2);
        arm.disc({24 - 3.6, 24 - L + 6.6}, 2.8);
        arm.disc({24 + 3.6, 24 - L + 6.6}, 2.8);
        break;
      case 2: // Maltese: notched, flaring arms
        arm.fill({{24, 24}, {24 - 8, 24 - L}, {24, 24 - L + 5}, {24 + 8, 24 - L}}, Join::Straight);
        break;
      case 3: // fleury: arms ending in three petals
        arm.fill({{24 - w / 2, 24}, {24 - w / 2, 11}, {24 + w / 2, 11}, {24 + w / 2, 24}},
                 Join::Straight);
        arm.fill(leafShape({24, 12}, {24, 24 - L - 1}, 2.6, 0.5, 0.8));
        // The two outer petals have opposite tilts and bends, which makes them mirror images about
        // x = 24.
        arm.fill(taper(curl({24, 12}, -kPi / 2 - 0.6, 9, -0.1, -0.5, 24), Fade{2.4, 0.6}));
        arm.fill(taper(curl({24, 12}, -kPi / 2 + 0.6, 9, 0.1, 0.5, 24), Fade{2.4, 0.6}));
        break;
      case 4: // crosslet: a bar across each arm
        arm.fill({{24 - w / 2, 24}, {24 - w / 2, 24 - L}, {24 + w / 2, 24 - L}, {24 + w / 2, 24}},
                 Join::Straight);
        arm.fill({{24 - 6, 24 - L + 4},
                  {24 + 6, 24 - L + 4},
                  {24 + 6, 24 - L + 4 + w},
                  {24 - 6, 24 - L + 4 + w}},
                 Join::Straight);
        break;
      default: // a plain cross with pointed ends
        arm.fill({{24 - w / 2, 24},
                  {24 - w / 2, 24 - L + 4},
                  {24, 24 - L},
                  {24 + w / 2, 24 - L + 4},
                  {24 + w / 2, 24}},
                 Join::Straight);
        break;
      }
      Art a;
      bool latin = variant == 3 && kind != 2;
      for (int k = 0; k < 4; ++k) {
        Art one = rotated(arm, kC, k * kPi / 2);
        if (latin && k == 2)
          one = transformed(one, 1, 0, 0, 1.5, 0, -12); // the longer foot
        a.add(one);
      }
      // Turned by 45 degrees, the polygon is an upright square with a half side of about 1.7. It
      // covers the place where arms with a half width of 1.6 meet.
      a.fill(regularPolygon(kC, w * 0.75, 4, kPi / 4), Join::Straight);
      if (variant == 1)
        a.ring(kC, 9, 1.6); // a Celtic ring
      if (variant == 2)
        for (int k = 0; k < 4; ++k)
          a.disc(kC + polar(12, kPi / 4 + k * kPi / 2), 1.7);
      a.width = 48;
      a.height = latin ? 56 : 48;
      out.push_back(make(std::move(a), tags, {"historical", "gothic", "fantasy"}, "✝"));
    }
  return out;
}

std::vector<Candidate> decoFans() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"art-deco", "geometric", "deco",  "fan",
                                      "sunrise",  "1920s",     "modern"};
  for (int kind = 0; kind < 4; ++kind)
    for (int variant = 0; variant < 6; ++variant) {
      Art a;
      Pt base{24, 40};
      // Gives 5, 7 and so on up to 15 rays. Kinds 2 and 3 do not use the number and derive their
      // own counts from the variant.
      int rays = 5 + variant * 2;
      if (kind == 0) { // a fan of rays inside concentric arcs
        for (int r = 0; r < 3; ++r) {
          Poly arc;
          double rad = 12 + r * 6;
          for (int i = 0; i <= 40; ++i)
            arc.push_back(base + polar(rad, kPi + kPi * i / 40));
          a.stroke(arc, r == 2 ? 1.8 : 1.0, Join::Smooth);
        }
        // The rays at both ends are left out because they would lie along the base bar, so this
        // draws one ray fewer than the count.
        for (int k = 1; k < rays; ++k) {
          double ang = kPi + kPi * k / rays;
          a.stroke({base + polar(5, ang), base + polar(24, ang)}, 0.9, Join::Straight);
        }
        a.fill({{2, 40}, {46, 40}, {46, 42.5}, {2, 42.5}}, Join::Straight);
      } else if (kind == 1) { // a rising sun of wedges
        for (int k = 0; k < rays; ++k) {
          // A wedge fills 64 percent of its sector and leaves the rest as gaps on both sides. With
          // five rays the sector is 36 degrees and the wedge about 23.
          double a0 = kPi + kPi * (k + 0.18) / rays, a1 = kPi + kPi * (k + 0.82) / rays;
          a.fill({base + polar(10, a0), base + polar(24, a0), base + polar(24, a1),
                  base + polar(10, a1)},
                 Join::Straight);
        }
        Poly half;
        for (int i = 0; i <= 24; ++i)
          half.push_back(base + polar(7.5, kPi + kPi * i / 24));
        a.fill(half, Join::Straight);
      } else if (kind == 2) { // stepped ziggurat with a spire
        int steps = 3 + variant % 3;
        for (int s = 0; s < steps; ++s) {
          // Blocks are 4.4 high at a pitch of 6, which leaves slits of 1.6. Four steps get half
          // widths of 22, 18, 14 and 10.
          double hw = 22 - s * (16.0 / steps), y = 42 - s * 6;
          a.fill({{24 - hw, y}, {24 + hw, y}, {24 + hw, y - 4.4}, {24 - hw, y - 4.4}},
                 Join::Straight);
        }
        double topY = 42 - steps * 6;
        // The foot of the spire is at topY + 1.6, which is exactly the upper edge of the last
        // block.
        a.fill({{22.5, topY + 1.6}, {24, topY - 10 - variant}, {25.5, topY + 1.6}}, Join::Straight);
        if (variant >= 3)
          a.disc({24, topY - 12 - variant}, 1.6);
      } else { // nested chevrons
        // The first three variants give two, three and four chevrons, and the last three repeat
        // these counts with a heavier line.
        int n = 2 + variant % 3;
        for (int c = 0; c < n; ++c) {
          double y = 14 + c * 7;
          double w = variant >= 3 ? 2.4 : 1.6;
          a.stroke({{4, y + 12}, {24, y}, {44, y + 12}}, w, Join::Straight);
        }
        a.fill(diamond({24, 8}, 3, 4.5), Join::Straight);
      }
      a.width = 48;
      a.height = 48;
      out.push_back(make(std::move(a), tags, {"mystery", "historical", "thriller"}, "◆"));
    }
  return out;
}

// Combines four centre motifs with four bar styles. Only the bars right of the middle are
// described; reflection about x = 60 gives the left half and leaves 52 to 68 free for the centre.
std::vector<Candidate> decoRules() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"art-deco", "dividers", "deco",  "bar",
                                      "rule",     "1920s",    "modern"};
  for (int centre = 0; centre < 4; ++centre)
    for (int bars = 0; bars < 4; ++bars) {
      Art right;
      double x0 = 68;
      if (bars == 0) {
        for (int k = 0; k < 3; ++k)
          right.fill({{x0, 8.5 + k * 2.6},
                      {112.0 - k * 10, 8.5 + k * 2.6},
                      {112.0 - k * 10, 9.9 + k * 2.6},
                      {x0, 9.9 + k * 2.6}},
                     Join::Straight);
      } else if (bars == 1) {
        right.fill({{x0, 10.5}, {112, 11.5}, {112, 12.5}, {x0, 13.5}}, Join::Straight);
        for (int k = 0; k < 3; ++k)
          right.fill(regularPolygon({x0 + 6 + k * 6, 12}, 1.6, 4, kPi / 4), Join::Straight);
      } else if (bars == 2) {
        right.stroke({{x0, 9}, {108, 9}}, 0.8, Join::Straight);
        right.stroke({{x0, 15}, {108, 15}}, 0.8, Join::Straight);
        right.fill({{108, 7}, {114, 12}, {108, 17}}, Join::Straight);
      } else {
        for (int k = 0; k < 5; ++k) {
          double x = x0 + k * 9;
          // The fourth point lies 2.4 to the right of the back edge, which notches the dart so
          // that it reads as an arrowhead.
          right.fill({{x, 8}, {x + 5, 12}, {x, 16}, {x + 2.4, 12}}, Join::Straight);
        }
        right.stroke({{x0 + 46, 12}, {112, 12}}, 1.2, Join::Straight);
      }
      Art a = symmetricX(right, 60);
      Pt c{60, 12};
      if (centre == 0)
        a.fill(diamond(c, 6, 8), Join::Straight);
      else if (centre == 1) {
        // The diamond lies inside the square, so the even-odd fill cuts it out as a window.
        a.fillEvenOdd({{{52, 4}, {68, 4}, {68, 20}, {52, 20}}, diamond(c, 5, 5)}, Join::Straight);
      } else if (centre == 2) {
        Poly fan;
        fan.push_back({60, 19});
        for (int i = 0; i <= 20; ++i)
          fan.push_back(Pt{60, 19} + polar(12, kPi + kPi * i / 20));
        a.fill(fan, Join::Straight);
      } else {
        a.ring(c, 6, 1.6);
        a.fill(diamond(c, 2.5, 4.5), Join::Straight);
      }
      a.width = 120;
      a.height = 24;
      out.push_back(make(std::move(a), tags, {"mystery", "thriller", "historical"}, "◆"));
    }
  return out;
}

std::vector<Candidate> compassRoses() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"travel", "nautical", "compass", "rose", "map", "navigation"};
  for (int points : {4, 8, 16})
    for (int variant = 0; variant < 6; ++variant) {
      Art a;
      double R = 22;
      // Cardinal points longest, then intercardinal, then the rest.
      for (int k = 0; k < points; ++k) {
        double ang = -kPi / 2 + 2 * kPi * k / points;
        // With 16 points the step is 4 for cardinal and 2 for intercardinal directions, giving
        // lengths of 22, 15.4 and 11. With 4 points the second division yields 0, and the fallback
        // to 1 keeps it from being used as a modulus.
        double r = (k % (points / 4 == 0 ? 1 : points / 4) == 0)
                       ? R
                       : (k % (points / 8 == 0 ? 1 : points / 8) == 0 ? R * 0.7 : R * 0.5);
        double hw = r * 0.16;
        Pt tip = kC + polar(r, ang), l = kC + polar(hw, ang - kPi / 2),
           rr = kC + polar(hw, ang + kPi / 2);
        // One half of the point is filled and the other only outlined, which gives the two-tone
        // look of a compass rose in a single colour.
        a.fill({kC, tip, l}, Join::Straight);
        a.stroke({kC, tip, rr, kC}, 0.7, Join::Straight, true);
      }
      // The variant modulo 3 chooses no ring, the inner ring or both. Variants from 3 up repeat
      // this with 32 tick marks around the edge.
      if (variant % 3 >= 1)
        a.ring(kC, R * 0.42, 1.1);
      if (variant % 3 == 2)
        a.ring(kC, R * 0.8, 0.9);
      if (variant >= 3) {
        for (int k = 0; k < 32; ++k) {
          double ang = 2 * kPi * k / 32;
          a.stroke({kC + polar(R - 1.5, ang), kC + polar(R + 0.5, ang)}, 0.7, Join::Straight);
        }
      }
      a.disc(kC, 1.6);
      a.width = 48;
      a.height = 48;
      out.push_back(make(std::move(a), tags, {"fantasy", "historical", "nonfiction"}, "✦"));
    }
  return out;
}

std::vector<Candidate> borderRules() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"frames", "dividers", "border",
                                      "band",   "repeat",   "classical"};
  for (int kind = 0; kind < 6; ++kind)
    for (int variant = 0; variant < 3; ++variant) {
      Art a;
      // The variants have periods of 12, 10 and 8, so the pattern gets denser.
      double x0 = 4, x1 = 116, period = 12 - variant * 2;
      if (kind == 0) { // Greek key
        Poly key;
        double h = 14, y = 5;
        // Only whole units are drawn; a period of 12 fits nine times and ends at x = 112. The
        // small tolerance keeps rounding in the repeated additions from dropping a last unit that
        // fits exactly.
        for (double x = x0; x + period <= x1 + 0.01; x += period) {
          double u = period / 4;
          Poly m{{x, y + h},
                 {x, y},
                 {x + 3 * u, y},
                 {x + 3 * u, y + h * 0.66},
                 {x + u, y + h * 0.66},
                 {x + u, y + h * 0.33},
                 {x + 2 * u, y + h * 0.33}};
          key.insert(key.end(), m.begin(), m.end());
          key.push_back({x + 2 * u, y + h});
          // The unit ends where the next one begins, so the key can be stroked as one unbroken
          // line.
          key.push_back({x + period, y + h});
        }
        a.stroke(key, 1.3 - variant * 0.15, Join::Straight);
      } else if (kind == 1) { // running scroll (Vitruvian wave)
        Poly wave;
        for (double x = x0; x <= x1 - period; x += period) {
          Poly c = curl({x, 17}, -kPi / 3, period * 1.5, 0.05, 0.9, 24);
          a.fill(taper(c, Fade{1.8, 0.4}));
        }
        a.stroke({{x0, 18}, {x1, 18}}, 1.0, Join::Straight);
      } else if (kind == 2) { // guilloche: two crossing waves with beads
        Poly w1, w2;
        for (double x = x0; x <= x1; x += 0.8) {
          w1.push_back({x, 12 + 6 * std::sin((x - x0) / period * 2 * kPi)});
          w2.push_back({x, 12 - 6 * std::sin((x - x0) / period * 2 * kPi)});
        }
        a.stroke(w1, 1.1);
        a.stroke(w2, 1.1);
        // The waves cross every half period, and the beads sit halfway between crossings, where
        // the opening is widest. For a period of 12 the crossings are at 4, 10 and 16 and the
        // beads at 7 and 13.
        for (double x = x0 + period / 4; x < x1; x += period / 2)
          a.disc({x, 12}, 1.4);
      } else if (kind == 3) { // bead and reel
        double x = x0;
        while (x + period <= x1 + 0.1) {
          a.fill(lens({x + 1, 12}, {x + period * 0.62, 12}, 3.2));
          a.disc({x + period * 0.78, 12}, 1.2);
          x += period;
        }
      } else if (kind == 4) { // egg and dart
        double x = x0;
        while (x + period <= x1 + 0.1) {
          a.stroke(circlePoly({x + period * 0.4, 12}, period * 0.32, 24), 1.0, Join::Smooth, true);
          a.fill(drop({x + period * 0.9, 5}, {x + period * 0.9, 19}, 1.3));
          x += period;
        }
        a.stroke({{x0, 3}, {x1, 3}}, 1.0, Join::Straight);
      } else { // chain of links
        double x = x0;
        while (x + period <= x1 + 0.1) {
          a.stroke(circlePoly({x + period / 2, 12}, period * 0.4, 24), 1.2, Join::Smooth, true);
          // A link is 0.8 periods across but advances only 0.7, so neighbouring links overlap, by
          // 1.2 units for a period of 12.
          x += period * 0.7;
        }
      }
      a.width = 120;
      a.height = 24;
      out.push_back(make(std::move(a), tags, {"historical", "literary"}, "─"));
    }
  return out;
}

} // namespace ornaments
