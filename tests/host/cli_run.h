#pragma once
// Runs one command of the command line in this process and keeps what it printed.

#include "cli.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace folio::host::testing {

struct CliRun {
  int code;
  std::string out, err;
};

inline CliRun cli(const std::string& command, std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = runCli(command, std::move(args), out, err);
  return {code, out.str(), err.str()};
}

} // namespace folio::host::testing
