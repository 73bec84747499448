#pragma once
// Manuscript import as commands:
//   "import.run" {paths:[…]} or {folder} → the summary the dialog shows
//     {wordCount, parts, chapters, scenes, frontMatter, backMatter, warnings:[…], suggestedTitle};
//     the parsed book is held by the session until "persistenceStore.createProjectFromImport".
//   "import.lastDirectory" → the folder the pickers start in, or null.

#include "app/dispatcher.h"
#include "app/session.h"
#include "import/pipeline.h"

namespace folio::app {

/// The answer of "import.run".
Json importSummaryJson(const importing::ImportOutcome& outcome);

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerImportCommands(Dispatcher& dispatcher, Session& session);

inline constexpr const char* kLastImportDirectoryKey = "lastImportDirectory";

} // namespace folio::app
