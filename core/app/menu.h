#pragma once
// The application menu as data. The native menu bar and the in-page menu of browser mode are
// both built from this one table, and the keyboard-shortcuts document lists it.

#include "app/command.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace folio::app {

class EventBus;

enum class MenuPlatform { Linux, Windows, MacOS };

struct MenuItem {
  enum class Kind { Custom, Standard, Separator };
  Kind kind = Kind::Custom;
  /// Custom items: the id delivered through "shell-menu". Standard items: their role
  /// ("undo", "copy", "fullscreen", …).
  std::string id;
  std::string label;
  /// "CmdOrCtrl+Shift+E" style; empty when the item has none.
  std::string accelerator;
};

struct Menu {
  std::string id;
  std::string label;
  std::vector<MenuItem> items;
};

/// The six submenus for the given platform. On Linux and Windows the items that exist only on
/// macOS (hide, hide others, show all, the application menu's quit) are left out, and "Close
/// Window" has no accelerator because Ctrl+W closes the project there.
std::vector<Menu> menuTable(MenuPlatform platform);
MenuPlatform currentMenuPlatform();
Json menuTableToJson(const std::vector<Menu>& menus);

/// Whether a custom id exists in the table (unknown ids are ignored by every consumer).
bool isMenuItemId(const std::vector<Menu>& menus, const std::string& id);

/// Enabled state of the menu items that change at run time. Guarded by one mutex, locked for
/// one operation at a time; every change is announced as the event "menu-state" with the full
/// map, which the native menu and the in-page menu both apply.
class MenuState {
public:
  explicit MenuState(EventBus& events);

  /// Sets Find, then Find and Replace.
  void setFindEnabled(bool enabled);
  void setDuplicateEnabled(bool enabled);
  /// Items backed by a service this build has not configured stay disabled.
  void setServiceItemsEnabled(bool signOut, bool cloudProjects, bool checkForUpdates);

  bool isEnabled(const std::string& id) const;
  /// Items not listed here are always enabled.
  std::map<std::string, bool> snapshot() const;

private:
  void set(std::initializer_list<std::pair<const char*, bool>> changes);

  EventBus& events_;
  mutable std::mutex mutex_;
  std::map<std::string, bool> enabled_;
};

} // namespace folio::app
