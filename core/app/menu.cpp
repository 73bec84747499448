/*
 * Builds the menus as plain data, turns them into JSON and tracks which items are enabled.
 * menuTable makes a fresh table for one platform, and the other table functions only read what
 * they are given. MenuState holds no table: it maps item ids to flags under its own mutex and
 * publishes the whole map when a flag flips. The ids in that map must match the custom ids of the
 * table, since nothing here checks one against the other.
 */
#include "app/menu.h"

#include "app/event_bus.h"

namespace folio::app {

namespace {

MenuItem custom(const char* id, const char* label, const char* accelerator = "") {
  return MenuItem{MenuItem::Kind::Custom, id, label, accelerator};
}
// The role travels in the id field; the kind tells a reader which of the two it holds.
MenuItem standard(const char* role, const char* label, const char* accelerator = "") {
  return MenuItem{MenuItem::Kind::Standard, role, label, accelerator};
}
MenuItem separator() { return MenuItem{MenuItem::Kind::Separator, "", "", ""}; }

} // namespace

// Chosen at compile time; a target that is neither Apple nor Windows gets the Linux table.
MenuPlatform currentMenuPlatform() {
#if defined(__APPLE__)
  return MenuPlatform::MacOS;
#elif defined(_WIN32)
  return MenuPlatform::Windows;
#else
  return MenuPlatform::Linux;
#endif
}

std::vector<Menu> menuTable(MenuPlatform platform) {
  const bool mac = platform == MenuPlatform::MacOS;
  std::vector<Menu> menus;

  Menu app{"app", "Folioforge", {}};
  app.items = {custom("settings", "Preferences\u2026", "CmdOrCtrl+,"), separator(),
               custom("sign_out", "Sign Out")};
  // Quit is a standard role here and takes Cmd+Q. On the other platforms the custom "exit" item of
  // the File menu has Ctrl+Q, so on macOS that item carries no accelerator.
  if (mac) {
    app.items.insert(app.items.end(),
                     {separator(), standard("hide", "Hide Folioforge", "CmdOrCtrl+H"),
                      standard("hideOthers", "Hide Others", "CmdOrCtrl+Alt+H"),
                      standard("showAll", "Show All"), separator(),
                      standard("quit", "Quit Folioforge", "CmdOrCtrl+Q")});
  }
  menus.push_back(std::move(app));

  // On macOS Cmd+W belongs to Close Window, so Close Project moves to Cmd+Shift+W there; elsewhere
  // it has Ctrl+W to itself. Keep the two menus in step when changing either.
  menus.push_back(
      Menu{"file",
           "File",
           {custom("new_project", "New Project", "CmdOrCtrl+N"),
            custom("open_project", "Open Project\u2026", "CmdOrCtrl+O"),
            custom("restore_from_archive", "Restore from Archive\u2026", "CmdOrCtrl+Shift+O"),
            custom("cloud_projects", "Cloud Projects\u2026"), separator(),
            custom("duplicate_project", "Duplicate Project\u2026", "CmdOrCtrl+D"), separator(),
            custom("import_manuscript", "Import Manuscript\u2026", "CmdOrCtrl+Alt+I"), separator(),
            custom("save", "Save", "CmdOrCtrl+S"), separator(),
            custom("publish", "Export Book\u2026", "CmdOrCtrl+Shift+E"), separator(),
            custom("close_project", "Close Project", mac ? "CmdOrCtrl+Shift+W" : "CmdOrCtrl+W"),
            separator(), custom("exit", "Exit", mac ? "" : "CmdOrCtrl+Q")}});

  // Find and Replace cannot use Cmd+H on macOS, where the application menu gives that to Hide, so
  // it takes Cmd+Alt+F there and Ctrl+H elsewhere.
  menus.push_back(
      Menu{"edit",
           "Edit",
           {standard("undo", "Undo", "CmdOrCtrl+Z"),
            standard("redo", "Redo", mac ? "CmdOrCtrl+Shift+Z" : "CmdOrCtrl+Y"), separator(),
            standard("cut", "Cut", "CmdOrCtrl+X"), standard("copy", "Copy", "CmdOrCtrl+C"),
            standard("paste", "Paste", "CmdOrCtrl+V"),
            standard("selectAll", "Select All", "CmdOrCtrl+A"), separator(),
            custom("find", "Find\u2026", "CmdOrCtrl+F"),
            custom("find_and_replace", "Find and Replace\u2026",
                   mac ? "CmdOrCtrl+Alt+F" : "CmdOrCtrl+H"),
            separator(), custom("quick_open", "Go to\u2026", "CmdOrCtrl+P")}});

  // The macOS full-screen accelerator names both Ctrl and CmdOrCtrl because it needs the Control
  // and Command keys together.
  menus.push_back(Menu{"view",
                       "View",
                       {custom("go_back", "Go Back", "CmdOrCtrl+["),
                        custom("go_forward", "Go Forward", "CmdOrCtrl+]"), separator(),
                        custom("toggle_focus_mode", "Toggle Focus Mode"),
                        custom("toggle_preview", "Toggle Preview"), separator(),
                        standard("fullscreen", mac ? "Enter Full Screen" : "Toggle Full Screen",
                                 mac ? "Ctrl+CmdOrCtrl+F" : "F11")}});

  menus.push_back(Menu{"window",
                       "Window",
                       {standard("minimize", "Minimize", mac ? "CmdOrCtrl+M" : ""),
                        standard("maximize", mac ? "Zoom" : "Maximize"), separator(),
                        standard("closeWindow", "Close Window", mac ? "CmdOrCtrl+W" : "")}});

  menus.push_back(Menu{"help",
                       "Help",
                       {custom("help_documentation", "Documentation"), custom("help_faq", "FAQ"),
                        custom("help_contact_support", "Contact Support"),
                        custom("help_send_feedback", "Send Feedback\u2026"), separator(),
                        custom("help_keyboard_shortcuts", "Keyboard Shortcuts"), separator(),
                        custom("help_check_for_updates", "Check for Updates\u2026"), separator(),
                        custom("help_release_notes", "Release Notes"),
                        custom("help_about", "About Folioforge")}});
  return menus;
}

// A reader tells the kinds apart by their keys: "separator" for a line, "id" for a custom item,
// "role" for a standard one. Enabled state is not included; it travels separately through
// MenuState.
Json menuTableToJson(const std::vector<Menu>& menus) {
  Json out = Json::array();
  for (const Menu& menu : menus) {
    Json items = Json::array();
    for (const MenuItem& item : menu.items) {
      Json j;
      switch (item.kind) {
      case MenuItem::Kind::Separator:
        j = Json{{"separator", true}};
        break;
      case MenuItem::Kind::Custom:
        j = Json{{"id", item.id}, {"label", item.label}};
        break;
      case MenuItem::Kind::Standard:
        j = Json{{"role", item.id}, {"label", item.label}};
        break;
      }
      // The key is left out rather than sent empty, so a reader must treat it as optional.
      if (!item.accelerator.empty())
        j["accelerator"] = item.accelerator;
      items.push_back(std::move(j));
    }
    out.push_back(Json{{"id", menu.id}, {"label", menu.label}, {"items", std::move(items)}});
  }
  return out;
}

bool isMenuItemId(const std::vector<Menu>& menus, const std::string& id) {
  for (const Menu& menu : menus) {
    for (const MenuItem& item : menu.items) {
      // Only custom items count: "find" is an id, while the standard role "copy" answers false
      // although it stands in the same table.
      if (item.kind == MenuItem::Kind::Custom && item.id == id)
        return true;
    }
  }
  return false;
}

// These items start disabled until a setter enables them. No event is sent here, so a face that
// wants the starting state has to take it from snapshot().
MenuState::MenuState(EventBus& events) : events_(events) {
  enabled_ = {{"duplicate_project", false}, {"find", false},
              {"find_and_replace", false},  {"sign_out", false},
              {"cloud_projects", false},    {"help_check_for_updates", false}};
}

// Applies all changes under one lock and publishes at most one event. From the starting state,
// setFindEnabled(true) flips two flags and sends one map; the same call repeated flips nothing and
// sends nothing.
void MenuState::set(std::initializer_list<std::pair<const char*, bool>> changes) {
  std::map<std::string, bool> after;
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, value] : changes) {
      // operator[] would insert an unknown id as false. The constructor already lists the ids the
      // setters pass, so the comparison below sees their real former value.
      bool& slot = enabled_[id];
      changed = changed || slot != value;
      slot = value;
    }
    // Copied while locked, then published after the lock is released: listeners run inside
    // publish, and one that calls isEnabled or a setter would otherwise block on this
    // non-recursive mutex.
    after = enabled_;
  }
  if (changed)
    events_.publish(events::kMenuState, Json(after));
}

void MenuState::setFindEnabled(bool enabled) {
  set({{"find", enabled}, {"find_and_replace", enabled}});
}

void MenuState::setDuplicateEnabled(bool enabled) { set({{"duplicate_project", enabled}}); }

void MenuState::setServiceItemsEnabled(bool signOut, bool cloudProjects, bool checkForUpdates) {
  set({{"sign_out", signOut},
       {"cloud_projects", cloudProjects},
       {"help_check_for_updates", checkForUpdates}});
}

bool MenuState::isEnabled(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = enabled_.find(id);
  // An id missing from the map counts as enabled, and that includes ids that are in no menu.
  return it == enabled_.end() || it->second;
}

std::map<std::string, bool> MenuState::snapshot() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

} // namespace folio::app
