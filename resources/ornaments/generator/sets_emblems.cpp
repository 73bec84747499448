// Emblems and objects: fleurs-de-lis, anchors, keys, oak sprigs, art-nouveau lilies and
// swallows.

#include "motifs.h"
#include "sets.h"

#include <algorithm>

namespace ornaments {
namespace {

// Draws each emblem as an Art built from simple shapes, in canvas units with y growing downward,
// and returns lists of finished Candidates. A set function loops over an index or nested option
// counters, picks the variant from them, adds the parts, sets width and height, then moves the Art
// into make with its tags, genres and preview glyph. Except for the anchors, which are purely
// enumerated, each set owns an Rng with a fixed seed. The draws come from one sequence, so adding,
// removing or reordering one changes the drawings that follow. Shapes that belong together overlap
// slightly so that no gap shows at the joins.
Candidate make(Art art, std::vector<std::string> tags, std::vector<std::string> genre,
               std::string preview) {
  return Candidate{std::move(art), std::move(tags), std::move(genre), std::move(preview)};
}

/// A stroke that swells from `start` to `full` and tapers to a point: a petal bent along a curve.
struct Petal {
  double start, full;
  // Gives the width at position t, from 0 at the root to 1 at the tip. The sine term peaks near t
  // = 0.43 and the linear term fades out, so Petal{3, 5} is about 3.9 wide at the root, 5.9 at its
  // widest and 0 at the tip.
  double operator()(double t) const {
    double s = std::sin(kPi * (0.12 + 0.88 * t));
    // The inner max keeps rounding at t = 1 from handing pow a negative base, which with a
    // fractional exponent would give NaN.
    return std::max(0.0, start * (1 - t) * 0.5 + full * std::pow(std::max(s, 0.0), 0.75));
  }
};

Poly rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

} // namespace

// Band style follows i % 3 and foot style (i / 3) % 3, so nine successive drawings cover each
// pairing once. The random draws then vary the proportions between repeats.
std::vector<Candidate> fleursDeLis() {
  std::vector<Candidate> out;
  Rng rng(0xF1E5);
  const std::vector<std::string> tags{"heraldic", "classic", "fleur-de-lis",
                                      "lily",     "royal",   "french"};
  for (int i = 0; i < 30; ++i) {
    Art a;
    double cw = rng.uniform(4.6, 6.4), top = rng.uniform(2, 5);
    double bandY = rng.uniform(27, 30);
    // The centre petal is rooted one unit below the top of the band, which hides its base.
    a.fill(leafShape({24, bandY + 1}, {24, top}, cw, rng.uniform(0.32, 0.42), 0.9));
    Art side;
    double len = rng.uniform(22, 28), k1 = rng.uniform(0.28, 0.4), head = rng.uniform(-1.35, -1.05);
    side.fill(
        taper(curl({25.5, bandY}, head, len, 0.03, k1, 40), Petal{3.0, rng.uniform(4.2, 5.4)}));
    // Only the right-hand petal is drawn. Its root at x = 25.5 is reflected about the centre line
    // to 22.5, so both sides share the same random values.
    a.add(symmetricX(side, 24));
    int band = i % 3;
    double bw = rng.uniform(8, 10.5);
    if (band == 0)
      a.fill(rect(24 - bw, bandY, 24 + bw, bandY + 3.4), Join::Straight);
    else if (band == 1) {
      a.fill(rect(24 - bw, bandY, 24 + bw, bandY + 1.6), Join::Straight);
      a.fill(rect(24 - bw, bandY + 2.6, 24 + bw, bandY + 4.2), Join::Straight);
    } else {
      a.fill(rect(24 - bw, bandY + 0.4, 24 + bw, bandY + 3.0), Join::Straight);
      for (int s : {-1, 1})
        a.disc({24 + s * (bw + 1.2), bandY + 1.7}, 1.6);
    }
    // The double band ends lower than the other two, at bandY + 4.2, so the foot has to start from
    // there to stay attached to it.
    double footY = bandY + (band == 1 ? 4.2 : 3.4);
    int foot = (i / 3) % 3;
    if (foot == 0) {
      a.fill(drop({24, footY}, {24, footY + 10}, 2.2));
      Art f;
      f.fill(taper(curl({23, footY}, kPi / 2 + 0.6, 9, 0.05, 0.6, 24), Fade{2.6, 0.4}));
      a.add(symmetricX(f, 24));
    } else if (foot == 1) {
      a.fill(leafShape({24, footY}, {24, footY + 11}, 2.6, 0.4, 0.8));
      Art f;
      f.fill(leafShape({23.4, footY}, {17, footY + 8}, 2.2, 0.45, 0.8));
      a.add(symmetricX(f, 24));
    } else {
      a.fill(diamond({24, footY + 4}, 2.6, 4), Join::Straight);
    }
    if (i % 5 == 4)
      a.ring({24, 24}, 23, 1.3);
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"historical", "fantasy", "romance"}, "✤"));
  }
  return out;
}

// Enumerates 3 stocks, 3 flukes and 2 rope states, giving 18 anchors with no randomness. Stock 2
// has no branch below and leaves the shank without a crossbar.
std::vector<Candidate> anchors() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"nautical", "objects", "anchor", "sea", "ship", "maritime"};
  for (int stock = 0; stock < 3; ++stock)
    for (int fluke = 0; fluke < 3; ++fluke)
      for (int rope = 0; rope < 2; ++rope) {
        Art a;
        a.ring({24, 5.5}, 3.2, 1.7);
        a.fill({{22.7, 8.6}, {25.3, 8.6}, {25.8, 44}, {22.2, 44}}, Join::Straight);
        if (stock == 0) {
          a.fill(rect(13, 12, 35, 14.6), Join::Straight);
          a.disc({13, 13.3}, 2.0);
          a.disc({35, 13.3}, 2.0);
        } else if (stock == 1) {
          Poly bow;
          for (int k = 0; k <= 20; ++k) {
            double x = 12 + 24.0 * k / 20;
            bow.push_back({x, 13.5 - 1.8 * std::sin(kPi * k / 20)});
          }
          a.fill(taper(bow, Swell{1.4, 3.0}));
        }
        const double R = 14;
        const Pt c{24, 30};
        Poly arc;
        // With y pointing down, angles from 0.1 pi to 0.9 pi run along the lower side of the
        // circle. Its lowest point is 30 + 14 = 44, exactly where the shank ends.
        for (int k = 0; k <= 40; ++k)
          arc.push_back(c + polar(R, kPi * 0.1 + kPi * 0.8 * k / 40));
        a.fill(taper(arc, Swell{2.0, 3.6}));
        for (int end : {0, 1}) {
          Pt e = end ? arc.back() : arc.front();
          // The direction of the arm is taken from a point three steps inside the end, index 3 at
          // the front and 37 of 0 to 40 at the back. Both therefore point outward along the arc,
          // and the fluke continues its curve.
          Pt prev = end ? arc[arc.size() - 4] : arc[3];
          Pt dir = normalised(e - prev), side = perp(dir);
          Pt tip = e + dir * 6;
          if (fluke == 0)
            a.fill({tip, e - dir * 1.5 + side * 3.4, e - dir * 0.2, e - dir * 1.5 - side * 3.4},
                   Join::Straight);
          else if (fluke == 1)
            a.fill(leafShape(e - dir * 3, tip, 3.0, 0.35, 0.9));
          else {
            a.fill({tip, e + side * 2.6, e - side * 2.6}, Join::Straight);
            a.disc(e - dir * 0.5, 1.8);
          }
        }
        a.fill({{22.4, 43.5}, {25.6, 43.5}, {24, 47}}, Join::Straight);
        if (rope) {
          Poly r;
          for (int k = 0; k <= 80; ++k) {
            double t = double(k) / 80;
            // The rope swings to both sides of the shank through 1.6 waves while dropping from y =
            // 9 to 39. Its reach shrinks from 6 units to 3.6 on the way down.
            r.push_back({24 + 6 * std::sin(t * 3.2 * kPi + 0.4) * (1 - 0.4 * t), 9 + 30 * t});
          }
          a.stroke(r, 1.1);
        }
        a.width = 48;
        a.height = 52;
        out.push_back(make(std::move(a), tags, {"historical", "literary", "childrens"}, "◇"));
      }
  return out;
}

// The bow style cycles with i % 4, giving six keys of each. The closed bows are even-odd fills,
// where the second outline lies inside the first and so becomes the opening.
std::vector<Candidate> keys() {
  std::vector<Candidate> out;
  Rng rng(0x4E75);
  const std::vector<std::string> tags{"objects", "miscellaneous", "key",
                                      "lock",    "secret",        "antique"};
  for (int i = 0; i < 24; ++i) {
    Art a;
    const Pt bow{13, 16};
    int bowStyle = i % 4;
    if (bowStyle == 0)
      a.fillEvenOdd({circlePoly(bow, 9, 48), circlePoly(bow, 5.2, 40)});
    else if (bowStyle == 1) {
      // A quatrefoil bow with an open centre.
      Poly foil;
      for (int k = 0; k < 240; ++k) {
        double th = 2 * kPi * k / 240;
        // The absolute cosine peaks four times per turn, at the axes, which makes the four foils.
        // The radius runs from 9.6 there down to 7 on the diagonals.
        foil.push_back(bow + polar(7 + 2.6 * std::abs(std::cos(2 * th)), th));
      }
      a.fillEvenOdd({foil, circlePoly(bow, 3.6, 32)}, Join::Straight);
    } else if (bowStyle == 2) {
      a.fillEvenOdd({heartLeaf({bow.x + 9, bow.y}, kPi, 18, 5, 2, 1.0),
                     heartLeaf({bow.x + 5.5, bow.y}, kPi, 9.5, 5, 2, 1.0)});
    } else {
      a.fillEvenOdd({diamond(bow, 10, 9), diamond(bow, 5.5, 4.5)}, Join::Straight);
    }
    double x0 = bowStyle == 2 ? 22 : 21.5;
    a.fill(rect(x0, 14.4, 86, 17.6), Join::Straight);
    int collars = rng.range(0, 2);
    for (int k = 0; k < collars; ++k)
      a.fill(rect(26 + k * 4, 12.2, 28 + k * 4, 19.8), Join::Straight);
    // The bit: a plate below the end of the shaft with notches cut to a pattern.
    Poly bit{{86, 17}};
    double x = 86;
    int teeth = rng.range(3, 5);
    // The teeth share a fixed width of 14 whatever their number. Four teeth are 3.5 wide each,
    // with edges at x = 86, 82.5, 79, 75.5 and 72.
    double w = 14.0 / teeth;
    for (int k = 0; k < teeth; ++k) {
      double depth = rng.chance(0.5) ? 28 : rng.uniform(21, 25);
      bit.push_back({x, depth});
      // Two points at the same depth make a flat tooth end, and the next tooth starts at this x
      // with its own depth, so the step between them is vertical.
      bit.push_back({x - w, depth});
      x -= w;
    }
    bit.push_back({x, 17});
    a.fill(bit, Join::Straight);
    a.disc({86.5, 16}, 2.0);
    a.width = 96;
    a.height = 32;
    out.push_back(make(std::move(a), tags, {"mystery", "fantasy", "gothic"}, "✦"));
  }
  return out;
}

namespace {
/// An oak leaf: an oval outline with rounded lobes along both sides.
Poly oakLeaf(Pt base, Pt tip, double width, int lobes) {
  Pt axis = tip - base, n = perp(normalised(axis));
  Poly left, right;
  const int steps = 60;
  // The ends are skipped because the width is zero there. Base and tip are added once by hand
  // below, which avoids duplicate points.
  for (int i = 1; i < steps; ++i) {
    double t = double(i) / steps;
    // The exponent moves the widest part to about t = 0.44, a little nearer the base than the
    // middle.
    double env = std::sin(kPi * std::pow(t, 0.85));
    double wave = std::cos(lobes * kPi * t);
    // The squared cosine keeps the width between 70 and 100 percent of the oval. With lobes = 3 it
    // is full at t = 1/3 and 2/3 and pinched at 1/6, 1/2 and 5/6.
    double lobe = 0.7 + 0.3 * wave * wave;
    Pt c = base + axis * t;
    left.push_back(c + n * (width * env * lobe));
    right.push_back(c - n * (width * env * lobe));
  }
  Poly out{base};
  out.insert(out.end(), left.begin(), left.end());
  out.push_back(tip);
  // The right side is appended backwards so that the outline runs up one side and down the other
  // without crossing itself.
  out.insert(out.end(), right.rbegin(), right.rend());
  return out;
}

// Every measure scales with size, and the parts overlap along the angle. For size 10 the stalk
// ends at 3.5 inside a cup spanning 3 to 7.2, and the nut starts at 6.6, inside the rim.
void acorn(Art& a, Pt top, double angle, double size) {
  Pt d = polar(1, angle), s = perp(d);
  a.stroke({top, top + d * (size * 0.35)}, size * 0.12, Join::Straight);
  Pt cupTop = top + d * (size * 0.3);
  // The cup: a half oval, flat side toward the nut.
  Poly cup;
  for (int k = 0; k <= 16; ++k) {
    double th = kPi * k / 16;
    cup.push_back(cupTop + d * (size * 0.42 * (1 - std::sin(th))) +
                  s * (size * 0.48 * std::cos(th)));
  }
  a.fill(cup, Join::Smooth);
  Pt nutTop = cupTop + d * (size * 0.36);
  a.fill(leafShape(nutTop, nutTop + d * (size * 0.95), size * 0.36, 0.4, 0.5));
}
} // namespace

std::vector<Candidate> oaks() {
  std::vector<Candidate> out;
  Rng rng(0x0A4C);
  const std::vector<std::string> tags{"botanical", "nature", "oak",     "acorn",
                                      "leaf",      "autumn", "woodland"};
  for (int i = 0; i < 24; ++i) {
    Art a;
    // The choices repeat every four drawings: two and three leaves alternate, and the pair of
    // drawings with slit leaves has one acorn while the pair with solid leaves has two.
    int leaves = 2 + i % 2;
    Pt hub{24, 30};
    for (int k = 0; k < leaves; ++k) {
      double ang = leaves == 2 ? -kPi / 2 + (k ? 0.75 : -0.75) + rng.uniform(-0.15, 0.15)
                               : -kPi / 2 + (k - 1) * 1.0;
      Poly leaf = oakLeaf(hub + polar(1.5, ang), hub + polar(rng.uniform(19, 23), ang),
                          rng.uniform(5.5, 7), rng.range(3, 4));
      if (i % 4 < 2)
        a.fillEvenOdd({leaf, lens(hub + polar(3.5, ang), hub + polar(17, ang), 0.5)});
      else
        a.fill(leaf);
    }
    int acorns = 1 + (i / 2) % 2;
    for (int k = 0; k < acorns; ++k) {
      double ang = acorns == 1 ? kPi / 2 : kPi / 2 + (k ? 0.45 : -0.45);
      acorn(a, hub + Pt{0, 1}, ang, rng.uniform(11, 13));
    }
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"fantasy", "childrens", "literary"}, "❦"));
  }
  return out;
}

std::vector<Candidate> nouveauLilies() {
  std::vector<Candidate> out;
  Rng rng(0x1117);
  const std::vector<std::string> tags{"art-nouveau", "botanical", "lily",
                                      "whiplash",    "stem",      "flower"};
  for (int i = 0; i < 24; ++i) {
    Art a;
    // A whiplash stem rising from the base.
    double sway = rng.uniform(4, 8) * (i % 2 ? 1 : -1);
    Pt base{16, 62}, top{16, rng.uniform(18, 22)};
    // The control points pull sideways in opposite directions at base and top, which gives the
    // stem its S shape. The sign of sway alternates, so successive stems lean opposite ways.
    Poly stem = cubic(base, base + Pt{sway, -14}, top + Pt{-sway * 1.2, 14}, top, 40);
    a.fill(taper(stem, Fade{2.4, 1.2}));
    int bloom = i % 3;
    if (bloom == 0) {
      a.fill(leafShape(top + Pt{0, 1}, top + Pt{0, -14}, 3.2, 0.45, 0.8));
      Art p;
      p.fill(taper(curl(top + Pt{0.5, 0}, -kPi / 2 + 0.5, 14, 0.02, 0.3, 30), Petal{2.0, 3.2}));
      a.add(symmetricX(p, top.x));
    } else if (bloom == 1) {
      a.disc(top + Pt{0, -6}, 5.5);
      a.ring(top + Pt{0, -6}, 8.5, 1.2);
      // For the highest stem top, y = 18, the flower centre is at 12 and the upper dot reaches 12
      // - 11 - 1 = 0, the canvas edge. A larger flower would be cut off.
      for (int k = 0; k < 8; ++k)
        a.disc(top + Pt{0, -6} + polar(11, k * kPi / 4), 1.0);
    } else {
      for (int k = -1; k <= 1; ++k)
        a.fill(leafShape(top, top + polar(13, -kPi / 2 + k * 0.55), k == 0 ? 3.4 : 2.6, 0.55, 0.5));
    }
    // Two long leaves leaving the base in opposite sweeps.
    for (int side : {-1, 1}) {
      // The starting tilt and the final bend have opposite signs, so a leaf sets out to its own
      // side and then curves back.
      Poly leafLine = curl(base + Pt{0, -2}, -kPi / 2 + side * rng.uniform(0.35, 0.6),
                           rng.uniform(24, 32), side * 0.0, -side * rng.uniform(0.08, 0.14), 30);
      a.fill(taper(leafLine, Petal{1.0, rng.uniform(3.2, 4.4)}));
    }
    a.width = 32;
    a.height = 64;
    out.push_back(make(std::move(a), tags, {"romance", "historical", "literary"}, "✿"));
  }
  return out;
}

std::vector<Candidate> swallows() {
  std::vector<Candidate> out;
  Rng rng(0x5A11);
  const std::vector<std::string> tags{"animals", "nature", "bird", "swallow", "flight", "spring"};
  for (int i = 0; i < 20; ++i) {
    Art a;
    // Drawn flying to the right: body along the x axis, wings swept back above and below.
    Pt head{48, 24};
    double bodyLen = rng.uniform(20, 24);
    a.fill(leafShape(head + Pt{-bodyLen, 0}, head + Pt{2, 0}, rng.uniform(3.4, 4.2), 0.62, 0.2));
    a.disc(head + Pt{-1, -0.4}, 3.2);
    a.fill({head + Pt{2, -1.2}, head + Pt{5.5, 0}, head + Pt{2, 1.0}}, Join::Straight);
    double spread = rng.uniform(0.9, 1.3);
    for (int side : {-1, 1}) {
      Pt shoulder = head + Pt{-8, side * 1.5};
      // Swept back: the upper wing (side -1) leaves up and to the left, its tip bending back.
      Poly wing = curl(shoulder, kPi - side * spread, rng.uniform(24, 30), 0,
                       side * rng.uniform(0.05, 0.09), 30);
      a.fill(taper(wing, Petal{3.0, rng.uniform(4.2, 5.2)}));
    }
    // The forked tail.
    Pt tailBase = head + Pt{-bodyLen + 1, 0};
    for (int side : {-1, 1})
      a.fill(taper(curl(tailBase, kPi + side * 0.28, rng.uniform(12, 16), 0, side * 0.03, 16),
                   Fade{2.2, 0.2}));
    // Odd drawings face left. Reflecting about 32, half the canvas width, keeps the bird on the
    // canvas. The size is set afterwards because the whole Art is replaced here.
    if (i % 2)
      a = mirroredX(a, 32);
    a.width = 64;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"romance", "childrens", "literary"}, "✦"));
  }
  return out;
}

} // namespace ornaments
