#include "host_face.h"
#include "host_paths.h"

#include <QDir>
#include <QFileInfo>

namespace folio::host {

using app::Affinity;
using app::CommandContext;
using app::CommandFailure;
using app::Json;

QString platformName() {
#if defined(Q_OS_MACOS)
  return "macos";
#elif defined(Q_OS_WIN)
  return "windows";
#else
  return "linux";
#endif
}

void registerHostCommands(app::Application& application, HostFace& face) {
  auto& d = application.dispatcher();
  d.add("app_info", Affinity::Gui, [&face](const Json&, CommandContext&) {
    return Json{{"name", app::kProductName},
                {"version", app::kVersion},
                {"face", face.faceName().toStdString()},
                {"platform", platformName().toStdString()},
                {"systemColorScheme", face.systemColorScheme().toStdString()}};
  });
  d.add("window_ready", Affinity::Gui, [&face](const Json&, CommandContext&) {
    face.windowReady();
    return Json();
  });
  d.add("window_close", Affinity::Gui, [&face](const Json&, CommandContext&) {
    face.closeWindow();
    return Json();
  });
  d.add("exit_app", Affinity::Gui, [&face](const Json&, CommandContext&) {
    face.exitApp();
    return Json();
  });
  d.add("open_external", Affinity::Gui, [&face](const Json& args, CommandContext&) {
    std::string url = app::stringArg(args, "url");
    if (!app::isExternalUrlAllowed(url)) {
      throw CommandFailure("invalid_argument", "Only web and e-mail links can be opened.");
    }
    if (!face.openExternally(QString::fromStdString(url))) {
      throw CommandFailure("open_failed", "The link could not be opened.");
    }
    return Json();
  });
  d.add("open_keyboard_shortcuts", Affinity::Gui, [&face](const Json&, CommandContext&) {
    const QString path = QDir(resourceDirectory()).filePath("Folioforge Keyboard Shortcuts.pdf");
    if (!QFileInfo::exists(path)) {
      throw CommandFailure("not_found", "The keyboard shortcuts document is missing.");
    }
    if (!face.openExternally(path)) {
      throw CommandFailure("open_failed", "The keyboard shortcuts document could not be opened.");
    }
    return Json();
  });
}

} // namespace folio::host
