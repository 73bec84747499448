#pragma once
// The whole-book proofreading report of `folioforge check DIR --proofread`.

#include <iosfwd>
#include <string>

namespace folio::host {

/// Prints the report of the project in `dir` as "text" or "json"; 0 when printed, 1 when the
/// folder is not a project that can be read, 2 for another format.
int runProofreadCheck(const std::string& dir, const std::string& format, std::ostream& out,
                      std::ostream& err);

} // namespace folio::host
