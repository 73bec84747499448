#pragma once
// Front- and back-matter section types and their labels.

#include "model/records.h"

#include <string>
#include <string_view>
#include <vector>

namespace folio::model {

/// In conventional book order (also the order imported sections are sorted by).
const std::vector<std::string>& frontMatterTypes();
const std::vector<std::string>& backMatterTypes();

/// True when `type` is in the list of `category`.
bool isValidSectionType(std::string_view type, SectionCategory category);

/// The display label; an unknown slug is split at "-" with each word capitalised.
std::string getSectionLabel(std::string_view type);

/// A new section: new id, empty content, word count 0, both timestamps now.
Section createSection(std::string type, SectionCategory category, int order = 0);

} // namespace folio::model
