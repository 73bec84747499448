/*
 * Turns the core's menu table into Qt menus and reports clicks by item id. build() files each item
 * that is not a separator in one of two maps: Custom items go to actions_ and emit
 * customTriggered, the rest go to roles_ and emit roleTriggered. applyState() works on actions_
 * alone, so it has an effect only after build().
 */
#include "native_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace folio::host {

QKeySequence acceleratorToKeySequence(const QString& accelerator) {
  QString text = accelerator;
  text.replace("CmdOrCtrl", "Ctrl");
  text.replace("CommandOrControl", "Ctrl");
  // PortableText reads fixed key names, so the user's language cannot change the result:
  // "CommandOrControl+K" becomes Ctrl+K.
  return QKeySequence::fromString(text, QKeySequence::PortableText);
}

NativeMenu::NativeMenu(QObject* parent) : QObject(parent) {}

void NativeMenu::build(QMenuBar* bar, const std::vector<app::Menu>& table) {
  static const QSet<QString> pageRoles{"undo", "redo", "cut", "copy", "paste", "selectAll"};
  for (const app::Menu& menu : table) {
    QMenu* submenu = bar->addMenu(QString::fromStdString(menu.label));
    submenu->setObjectName(QString::fromStdString(menu.id));
    for (const app::MenuItem& item : menu.items) {
      if (item.kind == app::MenuItem::Kind::Separator) {
        submenu->addSeparator();
        continue;
      }
      const QString id = QString::fromStdString(item.id);
      // The submenu owns the action; the two maps only hold plain pointers to it.
      QAction* action = submenu->addAction(QString::fromStdString(item.label));
      action->setObjectName(id);
      if (!item.accelerator.empty()) {
        action->setShortcut(acceleratorToKeySequence(QString::fromStdString(item.accelerator)));
      }
      if (item.kind == app::MenuItem::Kind::Custom) {
        // Our own items must not take the platform's special menu roles (Qt would move
        // "Preferences…" or "About" elsewhere on macOS under a different label).
        action->setMenuRole(QAction::NoRole);
        actions_.insert(id, action);
        connect(action, &QAction::triggered, this, [this, id] { emit customTriggered(id); });
      } else {
        // A WidgetShortcut fires only while the action's own parent, the submenu, has focus, so
        // Ctrl+Z typed in the page is not taken by the menu.
        if (pageRoles.contains(id))
          action->setShortcutContext(Qt::WidgetShortcut);
        roles_.insert(id, action);
        connect(action, &QAction::triggered, this, [this, id] { emit roleTriggered(id); });
      }
    }
  }
}

void NativeMenu::applyState(const std::map<std::string, bool>& enabled) {
  for (const auto& [id, on] : enabled) {
    // Ids that are unknown or belong to role items are skipped, and items absent from the map keep
    // their state.
    if (QAction* a = actions_.value(QString::fromStdString(id), nullptr))
      a->setEnabled(on);
  }
}

} // namespace folio::host
