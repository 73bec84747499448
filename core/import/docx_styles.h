#pragma once
// What a Word document's styles.xml and numbering.xml say about its paragraphs: which element
// each paragraph style stands for (matched by name, then by Word's built-in identity, then by
// its outline level and the style it is based on), the bold and italic that styles pass on to
// their runs, and whether a list level is numbered.

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <unordered_map>

namespace folio::importing::docx {

enum class BlockKind { Paragraph, Heading, Blockquote, SceneBreak, Centered };

struct ParagraphRole {
  BlockKind kind = BlockKind::Paragraph;
  int headingLevel = 0;
  /// False for a style neither mapped nor known as an ordinary body style: imported as plain
  /// text, with a warning naming it.
  bool recognised = true;
};

/// Bold and italic as one layer of formatting states them; absent when the layer is silent.
struct RunMarks {
  std::optional<bool> bold;
  std::optional<bool> italic;
};

/// A `w:numPr` reference: the list and its level.
struct Numbering {
  std::string numId;
  int level = 0;
};

/// The role of a style given only its name ("Chapter Title", "heading 2"); nothing when the
/// name alone does not decide it.
std::optional<ParagraphRole> roleForStyleName(std::string_view name);

/// False for "0", "false", "off" and "none" (any case), true otherwise.
bool onOffText(std::string_view value);

/// True for on/off property elements such as `w:b`: present means on unless `w:val` says
/// "0", "false" or "off".
bool onOffValue(pugi::xml_node property);

/// The bold and italic of an `rPr` element.
RunMarks runMarksOf(pugi::xml_node rPr);

class StyleSheet {
public:
  void load(pugi::xml_node stylesRoot);

  /// The paragraph style used when a paragraph names none (or names one that does not exist).
  const std::string& defaultParagraphStyleId() const { return defaultParagraph_; }

  ParagraphRole paragraphRole(const std::string& styleId);
  /// The name the author sees for the style; the id when it has no name.
  std::string displayName(const std::string& styleId) const;

  /// Bold and italic set by a paragraph or run style, through its basedOn chain.
  RunMarks styleMarks(const std::string& styleId) const;
  const RunMarks& defaultMarks() const { return defaults_; }

  /// The numbering a paragraph style attaches, through its basedOn chain.
  std::optional<Numbering> styleNumbering(const std::string& styleId) const;

private:
  struct Style {
    std::string name;
    std::string basedOn;
    int outlineLevel = -1;
    RunMarks marks;
    std::optional<Numbering> numbering;
  };
  const Style* find(const std::string& id) const;
  ParagraphRole resolve(const std::string& id, int depth);

  std::unordered_map<std::string, Style> styles_;
  std::unordered_map<std::string, ParagraphRole> roles_;
  std::string defaultParagraph_;
  RunMarks defaults_;
};

class NumberingDefinitions {
public:
  void load(pugi::xml_node numberingRoot);
  /// True when that level of that list counts (decimal, letters, roman); false for bullets
  /// and for lists that are not defined.
  bool isOrdered(const Numbering& numbering) const;

private:
  std::unordered_map<std::string, std::unordered_map<int, std::string>> abstractFormats_;
  std::unordered_map<std::string, std::string> numToAbstract_;
  std::unordered_map<std::string, std::unordered_map<int, std::string>> overrides_;
};

} // namespace folio::importing::docx
