/*
 * Writes the Typst functions for scene breaks, scene headers and opening paragraphs. Style values
 * are resolved here and put into the generated source as literals, while whatever depends on
 * measured text, such as the size of a drop cap, is left to Typst code that runs when the document
 * is compiled. The two opening functions take the paragraph twice: `plain`, a string that can be
 * split into words or characters, and `body`, the content shown when nothing has to be split.
 * Their callers must pass both in that order.
 */
#include "export/typst_scene.h"

#include "export/typst_escape.h"
#include "export/typst_ornaments.h"
#include "export/typst_style.h"

#include <algorithm>
#include <cmath>

namespace folio::exporting::typst {
namespace {

// Already a Typst array, quotes included, so it goes into the source unescaped.
const char* const garamond = "(\"Garamond\", \"Georgia\", \"serif\")";

// A code block whose parts Typst joins into one piece of content, so it can follow "#" just as a
// resolved ornament does. `half` must stay half of `sz`, or the diamonds leave their boxes.
const char* const threeDiamonds =
    "{ let sz = 0.65em; let half = 0.325em; box(width: sz, height: sz)[#polygon(stroke: 0.5pt + "
    "black, (half, 0em), (sz, half), (half, sz), (0em, half))] ; h(1em) ; box(width: sz, height: "
    "sz)[#polygon(stroke: 0.5pt + black, (half, 0em), (sz, half), (half, sz), (0em, half))] ; "
    "h(1em) ; box(width: sz, height: sz)[#polygon(stroke: 0.5pt + black, (half, 0em), (sz, "
    "half), (half, sz), (0em, half))] }";

// The result carries its own quotes. An absent style equals neither literal and so gives "normal".
std::string fontStyleValue(const std::optional<std::string>& style) {
  if (style == "italic")
    return "\"italic\"";
  if (style == "oblique")
    return "\"oblique\"";
  return "\"normal\"";
}

// The expression names the parameter `body`, so it only works inside a generated function that
// calls its parameter that.
std::string bodyTransform(const StyleView& style) {
  auto transform = style.str("typography", "textTransform");
  if (transform == "uppercase")
    return "upper(body)";
  if (transform == "lowercase")
    return "lower(body)";
  return "body";
}

// Any value but "none" counts as set, even one writeTextTransform does not know; for such a value
// that function writes the body unchanged.
bool transformSet(const StyleView& style) {
  auto type = style.str("openingScene", "textTransformType");
  return type && *type != "none";
}

// Generates code that cuts `plain` into first-part and rest-part, then transforms the first and
// joins the second on unchanged. The result is built from the string, so formatting that only
// `body` carries does not show in it.
void writeTextTransform(std::string& out, const StyleView& style) {
  const std::string type = style.str("openingScene", "textTransformType", "");
  if (type != "smallCaps" && type != "allCaps") {
    out += "  body\n";
    return;
  }
  const std::string scope = style.str("openingScene", "textTransformScope", "firstPhrase");
  if (scope == "firstWord" || scope == "firstNWords") {
    std::string count = "1";
    if (scope == "firstNWords") {
      const double n = style.num("openingScene", "textTransformWordCount").value_or(3);
      // Rounds down and stops at zero, because Typst reads a negative slice end as counting from
      // the back. 2.7 gives 2 words, -1 gives none.
      count = std::to_string(static_cast<long long>(std::max(0.0, std::floor(n))));
    }
    // The count is capped at the words there are, so a short paragraph is transformed whole. The
    // space at the cut goes to rest-part: two words of "It was late now" give "It was" and " late
    // now".
    out += "  let txt = plain\n  let words = txt.split(\" \")\n  let n = calc.min(" + count +
           ", words.len())\n  let first-part = words.slice(0, n).join(\" \")\n  let rest-part = "
           "if n < words.len() { \" \" + words.slice(n).join(\" \") } else { \"\" }\n";
  } else {
    // Any other scope cuts at the earliest of the four marks, whichever comes first in the text.
    // "Suddenly, it rained: hard" is cut at 8, and the comma stays in rest-part. pos starts at the
    // full length, so a text without a mark is transformed whole.
    out += "  let txt = plain\n  let pos = txt.len()\n  for d in (\",\", \";\", \":\", "
           "\"\\u{2014}\") {\n    let m = txt.match(d)\n    if m != none and m.start < pos { pos = "
           "m.start }\n  }\n  let first-part = txt.slice(0, pos)\n  let rest-part = "
           "txt.slice(pos)\n";
  }
  // A run of lower-case letters takes the spaces after it: Typst drops a space that stands
  // alone between two pieces a regex show rule has split apart.
  if (type == "smallCaps")
    out += "  [#{\n    show regex(\"[a-z][a-z ]*\"): it => upper(text(size: 0.8em, it))\n    "
           "[#first-part]\n  }#rest-part]\n";
  else
    out += "  [#upper(first-part)#rest-part]\n";
}

// Generates the body of opening-para for a drop cap. `lead` is a Typst length used for each
// measured and each set paragraph alike; if they differed, the words chosen to stand beside the
// cap would no longer fill its height.
void writeDropCap(std::string& out, const StyleView& style, std::string_view lead,
                  double textWidthPt) {
  // Whole lines only, so that the foot of the cap lands on a baseline: 2.9 gives 2.
  const double linesValue = style.num("openingScene", "dropCapLines").value_or(3);
  const std::string lines =
      std::to_string(static_cast<long long>(std::max(0.0, std::floor(linesValue))));
  std::string font;
  if (auto family = style.str("openingScene", "dropCapFont")) {
    std::string list = cssFontToTypst(*family);
    // Starts with a comma because it is spliced in after the weight argument. It goes into both
    // the probe and the cap, since the scaled size only holds for the font that was measured.
    if (!list.empty())
      font = ", font: " + list;
  }
  // Measured through an empty box of this width, which turns an em value into an absolute length
  // that can be subtracted from the column.
  const std::string gap = style.str("openingScene", "dropCapSpacing", "0.1em");
  // Must be the width of the column the paragraph is set in: 300pt with a 45pt cap and a 5pt
  // gutter leaves 250pt for the words beside it.
  const std::string width = fixed(textWidthPt, 1);
  const std::string l(lead);
  // With 3 lines, a pitch of 14pt and a cap height of 7pt, target-h is 2 * 14 + 7 = 35pt; a probe
  // 70pt high then gives a 50pt cap. In the word search lo is a count known to fit, or 0, and hi
  // the next one to test. If 13 of 30 words fit, 8 fits and 16 does not, then 12 fits, 14 does not
  // and 13 does. At least one word goes beside the cap even when none fits. Splitting by clusters
  // keeps a letter and its combining accent together.
  out += "  let chars = plain.clusters()\n  if chars.len() > 0 {\n    let first = chars.first()\n"
         "    let rest = chars.slice(1).join()\n    context {\n"
         "      // Measure body-text metrics at current font size\n"
         "      let body-ascent = measure(text(top-edge: \"cap-height\", bottom-edge: "
         "\"baseline\")[M]).height\n"
         "\n"
         "      // Measure actual baseline-to-baseline distance (line pitch)\n"
         "      let two-lines = measure(par(leading: " +
         l +
         ")[M\\ M])\n"
         "      let one-line = measure(par(leading: " +
         l +
         ")[M])\n"
         "      let line-pitch = two-lines.height - one-line.height\n\n"
         "      // Target height: cap spans from line 1 cap-height to line N baseline\n"
         "      let target-h = (" +
         lines +
         " - 1) * line-pitch + body-ascent\n\n"
         "      // Compute cap font size: probe at 100pt, then scale proportionally\n"
         "      let probe-size = 100pt\n"
         "      let probe = measure(text(size: probe-size, weight: \"bold\"" +
         font +
         ", top-edge: \"cap-height\", bottom-edge: \"baseline\")[#first])\n"
         "      let cap-size = target-h.pt() / probe.height.pt() * probe-size\n\n"
         "      let cap = text(size: cap-size, weight: \"bold\"" +
         font +
         ", top-edge: \"cap-height\", bottom-edge: \"baseline\")[#first]\n"
         "      let cap-w = measure(cap).width\n"
         "      let gutter-w = measure(box(width: " +
         gap +
         ")).width\n\n"
         "      // Column width for text beside the cap\n"
         "      let col-w = " +
         width +
         "pt - cap-w - gutter-w\n\n"
         "      // The words beside the cap: the longest run that fits in its lines, set with\n"
         "      // greedy breaks as the column sets them. The height only grows with the words,\n"
         "      // so doubling and then halving finds the run in a few measurements however long\n"
         "      // the paragraph is.\n"
         "      let words = rest.split(\" \")\n"
         "      let fits(n) = measure(box(width: col-w)[#par(leading: " +
         l +
         ", linebreaks: \"simple\")[#words.slice(0, n).join(\" \")]]).height <= target-h\n"
         "      let lo = 0\n"
         "      let hi = calc.min(words.len(), 8)\n"
         "      while hi < words.len() and fits(hi) {\n"
         "        lo = hi\n"
         "        hi = calc.min(words.len(), hi * 2)\n"
         "      }\n"
         "      if fits(hi) { lo = hi } else {\n"
         "        while hi - lo > 1 {\n"
         "          let mid = calc.quo(lo + hi, 2)\n"
         "          if fits(mid) { lo = mid } else { hi = mid }\n"
         "        }\n"
         "      }\n"
         "      let split-idx = calc.max(lo, calc.min(1, words.len()))\n"
         "      let beside = words.slice(0, split-idx).join(\" \")\n"
         "      let far = if split-idx < words.len() { words.slice(split-idx).join(\" \") } else "
         "{ \"\" }\n\n"
         "      // Each word is set once: beside the cap, or in the paragraph that continues at\n"
         "      // full width below it and breaks across pages like any other. The last line\n"
         "      // beside the cap is justified as the interior line it is.\n"
         "      set par(first-line-indent: 0pt, spacing: " +
         l +
         ")\n"
         "      block(below: " +
         l +
         ", grid(\n"
         "        columns: (cap-w + gutter-w, 1fr),\n"
         "        column-gutter: 0pt,\n"
         "        box(height: target-h, baseline: body-ascent)[#place(top + left, cap)],\n"
         "        box(height: target-h)[#par(leading: " +
         l +
         ", linebreaks: \"simple\")[#beside#if far.len() > 0 and par.justify "
         "{ linebreak(justify: true) }]],\n"
         "      ))\n"
         "      if far.len() > 0 {\n"
         "        par(leading: " +
         l +
         ")[#far]\n"
         "      }\n"
         "    }\n"
         "  } else {\n"
         "    body\n"
         "  }\n";
}

} // namespace

// A given ornament id replaces the one in the style. If the id that was chosen draws nothing, the
// three diamonds appear; an unknown given id does not fall back to the style's ornament.
std::string sceneBreakDefinition(const BookData& book, std::string_view ornamentId) {
  const StyleView style = getStyle(book.styles, "scene_break");
  const std::string id =
      ornamentId.empty() ? style.str("ornamentation", "ornament", "") : std::string(ornamentId);
  // The size in the style applies to a given id as well; without one the ornament's own default
  // holds.
  auto ornament =
      resolveOrnamentTypst(id, style.num("ornamentation", "ornamentSize"), book.ornamentLibrary);
  // The ornament is a sticky block, kept on the page of the lines that follow it; its spacing
  // is the paragraph spacing it had as a line of its own.
  return "\n#let scene-break() = {\n  v(" + style.str("spacing", "marginTop", "12pt") +
         ")\n  context block(sticky: true, spacing: par.spacing, width: 100%, align(" +
         style.str("ornamentation", "ornamentHorizontalAlignment", "center") + ")[#" +
         ornament.value_or(threeDiamonds) + "])\n  v(" +
         style.str("spacing", "marginBottom", "12pt") + ")\n  par(first-line-indent: 0pt)[]\n}\n";
}

// Writes the enclosing block first, then one function per header line. The lines take size, weight
// and style from the block unless their own style sets them.
void writeSceneHeaderDefinitions(std::string& out, const BookData& book) {
  const StyleView block = getStyle(book.styles, "scene_header");
  // No alignment means centred, but a value that is neither "right" nor "center", such as
  // "justify", means left.
  auto alignValue = block.str("alignment", "textAlign");
  const std::string align = alignValue == "right"                      ? "right"
                            : (!alignValue || *alignValue == "center") ? "center"
                                                                       : "left";
  double lineHeight = 0;
  std::string leading = "0.4em";
  // The style's line height includes the line itself, while Typst leading is only the gap between
  // lines, hence the 1 taken off: 1.4 gives 0.40em. The gap never drops below 0.2, so 1.1 gives
  // 0.20em. A value that is not a number keeps 0.4em.
  if (parseNumber(block.str("typography", "lineHeight", "1.4"), lineHeight))
    leading = fixed(std::max(lineHeight - 1, 0.2), 2) + "em";
  const std::string size = block.str("typography", "fontSize", "11pt");
  const std::string style = fontStyleValue(block.str("typography", "fontStyle"));
  const std::string weight = block.weight("\"regular\"");

  // A sticky block: the header goes to the next page with the first lines of its scene
  // rather than end a page.
  out += "\n#let scene-header-block(body) = {\n  v(" + block.str("spacing", "marginTop", "18pt") +
         ")\n  set align(" + align +
         ")\n  block(sticky: true, below: " + block.str("spacing", "marginBottom", "18pt") +
         ")[\n    #set par(leading: " + leading +
         ", first-line-indent: 0pt, justify: false)\n    #set text(font: " + block.font(garamond) +
         ", size: " + size + ", style: " + style + ", weight: " + weight + ")\n    #" +
         bodyTransform(block) + "\n  ]\n}\n";

  // Pairs the name of each generated function with the style it reads. The document calls the
  // functions by these names, so a change here must be made at the calls too.
  static constexpr std::pair<std::string_view, std::string_view> lines[] = {
      {"sh-title-line", "scene_header_title"},
      {"sh-location-line", "scene_header_location"},
      {"sh-date-line", "scene_header_date"},
      {"sh-timeline-line", "scene_header_timeline"},
  };
  for (const auto& [name, key] : lines) {
    const StyleView line = getStyle(book.styles, key);
    auto lineStyle = line.str("typography", "fontStyle");
    // fontStyleValue would not do here: it turns an absent style into "normal", which would set
    // the lines of an italic header upright.
    std::string styleValue = style;
    if (lineStyle == "oblique" || lineStyle == "italic" || lineStyle == "normal")
      styleValue = "\"" + *lineStyle + "\"";
    out += "\n#let " + std::string(name) +
           "(body) = {\n  set text(size: " + line.str("typography", "fontSize", size) +
           ", weight: " + line.weight(weight) + ", style: " + styleValue + ")\n  " +
           bodyTransform(line) + "\n}\n";
  }
}

// Has to test the same settings writeOpeningTreatments acts on; a treatment added to one belongs
// in the other. For tracking, being present is enough, whatever the value.
bool openingTreatmentsActive(const BookData& book) {
  const StyleView s = getStyle(book.styles, "first_paragraph");
  return s.isTrue("openingScene", "dropCapEnabled") ||
         s.isTrue("openingScene", "raisedInitialEnabled") || transformSet(s) ||
         s.isTrue("openingScene", "indentSuppression") ||
         s.str("openingScene", "openingLineTracking").has_value();
}

// Writes both functions whatever the settings, so calls to either resolve; with nothing enabled
// they return the body. `bodyLeading` and `textWidthPt` matter only to the drop cap.
void writeOpeningTreatments(std::string& out, const BookData& book, std::string_view bodyLeading,
                            double textWidthPt) {
  const StyleView s = getStyle(book.styles, "first_paragraph");
  const bool indent = s.isTrue("openingScene", "indentSuppression");
  const auto tracking = s.str("openingScene", "openingLineTracking");
  // Empty when switched off, so both lines can be appended unconditionally. They must come before
  // the content, as a Typst set rule affects only what follows it.
  const std::string indentLine = indent ? "  set par(first-line-indent: 0pt)\n" : "";
  const std::string trackingLine = tracking ? "  set text(tracking: " + *tracking + ")\n" : "";

  out += "\n// Opening scene treatment — applied to first paragraph after headings\n";
  out += "#let opening-para(plain, body) = {\n";
  out += indentLine;
  out += trackingLine;
  // The first enabled treatment wins: drop cap, then raised initial, then text transform. A
  // transform set along with a drop cap is thus not used here, though scene-opening-para still
  // applies it.
  if (s.isTrue("openingScene", "dropCapEnabled")) {
    writeDropCap(out, s, bodyLeading, textWidthPt);
  } else if (s.isTrue("openingScene", "raisedInitialEnabled")) {
    // The initial is set at a multiple of the current text size, 2em by default, on the
    // paragraph's first baseline. An empty string has no first character, so the body is shown
    // instead.
    out += "  let chars = plain.clusters()\n  if chars.len() > 0 {\n    let first = "
           "chars.first()\n    let rest = chars.slice(1).join()\n    [#text(size: " +
           shortest(s.num("openingScene", "raisedInitialScale").value_or(2)) +
           "em, weight: \"bold\")[#first]#h(" +
           s.str("openingScene", "raisedInitialSpacing", "0.05em") +
           ")#rest]\n  } else {\n    body\n  }\n";
  } else if (transformSet(s)) {
    writeTextTransform(out, s);
  } else {
    out += "  body\n";
  }
  out += "}\n\n";

  // The paragraph that opens a later scene takes no drop cap or raised initial, and gets the
  // tracking only together with a text transform. Indent suppression applies either way.
  out += "#let scene-opening-para(plain, body) = {\n";
  out += indentLine;
  if (transformSet(s)) {
    out += trackingLine;
    writeTextTransform(out, s);
  } else {
    out += "  body\n";
  }
  out += "}\n\n";
}

} // namespace folio::exporting::typst
