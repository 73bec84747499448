#pragma once
// The native menu bar, built from the core's menu table.

#include "app/menu.h"

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <map>

class QAction;
class QMenuBar;

namespace folio::host {

/// "CmdOrCtrl+Shift+E" → the key sequence Qt understands (Ctrl is Command on macOS in Qt).
QKeySequence acceleratorToKeySequence(const QString& accelerator);

class NativeMenu : public QObject {
  Q_OBJECT
public:
  explicit NativeMenu(QObject* parent = nullptr);

  /// Fills the menu bar. Standard edit items keep their shortcut text but leave the keys to
  /// the page, so the editor's own undo history and clipboard handling see them.
  void build(QMenuBar* bar, const std::vector<app::Menu>& table);

  QAction* action(const QString& id) const { return actions_.value(id, nullptr); }
  QAction* roleAction(const QString& role) const { return roles_.value(role, nullptr); }
  QList<QString> customIds() const { return actions_.keys(); }

  void applyState(const std::map<std::string, bool>& enabled);

signals:
  void customTriggered(const QString& id);
  void roleTriggered(const QString& role);

private:
  QHash<QString, QAction*> actions_;
  QHash<QString, QAction*> roles_;
};

} // namespace folio::host
