/*
 * Registers the job that exports the open project's book as a Word document. The handler checks
 * the output path and the selection, builds the book record with the "print" target, then writes
 * the file. Each step depends on the one before, and a failure ends the command with its own error
 * code.
 */
#include "export/docx_commands.h"

#include "app/granted_paths.h"
#include "export/book_builder.h"
#include "export/docx_export.h"
#include "export/export_commands.h"

#include <atomic>
#include <memory>

namespace folio::exporting {

using app::CommandFailure;

void registerDocxCommands(app::Dispatcher& dispatcher, app::Session& session) {
  dispatcher.add(
      "export_docx", app::Affinity::Job, [&session](const Json& args, app::CommandContext& context) -> Json {
        const std::string outputPath = app::grantedPathArg(session, args, "outputPath");
        // `value()` throws on anything but an object, so other arguments are read as a null
        // selection.
        auto selected = selectionFromJson(args.is_object() ? args.value("selection", Json()) : Json());
        if (!selected.selection) throw CommandFailure("invalid_argument", selected.error);
        ExportSlot slot;

        auto source = bookSourceFromSession(session);
        if (!source) throw CommandFailure("no_project", "No project is open.");
        BookBuild built = buildBookData(*source, *selected.selection, "print");
        if (!built.book) throw CommandFailure("export_failed", built.error);
        // Last chance to cancel before the export call starts writing.
        context.throwIfCancelled();
        DocxExportResult exported = exportDocx(*built.book, source->projectDir, outputPath);
        if (!exported.ok()) throw CommandFailure("export_failed", exported.error);
        std::vector<std::string> warnings = std::move(built.warnings);
        // The build's warnings come first, followed by the exporter's.
        warnings.insert(warnings.end(), exported.warnings.begin(), exported.warnings.end());
        return Json{{"warnings", warnings}};
      });
}

} // namespace folio::exporting
