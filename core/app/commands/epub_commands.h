#pragma once
// The EPUB export as a command: `export_epub {outputPath, selection}` exports the open project
// as an e-book through the export pipeline, on the job runner.

#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::exporting {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerEpubCommands(app::Dispatcher& dispatcher, app::Session& session);

} // namespace folio::exporting
