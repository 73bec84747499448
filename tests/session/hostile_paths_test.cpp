// Every command that declares a path, asked for places it must not reach: traversal in its three
// spellings, an absolute path elsewhere, a link in the project that leads out, a NUL byte and a
// clean path no picker answered. Each is refused with a sentence, and nothing outside changes.
// The rows come from the dispatcher itself, so a new command is tried the day it lands.

#include "session_fixture.h"

#include "app/application.h"
#include "app/commands/asset_commands.h"
#include "app/commands/design_commands.h"
#include "app/commands/docx_commands.h"
#include "app/commands/epub_commands.h"
#include "app/commands/export_commands.h"
#include "app/commands/import_commands.h"
#include "app/commands/session_commands.h"
#include "app/commands/storage_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace folio::session_testing {
namespace {

using app::Json;

class HostilePaths : public SessionTest {
protected:
  HostilePaths() {
    storage::registerStorageCommands(dispatcher, *services);
    app::registerSessionCommands(dispatcher, *session);
    app::registerDesignCommands(dispatcher, *session, scratch.path() / "data");
    storage::registerAssetCommands(dispatcher, *session);
    app::registerImportCommands(dispatcher, *session);
    exporting::registerExportCommands(dispatcher, *session);
    exporting::registerDocxCommands(dispatcher, *session);
    exporting::registerEpubCommands(dispatcher, *session);
    app::installPathGuard(dispatcher, *session);
  }

  void SetUp() override {
    fs::create_directories(outside);
    writeBytes(outside / "sentinel.txt", "untouched");
    writeBytes(outside / "notes.md", "# Private\n\nNot for the page.");
    ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
    fs::create_directory_symlink(outside, fs::path(projectPath()) / "link");
    // The page's browser reaches the scratch home only.
    services->settings().set("browseRoots", storage::OrderedJson::array({home().string()}));
    savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home().c_str(), 1);
    before = storage::testing::treeOf(outside);
  }

  void TearDown() override {
    ::setenv("HOME", savedHome.c_str(), 1);
    (void)session->closeProject(true);
  }

  fs::path home() const { return scratch.path() / "home"; }

  const fs::path outside = scratch.path() / "outside";
  std::string savedHome;
  std::vector<std::string> before;
  app::Dispatcher dispatcher;
};

/// Names that say an argument is a place on disk: such an argument must declare its class, so a
/// new command is covered by the table below the day it lands.
bool looksLikePath(const std::string& name) {
  static const std::vector<std::string> names{"path",        "paths",     "dir",    "directory",
                                              "folder",      "folders",   "file",   "files",
                                              "destination", "container", "source", "location"};
  static const std::vector<std::string> endings{"Path",   "Paths",       "Dir",      "Directory",
                                                "Folder", "Destination", "Location", "File"};
  if (std::find(names.begin(), names.end(), name) != names.end())
    return true;
  return std::any_of(endings.begin(), endings.end(),
                     [&](const std::string& end) { return name.ends_with(end); });
}

/// One place argument of a row: a top-level argument or a field of an object argument.
struct Slot {
  std::string command;
  const app::ArgSpec* arg;
  const app::ArgSpec* field;
  const app::ArgSpec& place() const { return field ? *field : *arg; }
};

std::vector<Slot> placeSlots(const std::vector<app::CommandRow>& rows) {
  std::vector<Slot> slots;
  for (const app::CommandRow& row : rows) {
    for (const app::ArgSpec& arg : row.args) {
      if (arg.path != app::PathClass::None)
        slots.push_back({row.name, &arg, nullptr});
      for (const app::ArgSpec& field : arg.fields) {
        if (field.path != app::PathClass::None)
          slots.push_back({row.name, &arg, &field});
      }
    }
  }
  return slots;
}

/// A value of the declared type for an argument the test does not aim at.
Json filler(const app::ArgSpec& declared, const std::string& grantedPlace) {
  if (declared.path == app::PathClass::InProject)
    return "notes.md";
  if (declared.path != app::PathClass::None)
    return declared.type == app::ArgType::StringList ? Json::array({grantedPlace})
                                                     : Json(grantedPlace);
  switch (declared.type) {
  case app::ArgType::String:
    return "x";
  case app::ArgType::Boolean:
    return false;
  case app::ArgType::Integer:
  case app::ArgType::Number:
    return 0;
  case app::ArgType::Object:
    return Json::object();
  case app::ArgType::Array:
  case app::ArgType::StringList:
    return Json::array();
  case app::ArgType::Any:
    break;
  }
  return nullptr;
}

TEST_F(HostilePaths, EveryPathArgumentRefusesPlacesItMustNotReach) {
  const std::string project = session->projectPath();
  // Required places the test does not aim at lie in a folder a picker answered, so a refusal is
  // the hostile argument's.
  const fs::path chosen = home() / "chosen";
  fs::create_directories(chosen);
  grant(chosen, storage::GrantScope::Inside);
  const std::string grantedPlace = (chosen / "ok").string();

  // Rows that need a particular value besides the place: each variant is tried.
  const std::map<std::string, std::vector<Json>> variants{
      {"fileSystem.pickerChosen path",
       {{{"picker", "openProjectDirectory"}},
        {{"picker", "saveExportFile"}, {"format", "pdf"}},
        {{"picker", "openArchiveFile"}}}},
      {"fileSystem.pickerChosen paths", {{{"picker", "openFilesForImport"}}}},
  };
  const std::vector<std::pair<const char*, std::string>> paths = {
      {"parent", "../outside/sentinel.txt"},
      {"inner parent", "a/../../outside/sentinel.txt"},
      {"backslash parent", "..\\outside\\sentinel.txt"},
      {"absolute folder elsewhere", outside.string()},
      {"absolute file elsewhere", (outside / "notes.md").string()},
      {"parent inside an absolute path", project + "/../../outside/notes.md"},
      {"link in the project", project + "/link"},
      {"through a link in the project", project + "/link/notes.md"},
      {"NUL byte", project + std::string("/a\0/../../outside", 17)},
      {"never chosen", (home() / "elsewhere.pdf").string()},
  };

  const std::vector<app::CommandRow> rows = dispatcher.rows();
  const std::vector<Slot> slots = placeSlots(rows);
  std::set<std::string> covered;
  for (const Slot& slot : slots) {
    const app::CommandRow& row = *std::find_if(
        rows.begin(), rows.end(), [&](const app::CommandRow& r) { return r.name == slot.command; });
    Json base = Json::object();
    for (const app::ArgSpec& arg : row.args) {
      if (arg.required && &arg != slot.arg)
        base[arg.name] = filler(arg, grantedPlace);
    }
    std::vector<Json> tries{base};
    if (auto it = variants.find(slot.command + " " + slot.place().name); it != variants.end()) {
      tries.clear();
      for (const Json& extra : it->second) {
        Json args = base;
        args.update(extra);
        tries.push_back(args);
      }
    }
    const app::ArgSpec& place = slot.place();
    for (const Json& tried : tries) {
      for (const auto& [label, path] : paths) {
        // The page's own browser shows every clean place inside its roots, so such a place is
        // the page's to report: only the places outside them are hostile there.
        if (place.path == app::PathClass::Browsed && std::string_view(label) == "never chosen")
          continue;
        const Json value =
            place.type == app::ArgType::StringList ? Json::array({path}) : Json(path);
        Json args = tried;
        if (slot.field)
          args[slot.arg->name] = Json{{slot.field->name, value}};
        else
          args[slot.arg->name] = value;
        const std::string what = slot.command + " " + place.name + ", " + label;
        const app::CommandResult result = dispatcher.dispatch(slot.command, args);
        ASSERT_FALSE(result.ok()) << what << " was accepted: " << result.value().dump();
        const app::CommandError& error = result.error();
        EXPECT_NE(error.code, "internal") << what;
        ASSERT_FALSE(error.message.empty()) << what;
        EXPECT_EQ(error.message.back(), '.') << what << ": " << error.message;
        EXPECT_EQ(error.message.find('\0'), std::string::npos) << what;
        EXPECT_EQ(readBytes(outside / "sentinel.txt"), "untouched") << what;
        EXPECT_EQ(storage::testing::treeOf(outside), before) << what;
      }
    }
    covered.insert(slot.command);
  }
  // The rows that reach outside the open project, each with its places declared.
  for (const char* name :
       {"persistenceStore.createProject", "persistenceStore.createProjectFromImport",
        "persistenceStore.openProject", "persistenceStore.reopenProject",
        "persistenceStore.openProjectFromArchive", "persistenceStore.duplicateProject",
        "persistenceStore.exportProjectArchive", "persistenceStore.checkNewProject",
        "editorStore.updateAutoBackup", "import.run", "generate_pdf", "export_epub", "export_docx",
        "assets.addImage", "fileSystem.browse", "fileSystem.pickerChosen",
        "fileSystem.removeRecentProject"}) {
    EXPECT_TRUE(covered.contains(name)) << name << " declares no place";
  }
  EXPECT_FALSE(fs::exists(home() / "elsewhere.pdf"));
  EXPECT_EQ(session->projectPath(), project);
}

TEST_F(HostilePaths, EveryArgumentNamedLikeAPlaceDeclaresItsClass) {
  // The application's own rows as well as the session's.
  app::Application application;
  std::vector<app::CommandRow> rows = dispatcher.rows();
  for (app::CommandRow& row : application.dispatcher().rows())
    rows.push_back(std::move(row));
  ASSERT_TRUE(std::any_of(rows.begin(), rows.end(),
                          [](const app::CommandRow& row) { return row.name == "get_menu_table"; }));
  for (const app::CommandRow& row : rows) {
    for (const app::ArgSpec& arg : row.args) {
      EXPECT_FALSE(looksLikePath(arg.name) && arg.path == app::PathClass::None)
          << row.name << " takes \"" << arg.name << "\" without a path class";
      for (const app::ArgSpec& field : arg.fields) {
        EXPECT_FALSE(looksLikePath(field.name) && field.path == app::PathClass::None)
            << row.name << " takes \"" << arg.name << "." << field.name
            << "\" without a path class";
      }
    }
  }
  // The check itself knows the spellings in use.
  for (const char* name : {"path", "paths", "folder", "destination", "container", "sourcePath",
                           "outputPath", "archivePath", "projectDir", "backupDirectory"})
    EXPECT_TRUE(looksLikePath(name)) << name;
  for (const char* name : {"fileName", "title", "target", "id", "picker"})
    EXPECT_FALSE(looksLikePath(name)) << name;
}

// The new-project dialog asks about a folder as the author types a name: the answer says whether
// a folder of that name exists, so the folder must be one the author may create in.
TEST_F(HostilePaths, ANewProjectCheckLooksOnlyWhereAProjectMayBeCreated) {
  fs::create_directories(outside / "secret-plans");
  const Json probe{{"title", "Secret Plans"}, {"container", outside.string()}};
  const app::CommandResult refused = dispatcher.dispatch("persistenceStore.checkNewProject", probe);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Choose that location with the file picker first.");

  // No folder chosen yet: the dialog still gets its answer.
  const app::CommandResult none = dispatcher.dispatch(
      "persistenceStore.checkNewProject", {{"title", "Secret Plans"}, {"container", ""}});
  ASSERT_TRUE(none.ok()) << none.error().message;
  EXPECT_EQ(none.value()["projectPath"], nullptr);

  grant(outside, storage::GrantScope::Inside);
  const app::CommandResult chosen = dispatcher.dispatch("persistenceStore.checkNewProject", probe);
  ASSERT_TRUE(chosen.ok()) << chosen.error().message;
  EXPECT_EQ(chosen.value()["error"],
            "A folder with this name already exists at the selected location.");
  EXPECT_EQ(chosen.value()["canCreate"], false);
}

// What a picker answered opens the door, and only that far.
TEST_F(HostilePaths, AGrantReachesOnlyWhatWasChosen) {
  const fs::path books = home() / "Books";
  fs::create_directories(books);
  grant(books, storage::GrantScope::Inside);
  // A link inside the chosen folder does not carry the grant out of it.
  fs::create_directory_symlink(outside, books / "away");
  const app::CommandResult away =
      dispatcher.dispatch("persistenceStore.createProject",
                          {{"title", "Away"}, {"path", (books / "away/Book").string()}});
  ASSERT_FALSE(away.ok());
  EXPECT_EQ(away.error().message, "Choose that location with the file picker first.");
  EXPECT_EQ(storage::testing::treeOf(outside), before);

  const app::CommandResult created = dispatcher.dispatch(
      "persistenceStore.createProject", {{"title", "Mine"}, {"path", (books / "Mine").string()}});
  ASSERT_TRUE(created.ok()) << created.error().message;
  EXPECT_TRUE(fs::exists(books / "Mine/project.json"));
}

TEST_F(HostilePaths, ABackupFolderIsWrittenOnlyOnceTheAuthorChoseIt) {
  const fs::path picked = home() / "MyBackups";
  fs::create_directories(picked);
  // Nothing to confirm while project.json names no folder.
  const app::CommandResult nothing = dispatcher.dispatch("editorStore.confirmBackupDirectory", {});
  ASSERT_FALSE(nothing.ok());
  EXPECT_EQ(nothing.error().message, "This project names no backup folder to confirm.");

  grant(picked);
  const app::CommandResult chose = dispatcher.dispatch(
      "editorStore.updateAutoBackup", {{"changes", {{"directory", picked.string()}}}});
  ASSERT_TRUE(chose.ok()) << chose.error().message;
  EXPECT_EQ(session->unconfirmedBackupDirectory(), std::nullopt);
  timers.advance(10'000);
  EXPECT_EQ(filesOf(picked).size(), 1u);
  EXPECT_EQ(storage::testing::treeOf(outside), before);
}

} // namespace
} // namespace folio::session_testing
