// `folioforge usage DIR [--format json]`: what the project's language-model requests have
// cost, read from its usage record (reference/ai-usage.json): per month the requests, tokens
// in and out, the estimated cost and the answers served from the cache, in total and per
// provider, model and feature. Nothing in the folder is written.

#include "cli.h"

#include "ai/usage_ledger.h"
#include "storage/file_io.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>

namespace folio::host {

namespace {

namespace fs = std::filesystem;

int usageError(std::ostream& err, const std::string& problem) {
  err << problem << '\n' << "Usage: folioforge " << usageUsage() << '\n';
  return 2;
}

} // namespace

std::string usageUsage() { return "usage DIR [--format json]"; }

int runUsage(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> dir;
  bool json = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--format") {
      if (i + 1 >= args.size())
        return usageError(err, "--format needs a value (json).");
      if (args[++i] != "json")
        return usageError(err, "The only format is json.");
      json = true;
    } else if (args[i].rfind("--", 0) == 0) {
      return usageError(err, "Unknown option " + args[i] + ".");
    } else if (dir) {
      return usageError(err, "Name one project folder.");
    } else {
      dir = args[i];
    }
  }
  if (!dir)
    return usageError(err, "Name the project folder.");
  std::error_code ec;
  if (!fs::is_directory(*dir, ec)) {
    err << "There is no project folder at " << *dir << ".\n";
    return 2;
  }
  const fs::path file = ai::usageFilePath(*dir);
  nlohmann::json usage = {{"version", 1}, {"months", nlohmann::json::object()}};
  if (fs::exists(file, ec)) {
    Result<std::string> text = storage::readTextFile(file, "reference/ai-usage.json");
    nlohmann::json parsed =
        text ? nlohmann::json::parse(text.value(), nullptr, false) : nlohmann::json();
    if (parsed.is_discarded() || !parsed.is_object()) {
      err << "The AI usage record (reference/ai-usage.json) could not be read.\n";
      return 1;
    }
    usage = std::move(parsed);
  }
  if (json)
    out << usage.dump(2) << '\n';
  else
    out << ai::formatUsageText(usage);
  return 0;
}

} // namespace folio::host
