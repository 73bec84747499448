#pragma once
// The Word export as a command: `export_docx {outputPath, selection}` exports the open project
// for print through the export pipeline, on the job runner.

#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::exporting {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerDocxCommands(app::Dispatcher& dispatcher, app::Session& session);

} // namespace folio::exporting
