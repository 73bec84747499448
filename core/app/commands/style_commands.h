#pragma once
// What the exporters read from the open project's style store beyond the resolved styles.

#include "app/dispatcher.h"
#include "app/session.h"
#include "design/style_store.h"
#include "export/stylesheet.h"

#include <set>
#include <string>

namespace folio::exporting {

/// Everything the style sheets and the ornament markup are made from, copied out of the
/// session: the resolved styles of every target, the font overrides and the ornaments they
/// name (with `extraOrnamentIds`).
struct StyleInputs {
  ResolvedStyles styles;
  std::set<std::string, std::less<>> fontOverrides;
  OrnamentTable ornaments;
};
StyleInputs styleInputs(app::Session& session, std::string_view exportTarget,
                        const std::set<std::string, std::less<>>& extraOrnamentIds = {});

} // namespace folio::exporting
