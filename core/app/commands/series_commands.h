#pragma once
// The series as commands: "seriesStore.getState" and the persistence actions that create,
// extend and switch a series, each on the session thread. Changes go out as
// "seriesStore.changed" with the series' whole state.

#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::app {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerSeriesCommands(Dispatcher& dispatcher, Session& session);

} // namespace folio::app
