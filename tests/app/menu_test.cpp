/*
 * Checks the menu table of each platform and the commands that change the state behind it. The
 * MenuTable tests call menuTable directly and walk its menus and their items without an
 * Application. The other tests build a fresh Application, send JSON through its dispatcher, and
 * then read the effect from the reply, the state accessors or a registered callback. Changes must
 * therefore agree on three sides: the table, the command's reply and what listeners hear.
 */
#include "app/application.h"
#include "app/menu.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace folio::app;

TEST(MenuTable, SixSubmenusInOrderWithExactLabels) {
  auto menus = menuTable(MenuPlatform::Linux);
  std::vector<std::string> labels;
  for (const auto& m : menus)
    labels.push_back(m.label);
  // Comparing the whole vector pins order and count as well as spelling, so a new or moved submenu
  // fails here.
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Folioforge", "File", "Edit", "View", "Window", "Help"}));

  // A few items checked to the character: ellipsis is U+2026, accelerators as given.
  auto find = [&](const std::string& id) -> const MenuItem* {
    // The result points into `menus`, so that vector must stay alive and unmodified while the
    // pointers are in use. Standard items are passed over even when their id matches.
    for (const auto& m : menus)
      for (const auto& i : m.items)
        if (i.kind == MenuItem::Kind::Custom && i.id == id)
          return &i;
    return nullptr;
  };
  // ASSERT rather than EXPECT, because the next lines dereference the result for this id.
  ASSERT_NE(find("restore_from_archive"), nullptr);
  EXPECT_EQ(find("restore_from_archive")->label, "Restore from Archive\u2026");
  EXPECT_EQ(find("restore_from_archive")->accelerator, "CmdOrCtrl+Shift+O");
  EXPECT_EQ(find("publish")->label, "Export Book\u2026");
  EXPECT_EQ(find("publish")->accelerator, "CmdOrCtrl+Shift+E");
  EXPECT_EQ(find("close_project")->accelerator, "CmdOrCtrl+W");
  EXPECT_EQ(find("exit")->accelerator, "CmdOrCtrl+Q");
  EXPECT_EQ(find("go_back")->accelerator, "CmdOrCtrl+[");
  EXPECT_EQ(find("settings")->label, "Preferences\u2026");
  EXPECT_EQ(find("help_about")->label, "About Folioforge");
  // An empty string is how the table says that an item has no shortcut.
  EXPECT_EQ(find("cloud_projects")->accelerator, "");
}

TEST(MenuTable, CustomIdsAreUniqueAndWellFormed) {
  for (auto platform : {MenuPlatform::Linux, MenuPlatform::MacOS}) {
    // Rebuilt for each platform, since the same ids are expected to appear again in the next
    // table.
    std::set<std::string> seen;
    for (const auto& m : menuTable(platform)) {
      for (const auto& i : m.items) {
        if (i.kind != MenuItem::Kind::Custom)
          continue;
        // insert() returns false in `second` when the id is already present, which is what reveals
        // a duplicate.
        EXPECT_TRUE(seen.insert(i.id).second) << "duplicate " << i.id;
        for (char c : i.id)
          EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << i.id;
      }
    }
    // Both platforms must offer the same number of custom items, so adding or removing one means
    // changing this number too.
    EXPECT_EQ(seen.size(), 27u);
  }
}

TEST(MenuTable, PlatformDifferences) {
  auto roles = [](MenuPlatform p) {
    std::set<std::string> out;
    // The "?" marks "no closeWindow item found". Without it, a missing item would look the same as
    // one with an empty accelerator, and the Linux check below would pass wrongly.
    std::string closeAccel = "?";
    for (const auto& m : menuTable(p))
      for (const auto& i : m.items)
        if (i.kind == MenuItem::Kind::Standard) {
          out.insert(i.id);
          if (i.id == "closeWindow")
            closeAccel = i.accelerator;
        }
    return std::make_pair(out, closeAccel);
  };
  auto [linux, linuxClose] = roles(MenuPlatform::Linux);
  auto [mac, macClose] = roles(MenuPlatform::MacOS);
  for (const char* macOnly : {"hide", "hideOthers", "showAll", "quit"}) {
    EXPECT_FALSE(linux.count(macOnly)) << macOnly;
    EXPECT_TRUE(mac.count(macOnly)) << macOnly;
  }
  // Ctrl+W belongs to "Close Project" off macOS.
  EXPECT_EQ(linuxClose, "");
  EXPECT_EQ(macClose, "CmdOrCtrl+W");
}

TEST(MenuState, StartsDisabledAndAnnouncesChanges) {
  Application app;
  std::vector<Json> seen;
  // Only menu-state payloads are kept, so other events cannot disturb the counts checked below.
  app.events().subscribe([&](const std::string& event, const Json& payload) {
    if (event == "menu-state")
      seen.push_back(payload);
  });
  auto& state = app.menuState();
  for (const char* id : {"find", "find_and_replace", "duplicate_project", "sign_out",
                         "cloud_projects", "help_check_for_updates"}) {
    EXPECT_FALSE(state.isEnabled(id)) << id;
  }
  EXPECT_TRUE(state.isEnabled("save"));

  auto r = app.dispatcher().dispatch("set_find_enabled", Json{{"enabled", true}});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().is_null());
  // One command drives both search items, and a single event reports the two together.
  EXPECT_TRUE(state.isEnabled("find"));
  EXPECT_TRUE(state.isEnabled("find_and_replace"));
  EXPECT_FALSE(state.isEnabled("duplicate_project"));
  // Must stop the test on failure, as seen[0] is read next.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["find"], true);
  EXPECT_EQ(seen[0]["find_and_replace"], true);

  // Setting the same value again announces nothing.
  app.dispatcher().dispatch("set_find_enabled", Json{{"enabled", true}});
  EXPECT_EQ(seen.size(), 1u);

  ASSERT_TRUE(app.dispatcher().dispatch("set_duplicate_enabled", Json{{"enabled", true}}).ok());
  EXPECT_TRUE(state.isEnabled("duplicate_project"));

  // Wrong types change nothing.
  auto bad = app.dispatcher().dispatch("set_duplicate_enabled", Json{{"enabled", "false"}});
  // The string "false" is sent while the item is enabled, so code that coerced it to a boolean
  // would switch the item off and be caught by the next check.
  EXPECT_FALSE(bad.ok());
  EXPECT_TRUE(state.isEnabled("duplicate_project"));
}

TEST(MenuState, MenuTableCommandCarriesState) {
  Application app;
  auto r = app.dispatcher().dispatch("get_menu_table", Json::object());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value()["menus"].size(), 6u);
  EXPECT_EQ(r.value()["state"]["find"], false);
  // Equality covers the whole object, so an extra key in the item fails just as a wrong value
  // does.
  EXPECT_EQ(
      r.value()["menus"][1]["items"][0],
      (Json{{"id", "new_project"}, {"label", "New Project"}, {"accelerator", "CmdOrCtrl+N"}}));
}

TEST(NativeTelemetrySwitch, OffUntilSet) {
  Application app;
  EXPECT_FALSE(app.nativeTelemetryEnabled());
  std::vector<bool> heard;
  app.onNativeTelemetryChanged([&heard](bool enabled) { heard.push_back(enabled); });
  auto on = app.dispatcher().dispatch("set_native_telemetry_enabled", Json{{"enabled", true}});
  ASSERT_TRUE(on.ok()) << on.error().message;
  EXPECT_TRUE(on.value().is_null());
  EXPECT_TRUE(app.nativeTelemetryEnabled());
  ASSERT_TRUE(
      app.dispatcher().dispatch("set_native_telemetry_enabled", Json{{"enabled", false}}).ok());
  EXPECT_FALSE(app.nativeTelemetryEnabled());
  // The exact sequence shows that registering the callback does not call it and that each of the
  // two changes is reported once, in order.
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  // A malformed call leaves the switch as it was.
  EXPECT_FALSE(
      app.dispatcher().dispatch("set_native_telemetry_enabled", Json{{"enabled", "yes"}}).ok());
  EXPECT_FALSE(app.nativeTelemetryEnabled());
}

TEST(StyleTablesCommand, HandsOverTheShippedTables) {
  // The final 0 keeps a value already set in the environment. It is set before the Application is
  // built so that the variable is in place from construction on.
  setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0);
  Application app;
  auto r = app.dispatcher().dispatch("styleModel.getTables", Json::object());
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r.value().is_object());
  EXPECT_FALSE(r.value().empty());
}

// Each key acts once: no two items of one platform's table share an accelerator, and the
// editor's own keys (bold, italic, underline, strikethrough, alignment) stay free.
TEST(MenuTable, EveryAcceleratorHasOneOwner) {
  // Matching is by exact text, so a shortcut written with its modifiers in another order would not
  // be recognised as the same key.
  const std::set<std::string> editorKeys = {
      "CmdOrCtrl+B",       "CmdOrCtrl+I",       "CmdOrCtrl+U",       "CmdOrCtrl+Shift+X",
      "CmdOrCtrl+Shift+L", "CmdOrCtrl+Shift+C", "CmdOrCtrl+Shift+R", "CmdOrCtrl+Shift+S"};
  for (auto platform : {MenuPlatform::Linux, MenuPlatform::Windows, MenuPlatform::MacOS}) {
    // One set per platform, because the same shortcut may rightly appear in several platforms'
    // tables.
    std::set<std::string> seen;
    for (const auto& m : menuTable(platform)) {
      for (const auto& i : m.items) {
        // Items without a shortcut must be skipped, or the second empty string would count as a
        // duplicate. Standard and custom items are both checked.
        if (i.accelerator.empty())
          continue;
        EXPECT_TRUE(seen.insert(i.accelerator).second) << i.accelerator << " twice";
        EXPECT_EQ(editorKeys.count(i.accelerator), 0u) << i.id << " takes an editor key";
      }
    }
  }
}
