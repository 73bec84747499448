#pragma once
// The writing goals as commands: "goalsStore.*", each on the session thread. Changes go out as
// "goalsStore.changed" with the whole state and today's figures.

#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::app {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerGoalsCommands(Dispatcher& dispatcher, Session& session);

} // namespace folio::app
