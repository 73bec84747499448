/*
 * Binds the export_docx command to the shared export route, running it as a job and answering with
 * the warnings alone.
 */
#include "app/commands/docx_commands.h"

#include "app/commands/export_commands.h"

namespace folio::exporting {

void registerDocxCommands(app::Dispatcher& catalogue, app::Session& session) {
  const app::RowTable dispatcher(catalogue, {{"export_docx", exportSchema()}});
  dispatcher.add("export_docx", app::Affinity::Job,
                 [&session](const Json& args, app::CommandContext& context) -> Json {
                   // Failure leaves by exception, so a reply means the export finished.
                   const ExportReport report = exportOpenProject(session, "docx", args, context);
                   return Json{{"warnings", report.warnings}};
                 });
}

} // namespace folio::exporting
