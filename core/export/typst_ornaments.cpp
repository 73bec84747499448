/*
 * Turns an ornament id into a Typst expression in three stages: library lookup, choice of image,
 * text or glyph, and for a glyph the choice of a shape. Sizes are written in em, so a drawing
 * scales with the text it stands in. Shape helpers return bare code without a leading "#", and
 * their coordinates start at the top left with y growing downwards. withoutBlackPaint edits the
 * finished string by exact wording, so the paint arguments written by the helpers and its list of
 * needles must stay in step.
 */
#include "export/typst_ornaments.h"

#include "export/typst_escape.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace folio::exporting::typst {
namespace {

// Two decimals do for box sides; em3 serves fine coordinates such as the 0.075em radius in
// asterism, which two decimals would round away.
std::string em2(double v) { return fixed(v, 2) + "em"; }
std::string em3(double v) { return fixed(v, 3) + "em"; }

std::string point(double x, double y) {
  std::string out = "(";
  out += em3(x);
  out += ", ";
  out += em3(y);
  out += ')';
  return out;
}

// Strips four ASCII blanks only, so a no-break space still counts as a glyph. The result is a view
// into the caller's storage and must not outlive it.
std::string_view trimAscii(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Compares whole strings: a listed glyph followed by a variation selector does not match and ends
// up as text.
bool oneOf(std::string_view glyph, std::initializer_list<std::string_view> options) {
  for (std::string_view o : options)
    if (glyph == o)
      return true;
  return false;
}

std::string squareBox(double s) { return "box(width: " + em2(s) + ", height: " + em2(s) + ")"; }

// Joins the midpoints of the box's sides: for s = 1 these are (0.50, 0), (1.00, 0.50), (0.50,
// 1.00) and (0, 0.50). `paint` is a complete named argument such as "fill: black".
std::string diamond(double s, std::string_view paint) {
  const double h = s / 2;
  return squareBox(s) + "[#polygon(" + std::string(paint) + ", (" + em2(h) + ", 0em), (" + em2(s) +
         ", " + em2(h) + "), (" + em2(h) + ", " + em2(s) + "), (0em, " + em2(h) + "))]";
}

// Alternates five outer and five inner points around the centre (outer, outer). The outer radius
// is 0.55 s, so the box needs a side of 1.1 s to hold the star.
std::string star(double s, bool filled) {
  const double outer = 0.55 * s;
  const double inner = 0.22 * s;
  std::string points;
  for (int i = 0; i < 10; i += 2) {
    // Each step of i is 36 degrees, and the quarter turn back puts the first tip at the top: for s
    // = 1 it is (0.550, 0.000). The inner point follows 36 degrees later, halfway to the next tip.
    const double a = i * std::numbers::pi / 5 - std::numbers::pi / 2;
    const double b = a + std::numbers::pi / 5;
    if (!points.empty())
      points += ", ";
    points += point(outer + outer * std::cos(a), outer + outer * std::sin(a));
    points += ", ";
    points += point(outer + inner * std::cos(b), outer + inner * std::sin(b));
  }
  const std::string side = em2(1.1 * s);
  return "box(width: " + side + ", height: " + side + ")[#polygon(" +
         (filled ? "fill: black" : "stroke: 0.5pt + black") + ", " + points + ")]";
}

// One point of a Typst path in a unit square. The first control point shapes the curve coming in,
// the second the curve going out, and both are offsets from the vertex, not positions.
struct Vertex {
  double x, y, cx1, cy1, cx2, cy2;
};

// Offsets are multiplied by s just as positions are, so the curves keep their form at any size.
std::string vertices(const std::vector<Vertex>& list, double s) {
  std::string out;
  for (const Vertex& v : list) {
    if (!out.empty())
      out += ", ";
    out += '(';
    out += point(v.x * s, v.y * s);
    out += ", ";
    out += point(v.cx1 * s, v.cy1 * s);
    out += ", ";
    out += point(v.cx2 * s, v.cy2 * s);
    out += ')';
  }
  return out;
}

// Runs from the bottom tip up the right side, through the notch at (0.5, 0.22) and down the left.
// The flag is true for the hollow form, the reverse of the one star takes.
std::string heart(double s, bool outline) {
  static const std::vector<Vertex> shape{{0.5, 0.92, 0, -0.22, 0, -0.22},
                                         {0.97, 0.33, 0, 0.22, 0, -0.22},
                                         {0.5, 0.22, 0.22, -0.22, -0.22, -0.22},
                                         {0.03, 0.33, 0, -0.22, 0, 0.22}};
  return squareBox(s) + "[#path(" + (outline ? "stroke: 0.5pt + black" : "fill: black") +
         ", closed: true, " + vertices(shape, s) + ")]";
}

// A white disc laid over a black one leaves the crescent, so the order of the two matters. Both
// centres lie at height 0.50 s; the black one is at x = 0.45 s and the white one at 0.58 s, or
// 0.32 s when mirrored, which is 0.13 s to either side.
std::string crescent(double s, bool mirrored) {
  const double c = mirrored ? -0.04 : 0.22;
  return squareBox(s) + "[#place(dx: " + em3(0.03 * s) + ", dy: " + em3(0.08 * s) +
         ", circle(fill: black, radius: " + em3(0.42 * s) + ")) #place(dx: " + em3(c * s) +
         ", dy: " + em3(0.14 * s) + ", circle(fill: white, radius: " + em3(0.36 * s) + "))]";
}

std::string asterism(double s) {
  // Typst places a circle by its top left corner, so the radius is taken off each centre. Typst
  // does that subtraction itself: for s = 1 the first dx reads "0.500em - 0.075em".
  const double r = 0.075 * s;
  const double centres[3][2] = {{0.5, 0.2}, {0.22, 0.72}, {0.78, 0.72}};
  std::string out = squareBox(s) + "[";
  for (int i = 0; i < 3; ++i) {
    if (i)
      out += " ";
    out += "#place(dx: " + em3(centres[i][0] * s) + " - " + em3(r) +
           ", dy: " + em3(centres[i][1] * s) + " - " + em3(r) +
           ", circle(fill: black, radius: " + em3(r) + "))";
  }
  return out + "]";
}

std::string fleuron(double s, bool mirrored) {
  std::vector<Vertex> shape{
      {0.48, 0.92, 0.04, -0.02, -0.04, -0.12}, {0.18, 0.52, -0.02, 0.18, 0.02, -0.18},
      {0.30, 0.12, -0.12, 0.02, 0.15, -0.02},  {0.78, 0.08, -0.10, -0.04, 0.08, 0.06},
      {0.82, 0.42, 0.04, -0.14, -0.04, 0.14},  {0.58, 0.82, 0.08, -0.05, -0.06, 0.06}};
  if (mirrored)
    for (Vertex& v : shape) {
      // Positions reflect about the middle of the unit square, while control offsets only change
      // sign: x = 0.18 becomes 0.82, and an offset of 0.02 becomes -0.02. The y values stay.
      v.x = 1 - v.x;
      v.cx1 = -v.cx1;
      v.cx2 = -v.cx2;
    }
  return squareBox(s) + "[#path(fill: black, closed: true, " + vertices(shape, s) + ")]";
}

/// Number of U+2550 characters when `glyph` holds nothing else, else 0.
std::size_t doubleRuleLength(std::string_view glyph) {
  // The character takes three bytes in UTF-8, so the scan goes in steps of three and the quotient
  // counts characters: six matching bytes give 2.
  static constexpr std::string_view rule = "\u2550";
  if (glyph.empty() || glyph.size() % rule.size() != 0)
    return 0;
  for (std::size_t i = 0; i < glyph.size(); i += rule.size())
    if (glyph.substr(i, rule.size()) != rule)
      return 0;
  return glyph.size() / rule.size();
}

// The cases are exact and share no glyph, so their order does not affect the result. A glyph
// without a shape falls through to text.
std::string glyphExpression(std::string_view glyph, double s) {
  if (oneOf(glyph, {"\u25C6", "\u25C8", "\u2B25"}))
    return diamond(s, "fill: black");
  if (oneOf(glyph, {"\u25C7", "\u25CA"}))
    return diamond(s, "stroke: 0.5pt + black");
  if (glyph == "\u25CF")
    return "circle(fill: black, radius: " + em2(s / 2) + ")";
  if (glyph == "\u25CB")
    return "circle(stroke: 0.5pt + black, radius: " + em2(s / 2) + ")";
  if (glyph == "\u25A0" || glyph == "\u25A1") {
    const std::string a = em2(0.85 * s);
    return std::string("rect(") + (glyph == "\u25A0" ? "fill: black" : "stroke: 0.5pt + black") +
           ", width: " + a + ", height: " + a + ")";
  }
  if (glyph == "\u2726") {
    const double w = 0.75 * s;
    const double t = 1.1 * s;
    return "box(width: " + em2(w) + ", height: " + em2(t) + ")[#polygon(fill: black, (" +
           em2(w / 2) + ", 0em), (" + em2(w) + ", " + em2(t / 2) + "), (" + em2(w / 2) + ", " +
           em2(t) + "), (0em, " + em2(t / 2) + "))]";
  }
  if (oneOf(glyph, {"\u2206", "\u25B3", "\u25B2"})) {
    // 0.866 is about half the square root of three, the height of an equilateral triangle of side
    // 1. Here the apex is on top; the next case uses the same height with the apex below.
    const double k = 0.866 * s;
    return "box(width: " + em3(s) + ", height: " + em3(k) + ")[#polygon(fill: black, (" +
           em3(s / 2) + ", 0em), (" + em3(s) + ", " + em3(k) + "), (0em, " + em3(k) + "))]";
  }
  if (oneOf(glyph, {"\u25BD", "\u25BC", "\u25BF"})) {
    const double k = 0.866 * s;
    return "box(width: " + em3(s) + ", height: " + em3(k) +
           ")[#polygon(fill: black, (0em, 0em), (" + em3(s) + ", 0em), (" + em3(s / 2) + ", " +
           em3(k) + "))]";
  }
  if (glyph == "\u2605" || glyph == "\u2606")
    return star(s, glyph == "\u2605");
  if (oneOf(glyph, {"\u2665", "\u2764", "\u2661"}))
    return heart(s, glyph == "\u2661");
  if (glyph == "\u263E" || glyph == "\u263D")
    return crescent(s, glyph == "\u263D");
  if (glyph == "\u2042")
    return asterism(s);
  if (glyph == "\u2767" || glyph == "\u2766")
    return fleuron(s, glyph == "\u2766");
  if (std::size_t n = doubleRuleLength(glyph)) {
    // The whole run becomes one pair of unbroken lines, 1.5 s long per character: three characters
    // at s = 1 give 4.50em.
    const std::string length = em2(static_cast<double>(n) * 1.5 * s);
    return "stack(dir: ttb, spacing: " + em2(0.1 * s) + ", line(length: " + length +
           ", stroke: 0.5pt + black), line(length: " + length + ", stroke: 0.5pt + black))";
  }
  if (glyph == "\u2014" || glyph == "\u2500")
    return "line(length: " + em2(2.5 * s) + ", stroke: 1pt + black)";
  return "text(size: " + em2(s) + ", fill: black)[" + escapeMarkup(glyph) + "]";
}

// One pass from left to right; text that only forms a match after a removal is not looked at
// again. The needle must not be empty, since an empty match would never advance pos.
void removeAll(std::string& text, std::string_view needle) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(needle, pos);
    if (hit == std::string::npos)
      break;
    out.append(text, pos, hit - pos);
    pos = hit + needle.size();
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

} // namespace

// With no stored extension the type decides: id "leaf" of type "svg" gives "ornament-leaf.svg",
// any other type ends in ".png".
std::string ornamentImageFileName(std::string_view id, const OrnamentData& ornament) {
  std::string ext = ornament.imageExt;
  if (ext.empty())
    ext = ornament.type == "svg" ? "svg" : "png";
  return "ornament-" + std::string(id) + "." + ext;
}

std::optional<std::string> resolveOrnamentTypst(std::string_view id, std::optional<double> size,
                                                const OrnamentLibrary& library) {
  if (id.empty())
    return std::nullopt;
  auto it = library.find(id);
  if (it == library.end())
    return std::nullopt;
  const OrnamentData& entry = it->second;
  // A given size wins over the ornament's default even when it is zero.
  const double s = size.value_or(entry.defaultSize);
  // Image data is tested before the type, so any ornament that has it is drawn as an image. Its
  // height is twice the size: 1.5 gives "3.0em".
  if (entry.imageData)
    return "image(" + typstString(ornamentImageFileName(id, entry)) +
           ", height: " + fixed(2 * s, 1) + "em)";
  if (entry.type == "image") {
    if (entry.previewText.empty())
      return std::nullopt;
    return "text(size: " + fixed(s, 1) + "em, fill: black)[" + escapeMarkup(entry.previewText) +
           "]";
  }
  // An SVG that got here has no image data, so its preview text stands in as the glyph.
  std::string_view glyph = trimAscii(entry.type == "svg" ? entry.previewText : entry.value);
  if (glyph.empty())
    return std::nullopt;
  return glyphExpression(glyph, s);
}

// Forms with a trailing comma go before the bare ones, so "circle(fill: black, radius: 0.50em)"
// becomes "circle(radius: 0.50em)" with no stray comma in front.
std::string withoutBlackPaint(std::string expression) {
  for (std::string_view needle :
       {"fill: black, ", "fill: black", "stroke: 0.5pt + black, ", "stroke: 0.5pt + black",
        "stroke: 1pt + black, ", "stroke: 1pt + black", ", fill: black"})
    removeAll(expression, needle);
  return expression;
}

} // namespace folio::exporting::typst
