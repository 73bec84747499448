#pragma once
// The Word export as a command: `export_docx {outputPath, selection}` builds the book record
// from the open project for print and writes the document (export/docx_export.h), on the job
// runner; one DOCX export runs at a time.

#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::exporting {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerDocxCommands(app::Dispatcher& dispatcher, app::Session& session);

} // namespace folio::exporting
