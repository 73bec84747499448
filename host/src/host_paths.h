#pragma once
// Where the host finds what ships beside the executable and where it keeps its own data.

#include <QString>

namespace folio::host {

/// The built UI (index.html and its assets), `<executable dir>/ui`.
QString uiDirectory();
/// Shipped resources, `<executable dir>/resources`.
QString resourceDirectory();
/// The application's data folder: FOLIOFORGE_DATA_DIR when set, else the platform's
/// convention ($XDG_DATA_HOME/Folioforge on Linux). Created on first use.
QString dataDirectory();

} // namespace folio::host
