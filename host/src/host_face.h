#pragma once
// What the desktop window and browser mode do differently behind the same commands.

#include "app/application.h"

#include <QString>

namespace folio::app {
class Session;
}

namespace folio::host {

class HostFace {
public:
  virtual ~HostFace() = default;
  /// "desktop" or "browser".
  virtual QString faceName() const = 0;
  /// "light" or "dark", as the desktop reports it.
  virtual QString systemColorScheme() const = 0;
  /// The UI painted its first frame: show the window.
  virtual void windowReady() = 0;
  /// The UI decided the window may close.
  virtual void closeWindow() = 0;
  /// End the application (after the UI saved what needed saving).
  virtual void exitApp() = 0;
  /// Opens a URL or file in the system's default application; false when that failed.
  virtual bool openExternally(const QString& urlOrPath) = 0;
};

/// The host's own commands: app_info, window_ready, window_close, exit_app, open_external,
/// open_keyboard_shortcuts. They act on the GUI thread.
void registerHostCommands(app::Application& application, HostFace& face);

/// "Open in Default App" for a notebook attachment (open_research_file): named by its item,
/// never by a path, so the page can open only a file the notebook itself stored.
void registerNotebookHostCommands(app::Application& application, app::Session& session,
                                  HostFace& face);

QString platformName();

} // namespace folio::host
