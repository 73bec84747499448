// Every command that takes a path, asked for places it must not reach: traversal in its three
// spellings, an absolute path elsewhere, a link in the project that leads out, a NUL byte and a
// clean path no picker answered. Each is refused with a sentence, and nothing outside changes.

#include "session_fixture.h"

#include "app/commands/asset_commands.h"
#include "app/commands/design_commands.h"
#include "app/commands/docx_commands.h"
#include "app/commands/epub_commands.h"
#include "app/commands/export_commands.h"
#include "app/commands/import_commands.h"
#include "app/commands/session_commands.h"
#include "app/commands/storage_commands.h"
#include "app/dispatcher.h"

#include <cstdlib>
#include <functional>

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

struct Row {
  const char* name;
  std::function<Json(const std::string& path)> args;
};

TEST_F(HostilePaths, EveryPathArgumentRefusesPlacesItMustNotReach) {
  const std::string project = session->projectPath();
  const std::vector<Row> rows = {
      {"persistenceStore.createProject",
       [](auto p) {
         return Json{{"title", "X"}, {"path", p}};
       }},
      {"persistenceStore.createProjectFromImport",
       [](auto p) {
         return Json{{"title", "X"}, {"path", p}};
       }},
      {"persistenceStore.openProject",
       [](auto p) {
         return Json{{"path", p}};
       }},
      {"persistenceStore.reopenProject",
       [](auto p) {
         return Json{{"path", p}};
       }},
      {"persistenceStore.openProjectFromArchive",
       [](auto p) {
         return Json{{"archivePath", p}, {"destination", p}};
       }},
      {"persistenceStore.duplicateProject",
       [](auto p) {
         return Json{{"destination", p}};
       }},
      {"persistenceStore.exportProjectArchive",
       [](auto p) {
         return Json{{"path", p}};
       }},
      {"editorStore.updateAutoBackup",
       [](auto p) {
         return Json{{"changes", {{"enabled", true}, {"directory", p}}}};
       }},
      {"import.run",
       [](auto p) {
         return Json{{"paths", {p}}};
       }},
      {"import.run",
       [](auto p) {
         return Json{{"folder", p}};
       }},
      {"generate_pdf",
       [](auto p) {
         return Json{{"outputPath", p}};
       }},
      {"export_epub",
       [](auto p) {
         return Json{{"outputPath", p}};
       }},
      {"export_docx",
       [](auto p) {
         return Json{{"outputPath", p}};
       }},
      {"assets.addImage",
       [](auto p) {
         return Json{{"sourcePath", p}};
       }},
      {"fileSystem.browse",
       [](auto p) {
         return Json{{"path", p}};
       }},
      {"fileSystem.pickerChosen",
       [](auto p) {
         return Json{{"picker", "openProjectDirectory"}, {"path", p}};
       }},
      {"fileSystem.pickerChosen",
       [](auto p) {
         return Json{{"picker", "openFilesForImport"}, {"paths", {p}}};
       }},
      {"fileSystem.pickerChosen",
       [](auto p) {
         return Json{{"picker", "saveExportFile"}, {"format", "pdf"}, {"path", p}};
       }},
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
  for (const Row& row : rows) {
    ASSERT_TRUE(dispatcher.has(row.name)) << row.name;
    for (const auto& [label, path] : paths) {
      // The page's picker is how a place gets chosen: a clean path the page's browser shows is
      // its to report.
      if (std::string_view(row.name) == "fileSystem.pickerChosen" &&
          std::string_view(label) == "never chosen")
        continue;
      const app::CommandResult result = dispatcher.dispatch(row.name, row.args(path));
      ASSERT_FALSE(result.ok()) << row.name << " accepted " << label << ": "
                                << result.value().dump();
      const app::CommandError& error = result.error();
      EXPECT_NE(error.code, "internal") << row.name << ", " << label;
      ASSERT_FALSE(error.message.empty()) << row.name << ", " << label;
      EXPECT_EQ(error.message.back(), '.') << row.name << ", " << label << ": " << error.message;
      EXPECT_EQ(error.message.find('\0'), std::string::npos) << row.name << ", " << label;
      EXPECT_EQ(readBytes(outside / "sentinel.txt"), "untouched") << row.name << ", " << label;
      EXPECT_EQ(storage::testing::treeOf(outside), before) << row.name << ", " << label;
    }
  }
  EXPECT_FALSE(fs::exists(home() / "elsewhere.pdf"));
  EXPECT_EQ(session->projectPath(), project);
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
