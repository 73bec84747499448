/*
 * Turns resolved design styles into CSS text for an ebook or another export target.
 * generateStylesheet assembles the parts in a fixed order, and that order is part of the result:
 * where two selectors weigh the same, the later rule wins, so container defaults come before the
 * design's rules and structural and ebook rules after them. generatePreviewStylesheet takes the
 * finished text apart again and puts a scope in front of its selectors, so it depends on the shape
 * of the CSS written here. resolvedToInlineStyle needs no selectors and gives a style's
 * declarations as JSON.
 */
#include "export/stylesheet.h"

#include "design/style_model.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace folio::exporting {

namespace {

// Pairs a style target's name with the CSS selector its rule is written for. Both are views, so
// entries must point at text that outlives them, as the literals in the tables below do.
struct TargetSelector {
  std::string_view target;
  std::string_view selector; // several selectors already joined with ",\n"
};

// Rules are written in this order; running_header and running_footer have no rule of their own.
constexpr std::array kTargetSelectors{
    TargetSelector{"half_title_page", ".half-title-page h1"},
    TargetSelector{"title_page", ".title-page h1"},
    TargetSelector{"copyright_page", ".copyright p,\n.copyright h6"},
    TargetSelector{"dedication", ".dedication p,\n.dedication h6"},
    TargetSelector{"epigraph", ".epigraph blockquote"},
    TargetSelector{"foreword", ".foreword h1"},
    TargetSelector{"preface", ".preface h1"},
    TargetSelector{"introduction", ".introduction h1"},
    TargetSelector{"table_of_contents", ".table-of-contents h1"},
    TargetSelector{"fm_acknowledgments", ".front-matter.acknowledgments h1"},
    TargetSelector{"fm_also_by", ".front-matter.also-by h1"},
    TargetSelector{"prelude", ".prelude h1"},
    TargetSelector{"prologue", ".prologue h1"},
    TargetSelector{"part_title", ".part-title h1"},
    TargetSelector{"chapter_title", "h1"},
    TargetSelector{"chapter_subtitle", ".chapter-subtitle"},
    TargetSelector{"scene_break", "hr"},
    TargetSelector{"scene_header", ".scene-header"},
    TargetSelector{"scene_header_title", ".scene-header .scene-header-title"},
    TargetSelector{"scene_header_location", ".scene-header .scene-header-location"},
    TargetSelector{"scene_header_date", ".scene-header .scene-header-date"},
    TargetSelector{"scene_header_timeline", ".scene-header .scene-header-timeline"},
    TargetSelector{"paragraph", "p"},
    TargetSelector{"first_paragraph",
                   "h1 + p,\nh2 + p,\nh3 + p,\nhr + p,\nblockquote + p,\n.scene-header + p,\n"
                   ".chapter-heading + p,\n.chapter-subtitle + p,\n.stacked-heading-title + p,\n"
                   ".stacked-part-title + p,\np:first-child"},
    TargetSelector{"blockquote", "blockquote"},
    TargetSelector{"h2", "h2"},
    TargetSelector{"interlude", ".interlude h1"},
    TargetSelector{"epilogue", ".epilogue h1"},
    TargetSelector{"conclusion", ".conclusion h1"},
    TargetSelector{"postlude", ".postlude h1"},
    TargetSelector{"coda", ".coda h1"},
    TargetSelector{"appendix", ".appendices h1"},
    TargetSelector{"endnotes", ".notes h1, .authors-note h1"},
    TargetSelector{"glossary", ".glossary h1"},
    TargetSelector{"bibliography", ".bibliography h1"},
    TargetSelector{"index", ".index h1"},
    TargetSelector{"about_author", ".about-author h1"},
    TargetSelector{"bm_acknowledgments", ".back-matter.acknowledgments h1"},
    TargetSelector{"bm_also_by", ".back-matter.also-by h1"},
};

// Selectors for the body paragraphs of named sections, fed from the sectionBody group of the same
// target whose heading is styled through kTargetSelectors. Each combines a class with p and so
// outweighs the plain p rule.
constexpr std::array kSectionBodySelectors{
    TargetSelector{"title_page", ".title-page p"},
    TargetSelector{"foreword", ".foreword p"},
    TargetSelector{"preface", ".preface p"},
    TargetSelector{"introduction", ".introduction p"},
    TargetSelector{"table_of_contents", ".table-of-contents p"},
    TargetSelector{"fm_acknowledgments", ".front-matter.acknowledgments p"},
    TargetSelector{"fm_also_by", ".front-matter.also-by p"},
    TargetSelector{"appendix", ".appendices p"},
    TargetSelector{"endnotes", ".notes p, .authors-note p"},
    TargetSelector{"glossary", ".glossary p"},
    TargetSelector{"bibliography", ".bibliography p"},
    TargetSelector{"index", ".index p"},
    TargetSelector{"about_author", ".about-author p"},
    TargetSelector{"bm_acknowledgments", ".back-matter.acknowledgments p"},
    TargetSelector{"bm_also_by", ".back-matter.also-by p"},
};

// These name the section containers, not the headings inside them, because the vertical offset
// applies to the section's content as a whole.
constexpr std::array kVerticallyPositioned{
    TargetSelector{"part_title", ".part-title"},
    TargetSelector{"title_page", ".title-page"},
    TargetSelector{"half_title_page", ".half-title-page"},
    TargetSelector{"copyright_page", ".copyright"},
    TargetSelector{"dedication", ".dedication"},
    TargetSelector{"epigraph", ".epigraph"},
};

// Targets whose font family is normally left out of their rule, so the elements take the paragraph
// font from the surrounding CSS. generateTargetCss writes a family for them only if
// fontFamilyOverrides lists the target.
bool isParagraphInheritor(std::string_view target) {
  static constexpr std::array<std::string_view, 7> inheritors{"first_paragraph",
                                                              "blockquote",
                                                              "h2",
                                                              "scene_header_title",
                                                              "scene_header_location",
                                                              "scene_header_date",
                                                              "scene_header_timeline"};
  for (auto t : inheritors)
    if (t == target)
      return true;
  return false;
}

using Decl = std::pair<std::string, std::string>;
using Decls = std::vector<Decl>;

struct FixedRule {
  std::string_view selector;
  std::string_view declarations; // "a: b; c: d"
};

// Written before the design's rules, so a design's own text-align or font-weight for the same
// selector replaces these. Alignment set on the containers reaches the headings and paragraphs
// inside by inheritance, unless a rule of their own sets it.
constexpr std::array kContainerDefaults{
    FixedRule{".title-page", "text-align: center"},
    FixedRule{".half-title-page, .dedication, .epigraph", "text-align: center"},
    FixedRule{".copyright", "text-align: center"},
    FixedRule{".copyright p, .copyright h6", "font-weight: normal; text-align: center"},
    FixedRule{".dedication h6, .epigraph h6, .copyright h6", "font-weight: normal"},
};

// Written after the design's rules and therefore stronger at equal weight: .chapter-subtitle here
// resets text-indent to 0 even if the design sets a first line indent for it. Moving these earlier
// would let the design undo them.
constexpr std::array kStructuralRules{
    FixedRule{"h1", "page-break-before: always; page-break-after: avoid"},
    FixedRule{"h1:first-child", "page-break-before: avoid"},
    FixedRule{"h2, h3", "page-break-after: avoid"},
    FixedRule{"blockquote", "page-break-inside: avoid"},
    FixedRule{".scene-header", "page-break-inside: avoid; page-break-after: avoid"},
    FixedRule{"em", "font-style: italic"},
    FixedRule{"strong", "font-weight: bold"},
    FixedRule{".title-page p", "text-indent: 0; text-align: inherit"},
    FixedRule{".part-title", "text-align: center; page-break-before: always"},
    FixedRule{".part-title h1", "page-break-before: avoid"},
    FixedRule{".front-matter, .back-matter", "page-break-before: always"},
    FixedRule{".front-matter h1, .back-matter h1", "page-break-after: avoid"},
    FixedRule{".copyright p, .copyright h6", "text-indent: 0"},
    FixedRule{".dedication p, .dedication h6, .epigraph p, .epigraph h6, .half-title-page p",
              "text-indent: 0"},
    FixedRule{".prelude, .prologue, .interlude, .epilogue, .conclusion, .postlude, .coda",
              "page-break-before: always"},
    FixedRule{".scene-header p", "text-indent: 0; margin: 0; text-align: inherit"},
    FixedRule{"nav ol", "list-style-type: none; padding-left: 0"},
    FixedRule{"nav li", "margin: 0.5em 0"},
    FixedRule{"nav a", "color: #1a1a1a; text-decoration: none"},
    FixedRule{"nav a:hover", "text-decoration: underline"},
    FixedRule{".ornament", "text-align: center; color: inherit; line-height: 1.4"},
    FixedRule{".ornament svg", "display: inline-block; vertical-align: middle"},
    FixedRule{".ornament img", "max-height: 2em; object-fit: contain; vertical-align: middle"},
    FixedRule{".chapter-subtitle", "text-indent: 0"},
    FixedRule{".inline-heading", "white-space: nowrap; overflow: hidden; text-overflow: clip"},
    FixedRule{".ornament-row", "display: flex; align-items: center; justify-content: center"},
    FixedRule{".corner-ornament", "position: absolute; z-index: 1"},
    FixedRule{".corner-tl", "top: 0; left: 0"},
    FixedRule{".corner-tr", "top: 0; right: 0"},
    FixedRule{".corner-bl", "bottom: 0; left: 0"},
    FixedRule{".corner-br", "bottom: 0; right: 0"},
};

// Appended for the ebook target only, after kStructuralRules. Several entries repeat a selector
// from there to undo it: h1 goes from page-break-before: always to auto, because the later of two
// equal selectors wins. The zero top margins likewise replace heading margins from the design.
constexpr std::array kEbookOverrides{
    FixedRule{"h1", "page-break-before: auto"},
    FixedRule{".stacked-heading-title.has-below-ornament, .stacked-part-title.has-below-ornament",
              "margin-bottom: 0"},
    FixedRule{".chapter-heading", "page-break-inside: avoid; page-break-after: avoid"},
    FixedRule{".ornament-row", "display: block !important; text-align: center"},
    FixedRule{".ornament-row > *", "display: inline-block; vertical-align: middle"},
    FixedRule{".ornament-row h1", "display: inline"},
    FixedRule{".front-matter, .back-matter", "page-break-before: auto"},
    FixedRule{".part-title", "page-break-before: auto"},
    FixedRule{".prelude, .prologue, .interlude, .epilogue, .conclusion, .postlude, .coda",
              "page-break-before: auto"},
    FixedRule{".title-page h1", "margin-top: 0"},
    FixedRule{".half-title-page h1", "margin-top: 0"},
    FixedRule{".copyright p, .copyright h6", "margin-top: 1.5em"},
    FixedRule{".dedication p, .dedication h6, .epigraph p, .epigraph h6", "margin-top: 0"},
    FixedRule{".part-title h1", "margin-top: 0"},
};

// Null stands for both no style map and no entry for the target, so callers need one check. The
// pointer leads into the source's own map and is valid only as long as that entry lives.
const ResolvedStyle* styleOf(const StyleSheetSource& source, std::string_view target) {
  if (!source.styles)
    return nullptr;
  auto it = source.styles->find(target);
  return it == source.styles->end() ? nullptr : &it->second;
}

// Treats an empty string as unset, so callers skip the property or use their default instead of
// writing a bare "font-size: ".
std::optional<std::string> nonEmpty(const ResolvedStyle& style, std::string_view group,
                                    std::string_view property) {
  auto value = style.string(group, property);
  if (!value || value->empty())
    return std::nullopt;
  return value;
}

// Falls back to the family name itself when no chain is known, so the declaration still has a
// value.
std::string fontChain(std::string_view family) {
  auto chain = design::getFontFallbackChain(family);
  return chain && !chain->empty() ? *chain : std::string(family);
}

// Bit flags, tested one by one in declarationsOf. kAll is 7 because 1 + 2 + 4 covers the three
// groups; a new group needs its own bit and a larger kAll.
enum DeclGroups : unsigned { kTypography = 1, kSpacing = 2, kAlignment = 4, kAll = 7 };

// Collects a style's set properties in a fixed order, and only from the groups asked for. The
// order is significant, since margin-bottom can appear twice. A style with nothing set gives an
// empty list, which rule() turns into no rule at all.
Decls declarationsOf(const ResolvedStyle& style, bool withFontFamily, unsigned groups = kAll) {
  Decls out;
  auto add = [&](std::string_view name, std::string_view group, std::string_view property) {
    if (auto v = nonEmpty(style, group, property))
      out.emplace_back(name, *v);
  };
  if (groups & kTypography) {
    if (withFontFamily) {
      if (auto v = nonEmpty(style, "typography", "fontFamily"))
        out.emplace_back("font-family", fontChain(*v));
    }
    add("font-size", "typography", "fontSize");
    add("font-weight", "typography", "fontWeight");
    add("font-style", "typography", "fontStyle");
    add("letter-spacing", "typography", "letterSpacing");
    add("line-height", "typography", "lineHeight");
    add("text-transform", "typography", "textTransform");
  }
  if (groups & kSpacing) {
    add("margin-top", "spacing", "marginTop");
    add("margin-bottom", "spacing", "marginBottom");
    add("padding-top", "spacing", "paddingTop");
    add("padding-bottom", "spacing", "paddingBottom");
    add("text-indent", "spacing", "firstLineIndent");
    // Must stay after marginBottom: with 6pt there and 12pt here, both are written and the later
    // 12pt takes effect.
    add("margin-bottom", "spacing", "paragraphSpacing");
  }
  if (groups & kAlignment)
    add("text-align", "alignment", "textAlign");
  return out;
}

// The last declaration also gets its semicolon, so stackedRule can append further lines straight
// after this text.
std::string joinDecls(const Decls& decls) {
  std::string out;
  for (std::size_t i = 0; i < decls.size(); ++i) {
    if (i)
      out += ";\n";
    out += "  " + decls[i].first + ": " + decls[i].second;
  }
  if (!decls.empty())
    out += ';';
  return out;
}

// No declarations gives an empty string, not an empty block, and callers use that to leave the
// rule out.
std::string rule(std::string_view selector, const Decls& decls) {
  if (decls.empty())
    return {};
  return fmt::format("{} {{\n{}\n}}", selector, joinDecls(decls));
}

std::string fixedRules(std::span<const FixedRule> rules) {
  std::string out;
  for (const FixedRule& r : rules) {
    if (!out.empty())
      out += "\n\n";
    out += fmt::format("{} {{\n", r.selector);
    // Splits at a semicolon followed by a space, so "a: b; c: d" becomes two indented lines. Table
    // entries must keep that separator, and a value may not contain it.
    std::string_view rest = r.declarations;
    while (!rest.empty()) {
      const auto semi = rest.find("; ");
      out += "  ";
      out += rest.substr(0, semi);
      out += ";\n";
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 2);
    }
    out += '}';
  }
  return out;
}

// Empty parts are not skipped: they still get a separator, which can leave spare blank lines in
// the CSS but changes nothing in its meaning.
std::string joinParts(const std::vector<std::string>& parts, std::string_view sep = "\n\n") {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i)
      out += sep;
    out += parts[i];
  }
  return out;
}

/// A number read from a JSON number or numeric text; nothing otherwise.
std::optional<double> numberFromJson(const Json& v) {
  if (v.is_number())
    return v.get<double>();
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s.empty())
      return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // The whole text has to be a finite number: "0.8" is read, while "0.8em" stops at the e and
    // gives nothing.
    if (end && *end == '\0' && std::isfinite(d))
      return d;
  }
  return std::nullopt;
}

// The stacked title borrows the typography and alignment of its heading style but not its spacing,
// which is set here by the gap above and a zero margin below. A style without typography or
// alignment gives no rule, even if a gap or scale is set.
std::string stackedRule(const ResolvedStyle* style, std::string_view selector, double defaultScale,
                        bool partTitle) {
  if (!style)
    return {};
  const Decls decls = declarationsOf(*style, true, kTypography | kAlignment);
  if (decls.empty())
    return {};
  const std::string gap = [&] {
    auto g = nonEmpty(*style, "chapterHeading", "stackedGap");
    return g ? *g : std::string("6pt");
  }();
  // The scale may be stored as a number or as numeric text, and anything else falls back to the
  // caller's default: 1.0 for chapter titles, 0.75 for part titles.
  const double scale =
      numberFromJson(style->raw("chapterHeading", "stackedTitleScale")).value_or(defaultScale);
  std::string out = fmt::format("{} {{\n{}\n  text-indent: 0;\n", selector, joinDecls(decls));
  const auto size = nonEmpty(*style, "typography", "fontSize");
  if (partTitle) {
    // joinDecls has already written the unscaled font-size, so this one must follow it to win. At
    // the part default, 24pt becomes 24 × 0.75 = 18pt.
    if (size)
      out += "  font-size: " + scaleFontSize(*size, scale) + ";\n";
    // Follows the copied declarations, so a bold heading style still gives a part title of normal
    // weight.
    out += "  font-weight: normal;\n  margin-top: " + gap + ";\n";
  } else {
    out += "  margin-top: " + gap + ";\n";
    if (size)
      out += "  font-size: " + scaleFontSize(*size, scale) + ";\n";
  }
  out += "  margin-bottom: 0;\n  page-break-after: avoid;\n}";
  return out;
}

// Each property has a fallback, so a null style still gives a complete rule.
std::string attributionRule(const ResolvedStyle* style) {
  auto get = [&](std::string_view property, std::string_view fallback) {
    if (style)
      if (auto v = nonEmpty(*style, "blockquoteAttribution", property))
        return *v;
    return std::string(fallback);
  };
  double top = 6;
  if (style) {
    if (auto m = nonEmpty(*style, "blockquoteAttribution", "attributionMarginTop")) {
      char* end = nullptr;
      const double d = std::strtod(m->c_str(), &end);
      // Only the leading number counts, and it is written back in pt: "12pt" gives 12. Text that
      // doesn't start with a number, or a zero, keeps the default of 6.
      if (end != m->c_str() && std::isfinite(d) && d != 0)
        top = d;
    }
  }
  return fmt::format("/* Blockquote attribution */\nblockquote p.attribution {{\n  font-size: {};\n"
                     "  font-style: {};\n  text-align: {};\n  margin-top: {}pt;\n"
                     "  text-indent: 0;\n}}",
                     get("attributionFontSize", "0.9em"), get("attributionFontStyle", "normal"),
                     get("attributionTextAlign", "right"), formatDecimal(top));
}

// Null when there is no library or the id is empty or unknown; sceneBreakRule then keeps its
// built-in glyphs and size.
const OrnamentData* findOrnament(const StyleSheetSource& source, std::string_view id) {
  if (!source.ornaments || id.empty())
    return nullptr;
  auto it = source.ornaments->find(id);
  return it == source.ornaments->end() ? nullptr : &it->second;
}

std::string sceneBreakRule(const StyleSheetSource& source) {
  const ResolvedStyle* style = styleOf(source, "scene_break");
  // Stays in place until a known ornament with text replaces it, so a scene break without an
  // ornament still shows something. The doubled backslashes leave CSS escapes in the output.
  std::string content = "\"\\2726   \\2726   \\2726\"";
  std::string size = "0.75em";
  std::string align = "center";
  std::string transform;
  if (style) {
    if (auto id = nonEmpty(*style, "ornamentation", "ornament")) {
      if (const OrnamentData* o = findOrnament(source, *id)) {
        // The content property is filled with text here, so svg and image ornaments are shown by
        // their preview text instead of their value. When the text is empty, the default glyphs
        // stay but the ornament's size still applies.
        const std::string& text =
            (o->type == "svg" || o->type == "image") ? o->previewText : o->value;
        if (!text.empty())
          content = cssString(text);
        // The style's size goes first, then the ornament's own default if positive, then 1. A
        // scale of 1.5 gives 0.75 × 1.5 = 1.125em.
        const double scale = style->number("ornamentation", "ornamentSize")
                                 .value_or(o->defaultSize > 0 ? o->defaultSize : 1.0);
        size = formatDecimal(0.75 * scale, 4) + "em";
      }
    }
    if (auto h = nonEmpty(*style, "ornamentation", "ornamentHorizontalAlignment"))
      align = *h;
    const bool flipH = style->boolean("ornamentation", "ornamentFlipH").value_or(false);
    const bool flipV = style->boolean("ornamentation", "ornamentFlipV").value_or(false);
    if (flipH || flipV) {
      // Begins with its own line break, so an unflipped ornament adds no blank line to the rule.
      // Both flips share one transform property, since a second one would replace the first.
      transform = "\n  transform: ";
      if (flipH)
        transform += "scaleX(-1)";
      if (flipH && flipV)
        transform += ' ';
      if (flipV)
        transform += "scaleY(-1)";
      transform += ';';
    }
  }
  // The hr itself only loses its border; the glyphs are drawn by its ::after box, which is why
  // size, alignment and flip are set there.
  return fmt::format("hr {{\n  border: none;\n}}\n\nhr::after {{\n  content: {};\n"
                     "  display: block;\n  text-align: {};\n  color: inherit;\n  font-size: {};\n"
                     "  letter-spacing: 0.5em;{}\n}}",
                     content, align, size, transform);
}

std::string openingRules(const ResolvedStyle* style) {
  if (!style)
    return {};
  const std::string_view g = "openingScene";
  std::vector<std::string> rules;
  const bool dropCap = style->boolean(g, "dropCapEnabled").value_or(false);
  // A drop cap and a raised initial both style ::first-letter, so only one is written; with both
  // enabled the drop cap wins.
  if (dropCap) {
    const double lines = style->number(g, "dropCapLines").value_or(3);
    const auto gap = nonEmpty(*style, g, "dropCapSpacing").value_or("0.1em");
    // The line count goes into both the prefixed and the standard property from one argument, so
    // the two can't disagree.
    std::string r =
        fmt::format(".opening-paragraph::first-letter {{\n  -webkit-initial-letter: {0};\n"
                    "  initial-letter: {0};\n  padding-right: {1};\n  font-weight: bold;\n",
                    formatDecimal(lines), gap);
    // Used as given, without the fallback chain that declarationsOf adds.
    if (auto font = nonEmpty(*style, g, "dropCapFont"))
      r += "  font-family: " + *font + ";\n";
    r += '}';
    rules.push_back(std::move(r));
  } else if (style->boolean(g, "raisedInitialEnabled").value_or(false)) {
    const double scale = style->number(g, "raisedInitialScale").value_or(2);
    const auto gap = nonEmpty(*style, g, "raisedInitialSpacing").value_or("0.05em");
    rules.push_back(fmt::format(".opening-paragraph::first-letter {{\n  font-size: {}em;\n"
                                "  line-height: 1;\n  vertical-align: baseline;\n"
                                "  padding-right: {};\n  font-weight: bold;\n}}",
                                formatDecimal(scale), gap));
  }
  if (auto t = nonEmpty(*style, g, "textTransformType"); t && *t != "none") {
    // A set value other than "none" and "smallCaps" ends up as uppercase.
    rules.push_back(*t == "smallCaps" ? ".opening-transform {\n  font-variant: small-caps;\n}"
                                      : ".opening-transform {\n  text-transform: uppercase;\n}");
  }
  // With !important this beats first line indents from ordinary rules, whatever their position or
  // weight.
  if (style->boolean(g, "indentSuppression").value_or(false))
    rules.push_back(".opening-paragraph,\n.scene-opening {\n  text-indent: 0 !important;\n}");
  if (auto tracking = nonEmpty(*style, g, "openingLineTracking"))
    rules.push_back(".opening-paragraph,\n.scene-opening {\n  letter-spacing: " + *tracking +
                    ";\n}");
  if (rules.empty())
    return {};
  return "/* Opening scene treatments */\n" + joinParts(rules);
}

std::string titlePageRules(const ResolvedStyle* style) {
  if (!style)
    return {};
  const std::string_view g = "titlePageElements";
  // Keeps only the listed properties that have a value, and push drops the rules left empty, so a
  // title page with none of them set adds nothing, not even the heading comment.
  auto decls = [&](std::initializer_list<std::pair<std::string_view, std::string_view>> list) {
    Decls out;
    for (auto [name, property] : list)
      if (auto v = nonEmpty(*style, g, property))
        out.emplace_back(name, *v);
    return out;
  };
  std::vector<std::string> rules;
  auto push = [&](std::string r) {
    if (!r.empty())
      rules.push_back(std::move(r));
  };
  push(rule(".title-page .subtitle",
            decls({{"font-size", "subtitleFontSize"}, {"margin-top", "subtitleMarginTop"}})));
  push(rule(".title-page .byline", decls({{"font-size", "bylineFontSize"},
                                          {"font-style", "bylineFontStyle"},
                                          {"margin-top", "bylineMarginTop"}})));
  push(rule(".title-page .author", decls({{"font-size", "authorFontSize"},
                                          {"font-weight", "authorFontWeight"},
                                          {"margin-top", "bylineMarginTop"}})));
  // This selector has one class more than the .author rule above, so authorMarginTop replaces
  // bylineMarginTop when the author directly follows a byline. An author without a byline before
  // it keeps bylineMarginTop.
  if (auto m = nonEmpty(*style, g, "authorMarginTop"))
    push(".title-page .byline + .author {\n  margin-top: " + *m + ";\n}");
  if (rules.empty())
    return {};
  return "/* Title page elements */\n" + joinParts(rules);
}

std::string sectionBodyRules(const StyleSheetSource& source) {
  std::vector<std::string> rules;
  for (const TargetSelector& t : kSectionBodySelectors) {
    // Starts from a zero indent, so each section gets a rule even if it has no style, and the
    // first line indent of plain paragraphs doesn't carry into these sections.
    Decls decls{{"text-indent", "0"}};
    if (const ResolvedStyle* style = styleOf(source, t.target)) {
      for (auto [name, property] :
           {std::pair<std::string_view, std::string_view>{"font-size", "fontSize"},
            {"font-weight", "fontWeight"},
            {"font-style", "fontStyle"},
            {"text-align", "textAlign"},
            {"line-height", "lineHeight"},
            {"margin-top", "marginTop"}}) {
        if (auto v = nonEmpty(*style, "sectionBody", property))
          decls.emplace_back(name, *v);
      }
    }
    rules.push_back(rule(t.selector, decls));
  }
  return "/* Section body overrides */\n" + joinParts(rules);
}

std::string runningContentText(std::string_view text) {
  std::string out = "\"";
  static constexpr std::string_view token = "%page_number%";
  for (std::size_t i = 0; i < text.size();) {
    // The page number can't be part of a string, so the token closes it, calls counter(page) and
    // opens a new one: Page %page_number% becomes "Page " counter(page) "". CSS joins the
    // neighbouring pieces, and the empty string at the end shows nothing.
    if (text.substr(i, token.size()) == token) {
      out += "\" counter(page) \"";
      i += token.size();
      continue;
    }
    const char c = text[i++];
    if (c == '"' || c == '\\')
      out += '\\';
    if (c == '\n' || c == '\r') {
      // The space ends the hex escape; without it a following letter such as b would be read as
      // part of the code.
      out += "\\a ";
      continue;
    }
    out += c;
  }
  out += '"';
  return out;
}

std::string runningHeadRules(const StyleSheetSource& source) {
  std::vector<std::string> lines;
  struct Slot {
    std::string_view target, property, box;
  };
  constexpr std::array slots{Slot{"running_header", "leftPage", "@top-left"},
                             Slot{"running_header", "rightPage", "@top-right"},
                             Slot{"running_footer", "leftPage", "@bottom-left"},
                             Slot{"running_footer", "rightPage", "@bottom-right"}};
  for (const Slot& slot : slots) {
    const ResolvedStyle* style = styleOf(source, slot.target);
    if (!style)
      continue;
    // Typography alone doesn't create a margin box; there must be content to show in it.
    auto text = nonEmpty(*style, "runningContent", slot.property);
    if (!text)
      continue;
    std::vector<std::string> typo;
    for (auto [name, property] :
         {std::pair<std::string_view, std::string_view>{"font-family", "fontFamily"},
          {"font-size", "fontSize"},
          {"font-style", "fontStyle"},
          {"text-transform", "textTransform"},
          {"letter-spacing", "letterSpacing"}}) {
      if (auto v = nonEmpty(*style, "typography", property))
        typo.push_back(fmt::format("{}: {}", name, *v));
    }
    lines.push_back(fmt::format("  {} {{ content: {}; {} }}", slot.box, runningContentText(*text),
                                joinParts(typo, "; ")));
  }
  if (lines.empty())
    return {};
  return "/* Running headers/footers */\n@page {\n" + joinParts(lines, "\n") + "\n}";
}

// Turns a JSON value into CSS text: non-empty strings as they are, integers in full, other numbers
// with up to four decimals. Null, booleans and empty text give the fallback.
std::string jsonText(const Json& v, std::string_view fallback) {
  if (v.is_string() && !v.get_ref<const std::string&>().empty())
    return v.get<std::string>();
  if (v.is_number_integer())
    return std::to_string(v.get<long long>());
  if (v.is_number())
    return formatDecimal(v.get<double>(), 4);
  return std::string(fallback);
}

std::string printTypographyRule(const StyleSheetSource& source) {
  const ResolvedStyle* style = styleOf(source, "paragraph");
  if (!style)
    return {};
  const Json& widows = style->raw("printTypography", "widows");
  const Json& orphans = style->raw("printTypography", "orphans");
  const Json& hyphenation = style->raw("printTypography", "hyphenation");
  // One of the three is enough to write the rule. Widows and orphans that aren't set are then
  // given as 2, but hyphens is written only if hyphenation itself is set.
  if (widows.is_null() && orphans.is_null() && hyphenation.is_null())
    return {};
  std::string out = fmt::format("/* Print typography */\np {{\n  widows: {};\n  orphans: {};\n",
                                jsonText(widows, "2"), jsonText(orphans, "2"));
  if (!hyphenation.is_null()) {
    // Both the boolean and the text "true" switch hyphenation on, and other values that aren't
    // null switch it off.
    const bool on = hyphenation == Json(true) || hyphenation == Json("true");
    out += on ? "  hyphens: auto;\n  -webkit-hyphens: auto;\n" : "  hyphens: none;\n";
  }
  out += '}';
  return out;
}

// The offset is chosen per container, and one without a style or a verticalAlign value counts as
// middle, so each container in the table gets a rule for either kind of target.
std::string verticalPositionRules(const StyleSheetSource& source, std::string_view exportTarget) {
  std::vector<std::string> rules;
  for (const TargetSelector& t : kVerticallyPositioned) {
    std::string align = "middle";
    if (const ResolvedStyle* style = styleOf(source, t.target))
      if (auto v = nonEmpty(*style, "alignment", "verticalAlign"))
        align = *v;
    if (exportTarget == "ebook") {
      // Centring uses a flex column at least one viewport high, because padding alone can't centre
      // content of unknown height.
      if (align == "middle") {
        rules.push_back(fmt::format("{} {{\n  min-height: 100vh;\n  display: flex;\n"
                                    "  flex-direction: column;\n  justify-content: center;\n}}",
                                    t.selector));
        continue;
      }
      // Middle has been dealt with above, so a value other than top is treated as bottom and
      // pushed down by 70vh.
      rules.push_back(fmt::format("{} {{\n  padding-top: {};\n}}", t.selector,
                                  align == "top" ? "2em" : "70vh"));
    } else {
      // Outside ebooks middle is only approximated, by 30% padding, and values other than top and
      // bottom get that same padding.
      const char* pad = align == "top" ? "10%" : align == "bottom" ? "55%" : "30%";
      rules.push_back(fmt::format("{} {{\n  padding-top: {};\n}}", t.selector, pad));
    }
  }
  return joinParts(rules);
}

} // namespace

std::string formatDecimal(double value, int decimals) {
  std::string s = fmt::format("{:.{}f}", value, decimals);
  // Without a point the zeros are significant: at no decimals, 100 must not shrink to 1.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0')
      s.pop_back();
    if (!s.empty() && s.back() == '.')
      s.pop_back();
  }
  // Small negatives round to a form such as -0.00, which the stripping above leaves as -0.
  if (s == "-0")
    s = "0";
  return s;
}

// Scales the leading number and keeps the rest as the unit: 20pt at 1.5 gives 30pt. Sizes that
// don't start with a digit or a point, such as the keyword larger or a calc() expression, come
// back unchanged.
std::string scaleFontSize(std::string_view size, double scale) {
  if (scale == 1.0)
    return std::string(size);
  std::size_t i = 0;
  while (i < size.size() && ((size[i] >= '0' && size[i] <= '9') || size[i] == '.'))
    ++i;
  if (i == 0)
    return std::string(size);
  const std::string number(size.substr(0, i));
  char* end = nullptr;
  const double d = std::strtod(number.c_str(), &end);
  if (end == number.c_str() || !std::isfinite(d))
    return std::string(size);
  return formatDecimal(d * scale) + std::string(size.substr(i));
}

std::string cssString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n' || c == '\r') {
      // A raw line break would end the CSS string early, so it is written as an escape, with the
      // closing space as in runningContentText.
      out += "\\a ";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string generateTargetCss(const StyleSheetSource& source, std::string_view target) {
  const ResolvedStyle* style = styleOf(source, target);
  if (!style)
    return {};
  // A target that isn't in the table gets a class selector made from its own name, so
  // running_header would become .running_header.
  std::string selector = "." + std::string(target);
  for (const TargetSelector& t : kTargetSelectors)
    if (t.target == target)
      selector = std::string(t.selector);
  // A paragraph inheritor leaves its family out and so follows a change of the paragraph font;
  // listed in fontFamilyOverrides, it writes its own.
  const bool withFont =
      !isParagraphInheritor(target) || source.fontFamilyOverrides.contains(target);
  return rule(selector, declarationsOf(*style, withFont));
}

std::string generateStylesheet(const StyleSheetSource& source, std::string_view exportTarget) {
  std::vector<std::string> parts;
  {
    // The body takes the paragraph's font, which gives elements that declare no family of their
    // own something to inherit. The built-in serif chain serves when the paragraph style sets
    // none.
    std::string chain = "Georgia, 'Times New Roman', serif";
    if (const ResolvedStyle* p = styleOf(source, "paragraph"))
      if (auto family = nonEmpty(*p, "typography", "fontFamily"))
        chain = fontChain(*family);
    parts.push_back(
        fmt::format("body {{\n  font-family: {};\n  font-size: 1em;\n  line-height: 1.5;\n"
                    "  margin: 1em;\n  color: #1a1a1a;\n}}",
                    chain));
  }
  parts.push_back(fixedRules(kContainerDefaults));
  {
    std::vector<std::string> rules;
    for (const TargetSelector& t : kTargetSelectors) {
      std::string r = generateTargetCss(source, t.target);
      if (!r.empty())
        rules.push_back(std::move(r));
    }
    parts.push_back(joinParts(rules));
  }
  parts.push_back(
      stackedRule(styleOf(source, "chapter_title"), ".stacked-heading-title", 1.0, false));
  parts.push_back(stackedRule(styleOf(source, "part_title"), ".stacked-part-title", 0.75, true));
  parts.push_back(attributionRule(styleOf(source, "blockquote")));
  parts.push_back(sceneBreakRule(source));
  parts.push_back(openingRules(styleOf(source, "first_paragraph")));
  parts.push_back(titlePageRules(styleOf(source, "title_page")));
  parts.push_back(sectionBodyRules(source));
  parts.push_back(runningHeadRules(source));
  parts.push_back(printTypographyRule(source));
  {
    std::string numberLine;
    // The scene header number has no target of its own and copies the title's declarations,
    // including the test that leaves the family out unless it is overridden.
    if (const ResolvedStyle* s = styleOf(source, "scene_header_title")) {
      const bool withFont = source.fontFamilyOverrides.contains("scene_header_title");
      numberLine = rule(".scene-header .scene-header-number", declarationsOf(*s, withFont));
    }
    parts.push_back(std::move(numberLine));
  }
  parts.push_back(fixedRules(kStructuralRules));
  // Has to come after the structural rules, because it undoes some of them by repeating their
  // selectors.
  if (exportTarget == "ebook")
    parts.push_back(fixedRules(kEbookOverrides));
  parts.push_back(verticalPositionRules(source, exportTarget));
  return joinParts(parts);
}

namespace {

std::string removeComments(std::string_view css) {
  std::string out;
  for (std::size_t i = 0; i < css.size();) {
    const char c = css[i];
    if (c == '"' || c == '\'') {
      const std::size_t start = i++;
      // A backslash steps over the character after it, so an escaped quote doesn't end the string.
      // That step can overshoot the end of the text, hence the clamp below.
      while (i < css.size() && css[i] != c)
        i += css[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, css.size());
      out.append(css.substr(start, i - start));
    } else if (css.substr(i, 2) == "/*") {
      const auto end = css.find("*/", i + 2);
      // An unclosed comment runs to the end of the text.
      i = end == std::string_view::npos ? css.size() : end + 2;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

/// Top-level blocks cut by counting braces outside strings.
std::vector<std::string> topLevelBlocks(std::string_view css) {
  std::vector<std::string> blocks;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (c == '"' || c == '\'') {
      ++i;
      while (i < css.size() && css[i] != c)
        i += css[i] == '\\' ? 2 : 1;
    } else if (c == '{') {
      // Nested blocks, such as the margin boxes that runningHeadRules puts inside @page, only
      // raise the depth, so the outer block is cut as one piece.
      ++depth;
    } else if (c == '}' && depth > 0 && --depth == 0) {
      // Each block starts right after the previous one's closing brace, so it carries its selector
      // and the blank space before it. Text after the last closing brace is dropped.
      blocks.emplace_back(css.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  return blocks;
}

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos)
    return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

/// Declarations of a block body, split at ';' outside strings.
std::vector<std::string> splitDeclarations(std::string_view body) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Runs one step past the last character so that a final declaration without a semicolon is
  // collected too; empty pieces are dropped.
  for (std::size_t i = 0; i <= body.size(); ++i) {
    if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
      const char q = body[i++];
      while (i < body.size() && body[i] != q)
        i += body[i] == '\\' ? 2 : 1;
      // i stands on the closing quote here, and the loop's own increment moves past it.
      continue;
    }
    if (i == body.size() || body[i] == ';') {
      std::string d = trim(body.substr(start, i - start));
      if (!d.empty())
        out.push_back(std::move(d));
      start = i + 1;
    }
  }
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string declarationBlock(const std::vector<std::string>& decls) {
  std::string out = "{\n";
  for (const std::string& d : decls)
    out += "  " + d + ";\n";
  return out + "}";
}

} // namespace

// Rewrites the full stylesheet so that its rules apply only within scope. Page rules, nav rules
// and page-break declarations are dropped, and a block left empty by that disappears: the
// structural rule for h2, h3 goes, since page-break-after is all it holds.
std::string generatePreviewStylesheet(const StyleSheetSource& source, std::string_view exportTarget,
                                      std::string_view scope) {
  const std::string css = removeComments(generateStylesheet(source, exportTarget));
  std::vector<std::string> out;
  for (const std::string& rawBlock : topLevelBlocks(css)) {
    const std::string block = trim(rawBlock);
    const auto open = block.find('{');
    const std::string selectorText = trim(std::string_view(block).substr(0, open));
    // topLevelBlocks returns only text that holds an opening brace and ends in the closing one, so
    // open is valid, and the length leaves out both braces.
    const std::string_view body = std::string_view(block).substr(open + 1, block.size() - open - 2);
    if (startsWith(selectorText, "@page"))
      continue;
    // The character after nav is checked so that only the element matches, not a longer name that
    // begins the same way.
    if (startsWith(selectorText, "nav") && selectorText.size() > 3 &&
        (selectorText[3] == ' ' || selectorText[3] == ','))
      continue;
    if (selectorText == "nav")
      continue;
    std::vector<std::string> decls;
    for (std::string& d : splitDeclarations(body)) {
      // The body's margin and text colour are left out, so the element named by scope keeps its
      // own; font family, size and line height still carry over.
      if (selectorText == "body" && (startsWith(d, "margin") || startsWith(d, "color")))
        continue;
      if (startsWith(d, "page-break-"))
        continue;
      decls.push_back(std::move(d));
    }
    if (decls.empty())
      continue;
    if (selectorText == "body") {
      // The scope takes the place of body here. Prefixing it as in the other rules would look for
      // a body element inside the scope and match nothing.
      out.push_back(std::string(scope) + " " + declarationBlock(decls));
      continue;
    }
    std::string selectors;
    std::string_view rest = selectorText;
    // Each selector of a list needs its own prefix, because a prefix binds only to the one it
    // precedes: with the scope .preview, ".notes h1, .authors-note h1" becomes ".preview .notes
    // h1" and ".preview .authors-note h1". The split is at each comma, so a selector must not hold
    // one inside parentheses.
    while (true) {
      const auto comma = rest.find(',');
      const std::string one = trim(rest.substr(0, comma));
      if (!one.empty()) {
        if (!selectors.empty())
          selectors += ",\n";
        selectors += std::string(scope) + " " + one;
      }
      if (comma == std::string_view::npos)
        break;
      rest = rest.substr(comma + 1);
    }
    out.push_back(selectors + " " + declarationBlock(decls));
  }
  return joinParts(out);
}

// Font families are included without the inheritor test that generateTargetCss makes. A null style
// gives an empty object, not a JSON null.
Json resolvedToInlineStyle(const ResolvedStyle* style) {
  Json out = Json::object();
  if (!style)
    return out;
  for (const auto& [name, value] : declarationsOf(*style, true)) {
    std::string key;
    bool upper = false;
    // Turns a CSS name into camel case: margin-top loses its hyphen and raises the t, giving
    // marginTop. The arithmetic needs a lowercase letter after the hyphen, which holds for the
    // names declarationsOf writes.
    for (char c : name) {
      if (c == '-') {
        upper = true;
        continue;
      }
      key += upper ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
    out[key] = value; // the later bottom margin (paragraph spacing) replaces the first
  }
  return out;
}

} // namespace folio::exporting
