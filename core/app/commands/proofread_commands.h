#pragma once
// The proofreading panel's store as commands: "proofreadStore.*", each on the session thread.
// Changes go out as "proofreadStore.changed" with the store's whole state. Only the rule-based
// layers run here; nothing in this table sends a request to a language model.

#include "app/dispatcher.h"
#include "app/event_bus.h"
#include "app/session.h"

namespace folio::app {

/// The handlers keep references to `session` and `events`: both must outlive the dispatcher's
/// use of them.
void registerProofreadCommands(Dispatcher& dispatcher, Session& session, EventBus& events);

} // namespace folio::app
