#pragma once
// The spelling checker as commands: "spellCheckStore.*" and the project's switch
// "editorStore.toggleSpellCheck". Checks return at once; their findings arrive as
// "spellCheckStore.changed" with the store's whole state.

#include "app/dispatcher.h"
#include "app/session.h"

namespace folio::app {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerSpellCommands(Dispatcher& dispatcher, Session& session);

} // namespace folio::app
