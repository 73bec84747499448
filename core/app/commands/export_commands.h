#pragma once
// Book export as commands. `generate_pdf` builds the book record from the open project (or reads
// one the caller sends), typesets it and writes the PDF, on the job runner so the window never
// waits for it; one export runs at a time.

#include "app/dispatcher.h"
#include "app/session.h"
#include "export/book_builder.h"
#include "export/export_pipeline.h"

#include <optional>

namespace folio::exporting {

/// Held for as long as an export runs: one export at a time, whatever the format; a second
/// request fails with "An export is already running.".
class ExportSlot {
public:
  ExportSlot();
  ~ExportSlot();
  ExportSlot(const ExportSlot&) = delete;
  ExportSlot& operator=(const ExportSlot&) = delete;

private:
  ExportSlotHold hold_;
};

/// Reports the pipeline's progress to the caller of a job.
ExportProgress commandProgress(app::CommandContext& context);
ExportCancelled commandCancelled(app::CommandContext& context);

/// The request's `outputPath`, judged again by the grants: a full path must be one a picker
/// granted. A relative one (the dispatcher refuses it first) goes on to the pipeline, which
/// refuses it with the format's own sentence.
std::string exportOutputArg(app::Session& session, const Json& args);

/// The open project's book, the sections `selection` leaves in, exported through the pipeline
/// to `outputPath`: the report, or the command failure saying why nothing was written.
ExportReport exportOpenProject(app::Session& session, const char* format, const Json& args,
                               app::CommandContext& context);

/// What every export row takes: the granted output file and the sections left out.
app::RowSchema exportSchema();

/// A copy of what the record is built from, taken under the session's lock; nothing when no
/// project is open.
std::optional<BookSource> bookSourceFromSession(app::Session& session);

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerExportCommands(app::Dispatcher& dispatcher, app::Session& session);

} // namespace folio::exporting
