#pragma once
// Book design as commands: "styleStore.*" (templates, the active template, overrides and the
// one style resolution) and "ornaments.*" (the library for the picker and previews, custom
// ornaments of the project, the global library and the one ornament resolution).

#include "app/dispatcher.h"
#include "app/session.h"

#include <filesystem>

namespace folio::app {

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
/// `appDataDir` holds the global library's image copies (its list lives in the settings store
/// of the session's services).
void registerDesignCommands(Dispatcher& dispatcher, Session& session,
                            std::filesystem::path appDataDir);

} // namespace folio::app
