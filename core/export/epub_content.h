#pragma once
// The content tree written as XHTML for EPUB documents: blocks, inline marks, images packed in
// the book, ornaments, scene breaks and the opening-paragraph treatment.

#include "content/node.h"
#include "export/ornament_markup.h"
#include "export/xml_writer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace folio::exporting {

/// The opening treatment of one scene's first paragraph.
struct OpeningTreatment {
  /// "opening-paragraph" (a chapter's first scene) or "scene-opening".
  std::string className;
  /// "none", "smallCaps", "uppercase", …
  std::string transformType = "none";
  /// "firstWord", "firstNWords" or "firstPhrase".
  std::string scope = "firstPhrase";
  int wordCount = 3;
};

/// The opening-scene group read from the first_paragraph style; nothing when it enables nothing.
/// `chapterOpening` false gives the treatment of a scene after a break.
struct OpeningScene {
  bool dropCap = false;
  bool raisedInitial = false;
  bool indentSuppression = false;
  std::string tracking;
  std::string transformType = "none";
  std::string scope = "firstPhrase";
  int wordCount = 3;

  bool enablesAnything() const {
    return dropCap || raisedInitial || indentSuppression || !tracking.empty() ||
           transformType != "none";
  }
  std::optional<OpeningTreatment> treatment(bool chapterOpening) const;
};

/// How many characters (code points) of `text` the transform covers for a scope; 0 for none.
std::size_t openingSplitLength(std::string_view text, std::string_view scope, int wordCount);

struct EpubContentContext {
  const OrnamentTable* ornaments = nullptr;
  /// Ornament id → packed picture path.
  const ImageAssets* ornamentImages = nullptr;
  /// Project image path → packed path; images not listed are left out.
  const std::map<std::string, std::string, std::less<>>* sceneImages = nullptr;
  /// The markup that stands for a scene break in chapters; empty: a plain `hr`.
  std::string sceneBreak;
  /// Set when inline SVG was written.
  bool* usesSvg = nullptr;
};

/// Writes blocks; the first top-level paragraph gets `opening` when given.
void writeEpubBlocks(XmlWriter& w, const std::vector<content::Node>& blocks,
                     const EpubContentContext& context,
                     const std::optional<OpeningTreatment>& opening = std::nullopt);

/// Writes inline nodes with their marks.
void writeEpubInlines(XmlWriter& w, const std::vector<content::Node>& inlines,
                      const EpubContentContext& context, std::size_t transformLength = 0);

/// The plain text of inline nodes (text only, no markup).
std::string inlineText(const std::vector<content::Node>& inlines);

} // namespace folio::exporting
