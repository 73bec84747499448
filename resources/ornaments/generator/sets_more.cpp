// More themed sets: gears, butterflies, crowns, shields, bats, pumpkins, Christmas trees and
// quills.

#include "motifs.h"
#include "sets.h"

#include <algorithm>

namespace ornaments {
namespace {

// Centre of the 48 by 48 canvas. The meshed gears and the bats are 64 wide and set their own
// centres.
const Pt kC{24, 24};

// Arguments are taken by value and moved on, so a caller passing std::move(a) has to set width and
// height beforehand. The const tags vector is copied at each call and stays usable for the next
// candidate.
Candidate make(Art art, std::vector<std::string> tags, std::vector<std::string> genre,
               std::string preview) {
  return Candidate{std::move(art), std::move(tags), std::move(genre), std::move(preview)};
}

// Returns five points per tooth in order of rising angle, with r as the tip radius and r - depth
// as the root radius. With 8 teeth a step is 45 degrees, so the first tooth has points at 0, 8.1,
// 13.5, 26.1 and 31.5 degrees, and the edge on to 45 is the root gap. The rotation places the
// start of the tooth's root, not its middle.
Poly gearOutline(Pt c, double r, double depth, int teeth, double rotation) {
  Poly out;
  for (int k = 0; k < teeth; ++k) {
    double a = rotation + 2 * kPi * k / teeth, step = 2 * kPi / teeth;
    // Root, flank up, flat top, flank down: a trapezoid tooth.
    out.push_back(c + polar(r - depth, a));
    out.push_back(c + polar(r - depth, a + step * 0.18));
    out.push_back(c + polar(r, a + step * 0.3));
    out.push_back(c + polar(r, a + step * 0.58));
    out.push_back(c + polar(r - depth, a + step * 0.7));
  }
  return out;
}

/// The part of `subject` inside the convex polygon `clip` (Sutherland-Hodgman).
Poly clipConvex(const Poly& subject, const Poly& clip) {
  Poly out = subject;
  // Orientation of the clip polygon decides which side is inside.
  double area = 0;
  for (std::size_t i = 0; i < clip.size(); ++i) {
    Pt a = clip[i], b = clip[(i + 1) % clip.size()];
    area += a.x * b.y - b.x * a.y;
  }
  // The loop above sums twice the signed area. Taking its sign lets the inside test below work for
  // either winding of clip.
  double sign = area > 0 ? 1 : -1;
  // Each pass trims the previous result by the line through one clip edge, which is why clip has
  // to be convex. The subject may be concave, as the chevron is. If nothing is left the loop stops
  // and the caller gets an empty polygon.
  for (std::size_t i = 0; i < clip.size() && !out.empty(); ++i) {
    Pt a = clip[i], b = clip[(i + 1) % clip.size()];
    auto inside = [&](Pt p) {
      return sign * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) >= 0;
    };
    auto cross = [&](Pt p, Pt q) {
      // Solves for the point p + d * t on the line through a and b. This runs just when p and q
      // are on different sides, so d is not parallel to e and den is not zero.
      Pt d = q - p, e = b - a;
      double den = d.x * e.y - d.y * e.x;
      double t = ((a.x - p.x) * e.y - (a.y - p.y) * e.x) / den;
      return p + d * t;
    };
    Poly in = out;
    out.clear();
    // An edge leaving the clip side adds p and then the crossing. An edge entering it adds the
    // crossing alone, and q follows on the next turn as p.
    for (std::size_t k = 0; k < in.size(); ++k) {
      Pt p = in[k], q = in[(k + 1) % in.size()];
      bool pi = inside(p), qi = inside(q);
      if (pi)
        out.push_back(p);
      if (pi != qi)
        out.push_back(cross(p, q));
    }
  }
  return out;
}

} // namespace

std::vector<Candidate> gears() {
  std::vector<Candidate> out;
  // The seed is fixed and values are drawn in loop order, so adding, removing or reordering a draw
  // changes the gears that come after it. The other sets that use an Rng depend on their draw
  // order in the same way.
  Rng rng(0x6EA2);
  const std::vector<std::string> tags{"objects",   "miscellaneous", "gear",     "cog",
                                      "clockwork", "machine",       "steampunk"};
  for (int i = 0; i < 24; ++i) {
    Art a;
    // The count is kept even because the last style below cuts a hole with teeth / 2 teeth.
    int teeth = 8 + 2 * rng.range(0, 8);
    double depth = rng.uniform(2.8, 4.2);
    std::vector<Poly> contours{gearOutline(kC, 22, depth, teeth, 0)};
    int inner = i % 4;
    // Inner radius of the solid ring, at least 3 units inside the tooth roots. A depth of 4 and a
    // draw of 3.5 give 14.5.
    double rim = 22 - depth - rng.uniform(3, 4.5);
    if (inner == 0) {
      contours.push_back(circlePoly(kC, rim, 48));
      a.fillEvenOdd(contours, Join::Straight);
      int spokes = rng.range(3, 6);
      for (int k = 0; k < spokes; ++k) {
        double ang = 2 * kPi * k / spokes;
        Pt d = polar(1, ang), n = perp(d);
        // Each spoke is a bar 3.2 wide from the centre to rim + 1. The extra unit runs into the
        // ring, so the two join without a hairline gap.
        a.fill({kC + n * 1.6, kC + d * (rim + 1) + n * 1.6, kC + d * (rim + 1) - n * 1.6,
                kC - n * 1.6},
               Join::Straight);
      }
      a.fillEvenOdd({circlePoly(kC, 5.5, 32), circlePoly(kC, 2.4, 24)}, Join::Straight);
    } else if (inner == 1) {
      // The holes must stay apart, because even-odd filling would turn an overlap solid again.
      // With six of them the centres are 0.62 * rim apart, more than the 0.52 * rim diameter.
      int holes = rng.range(4, 6);
      for (int k = 0; k < holes; ++k)
        contours.push_back(circlePoly(kC + polar(rim * 0.62, 2 * kPi * k / holes), rim * 0.26, 24));
      contours.push_back(circlePoly(kC, 3, 24));
      a.fillEvenOdd(contours, Join::Straight);
    } else if (inner == 2) {
      contours.push_back(circlePoly(kC, rim, 48));
      a.fillEvenOdd(contours, Join::Straight);
      a.ring(kC, rim * 0.55, 1.4);
      a.disc(kC, 2.4);
    } else {
      // The hole is itself a gear outline, with half as many teeth as the outside and turned by
      // half an outer tooth step.
      contours.push_back(gearOutline(kC, rim, 2, teeth / 2, kPi / teeth));
      a.fillEvenOdd(contours, Join::Straight);
      a.disc(kC, 3);
    }
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"steampunk", "scifi", "historical"}, "✤"));
  }
  // Two gears in mesh.
  for (int i = 0; i < 8; ++i) {
    Art a;
    int t1 = 14 + 2 * (i % 4), t2 = 8 + 2 * (i / 4);
    // Radii in the ratio of the tooth counts give both gears the same tooth pitch. With 14 and 8
    // teeth, r2 is 18 * 8 / 14, about 10.3.
    double r1 = 18, r2 = r1 * t2 / t1, depth = 3;
    Pt c1{22, 26}, c2{22 + r1 + r2 - depth * 0.9, 26 - 6};
    // The first c2 serves only as a direction, since its 6 unit rise makes it too far away. This
    // puts it at the exact distance, where the tip circles overlap by 0.9 of the tooth depth, or
    // 2.7 units.
    c2 = c1 + normalised(c2 - c1) * (r1 + r2 - depth * 0.9);
    double ang = std::atan2(c2.y - c1.y, c2.x - c1.x);
    a.fillEvenOdd({gearOutline(c1, r1, depth, t1, ang + kPi / t1 * 0.8), circlePoly(c1, 4, 24)},
                  Join::Straight);
    a.fillEvenOdd(
        {gearOutline(c2, r2, depth, t2, ang + kPi - kPi / t2 * 0.2), circlePoly(c2, 2.4, 24)},
        Join::Straight);
    a.width = 64;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"steampunk", "scifi"}, "✤"));
  }
  return out;
}

std::vector<Candidate> butterflies() {
  std::vector<Candidate> out;
  Rng rng(0xB077);
  const std::vector<std::string> tags{"animals", "nature", "butterfly", "moth", "wings", "garden"};
  for (int i = 0; i < 28; ++i) {
    Art half;
    Pt joint{25, 22};
    // Angles are in radians and y grows downwards, so the negative range lifts the upper wing and
    // the positive one below drops the hind wing.
    double up = rng.uniform(-1.0, -0.55), spanUp = rng.uniform(17, 21), wUp = rng.uniform(7, 9.5);
    Poly upper = leafShape(joint, joint + polar(spanUp, up), wUp, rng.uniform(0.55, 0.7), 0.15, 20);
    double down = rng.uniform(0.55, 0.95), spanDown = rng.uniform(12, 15),
           wDown = rng.uniform(5, 7);
    Poly lower =
        leafShape(joint + Pt{0, 2}, joint + Pt{0, 2} + polar(spanDown, down), wDown, 0.55, 0.3, 16);
    // The style follows the index, not the random draws, so the 28 candidates hold seven of each.
    int style = i % 4;
    if (style == 0) {
      half.fill(upper);
      half.fill(lower);
    } else if (style == 1) {
      // Eyespots cut through the wings.
      half.fillEvenOdd({upper, circlePoly(joint + polar(spanUp * 0.62, up), wUp * 0.3, 20)});
      half.fillEvenOdd(
          {lower, circlePoly(joint + Pt{0, 2} + polar(spanDown * 0.6, down), wDown * 0.3, 16)});
    } else if (style == 2) {
      half.stroke(upper, 1.4, Join::Smooth, true);
      half.stroke(lower, 1.4, Join::Smooth, true);
      half.fill(leafShape(joint, joint + polar(spanUp * 0.7, up), wUp * 0.35, 0.5, 0.5));
    } else {
      half.fill(upper);
      half.fill(lower);
      // Swallowtails trailing from the hind wings.
      Pt tip = joint + Pt{0, 2} + polar(spanDown * 0.85, down);
      // The tail starts at 85 percent of the hind wing's length, inside the filled shape, so it
      // grows out of the wing without a gap.
      half.fill(taper(curl(tip, down + 0.5, 9, 0, -0.08, 16), Fade{2.2, 0.6}));
    }
    Art a = symmetricX(half, 24);
    // The body and head sit on the axis and are added after mirroring, so they are drawn once.
    a.fill(lens({24, 13}, {24, 38}, 1.7));
    a.disc({24, 12.5}, 1.9);
    // The antenna gets its own Art so that it can be mirrored without doubling the wings and body
    // already in a.
    Art antenna;
    antenna.stroke(curl({24.5, 12}, -kPi / 2 + 0.35, rng.uniform(8, 11), 0.0, 0.12, 16), 0.8);
    a.add(symmetricX(antenna, 24));
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"romance", "childrens", "literary"}, "❀"));
  }
  return out;
}

std::vector<Candidate> crowns() {
  std::vector<Candidate> out;
  Rng rng(0xC209);
  const std::vector<std::string> tags{"heraldic", "objects", "crown", "royal", "king", "queen"};
  for (int i = 0; i < 24; ++i) {
    Art a;
    int points = 3 + i % 3;
    double base = 36, top = rng.uniform(8, 12), dip = rng.uniform(20, 25);
    double left = rng.uniform(6, 9), right = 48 - left;
    Poly body{{left + 2, base}, {left, top + 6}};
    // Peaks and dips across the top, the outer ones leaning out.
    for (int k = 0; k < points; ++k) {
      // Peaks are spread evenly from left to right, with a dip halfway before each one but the
      // first. With left at 6 and three points, the peaks are at 6, 24 and 42 and the dips at 15
      // and 33. The division needs at least two points, and there are 3 to 5.
      double x = left + (right - left) * k / (points - 1);
      if (k > 0)
        body.push_back({x - (right - left) / (points - 1) / 2, dip});
      body.push_back({x, k == 0 || k == points - 1 ? top + 6 : top});
    }
    body.push_back({right - 2, base});
    a.fill(body, Join::Straight);
    // Dividing by 3 first makes the tip shape change once per full round of point counts, so any
    // nine candidates in a row cover all nine pairings.
    int tips = (i / 3) % 3;
    for (int k = 0; k < points; ++k) {
      double x = left + (right - left) * k / (points - 1);
      // Repeats the peak heights used for the body, so the two expressions must change together or
      // the ornaments leave their peaks.
      double y = k == 0 || k == points - 1 ? top + 6 : top;
      if (tips == 0)
        a.disc({x, y - 1.8}, 2.2);
      else if (tips == 1)
        a.fill(diamond({x, y - 2.6}, 1.8, 3), Join::Straight);
      else
        a.fill(starPoly({x, y - 2.6}, 3, 1.2, 5, -kPi / 2), Join::Straight);
    }
    // The band, with jewels.
    Poly band{{left + 1, base + 1.2},
              {right - 1, base + 1.2},
              {right - 1, base + 6},
              {left + 1, base + 6}};
    int jewels = rng.range(3, 5);
    std::vector<Poly> bandContours{band};
    for (int k = 0; k < jewels; ++k) {
      // Spreads the jewels from left + 4 to right - 4, which needs at least two of them. They are
      // cut out of the band by the even-odd fill, so they have to stay inside its edges at base +
      // 1.2 and base + 6.
      double x = left + 4 + (right - left - 8) * k / (jewels - 1);
      bandContours.push_back(k % 2 ? diamond({x, base + 3.6}, 1.6, 1.6)
                                   : circlePoly({x, base + 3.6}, 1.4, 16));
    }
    a.fillEvenOdd(bandContours, Join::Straight);
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"fantasy", "historical", "childrens"}, "✦"));
  }
  return out;
}

std::vector<Candidate> shields() {
  std::vector<Candidate> out;
  const std::vector<std::string> tags{"heraldic", "shield", "arms", "blazon", "knight", "medieval"};
  // A heater shield: flat top, straight sides, curving to a point.
  Poly shield{{6, 4}, {42, 4}, {42, 20}};
  // Nested lerps trace a quadratic curve from (42, 20) to (24, 46), pulled towards (42, 34). At t
  // = 0.5 it passes (37.5, 33.5). Counting from 1 skips the start point, which is already in the
  // list.
  for (int k = 1; k <= 10; ++k) {
    double t = k / 10.0;
    shield.push_back(lerp(lerp(Pt{42, 20}, Pt{42, 34}, t), lerp(Pt{42, 34}, Pt{24, 46}, t), t));
  }
  for (int k = 1; k <= 10; ++k) {
    double t = k / 10.0;
    shield.push_back(lerp(lerp(Pt{24, 46}, Pt{6, 34}, t), lerp(Pt{6, 34}, Pt{6, 20}, t), t));
  }
  const Poly big{{-10, -10}, {60, -10}, {60, 60}, {-10, 60}};
  for (int division = 0; division < 8; ++division)
    for (int border = 0; border < 2; ++border) {
      Art a;
      a.stroke(shield, 2.0, Join::Straight, true);
      // Charges are drawn well past the shield and trimmed here, so they need not follow its
      // curve. Per pale, for instance, keeps the part of the shield right of x = 24. The shield
      // has to stay convex for this clipping to hold.
      auto charge = [&](Poly p) { a.fill(clipConvex(p, shield), Join::Straight); };
      switch (division) {
      case 0:
        charge({{24, -10}, {60, -10}, {60, 60}, {24, 60}});
        break; // per pale
      case 1:
        charge({{-10, 20}, {60, 20}, {60, 60}, {-10, 60}});
        break; // per fess
      case 2:
        charge({{-10, 30}, {24, 14}, {60, 30}, {60, 38}, {24, 22}, {-10, 38}});
        break; // chevron
      case 3:
        charge({{-10, -6}, {-4, -10}, {60, 50}, {54, 56}});
        break; // bend
      case 4:
        charge({{20.5, -10}, {27.5, -10}, {27.5, 60}, {20.5, 60}}); // cross
        charge({{-10, 17}, {60, 17}, {60, 24}, {-10, 24}});
        break;
      case 5:
        charge({{-10, -6}, {-4, -10}, {60, 50}, {54, 56}}); // saltire
        // The first bar mirrored about x = 24: each x becomes 48 - x, so -10 turns into 58.
        charge({{58, -6}, {52, -10}, {-12, 50}, {-6, 56}});
        break;
      case 6:
        charge({{-10, -10}, {60, -10}, {60, 14}, {-10, 14}});
        break; // chief
      default: // quarterly
        charge({{24, -10}, {60, -10}, {60, 20}, {24, 20}});
        charge({{-10, 20}, {24, 20}, {24, 60}, {-10, 60}});
        break;
      }
      if (border) {
        // The inner line is the shield scaled to 0.8 about (24, 22). Its corner at (6, 4) moves to
        // (9.6, 7.6) and its point at (24, 46) to (24, 41.2).
        Poly inner;
        for (Pt p : shield)
          inner.push_back(kC + (p - Pt{24, 22}) * 0.8 + Pt{0, -2});
        a.stroke(inner, 0.9, Join::Straight, true);
      }
      (void)big;
      a.width = 48;
      a.height = 48;
      out.push_back(make(std::move(a), tags, {"historical", "fantasy"}, "⚔"));
    }
  return out;
}

std::vector<Candidate> bats() {
  std::vector<Candidate> out;
  Rng rng(0xBA75);
  const std::vector<std::string> tags{"seasonal", "animals", "bat", "halloween", "night", "spooky"};
  for (int i = 0; i < 20; ++i) {
    Art half;
    double span = rng.uniform(26, 30), raise = rng.uniform(-10, 2);
    int scallops = 3 + i % 2;
    // Just the right wing is built, to be mirrored about x = 32. The tip lands between x = 58 and
    // 62, inside the 64 wide canvas.
    Pt shoulder{34, 17}, tip{32 + span, 12 + raise};
    // Leading edge: a bow from the shoulder up to the wing tip.
    Poly wing = cubic(shoulder, shoulder + Pt{6, -8 + raise * 0.3}, tip + Pt{-8, -2}, tip, 16);
    // Trailing edge: scallops between finger points back to the body.
    Pt body{34, 27};
    for (int k = 1; k <= scallops; ++k) {
      // Inner finger points hang 2.5 below the straight line from tip to body, while the two ends
      // stay exact so the outline joins up. With the tip at (60, 12) and three scallops, the first
      // finger is at about (51.3, 19.5).
      Pt from = k == 1 ? tip : lerp(tip, body, double(k - 1) / scallops) + Pt{0, 2.5};
      Pt to = k == scallops ? body : lerp(tip, body, double(k) / scallops) + Pt{0, 2.5};
      // The pull point sits 3.2 off the middle of the chord, and the sign picks the side the
      // scallop bows to. With controls 70 percent of the way there, the curve itself bows about
      // 1.7.
      Pt mid = lerp(from, to, 0.5) + perp(normalised(to - from)) * -3.2;
      Poly arc = cubic(from, lerp(from, mid, 0.7), lerp(to, mid, 0.7), to, 8);
      // The first point of each arc is the last one already in the wing, so it is dropped.
      wing.insert(wing.end(), arc.begin() + 1, arc.end());
    }
    half.fill(wing, Join::Straight);
    Art a = symmetricX(half, 32);
    a.fill(lens({32, 12}, {32, 32}, rng.uniform(3.6, 4.6)));
    a.disc({32, 12}, 3.6);
    a.fill({{29.6, 10.8}, {28.8, 5.6}, {31.2, 9.4}}, Join::Straight);
    a.fill({{34.4, 10.8}, {35.2, 5.6}, {32.8, 9.4}}, Join::Straight);
    a.width = 64;
    a.height = 40;
    out.push_back(make(std::move(a), tags, {"horror", "gothic", "childrens"}, "☽"));
  }
  return out;
}

std::vector<Candidate> pumpkins() {
  std::vector<Candidate> out;
  Rng rng(0x9A4C);
  const std::vector<std::string> tags{"seasonal",  "food-drink", "pumpkin",
                                      "halloween", "autumn",     "harvest"};
  for (int i = 0; i < 20; ++i) {
    Art a;
    double w = rng.uniform(19, 22), h = rng.uniform(14, 17);
    Pt c{24, 29};
    // The outline of five overlapping lobes, found ray by ray from the centre.
    const double lobes[][3] = {{-0.62, 0.5, 0.85},
                               {0.62, 0.5, 0.85},
                               {-0.3, 0.62, 0.95},
                               {0.3, 0.62, 0.95},
                               {0, 0.62, 1.0}};
    Poly outline;
    for (int k = 0; k < 180; ++k) {
      // Starting best at 0 discards lobes that lie behind the ray. The middle lobe surrounds c, so
      // every ray still finds an edge. For w = 20 and th = 0, the right lobe wins with 0.62 * 20 +
      // 0.5 * 20 = 22.4.
      double th = 2 * kPi * k / 180, best = 0;
      for (const auto& l : lobes) {
        // Each row holds the lobe's sideways offset and half-width as fractions of w, then its
        // half-height as a fraction of h.
        Pt lc{c.x + l[0] * w, c.y};
        double rx = l[1] * w, ry = l[2] * h;
        // Far intersection of the ray from c with the lobe's ellipse.
        double dx = std::cos(th), dy = std::sin(th), ox = c.x - lc.x, oy = c.y - lc.y;
        double A = dx * dx / (rx * rx) + dy * dy / (ry * ry),
               B = 2 * (ox * dx / (rx * rx) + oy * dy / (ry * ry));
        double C = ox * ox / (rx * rx) + oy * oy / (ry * ry) - 1, disc = B * B - 4 * A * C;
        // The outer lobes do not contain c, so a ray can miss them, which shows as a negative
        // discriminant.
        if (disc >= 0)
          best = std::max(best, (-B + std::sqrt(disc)) / (2 * A));
      }
      outline.push_back(c + polar(best, th));
    }
    std::vector<Poly> contours{outline};
    bool lantern = i % 2 == 1;
    if (lantern) {
      double ey = c.y - h * 0.25;
      contours.push_back({{c.x - 8, ey + 3}, {c.x - 5, ey - 3}, {c.x - 2, ey + 3}});
      contours.push_back({{c.x + 2, ey + 3}, {c.x + 5, ey - 3}, {c.x + 8, ey + 3}});
      Poly mouth;
      int teeth = 3 + i % 3;
      double my = c.y + h * 0.3, mw = 11;
      // The upper lip runs left to right, rising by 2.2 at every odd step.
      for (int k = 0; k <= teeth * 2; ++k)
        mouth.push_back({c.x - mw + 2 * mw * k / (teeth * 2), my + (k % 2 ? -2.2 : 0)});
      // The lower lip runs back from right to left, so the mouth closes without crossing itself.
      // It sags from my + 1 at the corners to my + 4 in the middle.
      for (int k = 12; k >= 0; --k)
        mouth.push_back({c.x - mw + 2 * mw * k / 12, my + 1 + 3 * std::sin(kPi * k / 12)});
      contours.push_back(mouth);
    } else {
      for (double x : {-0.42, 0.42})
        contours.push_back(
            lens({c.x + x * w, c.y - h * 0.6}, {c.x + x * w * 0.9, c.y + h * 0.62}, 0.7));
    }
    // One join setting covers all contours of the call. The lantern takes straight joins for its
    // angular eyes and mouth, and 180 points keep its outline round all the same.
    a.fillEvenOdd(contours, lantern ? Join::Straight : Join::Smooth);
    // The stem starts at 0.9 * h above the centre, below the top of the middle lobe, so it
    // overlaps the fruit.
    a.fill(taper(curl({24, c.y - h * 0.9}, -kPi / 2 - 0.1, rng.uniform(7, 9), 0, 0.15, 12),
                 Fade{3.6, 2.6}));
    a.fill(
        taper(curl({25, c.y - h * 0.95}, -0.4, rng.uniform(9, 12), 0.05, 0.7, 24), Fade{1.4, 0.4}));
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"horror", "childrens", "gothic"}, "☠"));
  }
  return out;
}

std::vector<Candidate> christmasTrees() {
  std::vector<Candidate> out;
  Rng rng(0x7EE5);
  const std::vector<std::string> tags{"seasonal", "nature", "christmas", "tree", "fir", "winter"};
  for (int i = 0; i < 24; ++i) {
    Art a;
    int tiers = 3 + i % 2;
    double topY = 9, bottomY = 42, halfW = rng.uniform(15, 19);
    for (int t = 0; t < tiers; ++t) {
      // The 0.85 raises the top of each later tier into the tier above. With three tiers they span
      // 9 to 20, 18.35 to 31 and 27.7 to 42.
      double y0 = topY + (bottomY - topY) * t / tiers * 0.85,
             y1 = topY + (bottomY - topY) * (t + 1) / tiers;
      double w = halfW * (0.45 + 0.55 * (t + 1) / tiers);
      // A tier with gently hollowed sides and a drooping hem.
      Poly tier{{24, y0}};
      Poly right = cubic({24, y0}, {24 + w * 0.35, y0 + (y1 - y0) * 0.5}, {24 + w * 0.8, y1 - 2},
                         {24 + w, y1}, 8);
      // The four corners are shared between curves, so each curve drops its first point. The left
      // side also drops its last, the apex, where the polygon closes.
      tier.insert(tier.end(), right.begin() + 1, right.end());
      Poly hem =
          cubic({24 + w, y1}, {24 + w * 0.4, y1 - 2.5}, {24 - w * 0.4, y1 - 2.5}, {24 - w, y1}, 10);
      tier.insert(tier.end(), hem.begin() + 1, hem.end());
      Poly left = cubic({24 - w, y1}, {24 - w * 0.8, y1 - 2}, {24 - w * 0.35, y0 + (y1 - y0) * 0.5},
                        {24, y0}, 8);
      tier.insert(tier.end(), left.begin() + 1, left.end() - 1);
      a.fill(tier, Join::Straight);
    }
    a.fill({{22, 41}, {26, 41}, {26, 47}, {22, 47}}, Join::Straight);
    // Topper, tier count and baubles all come from the index, and their combinations repeat every
    // 12 candidates.
    int topper = (i / 2) % 3;
    if (topper == 0)
      a.fill(starPoly({24, 6}, 5, 2.1, 5, -kPi / 2), Join::Straight);
    else if (topper == 1)
      a.fill(starPoly({24, 6}, 5, 1.6, 4, -kPi / 2), Join::Straight);
    else
      a.disc({24, 6.5}, 2.6);
    if (i % 4 >= 2) {
      // Baubles hung outside the branches' edge.
      for (int k = 0; k < tiers; ++k) {
        // Same hem height and half-width as in the tier loop, so a change there belongs here too.
        // The baubles hang 1.6 below and 0.5 outside the hem's corners.
        double y = topY + (bottomY - topY) * (k + 1) / tiers + 1.6;
        double w = halfW * (0.45 + 0.55 * (k + 1) / tiers);
        a.disc({24 - w - 0.5, y}, 1.5);
        a.disc({24 + w + 0.5, y}, 1.5);
      }
    }
    a.width = 48;
    a.height = 48;
    out.push_back(make(std::move(a), tags, {"childrens", "romance"}, "✦"));
  }
  return out;
}

std::vector<Candidate> quills() {
  std::vector<Candidate> out;
  Rng rng(0x9011);
  const std::vector<std::string> tags{"objects", "typographic", "quill",
                                      "pen",     "feather",     "writing"};
  for (int i = 0; i < 16; ++i) {
    Art a;
    // Drawn upright, leaning, then turned.
    double bend = rng.uniform(-0.04, 0.04);
    Poly shaft = curl({24, 46}, -kPi / 2, 42, bend, bend * 2, 30);
    a.fill(taper(shaft, Fade{1.6, 0.4}));
    // The lowest quarter of the shaft stays bare, and the vane follows the rest.
    std::size_t start = shaft.size() / 4;
    Poly vaneLine(shaft.begin() + long(start), shaft.end());
    double w = rng.uniform(5, 7);
    Poly left, right;
    for (std::size_t k = 0; k < vaneLine.size(); ++k) {
      double t = double(k) / double(vaneLine.size() - 1);
      Pt d =
          normalised(vaneLine[std::min(k + 1, vaneLine.size() - 1)] - vaneLine[k == 0 ? 0 : k - 1]);
      // The width is zero at both ends, so the two edges meet on the shaft. The power shifts the
      // widest part towards the nib, to a little over a third of the way up.
      double env = std::sin(kPi * std::pow(t, 0.7)) * (1 - 0.25 * t);
      left.push_back(vaneLine[k] + perp(d) * (w * env));
      right.push_back(vaneLine[k] - perp(d) * (w * 0.8 * env));
    }
    Poly vane = left;
    // The right edge is added backwards, from tip to base, to make one closed outline.
    vane.insert(vane.end(), right.rbegin(), right.rend());
    std::vector<Poly> contours{vane};
    // Splits in the vane where barbs part.
    int splits = rng.range(2, 4);
    for (int k = 0; k < splits; ++k) {
      // Multiplying before dividing keeps the fraction in whole numbers. Two splits land at 2/7
      // and 4/7 of the vane, and since the fraction stays below one, at + 1 is still a valid
      // index.
      std::size_t at = vaneLine.size() * std::size_t(2 + k * 2) / std::size_t(splits * 2 + 3);
      Pt p = vaneLine[at];
      Pt d = normalised(vaneLine[at + 1] - vaneLine[at]);
      double side = k % 2 ? 1 : -1;
      contours.push_back({p + perp(d) * (side * w * 0.9) + d * 0.5,
                          p + perp(d) * (side * 1.2) - d * 3.2,
                          p + perp(d) * (side * w * 0.9) - d * 0.6});
    }
    a.fillEvenOdd(contours, Join::Straight);
    a.fill({{24, 46}, {22.8, 41}, {25.2, 41}}, Join::Straight);
    // The lean is 0.5 to 0.8 radians, to alternating sides. The canvas size is set on the turned
    // copy because that is the Art handed on.
    Art turned = rotated(a, {24, 24}, (i % 2 ? 1 : -1) * rng.uniform(0.5, 0.8));
    turned.width = 48;
    turned.height = 48;
    out.push_back(make(std::move(turned), tags, {"literary", "historical", "poetry"}, "·"));
  }
  return out;
}

} // namespace ornaments
