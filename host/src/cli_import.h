#pragma once
// `folioforge import`: manuscript files or a folder of them into a new project folder.

#include <iosfwd>
#include <string>
#include <vector>

namespace folio::host {

/// import FILE… --output DIR [--title TITLE]
/// import --folder SRC --output DIR [--title TITLE]
/// Prints the import summary, then writes the project. Exit 0, 1 on failure, 2 on wrong usage.
int runImportCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace folio::host
