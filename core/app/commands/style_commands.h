#pragma once
// The style sheet and ornament markup as commands, for the style editor and the previews:
// "export.styleSheet", "export.previewStyleSheet", "export.targetCss", "export.inlineStyle",
// "export.ornamentMarkup" and "export.cornerOrnamentMarkup", all from the open project's
// resolved styles and ornaments.

#include "app/dispatcher.h"
#include "app/session.h"
#include "design/style_store.h"
#include "export/stylesheet.h"

#include <set>
#include <string>

namespace folio::exporting {

/// Targets on which the author set the typography font family under the active template.
std::set<std::string, std::less<>> fontFamilyOverrides(const design::StyleStore& styles);

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerStyleCommands(app::Dispatcher& dispatcher, app::Session& session);

} // namespace folio::exporting
