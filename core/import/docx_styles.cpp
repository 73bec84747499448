/*
 * Turns the style and numbering XML of a Word document into lookup tables and answers questions
 * about paragraphs from them. A StyleSheet must be loaded first; after that, a style id is
 * resolved to a role by trying its name, its id, its outline level and then its base style, and
 * the outcome is cached. Marks and numbering are looked up separately by walking the basedOn
 * chain, where the style nearest the start wins. NumberingDefinitions takes the Numbering found in
 * a style and follows list id to abstract list to level format, with per-list overrides consulted
 * first.
 */
#include "import/docx_styles.h"

#include "base/ascii.h"
#include "import/xml_reader.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace folio::importing::docx {
namespace {

// The result is a view into the argument's characters, so it must not outlive them. Only spaces
// and tabs are stripped.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Sets recognised to true, so a style that must raise the unknown-style warning has to be built as
// a ParagraphRole directly.
ParagraphRole role(BlockKind kind, int level = 0) { return {kind, level, true}; }

// One row of the name table. The name has to be lower case because lookups compare it with lowered
// text and would otherwise never match.
struct NamedRole {
  std::string_view name; // lower case
  BlockKind kind;
  int level;
};

// Matched against the whole name, never a part of it, so "title" does not catch "chapter title"
// and the order of rows does not matter. The last number is the heading level, 0 for everything
// that is not a heading.
constexpr std::array kStyleMap = {
    NamedRole{"chapter title", BlockKind::Heading, 1},
    NamedRole{"chapter heading", BlockKind::Heading, 1},
    NamedRole{"chapter number", BlockKind::Heading, 1},
    NamedRole{"part title", BlockKind::Heading, 1},
    NamedRole{"part heading", BlockKind::Heading, 1},
    NamedRole{"book title", BlockKind::Heading, 1},
    NamedRole{"title", BlockKind::Heading, 1},
    NamedRole{"scene heading", BlockKind::Heading, 2},
    NamedRole{"scene title", BlockKind::Heading, 2},
    NamedRole{"section title", BlockKind::Heading, 2},
    NamedRole{"section heading", BlockKind::Heading, 2},
    NamedRole{"subtitle", BlockKind::Heading, 2},
    NamedRole{"subsection title", BlockKind::Heading, 3},
    NamedRole{"subsection heading", BlockKind::Heading, 3},
    NamedRole{"scene break", BlockKind::SceneBreak, 0},
    NamedRole{"separator", BlockKind::SceneBreak, 0},
    NamedRole{"section break", BlockKind::SceneBreak, 0},
    NamedRole{"block text", BlockKind::Blockquote, 0},
    NamedRole{"block quote", BlockKind::Blockquote, 0},
    NamedRole{"letter", BlockKind::Blockquote, 0},
    NamedRole{"diary", BlockKind::Blockquote, 0},
    NamedRole{"excerpt", BlockKind::Blockquote, 0},
    NamedRole{"epigraph", BlockKind::Blockquote, 0},
    NamedRole{"callout", BlockKind::Blockquote, 0},
    NamedRole{"sidebar", BlockKind::Blockquote, 0},
    NamedRole{"note", BlockKind::Blockquote, 0},
    NamedRole{"tip", BlockKind::Blockquote, 0},
    NamedRole{"warning", BlockKind::Blockquote, 0},
    NamedRole{"important", BlockKind::Blockquote, 0},
    NamedRole{"pull quote", BlockKind::Blockquote, 0},
    NamedRole{"abstract", BlockKind::Blockquote, 0},
    NamedRole{"quote", BlockKind::Blockquote, 0},
    NamedRole{"intense quote", BlockKind::Blockquote, 0},
    NamedRole{"centered", BlockKind::Centered, 0},
    NamedRole{"body text", BlockKind::Paragraph, 0},
    NamedRole{"body text 2", BlockKind::Paragraph, 0},
    NamedRole{"body text 3", BlockKind::Paragraph, 0},
    NamedRole{"caption", BlockKind::Paragraph, 0},
    NamedRole{"figure", BlockKind::Paragraph, 0},
};

/// Ordinary body and list styles of Word and of the common writers: plain paragraphs, without
/// a warning. Lists come from numbering, not from the style.
constexpr std::array<std::string_view, 24> kPlainStyles = {"normal",
                                                           "default paragraph style",
                                                           "default style",
                                                           "default",
                                                           "standard",
                                                           "text body",
                                                           "body text first indent",
                                                           "body text first indent 2",
                                                           "body text indent",
                                                           "no spacing",
                                                           "first paragraph",
                                                           "compact",
                                                           "normal (web)",
                                                           "plain text",
                                                           "footnote text",
                                                           "endnote text",
                                                           "list paragraph",
                                                           "list",
                                                           "list bullet",
                                                           "list number",
                                                           "list continue",
                                                           "list bullet 2",
                                                           "list number 2",
                                                           "table contents"};

/// "heading 3", "Überschrift 3" → 3; styleIds "Heading3", "berschrift3" (how Word spells the
/// German id) → 3.
int builtInHeadingLevel(std::string_view lowerText) {
  // Both the capital and the small umlaut are listed because lowering ASCII letters leaves the
  // two-byte umlaut as it was.
  static constexpr std::array<std::string_view, 6> kPrefixes = {"heading ",
                                                                "heading",
                                                                "\xC3\xBC"
                                                                "berschrift ",
                                                                "\xC3\x9C"
                                                                "berschrift ",
                                                                "berschrift",
                                                                "\xC3\xBC"
                                                                "berschrift"};
  for (std::string_view prefix : kPrefixes) {
    // Sizes are in bytes, and exactly one byte may follow the prefix. "heading 3" is 9 bytes
    // against the 8 of "heading ", so its last byte is the level; "heading 10" is one byte too
    // long for either English prefix and gives 0.
    if (lowerText.size() == prefix.size() + 1 && lowerText.substr(0, prefix.size()) == prefix) {
      const char digit = lowerText.back();
      if (digit >= '1' && digit <= '6')
        return digit - '0';
    }
  }
  // Zero doubles as "not a heading", which lets callers test the result directly in an if.
  return 0;
}

} // namespace

// The table is tried before the built-in headings. "Heading 2" is in no row and comes out as a
// level 2 heading, while "Normal" gives nothing here: the plain styles are checked only in
// resolve, after the id and the outline level had their turn.
std::optional<ParagraphRole> roleForStyleName(std::string_view name) {
  const std::string lower = ascii::lower(trim(name));
  for (const NamedRole& entry : kStyleMap) {
    if (entry.name == lower)
      return role(entry.kind, entry.level);
  }
  if (const int level = builtInHeadingLevel(lower))
    return role(BlockKind::Heading, level);
  return std::nullopt;
}

// Empty or unfamiliar text counts as on, since only the listed words switch a property off.
bool onOffText(std::string_view value) {
  const std::string v = ascii::lower(value);
  return !(v == "0" || v == "false" || v == "off" || v == "none");
}

bool onOffValue(pugi::xml_node property) {
  const pugi::xml_attribute val = attributeByLocalName(property, "val");
  // A bare element such as w:b has no val attribute and so means on.
  return !val || onOffText(val.value());
}

// Looks at direct children only. A property that is not there stays unset rather than false, which
// is what lets styleMarks tell silence from an explicit "off". If an element is repeated, the last
// one counts.
RunMarks runMarksOf(pugi::xml_node rPr) {
  RunMarks marks;
  if (!rPr)
    return marks;
  for (pugi::xml_node child = rPr.first_child(); child; child = child.next_sibling()) {
    const std::string_view name = localName(child.name());
    if (name == "b")
      marks.bold = onOffValue(child);
    else if (name == "i")
      marks.italic = onOffValue(child);
  }
  return marks;
}

namespace {

// Nothing is returned only when numPr itself is absent.
std::optional<Numbering> numberingOf(pugi::xml_node pPr) {
  const pugi::xml_node numPr = childByLocalName(pPr, "numPr");
  if (!numPr)
    return std::nullopt;
  Numbering numbering;
  numbering.numId = attributeByLocalName(childByLocalName(numPr, "numId"), "val").value();
  // A missing or non-numeric level reads as 0.
  numbering.level = std::atoi(attributeByLocalName(childByLocalName(numPr, "ilvl"), "val").value());
  // Word lists have nine levels, 0 to 8; a value outside them, such as 9, falls back to the top
  // level.
  if (numbering.level < 0 || numbering.level > 8)
    numbering.level = 0;
  return numbering;
}

} // namespace

void StyleSheet::load(pugi::xml_node root) {
  if (!root)
    return;
  if (pugi::xml_node defaults = childByLocalName(root, "docDefaults")) {
    // Kept apart from the styles: styleMarks does not mix these in, so a caller has to apply them
    // as the lowest layer itself.
    defaults_ = runMarksOf(childByLocalName(childByLocalName(defaults, "rPrDefault"), "rPr"));
  }
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
    if (localName(node.name()) != "style")
      continue;
    const std::string id = attributeByLocalName(node, "styleId").value();
    // Styles are looked up by id alone, so one without an id could never be reached.
    if (id.empty())
      continue;
    Style style;
    style.name = attributeByLocalName(childByLocalName(node, "name"), "val").value();
    style.basedOn = attributeByLocalName(childByLocalName(node, "basedOn"), "val").value();
    style.marks = runMarksOf(childByLocalName(node, "rPr"));
    if (pugi::xml_node pPr = childByLocalName(node, "pPr")) {
      // Without this attribute the level stays -1, which resolve takes as "no outline level"; 0 is
      // a real value and means the top heading.
      if (pugi::xml_attribute level =
              attributeByLocalName(childByLocalName(pPr, "outlineLvl"), "val")) {
        style.outlineLevel = level.as_int(-1);
      }
      style.numbering = numberingOf(pPr);
    }
    // The type matters only for choosing the default. Styles of every type go into the same map,
    // so run styles can be looked up by id as well.
    const std::string type = attributeByLocalName(node, "type").value();
    const pugi::xml_attribute isDefault = attributeByLocalName(node, "default");
    if (type == "paragraph" && isDefault && onOffText(isDefault.value()) &&
        defaultParagraph_.empty()) {
      defaultParagraph_ = id;
    }
    // emplace keeps the first definition when an id occurs twice.
    styles_.emplace(id, std::move(style));
  }
  // Has to wait until the loop is done, because "Normal" may be defined anywhere in the sheet.
  // Without that style the default id stays empty.
  if (defaultParagraph_.empty() && find("Normal"))
    defaultParagraph_ = "Normal";
}

// The pointer refers into the map and is null for an unknown id.
const StyleSheet::Style* StyleSheet::find(const std::string& id) const {
  const auto it = styles_.find(id);
  return it == styles_.end() ? nullptr : &it->second;
}

std::string StyleSheet::displayName(const std::string& styleId) const {
  const Style* style = find(styleId);
  return style && !style->name.empty() ? style->name : styleId;
}

// Roles are remembered per id, unknown ids included, so load has to come before the first call: a
// style added later does not change a role already cached.
ParagraphRole StyleSheet::paragraphRole(const std::string& styleId) {
  if (const auto it = roles_.find(styleId); it != roles_.end())
    return it->second;
  const ParagraphRole result = resolve(styleId, 0);
  roles_.emplace(styleId, result);
  return result;
}

// The order of the checks is the precedence. A style named "Quote" stays a blockquote even if it
// carries an outline level, because the name is asked first. Depth counts the basedOn steps taken
// so far.
ParagraphRole StyleSheet::resolve(const std::string& id, int depth) {
  const Style* style = find(id);
  if (!style) {
    // A paragraph that names a style the document does not define reads as the style's id.
    if (auto byName = roleForStyleName(id))
      return *byName;
    // An empty id means the paragraph names no style, which is ordinary and needs no warning; any
    // other undefined id is reported as unrecognised.
    return ParagraphRole{BlockKind::Paragraph, 0, id.empty()};
  }
  if (auto byName = roleForStyleName(style->name))
    return *byName;
  // Catches a built-in heading whose display name is in another language: the id "Heading2" still
  // gives level 2.
  if (const int level = builtInHeadingLevel(ascii::lower(id)))
    return role(BlockKind::Heading, level);
  // Outline levels count from 0 and headings from 1, so 0 becomes heading 1 and 5 becomes heading
  // 6. Higher levels and the unset -1 move on to the next checks.
  if (style->outlineLevel >= 0 && style->outlineLevel <= 5) {
    return role(BlockKind::Heading, style->outlineLevel + 1);
  }
  const std::string lower = ascii::lower(trim(style->name.empty() ? id : style->name));
  for (std::string_view plain : kPlainStyles) {
    if (plain == lower)
      return role(BlockKind::Paragraph);
  }
  // A custom style inherits the element of a mapped style it is based on; being based on an
  // ordinary body style does not make an unknown style known.
  if (!style->basedOn.empty() && style->basedOn != id && depth < 32) {
    const ParagraphRole parent = resolve(style->basedOn, depth + 1);
    if (parent.recognised && parent.kind != BlockKind::Paragraph)
      return parent;
    // The parent is a plain paragraph here, so what is left to decide is whether the child
    // deserves a warning. Based on "Body Text" it does not; based on "Normal", which has no row in
    // the table, it does.
    if (parent.recognised) {
      const Style* base = find(style->basedOn);
      const std::string baseName = ascii::lower(base ? base->name : style->basedOn);
      // Mapped body styles ("Body Text") pass their recognition on; Normal does not.
      for (const NamedRole& entry : kStyleMap) {
        if (entry.name == baseName)
          return parent;
      }
    }
  }
  return ParagraphRole{BlockKind::Paragraph, 0, false};
}

// Walks from the style towards its bases, filling each mark only while it is still unset. The
// tests ask whether a value is present, not whether it is true, so a style that turns bold off
// hides the bold of its base.
RunMarks StyleSheet::styleMarks(const std::string& styleId) const {
  RunMarks marks;
  std::string id = styleId;
  for (int depth = 0; depth < 32 && !id.empty(); ++depth) {
    const Style* style = find(id);
    if (!style)
      break;
    if (!marks.bold)
      marks.bold = style->marks.bold;
    if (!marks.italic)
      marks.italic = style->marks.italic;
    if (style->basedOn == id)
      break;
    id = style->basedOn;
  }
  return marks;
}

// The first style in the chain with a numbering decides both list and level; the two are never
// combined from different styles.
std::optional<Numbering> StyleSheet::styleNumbering(const std::string& styleId) const {
  std::string id = styleId;
  for (int depth = 0; depth < 32 && !id.empty(); ++depth) {
    const Style* style = find(id);
    if (!style)
      break;
    if (style->numbering)
      return style->numbering;
    if (style->basedOn == id)
      break;
    id = style->basedOn;
  }
  return std::nullopt;
}

void NumberingDefinitions::load(pugi::xml_node root) {
  if (!root)
    return;
  // Collects level number to format name. A level without numFmt is stored with an empty format,
  // which isOrdered treats as not stated.
  const auto levelsOf = [](pugi::xml_node parent, std::unordered_map<int, std::string>& out) {
    for (pugi::xml_node lvl = parent.first_child(); lvl; lvl = lvl.next_sibling()) {
      if (localName(lvl.name()) != "lvl")
        continue;
      const int ilvl = attributeByLocalName(lvl, "ilvl").as_int(0);
      out[ilvl] = attributeByLocalName(childByLocalName(lvl, "numFmt"), "val").value();
    }
  };
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
    const std::string_view name = localName(node.name());
    if (name == "abstractNum") {
      levelsOf(node, abstractFormats_[attributeByLocalName(node, "abstractNumId").value()]);
    } else if (name == "num") {
      const std::string numId = attributeByLocalName(node, "numId").value();
      numToAbstract_[numId] =
          attributeByLocalName(childByLocalName(node, "abstractNumId"), "val").value();
      for (pugi::xml_node o = node.first_child(); o; o = o.next_sibling()) {
        if (localName(o.name()) != "lvlOverride")
          continue;
        std::unordered_map<int, std::string> levels;
        levelsOf(o, levels);
        // The level named on the lvlOverride wins over the one on the lvl inside it, which serves
        // only as the fallback. An override that holds no lvl adds nothing, so the abstract list's
        // format stays in force.
        for (auto& [level, format] : levels) {
          overrides_[numId][attributeByLocalName(o, "ilvl").as_int(level)] = format;
        }
      }
    }
  }
}

// For list "5" tied to abstract list "2" whose level 1 is "lowerLetter", the answer for level 1 is
// true, unless list "5" overrides that level with "bullet".
bool NumberingDefinitions::isOrdered(const Numbering& numbering) const {
  std::string format;
  if (const auto o = overrides_.find(numbering.numId); o != overrides_.end()) {
    if (const auto f = o->second.find(numbering.level); f != o->second.end())
      format = f->second;
  }
  // Reached with no override for this level or one that states no format; a gap at any step of the
  // way through the abstract list means not ordered.
  if (format.empty()) {
    const auto a = numToAbstract_.find(numbering.numId);
    if (a == numToAbstract_.end())
      return false;
    const auto levels = abstractFormats_.find(a->second);
    if (levels == abstractFormats_.end())
      return false;
    const auto f = levels->second.find(numbering.level);
    if (f == levels->second.end())
      return false;
    format = f->second;
  }
  return !format.empty() && format != "bullet" && format != "none";
}

} // namespace folio::importing::docx
