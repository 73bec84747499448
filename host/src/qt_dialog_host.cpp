#include "qt_dialog_host.h"

#include <QFileDialog>
#include <QStringList>

namespace folio::host {

namespace {

QString startIn(const storage::DialogRequest& request) {
  return request.defaultPath ? QString::fromStdString(*request.defaultPath) : QString();
}

std::optional<std::string> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

} // namespace

QString filterString(const std::vector<storage::FileFilter>& filters) {
  QStringList parts;
  for (const auto& f : filters) {
    QStringList patterns;
    for (const auto& ext : f.extensions) patterns << QStringLiteral("*.%1").arg(QString::fromStdString(ext));
    if (patterns.isEmpty()) continue;
    parts << QStringLiteral("%1 (%2)").arg(QString::fromStdString(f.name), patterns.join(' '));
  }
  return parts.join(QStringLiteral(";;"));
}

std::optional<std::string> QtDialogHost::openFile(const storage::DialogRequest& request) {
  return chosen(QFileDialog::getOpenFileName(parent_, QString::fromStdString(request.title), startIn(request),
                                             filterString(request.filters)));
}

std::optional<std::vector<std::string>> QtDialogHost::openFiles(const storage::DialogRequest& request) {
  const QStringList files = QFileDialog::getOpenFileNames(
      parent_, QString::fromStdString(request.title), startIn(request), filterString(request.filters));
  if (files.isEmpty()) return std::nullopt;
  std::vector<std::string> out;
  for (const QString& f : files) out.push_back(f.toStdString());
  return out;
}

std::optional<std::string> QtDialogHost::openDirectory(const storage::DialogRequest& request) {
  return chosen(QFileDialog::getExistingDirectory(parent_, QString::fromStdString(request.title), startIn(request)));
}

std::optional<std::string> QtDialogHost::saveFile(const storage::DialogRequest& request) {
  return chosen(QFileDialog::getSaveFileName(parent_, QString::fromStdString(request.title), startIn(request),
                                             filterString(request.filters)));
}

} // namespace folio::host
