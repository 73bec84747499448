// Sets from nature and the seasons: snowflakes, laurel, suns, moons, holly, hearts.

#include "motifs.h"
#include "sets.h"

#include <algorithm>

namespace ornaments {
namespace {

// Centre of the 48 by 48 canvas that the snowflakes, wreaths and suns are drawn on. Y grows
// downward, so -kPi / 2 points up and kPi / 2 points down.
const Pt kC{24, 24};

Candidate make(Art art, std::vector<std::string> tags, std::vector<std::string> genre,
               std::string preview) {
  return Candidate{std::move(art), std::move(tags), std::move(genre), std::move(preview)};
}

/// The crescent left of the disc (c, R) when the disc (c2, r2) is taken away; the two circles
/// must cross.
Poly crescentOutline(Pt c, double R, Pt c2, double r2) {
  double d = len(c2 - c);
  double toC2 = std::atan2(c2.y - c.y, c2.x - c.x);
  // Law of cosines: alpha is the angle at c between the line to c2 and either crossing point. The
  // clamp keeps acos from returning NaN when rounding pushes the ratio just past 1. With R and r2
  // both 16 and d 5.39 the ratio is 0.168 and alpha about 1.40.
  double alpha = std::acos(std::clamp((d * d + R * R - r2 * r2) / (2 * d * R), -1.0, 1.0));
  Poly out;
  const int steps = 60;
  // The long way round, from one crossing point to the other on the side away from c2. Both end
  // points are included, and the inner arc relies on that.
  for (int k = 0; k <= steps; ++k)
    out.push_back(c + polar(R, toC2 + alpha + (2 * kPi - 2 * alpha) * k / steps));
  // Back along the inner circle, through the side that faces the first centre.
  Pt end = out.back(), start = out.front();
  double a0 = std::atan2(end.y - c2.y, end.x - c2.x),
         a1 = std::atan2(start.y - c2.y, start.x - c2.x);
  double toC = std::atan2(c.y - c2.y, c.x - c2.x);
  auto wrap = [](double x) { return std::remainder(x, 2 * kPi); };
  double sweep = wrap(a1 - a0);
  // Take the way round that passes the direction of the first centre.
  double mid = wrap(toC - a0);
  // The wrapped sweep is the shorter way between the crossings, which is not always the side
  // facing c. With R 16, r2 13.6 and d 5.39 the facing arc spans about 3.72 rad, so wrapping
  // yields 2.56 the other way, and taking off a full turn restores 3.72.
  if ((sweep > 0) != (mid > 0) || std::abs(mid) > std::abs(sweep))
    sweep = sweep > 0 ? sweep - 2 * kPi : sweep + 2 * kPi;
  // Runs from 1 to steps - 1 because both crossing points are already in the outline; including
  // them would double the corner points.
  for (int k = 1; k < steps; ++k)
    out.push_back(c2 + polar(r2, a0 + sweep * k / steps));
  return out;
}

} // namespace

// Draws one random arm per flake, repeats it six times and then adds a centre. One generator
// serves the whole loop, so adding, removing or moving a draw changes every later flake too.
std::vector<Candidate> snowflakes() {
  std::vector<Candidate> out;
  Rng rng(0x5A0F);
  const std::vector<std::string> tags{"seasonal", "nature",  "snowflake", "winter",
                                      "snow",     "crystal", "christmas"};
  for (int i = 0; i < 64; ++i) {
    Art arm; // one arm pointing up; six copies make the flake
    double R = 22, w = rng.uniform(1.4, 2.2);
    arm.stroke({kC + Pt{0, -2}, kC + Pt{0, -R}}, w, Join::Straight);
    int branches = rng.range(1, 3);
    double spread = rng.uniform(0.7, 1.15); // branch angle from the arm (60 degrees is 1.05)
    for (int b = 0; b < branches; ++b) {
      // Each branch gets its own slot between 0.32 R and 0.87 R, and the jitter of 0.2 to 0.8
      // keeps neighbours from meeting. With two branches the first sits 8.25 to 11.9 from the
      // centre, the second 14.3 to 17.9.
      double at = R * (0.32 + 0.55 * (b + rng.uniform(0.2, 0.8)) / branches);
      // Near the tip the cap takes over: at 18 units out a branch is at most 7 long before the
      // 0.15 shortening per step. The cap stays positive since a branch starts no farther out than
      // about 18.3.
      double l = std::min(R - at + 3.0, rng.uniform(3.5, 8.5)) * (1 - 0.15 * b);
      Pt base = kC + Pt{0, -at};
      for (int side : {-1, 1}) {
        Pt tip = base + polar(l, -kPi / 2 + side * spread);
        arm.stroke({base, tip}, w * 0.8, Join::Straight);
        // Drawn separately for each side, so an arm may carry a bead on one side only; the copies
        // then repeat that lopsidedness all the way round.
        if (rng.chance(0.25))
          arm.disc(tip, w * 0.7);
      }
    }
    // A value of 0 matches no case below and leaves the arm with a bare end.
    int tip = rng.range(0, 3);
    Pt end = kC + Pt{0, -R};
    if (tip == 1)
      arm.fill(diamond(end + Pt{0, 1}, 2.2, 3.2), Join::Straight);
    else if (tip == 2)
      arm.disc(end, 1.8);
    else if (tip == 3) {
      // Two barbs forming a V: both start on the arm 4 units below its end and open outward and
      // upward.
      arm.stroke({end + Pt{0, 4}, end + Pt{-3, 0.8}}, w * 0.7, Join::Straight);
      arm.stroke({end + Pt{0, 4}, end + Pt{3, 0.8}}, w * 0.7, Join::Straight);
    }
    // The centre is added after the copying, so it is drawn once and not six times over itself.
    Art a = radial(arm, kC, 6);
    int centre = rng.range(0, 2);
    if (centre == 0)
      a.fill(regularPolygon(kC, rng.uniform(3.5, 5.5), 6, -kPi / 2), Join::Straight);
    else if (centre == 1)
      a.stroke(regularPolygon(kC, rng.uniform(5, 8), 6, 0), w * 0.7, Join::Straight, true);
    else
      a.disc(kC, 2.4);
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"childrens", "fantasy"}, "❆"));
  }
  return out;
}

// Builds upright wreaths on a square canvas, then wide sprigs on a 120 by 24 one. Both loops share
// one generator, so a change in the number of draws for wreaths also alters the sprigs.
std::vector<Candidate> laurels() {
  std::vector<Candidate> out;
  Rng rng(0x1A02);
  const std::vector<std::string> tags{"botanical", "heraldic", "laurel",   "wreath",
                                      "leaves",    "victory",  "classical"};
  // Wreaths: two branches curving up from a tie at the bottom.
  for (int i = 0; i < 22; ++i) {
    Art branch;
    double R = 19, sweep = rng.uniform(2.1, 2.6);
    int leaves = rng.range(6, 10);
    double leafLen = rng.uniform(6, 9), leafW = rng.uniform(1.6, 2.4);
    Poly stem;
    // The stem ends at 4.42 rad at most, short of the top at 4.71, so the mirrored pair leaves an
    // opening there as well as the gap at the bottom.
    double a0 = kPi / 2 + 0.25; // from the bottom, going round the left side
    for (int k = 0; k <= 40; ++k)
      stem.push_back(kC + polar(R, a0 + sweep * k / 40));
    branch.fill(taper(stem, Fade{1.6, 0.5}));
    for (int k = 0; k < leaves; ++k) {
      // Keeps leaves off both stem ends: with six leaves t runs from 0.095 to 0.889.
      double t = (k + 0.6) / (leaves + 0.3);
      double ang = a0 + sweep * t;
      Pt base = kC + polar(R, ang);
      Pt dir = polar(1, ang + kPi / 2); // along the stem
      double scale = 1 - 0.35 * t;
      for (int side : {-1, 1}) {
        // Side -1 points toward the wreath's centre, so every third design keeps only its outer
        // leaves.
        if (i % 3 == 2 && side == -1)
          continue; // one-sided laurel
        // The direction is not a unit vector: its length is about 1.2, so a leaf comes out that
        // much longer than leafLen * scale and leans about 48 degrees off the stem.
        Pt tip = base + (dir * 0.8 + polar(1, ang) * (0.9 * side)) * (leafLen * scale);
        branch.fill(leafShape(base, tip, leafW * scale, 0.45, 0.7));
      }
      if (i % 4 == 1 && k % 2 == 1)
        branch.disc(base + polar(3.2, ang + kPi * 0.9), 1.1);
    }
    Art a = symmetricX(branch, 24);
    if (i % 2 == 0) {
      // The tie sits on the mirror axis just below the ring, at y 43.8, and is added after
      // mirroring so that it isn't doubled.
      a.fill(diamond({24, 24 + R + 0.8}, 2.2, 2.2), Join::Straight);
    }
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"historical", "literary", "nonfiction"}, "❦"));
  }
  // Sprigs: a straight or gently bent branch across, for use as a divider.
  for (int i = 0; i < 18; ++i) {
    Art a;
    double bend = rng.uniform(-5, 5);
    // The two inner control points move opposite ways, which gives an S-curve and not an arch: a
    // bend of 5 puts the four heights at 13.5, 7, 17 and 10.5.
    Poly stem =
        cubic({8, 12 + bend * 0.3}, {40, 12 - bend}, {80, 12 + bend}, {112, 12 - bend * 0.3}, 40);
    a.fill(taper(stem, Swell{0.5, 1.8}));
    int leaves = rng.range(7, 11);
    double leafLen = rng.uniform(7, 10), leafW = rng.uniform(1.6, 2.3);
    bool facing = i % 2 == 0; // leaves toward the middle from both ends
    for (int k = 0; k < leaves; ++k) {
      double t = (k + 0.5) / leaves;
      std::size_t at = std::size_t(t * double(stem.size() - 1));
      Pt base = stem[at];
      // Direction of the stem, taken from the samples on either side of the leaf; the index limits
      // keep this within the polyline at its ends.
      Pt d = normalised(stem[std::min(at + 1, stem.size() - 1)] - stem[at == 0 ? 0 : at - 1]);
      // Negating d turns perp(d) as well, so the alternation of sides is also swapped past the
      // middle. The middle leaf of an odd count has t exactly 0.5 and keeps the stem's own
      // direction.
      if (facing && t > 0.5)
        d = d * -1;
      double side = k % 2 ? 1 : -1;
      double scale = 0.75 + 0.25 * std::sin(kPi * t);
      Pt tip = base + (d * 0.75 + perp(d) * side) * (leafLen * scale);
      a.fill(leafShape(base, tip, leafW * scale, 0.45, 0.7));
      // The minus sign puts the berry across the stem from its leaf.
      if (i % 3 == 0 && k % 3 == 1)
        a.disc(base + perp(d) * (-side * 3.5), 1.2);
    }
    a.width = 120;
    a.height = 24;
    out.push_back(make(std::move(a), tags, {"historical", "literary", "romance"}, "❦"));
  }
  return out;
}

// No randomness here: four ray counts times six styles give 24 designs. Pairs of styles share a
// body, style % 2 picks its size, and styles 1 and 4 get wavy short rays.
std::vector<Candidate> suns() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"celestial", "nature", "sun", "solar", "rays", "radiant"};
  for (int rays : {8, 12, 16, 24})
    for (int style = 0; style < 6; ++style) {
      Art a;
      double disc = 8 + (style % 2) * 1.5;
      if (style < 2)
        a.disc(kC, disc);
      else if (style < 4) {
        a.ring(kC, disc, 1.6);
        a.disc(kC, disc * 0.4);
      } else {
        // Even-odd filling turns the two circles into a band 2.2 wide. The dots lie in the hole:
        // for a disc of 8 they reach 5.1 from the centre, inside the band's inner edge at 5.8.
        a.fillEvenOdd({circlePoly(kC, disc, 40), circlePoly(kC, disc - 2.2, 40)}, Join::Smooth);
        for (int k = 0; k < rays; ++k)
          a.disc(kC + polar(disc * 0.55, 2 * kPi * k / rays), 0.7);
      }
      for (int k = 0; k < rays; ++k) {
        double ang = -kPi / 2 + 2 * kPi * k / rays;
        bool longRay = k % 2 == 0;
        double r0 = disc + 2, r1 = longRay ? 22 : 17;
        // Half the width of a ray's foot: 0.3 of the spacing along the circle r0, so rays cover at
        // most 60 percent of it and never touch. At r0 10, 8 rays give 2.36 and 24 rays 0.79; the
        // cap of 2.6 acts only for 8 rays on the larger disc.
        double hw = std::min(2.6, 2 * kPi * r0 / rays * 0.3);
        if (style % 3 == 1 && !longRay) {
          // Wavy flames between the straight rays.
          Poly flame;
          for (int s = 0; s <= 16; ++s) {
            double t = double(s) / 16, r = r0 + (r1 - r0) * t;
            // One and a half waves; the sine is zero at both ends, so foot and tip stay on the
            // ray's axis.
            flame.push_back(kC + polar(r, ang + 0.07 * std::sin(t * 3 * kPi)));
          }
          a.fill(taper(flame, Fade{hw * 1.2, 0.2}));
        } else {
          // Dividing hw by r0 turns the width into an angle, which puts both foot corners on the
          // circle r0.
          a.fill(
              {kC + polar(r0, ang - hw / r0), kC + polar(r1, ang), kC + polar(r0, ang + hw / r0)},
              Join::Straight);
        }
      }
      a.width = 48;
      a.height = 48;
      out.push_back(make(std::move(a), tags, {"fantasy", "literary"}, "✦"));
    }
  return out;
}

std::vector<Candidate> moons() {
  std::vector<Candidate> out;
  Rng rng(0x3007);
  const std::vector<std::string> tags{"celestial", "moon", "crescent", "night", "lunar"};
  for (int i = 0; i < 30; ++i) {
    Art a;
    // These ranges keep the circles crossing, as crescentOutline requires: the centres are 5.4 to
    // 9.7 apart, while the radii differ by 2.4 at most.
    double R = 16, off = rng.uniform(5, 9), r2 = R * rng.uniform(0.85, 1.0);
    Pt c{24 - 2, 24};
    // Shifting the cutting disc right and up opens the crescent toward the upper right, where the
    // first star sits.
    Pt c2 = c + Pt{off, -off * 0.4};
    a.fill(crescentOutline(c, R, c2, r2), Join::Straight);
    int stars = i % 3;
    // One to three stars, stepping down and to the left while shrinking: radii 4, 3.2 and 2.4.
    for (int k = 0; k < stars + 1; ++k) {
      Pt sc{38 - k * 5.0, 12 + k * 9.0 + rng.uniform(-2, 2)};
      double sr = 4 - k * 0.8;
      a.fill(starPoly(sc, sr, sr * 0.4, i % 2 ? 4 : 5, -kPi / 2), Join::Straight);
    }
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"fantasy", "gothic", "horror"}, "☽"));
  }
  return out;
}

std::vector<Candidate> holly() {
  std::vector<Candidate> out;
  Rng rng(0x4011);
  const std::vector<std::string> tags{"seasonal",  "botanical", "holly",
                                      "christmas", "winter",    "berries"};
  // A holly leaf: spike points along an oval outline, the edge between them curving inward.
  auto hollyLeaf = [](Pt base, Pt tip, double w, int spikes) {
    Pt axis = tip - base, n = perp(normalised(axis));
    auto side = [&](double sign) {
      Poly edge;
      std::vector<Pt> points;
      for (int i = 0; i <= spikes; ++i) {
        // Spikes stay clear of base and tip, which are added on their own. A count of 3 gives four
        // points, at t 0.08, 0.36, 0.64 and 0.92.
        double t = 0.08 + 0.84 * i / spikes;
        double env = std::sin(kPi * t) * 1.08;
        points.push_back(base + axis * t + n * (sign * w * env));
      }
      edge.push_back(base);
      for (std::size_t i = 0; i < points.size(); ++i) {
        Pt from = i == 0 ? base : points[i - 1], to = points[i];
        // The sign makes this point away from the midrib on both sides, so subtracting it below
        // bends the edge inward. Losing it would make one side bulge outward.
        Pt toward = normalised(perp(to - from)) * (sign > 0 ? 1.0 : -1.0);
        for (int k = 1; k <= 6; ++k) {
          double t = k / 6.0;
          // Scallop: bow the edge in toward the midrib between two points.
          double bow = std::sin(kPi * t) * len(to - from) * 0.28;
          // A chord of 10 is pulled in by 2.8 at its middle, but the short first one from the base
          // by only 0.3 of that share. At k 6 the bow vanishes, so the edge lands on the spike
          // itself.
          edge.push_back(lerp(from, to, t) - toward * bow * (i == 0 ? 0.3 : 1.0));
        }
      }
      edge.push_back(tip);
      return edge;
    };
    Poly left = side(1), right = side(-1);
    Poly out = left;
    // Right side backward from tip to base, leaving out its first and last points because the left
    // side already holds both.
    out.insert(out.end(), right.rbegin() + 1, right.rend() - 1);
    return out;
  };
  for (int i = 0; i < 24; ++i) {
    Art a;
    int leaves = 2 + i % 2;
    Pt hub{24, 30};
    double spread = rng.uniform(0.6, 0.85);
    for (int k = 0; k < leaves; ++k) {
      double ang = leaves == 2 ? -kPi / 2 + (k == 0 ? -spread : spread) * 1.25
                               : -kPi / 2 + (k - 1) * spread * 1.6;
      Pt tip = hub + polar(rng.uniform(22, 25), ang);
      Poly leaf = hollyLeaf(hub + polar(2, ang), tip, rng.uniform(5.2, 6.4), rng.range(3, 4));
      // The lens becomes a slit along the midrib through even-odd filling. It ends 19 units from
      // the hub and the leaf at 22 or more, so the slit doesn't break through the tip.
      if (i % 4 < 2)
        a.fillEvenOdd({leaf, lens(hub + polar(4, ang), hub + polar(19, ang), 0.55)},
                      Join::Straight);
      else
        a.fill(leaf, Join::Straight);
    }
    double br = rng.uniform(2.6, 3.2);
    a.disc(hub + Pt{-br * 1.05, br * 0.7}, br);
    a.disc(hub + Pt{br * 1.05, br * 0.7}, br);
    // The upper berries stand 2.1 radii apart and just miss each other; this one is about 1.91
    // radii from both and overlaps them slightly.
    a.disc(hub + Pt{0, br * 2.3}, br);
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"childrens", "romance"}, "❦"));
  }
  return out;
}

// Four heart styles times three extras make 12 combinations, each appearing three times with fresh
// random proportions.
std::vector<Candidate> hearts() {
  std::vector<Candidate> out;
  Rng rng(0x4EA2);
  const std::vector<std::string> tags{"classic", "heart", "love", "romantic", "valentine"};
  for (int i = 0; i < 36; ++i) {
    Art a;
    double size = rng.uniform(22, 26), lobe = rng.uniform(4.6, 5.6), point = rng.uniform(1.8, 2.4),
           slim = rng.uniform(1.0, 1.2);
    Poly h = heartLeaf({24, 13}, kPi / 2, size, lobe, point, slim);
    int style = i % 4;
    if (style == 0)
      a.fill(h);
    else if (style == 1)
      a.stroke(h, 1.8, Join::Smooth, true);
    else if (style == 2)
      a.fillEvenOdd({h, heartLeaf({24, 17.5}, kPi / 2, size * 0.55, lobe, point, slim)});
    else {
      a.stroke(h, 1.4, Join::Smooth, true);
      a.fill(heartLeaf({24, 18}, kPi / 2, size * 0.5, lobe, point, slim));
    }
    int extra = (i / 4) % 3;
    if (extra == 1) {
      // Pierced by an arrow, rising to the right.
      Pt tail{5, 41}, tip{43, 9};
      Pt d = normalised(tip - tail), n = perp(d);
      // The shaft stops 3 units short of the tip, exactly at the notch of the arrowhead below, so
      // its end doesn't show through the point.
      a.stroke({tail, tip - d * 3}, 1.4, Join::Straight);
      a.fill({tip + d * 1.5, tip - d * 4.5 + n * 2.8, tip - d * 3, tip - d * 4.5 - n * 2.8},
             Join::Straight);
      for (int k = 0; k < 3; ++k)
        for (int side : {-1, 1}) {
          // Feather pairs start 1.5, 3.7 and 5.9 along the shaft and slant back toward the tail.
          Pt at = tail + d * (1.5 + k * 2.2);
          a.stroke({at, at - d * 2.2 + n * (side * 2.6)}, 1.0, Join::Straight);
        }
    } else if (extra == 2) {
      // Small curls leaving the lobes outward.
      Art c;
      c.fill(taper(curl({24 - size * 0.55, 16}, kPi + 0.9, 12, 0.05, 0.7, 30), Fade{1.6, 0.4}));
      a.add(symmetricX(c, 24));
    }
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"romance", "childrens", "ya"}, "❤"));
  }
  return out;
}

} // namespace ornaments
