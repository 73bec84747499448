#include "app/commands/epub_commands.h"

#include "app/commands/export_commands.h"
#include "app/commands/style_commands.h"
#include "export/book_builder.h"

namespace folio::exporting {

using app::CommandFailure;

void registerEpubCommands(app::Dispatcher& catalogue, app::Session& session) {
  const app::RowTable dispatcher(catalogue, {{"export_epub", exportSchema()}});
  dispatcher.add(
      "export_epub", app::Affinity::Job,
      [&session](const Json& args, app::CommandContext& context) -> Json {
        ExportRequest request{"epub", {}, exportOutputArg(session, args), false};
        auto selected =
            selectionFromJson(args.is_object() ? args.value("selection", Json()) : Json());
        if (!selected)
          throw CommandFailure("invalid_argument", selected.error().message);
        request.selection = std::move(selected).value();
        auto source = bookSourceFromSession(session);
        if (!source)
          throw CommandFailure("no_project", "No project is open.");
        ExportOutcome outcome =
            runExport(*source, request, commandProgress(context), commandCancelled(context));
        if (!outcome.ok())
          throwExportFailure(outcome.failure);
        return Json{{"warnings", outcome.report->warnings},
                    {"fileName", std::filesystem::path(request.output).filename().string()}};
      });
}

} // namespace folio::exporting
