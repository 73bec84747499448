#pragma once
// The rewrite panel's rows, "rewriteStore.*": starting a rewrite, line edit, expansion or
// dialogue analysis (the request runs as a job and streams its text as "rewriteStore.progress"),
// Cancel for all of them, and applying, accepting, dismissing, undoing and redoing results.
// Every change of the store goes out as "rewriteStore.changed".

#include "app/commands/ai_commands.h"
#include "app/dispatcher.h"
#include "app/event_bus.h"
#include "app/session.h"

namespace folio::ai {

/// The handlers keep references to `session`, `services` and `events`: they must outlive the
/// dispatcher's use of them.
void registerRewriteCommands(app::Dispatcher& dispatcher, app::Session& session,
                             AIServices& services, const app::EventBus* events);

} // namespace folio::ai
