/*
 * Reads single properties out of a style's JSON, which holds them in named groups, for use in
 * Typst markup. The typed readers share one lookup that turns a missing style, group or property,
 * and a JSON null, into a null pointer, so callers see one form of absence: an empty optional or
 * their own fallback. The views point at styles held by the caller's map and copy nothing from it
 * until a value is read.
 */
#include "export/typst_style.h"

#include "export/typst_escape.h"

#include <array>
#include <utility>

namespace folio::exporting::typst {

// The returned pointer leads into the style's own JSON, so it holds only while that style lives
// unchanged.
const Json* StyleView::value(std::string_view group, std::string_view property) const {
  if (!style_)
    return nullptr;
  const Json& groups = style_->groups();
  if (!groups.is_object())
    return nullptr;
  auto g = groups.find(group);
  if (g == groups.end() || !g->is_object())
    return nullptr;
  auto p = g->find(property);
  if (p == g->end() || p->is_null())
    return nullptr;
  return &*p;
}

std::optional<std::string> StyleView::str(std::string_view group, std::string_view property) const {
  const Json* v = value(group, property);
  if (!v || !v->is_string())
    return std::nullopt;
  return v->get<std::string>();
}

std::string StyleView::str(std::string_view group, std::string_view property,
                           std::string_view fallback) const {
  // An empty string counts as set and is returned as it is; the fallback serves only unset or
  // non-string values.
  if (auto s = str(group, property))
    return *s;
  return std::string(fallback);
}

std::optional<double> StyleView::num(std::string_view group, std::string_view property) const {
  const Json* v = value(group, property);
  if (!v)
    return std::nullopt;
  if (v->is_number())
    return v->get<double>();
  double parsed = 0;
  if (v->is_string() && parseNumber(v->get_ref<const std::string&>(), parsed))
    return parsed;
  return std::nullopt;
}

std::optional<bool> StyleView::flag(std::string_view group, std::string_view property) const {
  const Json* v = value(group, property);
  if (!v)
    return std::nullopt;
  if (v->is_boolean())
    return v->get<bool>();
  // Only these exact spellings count: "True" or "1" reads as unset, which isTrue then reports as
  // false.
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    if (s == "true")
      return true;
    if (s == "false")
      return false;
  }
  return std::nullopt;
}

std::string StyleView::font(std::string_view fallback) const {
  if (auto family = str("typography", "fontFamily")) {
    // A family that converts to an empty list gets the fallback too, although the property is set.
    std::string list = cssFontToTypst(*family);
    if (!list.empty())
      return list;
  }
  return std::string(fallback);
}

std::string StyleView::weight(std::string_view fallback) const {
  if (auto w = str("typography", "fontWeight"))
    return cssWeightToTypst(*w);
  return std::string(fallback);
}

StyleView getStyle(const ResolvedStyles& styles, std::string_view key) {
  auto it = styles.find(key);
  // The view keeps the address of the map's entry, so `styles` must outlive it.
  return StyleView(it == styles.end() ? nullptr : &it->second);
}

std::string sectionTypeToStyleKey(std::string_view sectionType, bool frontMatter) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> table{{
      {"notes", "endnotes"},
      {"preface", "preface"},
      {"epigraph", "epigraph"},
      {"foreword", "foreword"},
      {"copyright", "copyright_page"},
      {"afterword", "epilogue"},
      {"title-page", "title_page"},
      {"dedication", "dedication"},
      {"appendices", "appendix"},
      {"about-author", "about_author"},
      {"bibliography", "bibliography"},
      {"half-title-page", "half_title_page"},
      {"table-of-contents", "table_of_contents"},
  }};
  for (const auto& [type, key] : table)
    if (type == sectionType)
      return std::string(key);
  // This type stays out of the table because its key depends on where the section stands.
  if (sectionType == "acknowledgments")
    return frontMatter ? "fm_acknowledgments" : "bm_acknowledgments";
  return frontMatter ? "foreword" : "about_author";
}

} // namespace folio::exporting::typst
