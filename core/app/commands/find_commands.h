#pragma once
// The find store as commands (`findStore.<operation>`): the find bar's state, counting over the
// manuscript, stepping, replacing and the replace-all undo stack. Every operation that changes
// the state answers the new state and announces it as `findStore.changed`.

#include "app/dispatcher.h"
#include "app/event_bus.h"
#include "app/session.h"
#include "editing/find_store.h"

#include <functional>

namespace folio::app {

/// Puts another feature's bulk replacement on the replace-all undo stack, so "Undo" and the
/// find bar's undo take it back like one of their own.
using ReplaceUndoSink = std::function<void(editing::ReplaceUndoEntry)>;

ReplaceUndoSink registerFindCommands(Dispatcher& d, Session& session, EventBus& events);

} // namespace folio::app
