#include "host_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace folio::host {

QString uiDirectory() { return QDir(QCoreApplication::applicationDirPath()).filePath("ui"); }

QString resourceDirectory() {
  return QDir(QCoreApplication::applicationDirPath()).filePath("resources");
}

QString dataDirectory() {
  QString dir = qEnvironmentVariable("FOLIOFORGE_DATA_DIR");
  if (dir.isEmpty()) {
    dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
              .filePath("Folioforge");
  }
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

} // namespace folio::host
