#pragma once
// The style sheet of the HTML outputs (the EPUB writer and the on-screen previews): the resolved
// styles of every target turned into CSS, in one fixed order, so the book and its previews
// agree.

#include "export/book_data.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace folio::exporting {

using OrnamentTable = std::map<std::string, OrnamentData, std::less<>>;

/// What the sheet is built from.
struct StyleSheetSource {
  /// Target key → resolved style in the record's form (for one export target).
  const ResolvedStyles* styles = nullptr;
  /// Targets on which the author set the font family themselves; the paragraph inheritors write
  /// their font only then.
  std::set<std::string, std::less<>> fontFamilyOverrides;
  /// The ornaments the styles name (built-in first, then the project's), for the scene break.
  const OrnamentTable* ornaments = nullptr;
};

/// The complete sheet for `exportTarget` ("print", "ebook" or empty).
std::string generateStylesheet(const StyleSheetSource& source, std::string_view exportTarget);

/// The default scope of the manuscript preview.
inline constexpr std::string_view kManuscriptPreviewScope = ".manuscript-preview .ProseMirror";

/// The same sheet confined to a preview container: no page rules, no navigation rules, no page
/// breaks, every selector prefixed with `scope`.
std::string generatePreviewStylesheet(const StyleSheetSource& source, std::string_view exportTarget,
                                      std::string_view scope = kManuscriptPreviewScope);

/// The target's selector (its table entry, else "." + target) and its declarations as a rule;
/// empty when the style gives none.
std::string generateTargetCss(const StyleSheetSource& source, std::string_view target);

/// The declarations of a style as inline style entries (camel-case property → value).
Json resolvedToInlineStyle(const ResolvedStyle* style);

/// "18pt" × 0.75 → "13.5pt"; a scale of 1 or a size that does not start with a number stays.
std::string scaleFontSize(std::string_view size, double scale);

/// Shortest decimal form with at most `decimals` places ("1.5", "2", "0.75").
std::string formatDecimal(double value, int decimals = 2);

/// A CSS string literal: backslashes doubled, double quotes and line breaks escaped.
std::string cssString(std::string_view text);

} // namespace folio::exporting
