/*
 * Puts the native commands into the application's dispatcher, each as a handler that works through
 * the HostFace it was registered with. Handlers answer with JSON, an empty value when there is
 * nothing to report, and throw CommandFailure with a code and a readable message when a request is
 * refused or fails. They hold references to the face and the session, so both must outlive the
 * last dispatched command.
 */
#include "host_face.h"
#include "host_paths.h"

#include "app/session.h"

#include <QDir>
#include <QFileInfo>

namespace folio::host {

using app::Affinity;
using app::CommandContext;
using app::CommandFailure;
using app::Json;

// Chosen when compiling; a system that is neither macOS nor Windows reports "linux".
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
  // Every native row runs on the GUI thread: windows and the system opener live there.
  const auto row = [&d](std::string name, std::vector<app::ArgSpec> args, std::string result,
                        app::Handler handler) {
    d.add({std::move(name), Affinity::Gui, std::move(args), std::move(result), std::move(handler)});
  };
  row("app_info", {}, "AppInfo", [&face](const Json&, CommandContext&) {
    return Json{{"name", app::kProductName},
                {"version", app::kVersion},
                {"face", face.faceName().toStdString()},
                {"platform", platformName().toStdString()},
                {"systemColorScheme", face.systemColorScheme().toStdString()}};
  });
  row("window_ready", {}, "null", [&face](const Json&, CommandContext&) {
    face.windowReady();
    return Json();
  });
  row("window_close", {}, "null", [&face](const Json&, CommandContext&) {
    face.closeWindow();
    return Json();
  });
  row("exit_app", {}, "null", [&face](const Json&, CommandContext&) {
    face.exitApp();
    return Json();
  });
  row("open_external", {app::text("url")}, "null", [&face](const Json& args, CommandContext&) {
    std::string url = app::stringArg(args, "url");
    // The check comes before the face sees the text, because openExternally also takes file paths
    // and would try to open one that got this far.
    if (!app::isExternalUrlAllowed(url)) {
      throw CommandFailure("invalid_argument", "Only web and e-mail links can be opened.");
    }
    if (!face.openExternally(QString::fromStdString(url))) {
      throw CommandFailure("open_failed", "The link could not be opened.");
    }
    return Json();
  });
  row("open_keyboard_shortcuts", {}, "null", [&face](const Json&, CommandContext&) {
    const QString path = QDir(resourceDirectory()).filePath("Folioforge Keyboard Shortcuts.pdf");
    // Checked first so that a missing document gives not_found rather than the vaguer open_failed.
    if (!QFileInfo::exists(path)) {
      throw CommandFailure("not_found", "The keyboard shortcuts document is missing.");
    }
    if (!face.openExternally(path)) {
      throw CommandFailure("open_failed", "The keyboard shortcuts document could not be opened.");
    }
    return Json();
  });
}

void registerNotebookHostCommands(app::Application& application, app::Session& session,
                                  HostFace& face) {
  application.dispatcher().add(
      {"open_research_file",
       Affinity::Gui,
       {app::text("id")},
       "null",
       [&session, &face](const Json& args, CommandContext&) -> Json {
         // The page sends only an item id and the session turns it into a path; a failed lookup
         // keeps the session's own code and message.
         auto file = session.researchFilePath(app::stringArg(args, "id"));
         if (!file)
           throw CommandFailure(file.error().code, file.error().message);
         // isFile also refuses a directory, which a plain existence test would let through to the
         // system opener.
         if (!QFileInfo(QString::fromStdString(file.value().string())).isFile())
           throw CommandFailure("not_found", "The research file is missing from the project.");
         if (!face.openExternally(QString::fromStdString(file.value().string())))
           throw CommandFailure("open_failed", "The research file could not be opened.");
         return Json();
       }});
}

} // namespace folio::host
