#pragma once
// The find store as commands (`findStore.<operation>`): the find bar's state, counting over the
// manuscript, stepping, replacing and the replace-all undo stack. Every operation that changes
// the state answers the new state and announces it as `findStore.changed`.

#include "app/dispatcher.h"
#include "app/event_bus.h"
#include "app/session.h"

namespace folio::app {

void registerFindCommands(Dispatcher& d, Session& session, EventBus& events);

} // namespace folio::app
