#pragma once
// Style lookups for the Typst writer. A missing style target reads as a style with every
// property unset; a property is set when the record carries a value (an empty string counts).

#include "export/book_data.h"

#include <optional>
#include <string>
#include <string_view>

namespace folio::exporting::typst {

class StyleView {
public:
  StyleView() = default;
  explicit StyleView(const ResolvedStyle* style) : style_(style) {}

  std::optional<std::string> str(std::string_view group, std::string_view property) const;
  std::string str(std::string_view group, std::string_view property,
                  std::string_view fallback) const;
  /// A number, or a string holding one (for the properties typed "any JSON value").
  std::optional<double> num(std::string_view group, std::string_view property) const;
  /// A boolean, or the strings "true" and "false".
  std::optional<bool> flag(std::string_view group, std::string_view property) const;
  bool isTrue(std::string_view group, std::string_view property) const {
    return flag(group, property).value_or(false);
  }

  /// `fontFamily` of the typography group as a Typst font list, else `fallback`.
  std::string font(std::string_view fallback) const;
  /// `fontWeight` of the typography group as a Typst weight, else `fallback`.
  std::string weight(std::string_view fallback) const;

private:
  const Json* value(std::string_view group, std::string_view property) const;

  const ResolvedStyle* style_ = nullptr;
};

StyleView getStyle(const ResolvedStyles& styles, std::string_view key);

/// The style key of a front- or back-matter section type.
std::string sectionTypeToStyleKey(std::string_view sectionType, bool frontMatter);

} // namespace folio::exporting::typst
