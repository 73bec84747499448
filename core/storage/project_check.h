#pragma once
// `folioforge check DIR [--resave]`: a project opened through the normal loader, its load
// diagnostics as JSON, and optionally the whole project written back through the normal save
// path in today's canonical form.

#include <nlohmann/json.hpp>

#include <string_view>

namespace folio::storage {

struct CheckResult {
  /// 0 when the project loaded cleanly (and, with resave, was written back); 1 otherwise.
  int exitCode = 1;
  /// {"ok", "project", "counts", "warnings", "unreadableFiles", "rejectedPaths",
  ///  "manifestProblems", "timings", …} and, with resave, "resave" with what was written.
  nlohmann::ordered_json report;
};

/// Without `resave` nothing is written. With `resave`, nothing is written either unless the
/// project loaded cleanly (a valid manifest, every file read, no path rejected); then every
/// record is marked dirty and saved.
CheckResult checkProject(std::string_view projectDir, bool resave);

} // namespace folio::storage
