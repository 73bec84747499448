#pragma once
// The open project as commands: "persistenceStore.*" (lifecycle and saving), "editorStore.*"
// (every structure, selection and project-field operation) and "snapshotStore.*". All run on
// the session thread; native dialogs are separate GUI commands whose answers are passed in.

#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::app {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerSessionCommands(Dispatcher& dispatcher, Session& session);

} // namespace folio::app
