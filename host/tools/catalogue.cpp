// Writes the page's typed bridge, ui/src/bridge/catalogue.gen.ts, from every command row the
// running application registers and from the event table.
// Usage: folioforge-catalogue OUTPUT.ts
//        folioforge-catalogue --check FILE.ts   (fails when FILE differs from what it would write)

#include "app/application.h"
#include "app/catalogue_typescript.h"
#include "app/events.h"
#include "core_services.h"
#include "host_face.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

/// Registers the host's rows exactly as the desktop does; nothing here ever calls them.
class CatalogueFace : public folio::host::HostFace {
public:
  QString faceName() const override { return QStringLiteral("desktop"); }
  QString systemColorScheme() const override { return QStringLiteral("light"); }
  void windowReady() override {}
  void closeWindow() override {}
  void exitApp() override {}
  bool openExternally(const QString&) override { return false; }
};

std::string generate() {
  // The core's registrars open the settings of a data folder; a throwaway one keeps the
  // author's own settings out of a build step.
  QTemporaryDir data;
  if (!data.isValid())
    throw std::runtime_error("no temporary folder could be made for the settings");
  folio::app::Application application;
  folio::host::CoreServices core(application, data.path().toStdString());
  CatalogueFace face;
  folio::host::registerHostCommands(application, face);
  folio::host::registerNotebookHostCommands(application, core.session, face);
  return folio::app::catalogueTypeScript(application.dispatcher().rows(), folio::app::events::kAll);
}

std::optional<std::string> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Some registrars read the shipped tables at once; they sit beside the application, which
  // the build puts next to this tool's folder.
  if (qEnvironmentVariableIsEmpty("FOLIOFORGE_RESOURCES_DIR")) {
    qputenv("FOLIOFORGE_RESOURCES_DIR",
            QDir(QCoreApplication::applicationDirPath() + "/../bin/resources")
                .absolutePath()
                .toLocal8Bit());
  }
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (!check && argc != 2) {
    std::cerr << "usage: folioforge-catalogue OUTPUT.ts | --check FILE.ts\n";
    return 2;
  }
  std::string text;
  try {
    text = generate();
  } catch (const std::exception& e) {
    std::cerr << "folioforge-catalogue: " << e.what() << '\n';
    return 1;
  }
  if (check) {
    if (readFile(argv[2]) != text) {
      std::cerr << "ui/src/bridge/catalogue.gen.ts is stale: run scripts/gen-catalogue\n";
      return 1;
    }
    return 0;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "folioforge-catalogue: " << argv[1] << " could not be written\n";
    return 1;
  }
  return 0;
}
