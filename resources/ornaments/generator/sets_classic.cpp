// The printer's classics: fleurons, flourishes, rules with terminals, tailpieces, cornerpieces
// and finials.

#include "motifs.h"
#include "sets.h"

namespace ornaments {
namespace {

Candidate make(Art art, std::vector<std::string> tags, std::vector<std::string> genre,
               std::string preview) {
  return Candidate{std::move(art), std::move(tags), std::move(genre), std::move(preview)};
}

/// A leaf with its curling stem; the stem leaves the notch opposite the tip.
Art stemmedLeaf(Pt notch, double angle, double size, double lobe, double point, double slim,
                double stemLen, double k0, double k1, bool vein, double stemWeight) {
  Art a;
  Poly leaf = heartLeaf(notch, angle, size, lobe, point, slim);
  // The vein is a hole, cut by even-odd filling. It runs from 18% to 78% of the leaf's length, so
  // it stays clear of notch and tip.
  if (vein) {
    Pt dir = polar(1, angle);
    Poly v = lens(notch + dir * (size * 0.18), notch + dir * (size * 0.78), size * 0.045);
    a.fillEvenOdd({leaf, v});
  } else {
    a.fill(leaf);
  }
  // A stem length of 0 yields the bare leaf, and the curvature and weight arguments are then
  // ignored.
  if (stemLen > 0) {
    // The stem starts slightly inside the leaf, 4% of its size past the notch, so that the two
    // shapes overlap without a gap.
    Poly stem = curl(notch + polar(size * 0.04, angle), angle + kPi, stemLen, k0, k1, 50);
    a.fill(taper(stem, Pen{stemWeight, stemWeight, 0.0}));
  }
  return a;
}

/// An arm of a flourish: an S-curve from the centre that ends in a curl.
Poly flourishArm(Pt start, double heading, double length, double k0, double k1) {
  return curl(start, heading, length, k0, k1, 70);
}

} // namespace

// The fixed seed makes each run draw the same leaves. All candidates share one random sequence, so
// adding, removing or reordering a draw changes every later candidate in this set and may change
// which ones survive. The same holds for the other routines here that own an Rng.
std::vector<Candidate> fleurons() {
  std::vector<Candidate> out;
  Rng rng(0xF1E0);
  const std::vector<std::string> tags{"classic", "flourishes", "fleuron",    "leaf",
                                      "hedera",  "aldus",      "traditional"};
  // Single leaves, turned as the classic printer's flower is set; the stem sweeps away from the
  // leaf and ends in a curl.
  for (int i = 0; i < 40; ++i) {
    // The angle repeats every five leaves and the curl direction alternates every leaf, so a
    // pairing of the two comes back after ten.
    double angle = std::vector<double>{0.35, 1.571, 0.9, -0.2, 2.4}[std::size_t(i % 5)];
    double lobe = rng.uniform(4.2, 6.2), point = rng.uniform(1.4, 2.8),
           slim = rng.uniform(0.85, 1.1);
    double sign = i % 2 ? 1 : -1;
    // Dividing by the length keeps the curl's total turn independent of the stem's length. The
    // turn is the length times the mean curvature: with k0 = 0, end values of 8.5 to 10 give 4.25
    // to 5 radians.
    double len = rng.uniform(30, 40), k0 = sign * rng.uniform(0.0, 0.02),
           k1 = sign * rng.uniform(8.5, 10.0) / len;
    Art a = stemmedLeaf({24, 24}, angle, 18, lobe, point, slim, len, k0, k1, rng.chance(0.5),
                        rng.uniform(1.6, 2.1));
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"literary", "historical"}, "❧"));
  }
  // A hanging leaf with two tendrils curling away from the stalk.
  for (int i = 0; i < 30; ++i) {
    double lobe = rng.uniform(4.2, 6.2), point = rng.uniform(1.6, 2.8);
    // Only the leaf is wanted here, so stem length, curvatures and weight are all 0. Its notch is
    // at y = 20 and its tip at y = 44.
    Art a = stemmedLeaf({24, 20}, kPi / 2, 24, lobe, point, rng.uniform(0.85, 1.05), 0, 0, 0,
                        rng.chance(0.6), 0);
    // With y growing downward, -π/2 is straight up, so the tendrils leave the leaf upward or
    // leaning left; the mirrored copy leans right.
    double len = rng.uniform(24, 32), k1 = rng.uniform(7.5, 9.5) / len,
           head = rng.uniform(-2.2, -1.5);
    Art tendril;
    tendril.fill(taper(curl({24, 21}, head, len, 0.0, -k1, 50), Pen{1.8, 1.8, 0.0}));
    a.add(symmetricX(tendril, 24));
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"literary", "historical"}, "❧"));
  }
  return out;
}

std::vector<Candidate> flourishes() {
  std::vector<Candidate> out;
  Rng rng(0xF10E);
  const std::vector<std::string> tags{"flourishes", "classic",      "flourish", "scroll",
                                      "swirl",      "calligraphic", "elegant"};
  for (int i = 0; i < 60; ++i) {
    Art half;
    // k0 is negative and k1 positive, so the bend changes direction once along the arm and makes
    // the S. With -0.05 and 0.45 the change comes at 0.05 / 0.5, a tenth of the way along.
    double length = rng.uniform(44, 62), k0 = -rng.uniform(0.02, 0.09),
           k1 = rng.uniform(0.28, 0.55);
    double heading = rng.uniform(-0.55, 0.1), weight = rng.uniform(2.0, 3.0);
    Poly arm = flourishArm({61, 16}, heading, length, k0, k1);
    half.fill(taper(arm, Pen{0.8, weight, 0.0}));
    // Cycles through plain arm, branch, leaves, and both together.
    int extras = i % 4;
    if (extras == 1 || extras == 3) {
      // A second, smaller curl that leaves the arm and turns the other way.
      std::size_t at = arm.size() * 2 / 5;
      Pt d = arm[at + 1] - arm[at];
      // The branch needs the arm's local direction, taken from the next point; it leaves 0.6
      // radians to one side and carries the opposite curvature sign to the arm's curl.
      double h = std::atan2(d.y, d.x);
      Poly branch = curl(arm[at], h - 0.6, length * 0.42, 0.02, -k1 * 1.2, 40);
      half.fill(taper(branch, Pen{1.4, weight * 0.7, 0.0}));
    }
    if (extras >= 2) {
      // Small leaves on the arm, alternating sides.
      for (int k = 0; k < 2; ++k) {
        // The leaves sit two ninths and four ninths of the way along, which leaves the curled end
        // free.
        std::size_t at = arm.size() * std::size_t(2 + k * 2) / 9;
        Pt d = normalised(arm[at + 1] - arm[at]);
        double side = k % 2 ? 1 : -1;
        Pt base = arm[at];
        // The tip lies more sideways than forward: the offset (0.6, 1) times 7 makes a leaf about
        // 8.2 units long.
        Pt tip = base + (d * 0.6 + perp(d) * side) * 7.0;
        half.fill(leafShape(base, tip, 2.0, 0.45, 0.7));
      }
    }
    // The arm starts at x = 61, just right of the axis, and is mirrored about the middle of the
    // 120-unit canvas. The centre motif is added afterwards so that it is drawn once.
    Art a = symmetricX(half, 60);
    // A value of 3 matches no branch below and leaves the centre without a motif.
    int centre = rng.range(0, 3);
    if (centre == 0)
      a.fill(diamond({60, 16}, 3.2, 4.2), Join::Straight);
    else if (centre == 1)
      a.disc({60, 16}, 2.4);
    else if (centre == 2) {
      a.fill(leafShape({60, 15}, {60, 6}, 2.6));
      a.fill(leafShape({60, 17}, {60, 26}, 2.6));
    }
    a.width = 120;
    a.height = 32;
    out.push_back(make(std::move(a), tags, {"romance", "literary", "historical"}, "❧"));
  }
  return out;
}

namespace {
// Draws one centre motif around c. A change in its width must be carried over to motifHalfWidth,
// which decides where the arms of the rule begin.
void ruleMotif(Art& a, int motif, Pt c) {
  switch (motif) {
  case 0:
    a.fill(diamond(c, 5, 5), Join::Straight);
    break;
  case 1:
    // The inner diamond cuts a hole in the outer one, leaving a frame around the dot.
    a.fillEvenOdd({diamond(c, 6, 6), diamond(c, 3.6, 3.6)}, Join::Straight);
    a.disc(c, 1.5);
    break;
  case 2:
    a.ring(c, 4.2, 1.3);
    a.disc(c, 1.8);
    break;
  case 3:
    for (int k = 0; k < 4; ++k)
      a.fill(leafShape(c, c + polar(6, kPi / 4 + k * kPi / 2), 2.3, 0.5, 0.5));
    a.disc(c, 1.2);
    break;
  case 4:
    a.fill(starPoly(c, 6, 2.6, 6, -kPi / 2), Join::Straight);
    break;
  case 5:
    a.fill(diamond(c, 3.2, 4.2), Join::Straight);
    a.fill(diamond(c + Pt{-7, 0}, 2, 2.6), Join::Straight);
    a.fill(diamond(c + Pt{7, 0}, 2, 2.6), Join::Straight);
    break;
  case 6:
    // Two leaves back to back: each notch is 1.2 from the centre and each tip 9 further out, so
    // the motif reaches 10.2 to either side.
    a.fill(heartLeaf(c + Pt{-1.2, 0}, kPi, 9, 5, 2.2));
    a.fill(heartLeaf(c + Pt{1.2, 0}, 0, 9, 5, 2.2));
    break;
  default:
    a.disc(c, 2.6);
    break;
  }
}
// The horizontal reach of each ruleMotif case, rounded up in places: the ring's 4.2 plus half its
// 1.3 stroke is 4.85, listed as 4.9. The index is not checked and must be 0 to 7.
double motifHalfWidth(int motif) {
  static const double w[] = {5, 6, 4.9, 6, 6, 9.5, 11, 2.6};
  return w[motif];
}
} // namespace

// Enumerates every combination instead of drawing random values. Beads are kept with one terminal
// value only, so each motif gives 4 * 4 + 1 = 17 candidates and the whole set 136. New cases in
// the inner loops shift the order of all that follow.
std::vector<Candidate> rules() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"dividers", "classic",   "rule",
                                      "line",     "separator", "horizontal"};
  const Pt c{60, 12};
  for (int motif = 0; motif < 8; ++motif)
    for (int arm = 0; arm < 5; ++arm)
      for (int end = 0; end < 4; ++end) {
        Art a;
        ruleMotif(a, motif, c);
        // A gap of 3 separates motif and arm: motif 0 starts its arm at 68, the wider motif 6 at
        // 74.
        double x0 = 60 + motifHalfWidth(motif) + 3, x1 = 112;
        Art right;
        switch (arm) {
        case 0: // a swelling line that thins toward the end
          right.fill(taper(resample(Poly{{x0, 12}, {x1, 12}}, 2), Fade{2.6, 0.3}));
          break;
        case 1:
          right.stroke({{x0, 12}, {x1, 12}}, 1.1, Join::Straight);
          break;
        case 2: // thick and thin pair
          right.stroke({{x0, 10.6}, {x1, 10.6}}, 1.6, Join::Straight);
          right.stroke({{x0, 13.6}, {x1, 13.6}}, 0.6, Join::Straight);
          break;
        case 3: { // beads that shrink outward
          double x = x0 + 1.6;
          // The step uses the current radius before it shrinks: for motif 0 the centres start at
          // 69.6 and 75.0. The row ends at x1 or when the beads get too small, whichever comes
          // first.
          for (double r = 1.6; x < x1 && r > 0.45; r *= 0.9) {
            right.disc({x, 12}, r);
            x += r * 2 + 2.2;
          }
          break;
        }
        default: // a gentle wave
        {
          Poly wave;
          // Measuring the phase from x0 starts every wave on the midline, whatever the motif's
          // width; one full period is about 37.7 units.
          for (double x = x0; x <= x1; x += 1)
            wave.push_back({x, 12 + 2.2 * std::sin((x - x0) / 6.0)});
          right.stroke(wave, 1.1);
          break;
        }
        }
        // Skipping the other terminal values keeps the same beads from being emitted four times.
        if (arm == 3) { // beads need no terminal
          if (end != 0)
            continue;
        } else if (end == 1) {
          right.disc({x1 + 2, 12}, 1.8);
        } else if (end == 2) {
          right.fill(diamond({x1 + 2.4, 12}, 2.6, 2.6), Join::Straight);
        } else if (end == 3) {
          Poly sp = curl({x1, 12}, 0, 14, 0.25, 1.1, 40);
          right.fill(taper(sp, Fade{1.2, 0.4}));
        }
        // Only the right arm is built; its mirror image about x = 60 supplies the left one, while
        // the motif already in `a` stays single.
        a.add(symmetricX(right, 60));
        a.width = 120;
        a.height = 24;
        out.push_back(make(std::move(a), tags, {}, "─"));
      }
  return out;
}

// Yields 36 scroll pieces, then 16 stepped rows (four units times four row counts). The scrolls
// are built as a left half and mirrored about x = 48; the rows use no random values.
std::vector<Candidate> tailpieces() {
  std::vector<Candidate> out;
  Rng rng(0x7A11);
  const std::vector<std::string> tags{"classic",      "dividers", "tailpiece",
                                      "cul-de-lampe", "ending",   "triangle"};
  // Scroll tailpieces: a bar across the top, two scrolls running down to a point, a drop below.
  for (int i = 0; i < 36; ++i) {
    Art half;
    double top = 8, depth = rng.uniform(30, 36);
    Pt start{rng.uniform(12, 20), top + 2};
    if (i % 3 != 2)
      half.fill(taper(resample(Poly{{48, top}, {start.x + 1.5, top}}, 2), Fade{2.8, 1.0}));
    // Ends one unit short of the mirror axis, so the two scrolls nearly meet at the point.
    Pt end{47, top + depth};
    // An S: the arm bows out below the volute and in again toward the point.
    double sag = rng.uniform(3, 6);
    // The two inner control points are pushed to opposite sides of the straight line from start to
    // end, which is what gives the curve its S.
    Pt along = end - start, side = perp(normalised(along));
    Poly scroll = cubic(start, start + along * 0.3 - side * sag,
                        start + along * 0.62 + side * (sag * 0.8), end, 30);
    half.fill(taper(scroll, Pen{0.8, rng.uniform(2.6, 3.4), 0.8}));
    // The scroll's upper end curls inward.
    Poly c2 = curl(start, -kPi / 2 - 0.3, rng.uniform(14, 18), 0.1, 0.65, 40);
    half.fill(taper(c2, Fade{2.4, 0.5}));
    if (i % 2 == 0) {
      // Leaves along the scroll.
      for (double t : {0.45, 0.7}) {
        // Both fractions are below 1, so k + 1 stays a valid index. With 31 points, 0.45 gives
        // 13.5, cut to 13.
        std::size_t k = std::size_t(t * double(scroll.size() - 1));
        Pt d = normalised(scroll[k + 1] - scroll[k]);
        // The negated perpendicular points the leaves up and inward, toward the axis, since the
        // scroll runs down and to the right.
        half.fill(leafShape(scroll[k], scroll[k] + (d * 0.4 + perp(d) * -1) * 7, 2.2));
      }
    }
    Art a = symmetricX(half, 48);
    int bottom = rng.range(0, 2);
    if (bottom == 0)
      a.fill(drop({48, top + depth - 1}, {48, top + depth + 9}, 3));
    else if (bottom == 1)
      a.fill(diamond({48, top + depth + 3}, 3, 4.5), Join::Straight);
    else
      a.fill(heartLeaf({48, top + depth - 1}, kPi / 2, 10, 5, 2.2));
    int middle = rng.range(0, 2);
    Pt mid{48, top + depth * 0.4};
    if (middle == 0)
      a.fill(heartLeaf(mid + Pt{0, -6}, kPi / 2, 12, 5, 2.2));
    else if (middle == 1) {
      for (int k = 0; k < 4; ++k)
        a.fill(leafShape(mid, mid + polar(7, k * kPi / 2), 2.6));
      a.disc(mid, 1.6);
    } else {
      a.fill(diamond(mid, 4, 6), Join::Straight);
    }
    a.width = 96;
    a.height = 56;
    out.push_back(make(std::move(a), tags, {"literary", "historical"}, "◆"));
  }
  // Rows of type ornaments narrowing to a point.
  for (int unit = 0; unit < 4; ++unit)
    for (int rows = 3; rows <= 6; ++rows) {
      Art a;
      double y = 6, step = 8.5;
      for (int r = 0; r < rows; ++r) {
        // Each row has two units fewer than the one above, ending in a single one: four rows hold
        // 7, 5, 3 and 1. The count is always odd, so one unit always sits on the axis.
        int count = 2 * (rows - r) - 1;
        for (int k = 0; k < count; ++k) {
          // Centres the row on x = 48: three units land at 39.5, 48 and 56.5. The widest row, 11
          // units, runs from 5.5 to 90.5 and still fits the 96-unit canvas.
          Pt c{48 + (k - (count - 1) / 2.0) * step, y};
          if (unit == 0)
            a.fill(diamond(c, 2.6, 3.4), Join::Straight);
          else if (unit == 1)
            a.disc(c, 2.2);
          else if (unit == 2)
            a.fill(heartLeaf(c + Pt{0, -2.6}, kPi / 2, 5.6, 5, 2, 0.8));
          else
            a.fill(starPoly(c, 3.4, 1.4, 5, -kPi / 2), Join::Straight);
        }
        y += step * 0.85;
      }
      a.width = 96;
      a.height = 56;
      out.push_back(make(std::move(a), tags, {"literary", "historical"}, "◆"));
    }
  return out;
}

std::vector<Candidate> cornerpieces() {
  std::vector<Candidate> out;
  Rng rng(0xC0C0);
  const std::vector<std::string> tags{"corners",     "frames", "corner",
                                      "cornerpiece", "border", "frame"};
  for (int i = 0; i < 48; ++i) {
    // Drawn for the top-left corner and symmetric about its diagonal.
    Art arm;
    double reach = rng.uniform(34, 40), weight = rng.uniform(2.6, 3.6);
    // Even styles taper the arm and odd ones stroke it evenly; styles 2 and 3 add a shorter inner
    // line.
    int style = i % 4;
    if (style == 0 || style == 2)
      arm.fill(taper(resample(Poly{{5, 5}, {reach, 5}}, 2), Fade{weight, weight * 0.45}));
    else
      arm.stroke({{5, 5}, {reach, 5}}, weight * 0.55, Join::Straight);
    if (style >= 2)
      arm.stroke({{10.5, 10.5}, {reach * 0.72, 10.5}}, 1.1, Join::Straight);
    // The arm ends in a curl turning into the page.
    Poly end = curl({reach, 5}, 0, rng.uniform(14, 19), 0.12, rng.uniform(0.55, 0.8), 40);
    // The curl starts at the width the arm ends with, 0.45 of the weight when tapered and 0.55
    // when stroked, so the joint shows no step. Change these factors together with those of the
    // arm.
    arm.fill(taper(end, Fade{style == 0 || style == 2 ? weight * 0.45 : weight * 0.55, 0.5}));
    // The position is drawn only when the leaf is, so the number of random values used differs
    // from piece to piece.
    if (rng.chance(0.5)) {
      // A leaf sprouting from the arm into the page.
      double x = reach * rng.uniform(0.5, 0.65);
      arm.fill(leafShape({x, 5.5}, {x + 7, 11}, 1.7));
    }
    Art a = arm;
    // The matrix swaps x and y, so a point at (40, 5) moves to (5, 40). `arm` must remain
    // unmirrored until here, which is why `a` is a copy.
    a.add(transformed(arm, 0, 1, 1, 0, 0, 0)); // the mirror about the diagonal
    int corner = rng.range(0, 3);
    const double diag = kPi / 4;
    if (corner == 0) {
      a.fill(lens({9, 9}, {23, 23}, 2.6));
      a.disc({26, 26}, 1.7);
    } else if (corner == 1) {
      a.fill(diamond({5, 5}, 4.5, 4.5), Join::Straight);
      a.fill(lens({11, 11}, {25, 25}, 2.6));
      // These two leaves mirror each other by hand: their tips have x and y exchanged.
      a.fill(leafShape({13, 13}, {24, 14}, 1.8));
      a.fill(leafShape({13, 13}, {14, 24}, 1.8));
    } else if (corner == 2) {
      // A lyre of two curls rising along the diagonal.
      Art c;
      // One curl leaves 0.45 radians to one side of the diagonal; swapping x and y sends its twin
      // off by the same angle on the other side.
      c.fill(taper(curl({7, 7}, diag - 0.45, 22, 0.04, 0.5, 40), Fade{2.8, 0.5}));
      a.add(c);
      a.add(transformed(c, 0, 1, 1, 0, 0, 0));
    } else {
      a.ring({5, 5}, 3.6, 1.6);
      a.fill(lens({10, 10}, {21, 21}, 2.2));
    }
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"literary", "historical"}, "┘"));
  }
  return out;
}

namespace {
/// Appends to a lathe profile (height, radius pairs running upward).
struct Lathe {
  std::vector<Pt> profile; // x = radius, y = height above the base
  double y = 0;
  // Like the other parts, this appends at the current height and then raises y, so the order of
  // calls is the order of the parts from the base up. A radius that differs from the previous
  // part's end makes a horizontal step.
  void segment(double h, double r0, double r1) {
    profile.push_back({r0, y});
    y += h;
    profile.push_back({r1, y});
  }
  void bead(double h, double r, double rNeck) {
    for (int i = 0; i <= 12; ++i) {
      double t = double(i) / 12;
      // The sine falls to 0 at both ends of the bead; the neck radius is the lower limit that
      // keeps the outline from pinching shut there.
      profile.push_back({std::max(rNeck, r * std::sin(kPi * t)), y + h * t});
    }
    y += h;
  }
  void vase(double h, double rBottom, double rMax, double rTop) {
    for (int i = 0; i <= 16; ++i) {
      double t = double(i) / 16;
      // The swelling is 0 at both ends, so the profile meets rBottom and rTop exactly. The
      // exponent puts the widest point below the middle, at t of about 0.42, where the radius
      // equals rMax.
      double bulge = std::sin(kPi * std::pow(t, 0.8));
      double base = rBottom + (rTop - rBottom) * t;
      profile.push_back({base + (rMax - base) * bulge, y + h * t});
    }
    y += h;
  }
  // The radius reaches 0 at the top, so a spire closes the profile and belongs last.
  void spire(double h, double r) {
    for (int i = 0; i <= 10; ++i) {
      double t = double(i) / 10;
      profile.push_back({r * std::pow(1 - t, 1.3), y + h * t});
    }
    y += h;
  }
  void flame(double h, double r) {
    for (int i = 0; i <= 16; ++i) {
      double t = double(i) / 16;
      // The radius is 0 at the foot as well as at the top; the widest point lies about 0.3 of the
      // way up.
      profile.push_back({r * std::sin(kPi * std::pow(t, 0.6)) * (1 - t * 0.2), y + h * t});
    }
    y += h;
  }
  // Walks up the right side and back down the left, giving one closed contour. Heights are
  // subtracted from baseY because the profile grows upward while the canvas grows downward.
  Poly outline(double cx, double baseY) const {
    Poly out;
    for (Pt p : profile)
      out.push_back({cx + p.x, baseY - p.y});
    for (std::size_t i = profile.size(); i-- > 0;)
      out.push_back({cx - profile[i].x, baseY - profile[i].y});
    return out;
  }
};
} // namespace

std::vector<Candidate> finials() {
  std::vector<Candidate> out;
  Rng rng(0xF1A1);
  const std::vector<std::string> tags{"architecture", "classic", "finial",
                                      "spire",        "turned",  "vertical"};
  for (int i = 0; i < 48; ++i) {
    Lathe l;
    double w = rng.uniform(9, 12);
    l.segment(3, w, w);
    l.segment(1.5, w * 0.75, w * 0.75);
    int parts = rng.range(2, 4);
    for (int p = 0; p < parts; ++p) {
      int kind = rng.range(0, 2);
      if (kind == 0)
        l.bead(rng.uniform(4, 7), rng.uniform(w * 0.45, w * 0.7), 1.6);
      else if (kind == 1)
        l.vase(rng.uniform(10, 16), rng.uniform(2, 3), rng.uniform(w * 0.55, w * 0.85),
               rng.uniform(1.6, 2.6));
      else {
        // A thin shaft followed by a flat, wider collar.
        l.segment(rng.uniform(3, 6), 1.8, 1.8);
        l.segment(1.2, w * 0.5, w * 0.5);
      }
    }
    // Cycles through spire, flame and a bead with a short spire. All three end in a radius of 0,
    // closing the top.
    int top = i % 3;
    if (top == 0)
      l.spire(rng.uniform(12, 20), rng.uniform(2.5, 4));
    else if (top == 1)
      l.flame(rng.uniform(12, 18), rng.uniform(3.5, 5.5));
    else {
      l.bead(rng.uniform(6, 9), rng.uniform(3.5, 5), 1.4);
      l.spire(rng.uniform(4, 8), 1.5);
    }
    Art a;
    // Straight joins keep the steps between turned parts square; a spline through the same points
    // would round them.
    a.fill(l.outline(16, 62), Join::Straight);
    if (rng.chance(0.4)) {
      // Crockets: small leaves climbing either side of the upper part.
      Art leaf;
      // l.y is now the finished height, so the leaves start 55% of the way up: a height of 50 puts
      // them at y = 34.5.
      double y0 = 62 - l.y * 0.55;
      leaf.fill(leafShape({17, y0}, {25, y0 - 7}, 1.8));
      a.add(symmetricX(leaf, 16));
    }
    // The stacked parts can rise above this canvas, since up to four vases and a long spire exceed
    // 62 units. The fitInto call in main scales the drawing back inside before it is rasterised.
    a.width = 32;
    a.height = 64;
    out.push_back(make(std::move(a), tags, {"historical", "gothic", "fantasy"}, "✦"));
  }
  return out;
}

} // namespace ornaments
