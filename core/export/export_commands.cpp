/*
 * Offers the PDF export as a command and gathers the book it needs from the open project. The
 * handler checks the output path, takes the process-wide export slot, and then either reads a book
 * sent with the call or builds one from a BookSource and a selection. Errors leave it as
 * CommandFailure, and the slot is released on every way out. bookSourceFromSession copies the
 * project's state first, so that the long work runs on the copy.
 */
#include "export/export_commands.h"

#include "app/granted_paths.h"
#include "design/ornament.h"
#include "export/pdf_export.h"
#include "storage/settings_store.h"

#include <atomic>
#include <memory>

namespace folio::exporting {

namespace {

std::atomic<bool> exportRunning{false};

} // namespace

ExportSlot::ExportSlot() {
  // exchange sets the flag and returns its old value in one step, so two exports starting together
  // cannot both get in. When it throws, the destructor does not run, and the flag stays set for
  // the export that holds it.
  if (exportRunning.exchange(true))
    throw app::CommandFailure("export_running", "An export is already running.");
}

ExportSlot::~ExportSlot() { exportRunning.store(false); }

namespace {

using app::CommandFailure;


// Gives nothing without services, without a stored value, or when that value is not an object.
std::optional<model::StructuralLabels> globalLabels(app::Session& session) {
  if (!session.services())
    return std::nullopt;
  auto stored = session.services()->settings().get("structuralLabels");
  if (!stored || !stored->is_object())
    return std::nullopt;
  return model::labelsFromJson(Json::parse(stored->dump()));
}

// Starts as an array, so that no substitutions answer as [] and not as null.
Json substitutionsJson(const std::vector<std::pair<std::string, std::string>>& substitutions) {
  Json list = Json::array();
  for (const auto& [family, substitute] : substitutions) {
    list.push_back({{"family", family}, {"substitute", substitute}});
  }
  return list;
}

} // namespace

std::optional<BookSource> bookSourceFromSession(app::Session& session) {
  const std::string projectDir = session.projectPath();
  if (projectDir.empty())
    return std::nullopt;
  BookSource source;
  const bool open = session.exclusive([&] {
    // Asked again inside exclusive, because the project may have been closed since the first look.
    // Manuscript, ornaments and styles are copied in this one stretch, so they belong together.
    if (session.projectPath().empty())
      return false;
    session.read([&](const editing::EditorState& state) {
      source.manuscript = state.manuscript();
      source.customOrnaments =
          design::ornamentListFromJson(state.projectSettings().customOrnaments);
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
  source.locationNames = readLocationNames(projectDir);
  source.globalLabels = globalLabels(session);
  return source;
}

void registerExportCommands(app::Dispatcher& dispatcher, app::Session& session) {
  dispatcher.add("generate_pdf", app::Affinity::Job,
                 [&session](const Json& args, app::CommandContext& context) -> Json {
                   const std::string outputPath = app::grantedPathArg(session, args, "outputPath");
                   // Taken after the path check, so a refused path never occupies the slot, and
                   // held until the handler returns or throws.
                   ExportSlot slot;

                   BookData book;
                   std::vector<std::string> warnings;
                   // A null book counts as absent and leads to the selection branch. A sent book
                   // brings no build warnings, so the answer's list is then empty.
                   if (auto sent = args.find("book"); sent != args.end() && !sent->is_null()) {
                     BookDataResult read = readBookData(*sent);
                     if (!read.book)
                       throw CommandFailure("invalid_book", read.error);
                     book = std::move(*read.book);
                   } else {
                     auto selected = selectionFromJson(args.value("selection", Json()));
                     if (!selected.selection)
                       throw CommandFailure("invalid_argument", selected.error);
                     auto source = bookSourceFromSession(session);
                     if (!source)
                       throw CommandFailure("no_project", "No project is open.");
                     BookBuild built = buildBookData(*source, *selected.selection, "print");
                     if (!built.book)
                       throw CommandFailure("export_failed", built.error);
                     book = std::move(*built.book);
                     warnings = std::move(built.warnings);
                   }

                   // The last point where this handler heeds a cancellation, as exportPdf is not
                   // given the context.
                   context.throwIfCancelled();
                   PdfExportResult exported = exportPdf(std::move(book), outputPath);
                   if (!exported.ok())
                     throw CommandFailure("export_failed", exported.error);
                   return Json{{"substitutions", substitutionsJson(exported.substitutions)},
                               {"warnings", warnings}};
                 });
}

} // namespace folio::exporting
