/*
 * Binds the export_epub command to the shared export route, running it as a job and answering with
 * warnings and file name.
 */
#include "app/commands/epub_commands.h"

#include "app/commands/export_commands.h"

namespace folio::exporting {

void registerEpubCommands(app::Dispatcher& catalogue, app::Session& session) {
  const app::RowTable dispatcher(catalogue, {{"export_epub", exportSchema()}});
  dispatcher.add(
      "export_epub", app::Affinity::Job,
      [&session](const Json& args, app::CommandContext& context) -> Json {
        const ExportReport report = exportOpenProject(session, "epub", args, context);
        // Only the last path component goes back: /books/a.epub answers a.epub.
        return Json{{"warnings", report.warnings}, {"fileName", report.output.filename().string()}};
      });
}

} // namespace folio::exporting
