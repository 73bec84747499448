/*
 * Runs a manuscript import as a cancellable job and leaves the parsed book with the session for a
 * later command to turn into a project. The handler checks its arguments, imports either one
 * folder or a list of files, and sorts the outcome into cancelled, failed or done. On success it
 * remembers the start folder, builds the summary and only then moves the book into the session.
 */
#include "app/commands/import_commands.h"

#include "app/granted_paths.h"
#include "storage/paths.h"

#include <filesystem>

namespace folio::app {

namespace fs = std::filesystem;

namespace {

/// A file or folder the import picker answered.
fs::path importPathArg(Session& session, const Json& value, const char* name) {
  // Comes before the get below, which would otherwise throw the JSON library's own type error
  // instead of a CommandFailure.
  if (!value.is_string())
    throw CommandFailure("invalid_argument", std::string("\"") + name + "\" must be a path.");
  auto checked = storage::checkAbsolutePath(value.get<std::string>());
  if (!checked)
    throw CommandFailure("invalid_argument", checked.error());
  // grantedPathArg looks its value up by name, so the single value is wrapped in a one-key object.
  // That lets every entry of the "paths" array pass the same check as "folder".
  return grantedPathArg(session, Json{{name, value}}, name);
}

} // namespace

// The counts come from the summary, but the warnings and the title come from `outcome.data`, so
// this must run before that data is moved away. A missing title is written as null, which keeps
// the key present.
Json importSummaryJson(const importing::ImportOutcome& outcome) {
  const importing::ImportSummary& s = outcome.summary;
  return Json{{"wordCount", s.wordCount},
              {"parts", s.parts},
              {"chapters", s.chapters},
              {"scenes", s.scenes},
              {"frontMatter", s.frontMatter},
              {"backMatter", s.backMatter},
              {"warnings", outcome.data.warnings},
              {"suggestedTitle",
               outcome.data.suggestedTitle ? Json(*outcome.data.suggestedTitle) : Json(nullptr)}};
}

void registerImportCommands(Dispatcher& dispatcher, Session& session) {
  // One folder, or files picked one by one: exactly one of the two.
  const RowTable d(dispatcher, {{"import.run",
                                 {{optional(pathList("paths", PathClass::Granted)),
                                   optional(path("folder", PathClass::Granted))},
                                  "unknown"}}});
  d.add("import.run", Affinity::Job, [&session](const Json& args, CommandContext& context) -> Json {
    if (!args.is_object())
      throw CommandFailure("invalid_argument", "The arguments must be an object.");
    // An explicit null counts as not given, so {"paths": null, "folder": "/x"} is a folder import.
    const bool hasPaths = args.contains("paths") && !args["paths"].is_null();
    const bool hasFolder = args.contains("folder") && !args["folder"].is_null();
    // Equal flags mean that both or neither were given, and both cases are refused.
    if (hasPaths == hasFolder)
      throw CommandFailure("invalid_argument", "Give either \"paths\" or \"folder\".");

    importing::ImportOptions options;
    // Both callbacks refer to `context`, so they are valid only while this handler runs.
    options.cancelled = [&context] { return context.cancel.cancelled(); };
    options.progress = [&context](std::size_t index, std::size_t count) {
      if (context.progress) {
        // Index 2 of 8 reports 0.25. A count of zero reports -1.0 instead of dividing by zero.
        context.progress(count ? static_cast<double>(index) / static_cast<double>(count) : -1.0,
                         "Importing");
      }
    };

    // Starts as an empty outcome only so that either branch below can assign its result.
    Result<importing::ImportOutcome> run = importing::ImportOutcome{};
    fs::path startFolder;
    if (hasFolder) {
      const fs::path folder = importPathArg(session, args["folder"], "folder");
      // The parent is remembered, so the next picker opens where the chosen folder can be seen.
      startFolder = folder.parent_path();
      run = importing::importFolder(folder, options);
    } else {
      const Json& list = args["paths"];
      if (!list.is_array() || list.empty())
        throw CommandFailure("invalid_argument", "\"paths\" must list at least one file.");
      std::vector<fs::path> paths;
      for (const Json& p : list)
        paths.push_back(importPathArg(session, p, "paths"));
      // Only the first file decides the folder to remember, even if the others lie elsewhere. The
      // list was checked to be non-empty, so front() is valid.
      startFolder = paths.front().parent_path();
      run = importing::importFiles(paths, options);
    }
    // Handled before the other errors, so that a cancelled run does not reach failImport.
    if (!run.ok() && run.error().is(importing::codes::kCancelled)) {
      throw CommandFailure("cancelled", "The operation was cancelled.");
    }
    if (!run.ok()) {
      session.failImport(run.error().message);
      throw CommandFailure("import_failed", run.error());
    }
    importing::ImportOutcome& outcome = run.value();

    // Reached only after a successful import; without storage services the folder is simply not
    // remembered.
    if (storage::StorageServices* services = session.services(); services && !startFolder.empty()) {
      services->settings().set(kLastImportDirectoryKey,
                               storage::normalizePath(startFolder.string()));
    }
    // A book with none of these four counts is treated as empty, whatever its word count or
    // warnings say.
    const bool nothingFound = outcome.summary.chapters == 0 && outcome.summary.frontMatter == 0 &&
                              outcome.summary.backMatter == 0 && outcome.summary.parts == 0;
    // Must stay above setImportResult: the move there empties the data from which the summary
    // takes its warnings and title.
    Json summary = importSummaryJson(outcome);
    // An import that found nothing is no failure: the session gets nullopt instead of a book, and
    // the caller still receives the summary.
    session.setImportResult(
        nothingFound ? std::nullopt : std::optional<storage::ImportData>(std::move(outcome.data)));
    return summary;
  });
}

} // namespace folio::app
