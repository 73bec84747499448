/*
 * Builds the host's folder paths, two beside the executable and one from the storage layer.
 */
#include "host_paths.h"

#include "platform/data_directory.h"

#include <QCoreApplication>
#include <QDir>

namespace folio::host {

QString uiDirectory() { return QDir(QCoreApplication::applicationDirPath()).filePath("ui"); }

QString resourceDirectory() {
  return QDir(QCoreApplication::applicationDirPath()).filePath("resources");
}

QString dataDirectory() {
  const QString dir = QString::fromStdString(storage::applicationDataDirectory().string());
  // mkpath also creates missing parents and succeeds when the folder exists.
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

} // namespace folio::host
