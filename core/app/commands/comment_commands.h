#pragma once
// The comment store as commands: "commentStore.*", each on the session thread. Changes go out
// as "commentStore.changed" with the store's whole state.

#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::app {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerCommentCommands(Dispatcher& dispatcher, Session& session);

} // namespace folio::app
