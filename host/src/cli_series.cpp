// `folioforge series create|add-book|list`: a series folder from the command line. `create`
// makes a new series (with --from, a copy of an existing project is its first book),
// `add-book` adds a new empty book, `list` prints the books by order with the open one marked
// and every entry of series.json that cannot be used. Nothing opens a window or a project.

#include "cli.h"

#include "storage/paths.h"
#include "storage/series.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace folio::host {

namespace {

namespace fs = std::filesystem;

// Returns the exit code 2 itself, so a caller can end with "return usage(...)". With no problem
// text, only the usage lines are printed.
int usage(std::ostream& err, const std::string& problem = {}) {
  if (!problem.empty())
    err << problem << '\n';
  err << usageText("series");
  return 2;
}

// Makes the path absolute and folds "." and ".." by text alone, so links are not followed and the
// folder need not exist. If the current directory can't be determined, the path is used as typed
// instead of throwing.
fs::path absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? fs::path(path) : p.lexically_normal();
}

// Whenever this returns nothing, the reason is already on err, so callers just return 1 without a
// message of their own.
std::optional<storage::SeriesStore> openSeries(const std::string& dir, std::ostream& err) {
  const fs::path folder = absolute(dir);
  // Tested before reading, so that a folder that is no series gets its own message, apart from a
  // series.json that is there but fails to read.
  if (!storage::holdsSeries(folder)) {
    err << "There is no series.json in " << storage::displayPath(folder) << ".\n";
    return std::nullopt;
  }
  auto manifest = storage::readSeriesManifest(folder);
  if (!manifest) {
    err << manifest.error().message << '\n';
    return std::nullopt;
  }
  storage::SeriesStore series;
  series.loadSeries(folder, std::move(manifest.value()));
  return series;
}

// Arguments may come in any order. Bad arguments return 2 before anything is created; a failure
// while creating returns 1.
int create(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> title;
  std::optional<std::string> container;
  std::optional<std::string> from;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--in" || a == "--from") {
      // An option consumes the argument after it, which is why the loop runs on an index. If an
      // option is repeated, the last value wins.
      if (i + 1 >= args.size())
        return usage(err, "The option " + a + " needs a folder.");
      (a == "--in" ? container : from) = args[++i];
    } else if (a.rfind("--", 0) == 0) {
      return usage(err, "Unknown option \"" + a + "\".");
    } else if (!title) {
      // The first bare word is the title and a second one is refused, so a title with spaces has
      // to arrive as one quoted argument.
      title = a;
    } else {
      return usage(err);
    }
  }
  // Checked after the loop because the order is free. Only --from may be left out, and then source
  // stays empty.
  if (!title || !container)
    return usage(err);
  std::optional<fs::path> source;
  if (from)
    source = absolute(*from);
  auto created = storage::createSeriesFolder(*title, absolute(*container), source);
  if (!created) {
    err << created.error().message << '\n';
    return 1;
  }
  out << "Created the series " << storage::displayPath(created.value()) << ".\n";
  return 0;
}

int addBook(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // No options exist here, so a leading "--" in either place is refused; a title that starts that
  // way can't be given on this command line.
  if (args.size() != 2 || args[0].rfind("--", 0) == 0 || args[1].rfind("--", 0) == 0)
    return usage(err);
  std::optional<storage::SeriesStore> series = openSeries(args[0], err);
  if (!series)
    return 1;
  auto added = storage::addSeriesBook(*series, args[1]);
  if (!added) {
    err << added.error().message << '\n';
    return 1;
  }
  out << "Added the book \"" << added.value().title << "\" in books/" << added.value().dirname
      << ".\n";
  return 0;
}

int list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].rfind("--", 0) == 0)
    return usage(err);
  std::optional<storage::SeriesStore> series = openSeries(args[0], err);
  if (!series)
    return 1;
  out << series->seriesTitle() << '\n';
  const storage::SeriesBook* active = series->getActiveBook();
  for (const storage::SeriesBook& book : series->booksByOrder()) {
    // The stored order counts from 0, so the book with order 0 is printed as "1.". Without an
    // active book the pointer is null and no line gets the star.
    out << (active && active->id == book.id ? "* " : "  ") << book.order + 1 << ". " << book.title
        << " (books/" << storage::printablePath(book.dirname) << ")\n";
  }
  // Problems go to err after the books, so the usable entries are still listed on out. Even one
  // problem makes the exit code 1.
  for (const std::string& problem : series->problems())
    err << problem << '\n';
  return series->problems().empty() ? 0 : 1;
}

} // namespace

std::string seriesUsage() { return "series create TITLE --in DIR [--from PROJECT]"; }

std::vector<std::string> seriesUsages() {
  return {seriesUsage(), "series add-book SERIES TITLE", "series list SERIES"};
}

int runSeries(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty())
    return usage(err);
  // Drops the subcommand's name, so each handler sees its own arguments from index 0. The empty
  // check above must come first, or begin() + 1 would pass the end.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "create")
    return create(rest, out, err);
  if (args[0] == "add-book")
    return addBook(rest, out, err);
  if (args[0] == "list")
    return list(rest, out, err);
  return usage(err, "Unknown series command \"" + args[0] + "\".");
}

} // namespace folio::host
