#pragma once
// The notebook as commands: "notebookStore.*", each on the session thread. Changes go out as
// "notebookStore.changed" with the notebook's whole state.

#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::app {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerNotebookCommands(Dispatcher& dispatcher, Session& session);

} // namespace folio::app
