#pragma once
// Characters and locations as commands: "characterStore.*" and "locationStore.*", each on the
// session thread. Changes go out as "characterStore.changed" and "locationStore.changed" with
// the store's whole state. Renaming across the manuscript joins the replace-all undo stack.

#include "app/commands/find_commands.h"
#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::app {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerPeopleCommands(Dispatcher& dispatcher, Session& session, ReplaceUndoSink undo);

} // namespace folio::app
