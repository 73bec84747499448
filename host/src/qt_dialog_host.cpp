/*
 * Shows Qt's file dialogs on the GUI thread and hands the answer back to the waiting caller. Each
 * dialog method copies the request into a lambda, runs it through callOnGuiThread and turns Qt's
 * empty result into nullopt. A cancelled dialog and a call that brought no answer therefore look
 * the same to the caller.
 */
#include "qt_dialog_host.h"

#include "gui_thread_call.h"

#include <QFileDialog>
#include <QStringList>

namespace folio::host {

namespace {

QString startIn(const storage::DialogRequest& request) {
  return request.defaultPath ? QString::fromStdString(*request.defaultPath) : QString();
}

// Qt answers a cancelled dialog with an empty string, which becomes nullopt here so that it is not
// taken for a path.
std::optional<std::string> chosen(const QString& path) {
  if (path.isEmpty())
    return std::nullopt;
  return path.toStdString();
}

} // namespace

// Extensions come without the dot: "md" gives "*.md". An empty list gives an empty string, which
// sets no filter in the dialog.
QString filterString(const std::vector<storage::FileFilter>& filters) {
  QStringList parts;
  for (const auto& f : filters) {
    QStringList patterns;
    for (const auto& ext : f.extensions)
      patterns << QStringLiteral("*.%1").arg(QString::fromStdString(ext));
    // A filter without extensions would read "Name ()" with no pattern in it, so it is left out.
    if (patterns.isEmpty())
      continue;
    // Both values are filled in one pass, so a "%2" inside a filter's name stays plain text.
    parts << QStringLiteral("%1 (%2)").arg(QString::fromStdString(f.name), patterns.join(' '));
  }
  return parts.join(QStringLiteral(";;"));
}

// The session's command thread asks for dialogs too (opening a project from a menu): widgets
// exist only on the GUI thread, so every dialog is shown there and the caller waits for it.
// Requests are copied into the call because an abandoned caller returns before it runs.

std::optional<std::string> QtDialogHost::openFile(const storage::DialogRequest& request) {
  auto answer = callOnGuiThread<std::optional<std::string>>(parent_, [parent = parent_, request] {
    return chosen(QFileDialog::getOpenFileName(parent, QString::fromStdString(request.title),
                                               startIn(request), filterString(request.filters)));
  });
  // There are two layers of optional: the outer is empty when the call gave no answer, the inner
  // when the user cancelled.
  return answer.value_or(std::nullopt);
}

std::optional<std::vector<std::string>>
QtDialogHost::openFiles(const storage::DialogRequest& request) {
  using Files = std::optional<std::vector<std::string>>;
  // The return type is spelled out because the lambda returns both nullopt and a vector.
  auto answer = callOnGuiThread<Files>(parent_, [parent = parent_, request]() -> Files {
    const QStringList files =
        QFileDialog::getOpenFileNames(parent, QString::fromStdString(request.title),
                                      startIn(request), filterString(request.filters));
    if (files.isEmpty())
      return std::nullopt;
    std::vector<std::string> out;
    for (const QString& f : files)
      out.push_back(f.toStdString());
    return out;
  });
  return answer.value_or(std::nullopt);
}

std::optional<std::string> QtDialogHost::openDirectory(const storage::DialogRequest& request) {
  auto answer = callOnGuiThread<std::optional<std::string>>(parent_, [parent = parent_, request] {
    return chosen(QFileDialog::getExistingDirectory(parent, QString::fromStdString(request.title),
                                                    startIn(request)));
  });
  return answer.value_or(std::nullopt);
}

std::optional<std::string> QtDialogHost::saveFile(const storage::DialogRequest& request) {
  auto answer = callOnGuiThread<std::optional<std::string>>(parent_, [parent = parent_, request] {
    // The chosen name may belong to a file that does not exist yet.
    return chosen(QFileDialog::getSaveFileName(parent, QString::fromStdString(request.title),
                                               startIn(request), filterString(request.filters)));
  });
  return answer.value_or(std::nullopt);
}

} // namespace folio::host
