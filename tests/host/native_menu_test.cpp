/*
 * Checks the translation of accelerator strings into Qt key sequences, then builds a real menu bar
 * from the application's Linux menu table. State travels from a dispatched command through the
 * menu-state event to the menu's actions, and a triggered action comes back out as a signal.
 */
#include "app/application.h"
#include "native_menu.h"
#include "qt_app.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace folio;

TEST(NativeMenu, AcceleratorsTranslate) {
  struct Case {
    const char* accelerator;
    QKeySequence expected;
  };
  // CmdOrCtrl becomes Qt::CTRL, and a punctuation mark after the last plus is a key in its own
  // right.
  const Case cases[] = {
      {"CmdOrCtrl+S", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"CmdOrCtrl+Shift+E", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
      {"CmdOrCtrl+,", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
      {"CmdOrCtrl+[", QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
      {"F11", QKeySequence(Qt::Key_F11)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::acceleratorToKeySequence(c.accelerator), c.expected) << c.accelerator;
  }
}

TEST(NativeMenu, BuildsSixSubmenusAndFollowsMenuState) {
  // Qt aborts when a widget is created without a QApplication, so this comes before the menu bar.
  qtApp();
  app::Application application;
  QMenuBar bar;
  host::NativeMenu menu;
  menu.build(&bar, app::menuTable(app::MenuPlatform::Linux));
  menu.applyState(application.menuState().snapshot());

  QStringList titles;
  for (QAction* a : bar.actions())
    titles << a->text();
  EXPECT_EQ(titles, (QStringList{"Folioforge", "File", "Edit", "View", "Window", "Help"}));

  ASSERT_NE(menu.action("find"), nullptr);
  EXPECT_FALSE(menu.action("find")->isEnabled());
  EXPECT_FALSE(menu.action("duplicate_project")->isEnabled());
  EXPECT_TRUE(menu.action("save")->isEnabled());
  EXPECT_EQ(menu.action("save")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(menu.action("exit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

  // Edit's standard items show their keys but leave them to the page.
  ASSERT_NE(menu.roleAction("undo"), nullptr);
  EXPECT_EQ(menu.roleAction("undo")->shortcutContext(), Qt::WidgetShortcut);
  EXPECT_TRUE(menu.roleAction("closeWindow")->shortcut().isEmpty());

  application.events().subscribe([&](const std::string& event, const app::Json& payload) {
    if (event != "menu-state")
      return;
    std::map<std::string, bool> state;
    for (const auto& [id, on] : payload.items())
      state[id] = on.get<bool>();
    menu.applyState(state);
  });
  // No event loop runs before the checks, so the event must arrive during dispatch. One command
  // has to switch both find items.
  application.dispatcher().dispatch("set_find_enabled", app::Json{{"enabled", true}});
  EXPECT_TRUE(menu.action("find")->isEnabled());
  EXPECT_TRUE(menu.action("find_and_replace")->isEnabled());

  // The spy records only signals sent after it is connected, so it precedes the trigger.
  QSignalSpy spy(&menu, &host::NativeMenu::customTriggered);
  menu.action("help_about")->trigger();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), "help_about");
}
