#pragma once
// The ZIP container of a Word document. Entries keep the order they are given in (the content
// types part first, as readers expect) and carry one fixed time, so the same parts always give
// the same bytes.

#include "base/result.h"

#include <string>
#include <utility>
#include <vector>

namespace folio::exporting {

struct PackageEntry {
  std::string name;
  std::string bytes;
};

/// Deflates every entry into one ZIP held in memory: its bytes, or why it could not be packed.
Result<std::string> buildPackage(const std::vector<PackageEntry>& entries);

} // namespace folio::exporting
