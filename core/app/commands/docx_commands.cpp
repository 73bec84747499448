#include "app/commands/docx_commands.h"

#include "app/commands/export_commands.h"
#include "export/book_builder.h"

namespace folio::exporting {

using app::CommandFailure;

void registerDocxCommands(app::Dispatcher& catalogue, app::Session& session) {
  const app::RowTable dispatcher(catalogue, {{"export_docx", exportSchema()}});
  dispatcher.add("export_docx", app::Affinity::Job,
                 [&session](const Json& args, app::CommandContext& context) -> Json {
                   ExportRequest request{"docx", {}, exportOutputArg(session, args), false};
                   auto selected = selectionFromJson(
                       args.is_object() ? args.value("selection", Json()) : Json());
                   if (!selected)
                     throw CommandFailure("invalid_argument", selected.error().message);
                   request.selection = std::move(selected).value();
                   auto source = bookSourceFromSession(session);
                   if (!source)
                     throw CommandFailure("no_project", "No project is open.");
                   ExportOutcome outcome = runExport(*source, request, commandProgress(context),
                                                     commandCancelled(context));
                   if (!outcome.ok())
                     throwExportFailure(outcome.failure);
                   return Json{{"warnings", outcome.report->warnings}};
                 });
}

} // namespace folio::exporting
