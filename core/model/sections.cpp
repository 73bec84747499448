/*
 * Holds the fixed lists of section types for front and back matter, checks a type against them,
 * gives types their display labels and builds new sections. The lists and the label table are
 * separate, so a new type needs an entry in its list to be valid and one in the table if its label
 * is irregular.
 */
#include "model/sections.h"

#include "model/ids.h"

#include <algorithm>
#include <array>
#include <utility>

namespace folio::model {

const std::vector<std::string>& frontMatterTypes() {
  static const std::vector<std::string> types = {
      "title-page", "copyright", "dedication",      "epigraph",
      "preface",    "foreword",  "acknowledgments", "table-of-contents"};
  return types;
}

const std::vector<std::string>& backMatterTypes() {
  static const std::vector<std::string> types = {"afterword", "about-author", "notes",
                                                 "bibliography", "appendices"};
  return types;
}

bool isValidSectionType(std::string_view type, SectionCategory category) {
  // Only the list of the given category is searched: "notes" is valid as back matter but not as
  // front matter.
  const auto& types = category == SectionCategory::Front ? frontMatterTypes() : backMatterTypes();
  return std::find(types.begin(), types.end(), type) != types.end();
}

std::string getSectionLabel(std::string_view type) {
  // "authors-note" has a label here but is in neither type list, so isValidSectionType rejects it.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kLabels = {{
      {"title-page", "Title Page"},
      {"copyright", "Copyright"},
      {"dedication", "Dedication"},
      {"epigraph", "Epigraph"},
      {"preface", "Preface"},
      {"foreword", "Foreword"},
      {"acknowledgments", "Acknowledgments"},
      {"table-of-contents", "Table of Contents"},
      {"afterword", "Afterword"},
      {"about-author", "About the Author"},
      {"notes", "Notes"},
      {"bibliography", "Bibliography"},
      {"appendices", "Appendices"},
      {"authors-note", "Author's Note"},
  }};
  // The table comes first because splitting would give "Table Of Contents" and "About Author" for
  // two of its slugs.
  for (const auto& [slug, label] : kLabels) {
    if (slug == type)
      return std::string(label);
  }
  std::string out;
  bool wordStart = true;
  for (char c : type) {
    if (c == '-') {
      out += ' ';
      wordStart = true;
      continue;
    }
    // Only ASCII a to z is raised; other bytes are copied, which keeps multi-byte UTF-8 characters
    // whole.
    out += (wordStart && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    wordStart = false;
  }
  return out;
}

// The type is not checked against the category here; that is left to isValidSectionType.
Section createSection(std::string type, SectionCategory category, int order) {
  Section section;
  section.id = newId();
  section.type = std::move(type);
  section.category = category;
  section.order = order;
  // One call feeds both fields, so a new section has equal timestamps.
  section.createdAt = section.modifiedAt = nowTimestamp();
  return section;
}

} // namespace folio::model
