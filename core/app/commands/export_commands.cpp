/*
 * Turns export commands into runs of the export pipeline and turns the pipeline's errors into
 * command failures. An export normally copies the open project into a BookSource, so the long
 * typesetting and writing work on that copy and not on the live session. The PDF command can
 * instead take a finished book record and enter the pipeline at a later stage. The other formats
 * reuse the same schema, path check and project export.
 */
#include "app/commands/export_commands.h"

#include "app/granted_paths.h"
#include "design/ornament.h"
#include "export/pdf_export.h"
#include "platform/settings_store.h"

#include <filesystem>
#include <memory>

namespace folio::exporting {

// The hold is taken while hold_ is initialised, before this body runs. Throwing here means the
// caller never owns a slot.
ExportSlot::ExportSlot() {
  if (!hold_.held())
    throw app::CommandFailure("export_running", "An export is already running.");
}

ExportSlot::~ExportSlot() = default;

// The returned callback refers to `context`, so it must not outlive the command. It tests for a
// listener at each call, because a job may have none.
ExportProgress commandProgress(app::CommandContext& context) {
  return [&context](double fraction, const std::string& label) {
    if (context.progress)
      context.progress(fraction, label);
  };
}

ExportCancelled commandCancelled(app::CommandContext& context) {
  return [&context] { return context.cancel.cancelled(); };
}

namespace {

using app::CommandFailure;

// Without services, without a stored value, or with a value that is not an object, the result is
// empty and not an error.
std::optional<model::StructuralLabels> globalLabels(app::Session& session) {
  if (!session.services())
    return std::nullopt;
  auto stored = session.services()->settings().get("structuralLabels");
  if (!stored || !stored->is_object())
    return std::nullopt;
  return model::labelsFromJson(Json::parse(stored->dump()));
}

// Without substitutions the answer is an empty array, not null, so the caller can loop over it
// directly.
Json substitutionsJson(const std::vector<std::pair<std::string, std::string>>& substitutions) {
  Json list = Json::array();
  for (const auto& [family, substitute] : substitutions) {
    list.push_back({{"family", family}, {"substitute", substitute}});
  }
  return list;
}

/// A record the caller built: the export enters at the writer.
ExportReport exportSentBook(app::Session& session, const Json& args, app::CommandContext& context) {
  // The output path is judged first, so a refused path fails before the book is read.
  ExportRequest request{"pdf", {}, exportOutputArg(session, args), false};
  Result<BookData> read = readBookData(args.at("book"));
  if (!read)
    throw CommandFailure("invalid_book", read.error());
  Result<ExportReport> report = runExportOfBook(
      std::move(read).value(), request, commandProgress(context), commandCancelled(context));
  if (!report)
    throw CommandFailure(report.error());
  return std::move(report).value();
}

} // namespace

std::optional<BookSource> bookSourceFromSession(app::Session& session) {
  const std::string projectDir = session.projectPath();
  if (projectDir.empty())
    return std::nullopt;
  BookSource source;
  // Manuscript, settings and styles are copied inside one exclusive section, so no edit can fall
  // between the copies. The project may have closed since the check above, so it is tested again
  // here.
  const bool open = session.exclusive([&] {
    if (session.projectPath().empty())
      return false;
    session.read([&](const editing::EditorState& state) {
      source.manuscript = state.manuscript();
      source.customOrnaments =
          design::ornamentListFromJson(state.projectSettings().customOrnaments);
      source.approvedCover = settingsApproveCover(state.projectSettings());
      return 0;
    });
    session.readStyles([&](const design::StyleStore& styles) {
      source.styles = styles;
      return 0;
    });
    return true;
  });
  if (!open)
    return std::nullopt;
  source.projectDir = projectDir;
  // These reads need only the directory and the settings store, so they stay outside the exclusive
  // section and do not hold up editing.
  source.locationNames = readLocationNames(projectDir);
  source.globalLabels = globalLabels(session);
  return source;
}

// For example, "book.pdf" comes back unchanged, while a full path such as /out/book.pdf goes
// through the grant check.
std::string exportOutputArg(app::Session& session, const Json& args) {
  const std::string path = app::stringArg(args, "outputPath");
  // A path that is not a full one is refused by the pipeline with the format's own sentence.
  if (!std::filesystem::path(path).is_absolute())
    return path;
  return app::grantedPathArg(session, args, "outputPath");
}

ExportReport exportOpenProject(app::Session& session, const char* format, const Json& args,
                               app::CommandContext& context) {
  ExportRequest request{format, {}, exportOutputArg(session, args), false};
  // A missing selection is passed on as JSON null, so the parser settles the default.
  auto selected = selectionFromJson(args.value("selection", Json()));
  if (!selected)
    throw CommandFailure("invalid_argument", selected.error());
  request.selection = std::move(selected).value();
  // Copying the book comes after the argument checks, so a bad path or selection costs nothing.
  auto source = bookSourceFromSession(session);
  if (!source)
    throw CommandFailure("no_project", "No project is open.");
  Result<ExportReport> report =
      runExport(*source, request, commandProgress(context), commandCancelled(context));
  if (!report)
    throw CommandFailure(report.error());
  return std::move(report).value();
}

app::RowSchema exportSchema() {
  return {{app::path("outputPath", app::PathClass::Granted),
           optional(app::object("selection", "ExportSelection"))},
          "unknown"};
}

void registerExportCommands(app::Dispatcher& catalogue, app::Session& session) {
  app::RowSchema pdf = exportSchema();
  // A record the caller built, instead of the open project's.
  pdf.args.push_back(optional(app::object("book")));
  const app::RowTable dispatcher(catalogue, {{"generate_pdf", pdf}});
  dispatcher.add("generate_pdf", app::Affinity::Job,
                 [&session](const Json& args, app::CommandContext& context) -> Json {
                   // An explicit null counts as no book, so the open project is exported.
                   const bool sent = args.contains("book") && !args.at("book").is_null();
                   const ExportReport report =
                       sent ? exportSentBook(session, args, context)
                            : exportOpenProject(session, "pdf", args, context);
                   return Json{{"substitutions", substitutionsJson(report.substitutions)},
                               {"warnings", report.warnings}};
                 });
}

} // namespace folio::exporting
