/*
 * Tests project storage from two sides: direct calls to the file functions, and named commands
 * sent through a dispatcher as a page would send them. The fixture wires real services to a
 * scratch folder and a dialog host with scripted answers, so a test queues an answer before it
 * runs a picker command. The direct calls cover reading, writing, transactions and refused paths.
 * The command tests check the boundary: which names exist, which settings can be changed, and
 * which locations become usable after a picker has answered.
 */
#include "app/commands/storage_commands.h"
#include "app/granted_paths.h"
#include "platform/scripted_dialog_host.h"
#include "storage/asset_url.h"
#include "storage/chapter_bundle.h"
#include "storage/file_system.h"
#include "storage/temp_sweep.h"
#include "storage/transaction.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

namespace folio::storage {
namespace {

using app::Json;
using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;
namespace fs = std::filesystem;

// Member order matters. The scratch folder comes first because the project path and the services
// are built from it, and the dialogs come before the services, which receive a pointer to them.
// Destruction runs in reverse, so the services are gone before the dialogs.
class StorageCommands : public ::testing::Test {
protected:
  ScratchDir scratch;
  fs::path project = scratch / "novel";
  ScriptedDialogHost dialogs;
  StorageServices services{scratch / "data", {}, &dialogs};
  app::Dispatcher dispatcher;

  void SetUp() override {
    fs::create_directories(project);
    fs::create_directories(scratch / "data");
    registerStorageCommands(dispatcher, services);
    dispatcher.setPathGuard(app::makePathGuard(&services, {}));
  }

  // Runs a command that should succeed. A failure is recorded with its error and the test goes on
  // with a null value, so a null result alone does not show whether the command worked.
  Json ok(const std::string& name, const Json& args = Json::object()) {
    auto result = dispatcher.dispatch(name, args);
    if (!result.ok()) {
      ADD_FAILURE() << name << ": " << result.error().toJson().dump();
      return nullptr;
    }
    return result.value();
  }

  // The counterpart for commands that should be refused. An unexpected success is recorded, and
  // the default error returned then makes later checks on its code fail as well.
  app::CommandError fails(const std::string& name, const Json& args) {
    auto result = dispatcher.dispatch(name, args);
    if (result.ok()) {
      ADD_FAILURE() << name << " succeeded with " << result.value().dump();
      return {};
    }
    return result.error();
  }
};

// The file layer has no commands; these are its functions as the core features call them.
TEST_F(StorageCommands, FileLayerRoundTrip) {
  // The parent folders do not exist yet; writing creates them.
  ASSERT_TRUE(writeFile(project.string(), "content/body/one/001--a.md", "Night fell.").ok());
  EXPECT_EQ(readFile(project.string(), "content/body/one/001--a.md").value(), "Night fell.");
  EXPECT_TRUE(fileExists(project.string(), "content/body/one/001--a.md").value());
  EXPECT_EQ(listSubdirectories(project.string(), "content/body").value(),
            std::vector<std::string>{"one"});
  EXPECT_EQ(listDirectory(project.string(), "content/body/one").value(),
            std::vector<std::string>{"001--a.md"});
  // A folder that does not exist lists as empty and is not an error.
  EXPECT_TRUE(listDirectories(project.string(), "content/frontMatter").value().empty());

  // The length is given because the data contains a zero byte, at which a plain C string would end
  // after four bytes.
  const std::string png("\x89PNG\0\x01", 6);
  ASSERT_TRUE(writeBinaryFile(project.string(), "assets/images/dot.png", png).ok());
  EXPECT_EQ(readBytes(project / "assets/images/dot.png"), png);
  EXPECT_EQ(readBinaryFile(project.string(), "assets/images/dot.png").value(), png);
  // No file of this name was written: the URL is made from the path alone, with the space encoded
  // as %20.
  EXPECT_EQ(getAssetUrl(project.string(), "assets/images/my dot.png").value(),
            "folio://project/assets/images/my%20dot.png");

  // Renaming a folder takes its contents along, so the file is deleted under the new name, and its
  // folder after it.
  ASSERT_TRUE(renameEntry(project.string(), "content/body/one", "content/body/two").ok());
  ASSERT_TRUE(deleteFile(project.string(), "content/body/two/001--a.md").ok());
  ASSERT_TRUE(deleteDirectory(project.string(), "content/body/two").ok());
  ASSERT_TRUE(ensureDirectory(project.string(), "styles").ok());
  EXPECT_TRUE(fs::is_directory(project / "styles"));
}

TEST_F(StorageCommands, FileLayerRefusesPathsOutOfTheProject) {
  writeBytes(scratch / "secret.txt", "secret");
  // The file exists just outside the project, so the refusal must come from the path and not from
  // a failed lookup.
  auto traversal = readFile(project.string(), "../secret.txt");
  ASSERT_FALSE(traversal.ok());
  EXPECT_EQ(traversal.error().code, "invalid_path");
  EXPECT_EQ(traversal.error().message,
            "The path \"../secret.txt\" is not a safe path inside the project.");
  // The project folder itself must be an absolute path.
  EXPECT_EQ(readFile("relative", "a").error().code, "invalid_path");
  // Starting inside a real subfolder does not help: one step up cancels assets and the second
  // leaves the project.
  EXPECT_EQ(getAssetUrl(project.string(), "assets/../../secret.txt").error().code, "invalid_path");
  EXPECT_EQ(readBytes(scratch / "secret.txt"), "secret");
}

TEST_F(StorageCommands, ProjectJsonTransactionsAndTheSweep) {
  ASSERT_TRUE(writeProjectJson(project.string(), OrderedJson{{"id", "p1"}, {"title", "T"}}).ok());
  EXPECT_EQ(readProjectJson(project.string()).value(), OrderedJson({{"id", "p1"}, {"title", "T"}}));
  writeBytes(project / "project.json", "{broken");
  auto broken = readProjectJson(project.string());
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().code, "invalid_json");
  EXPECT_EQ(broken.error().message, "Could not read project.json: it is not valid JSON.");

  EXPECT_FALSE(readInterruptedTransaction(project.string()).has_value());
  // A transaction leaves a record that stays readable until it is cleared. Finding one when a
  // project is opened therefore means that an operation did not finish.
  ASSERT_TRUE(beginTransaction(project.string(), OrderedJson{{"operation", "deletePart"}}).ok());
  EXPECT_EQ((*readInterruptedTransaction(project.string()))["operation"], "deletePart");
  ASSERT_TRUE(clearInterruptedTransaction(project.string()).ok());
  EXPECT_FALSE(readInterruptedTransaction(project.string()).has_value());

  writeBytes(project / "content/body/x/001--a.md.ff-tmp-1-abcdef", "x");
  // The sweep looks into nested folders and returns how many files it removed; project.json, also
  // present, is not counted.
  EXPECT_EQ(cleanupStaleTempFiles(project.string()), 1u);
}

TEST_F(StorageCommands, ChapterBundleKindIsTheErrorCode) {
  writeBytes(project / "content/body/one/001--a.md", "---\nid: a\n---\n\nA.\n");
  auto bundle = readChapterBundle(project.string(), "one");
  ASSERT_TRUE(std::holds_alternative<ChapterBundle>(bundle));
  // The chapter has no metadata file, which gives a null field and not an entry in the errors
  // list. The scene's text is passed on whole, front matter included.
  EXPECT_EQ(Json(std::get<ChapterBundle>(bundle).toJson()),
            Json({{"meta_yaml", nullptr},
                  {"scenes", {{{"filename", "001--a.md"}, {"content", "---\nid: a\n---\n\nA.\n"}}}},
                  {"errors", Json::array()}}));
  auto error = readChapterBundle(project.string(), "../one");
  // Failure is the other alternative of the returned variant, so callers must test which one they
  // hold before reading it.
  ASSERT_TRUE(std::holds_alternative<ChapterBundleError>(error));
  EXPECT_EQ(std::get<ChapterBundleError>(error).kind, "invalid_path");
  EXPECT_EQ(std::get<ChapterBundleError>(error).message(),
            "chapter_dirname contains path separators or traversal: ../one");
  writeBytes(project / "content/body/file.md", "x");
  // The name is well formed and the entry exists, but it is a regular file; this has its own kind,
  // apart from a bad path.
  auto notFolder = readChapterBundle(project.string(), "file.md");
  ASSERT_TRUE(std::holds_alternative<ChapterBundleError>(notFolder));
  EXPECT_EQ(std::get<ChapterBundleError>(notFolder).kind, "not_a_directory");
}

// Fails as soon as one of these names is registered, so exposing a file function to pages cannot
// happen unnoticed.
TEST_F(StorageCommands, NoRowReachesTheFileLayer) {
  for (const char* name :
       {"fileSystem.readFile", "fileSystem.writeFile", "fileSystem.readBinaryFile",
        "fileSystem.writeBinaryFile", "fileSystem.deleteFile", "fileSystem.deleteDirectory",
        "fileSystem.renameEntry", "fileSystem.writeProjectJson", "fileSystem.cleanupStaleTempFiles",
        "fileSystem.createProjectDirectory", "read_chapter_bundle", "settings.remove"}) {
    EXPECT_FALSE(dispatcher.has(name)) << name;
  }
  // Asked anyway, the home folder's private key stays where it is.
  writeBytes(scratch / ".ssh/id_rsa", "PRIVATE");
  // The error is about the name, so the request ends at the command lookup and its path plays no
  // part.
  auto answer = dispatcher.dispatch(
      "fileSystem.readFile", {{"projectDir", scratch.path().string()}, {"path", ".ssh/id_rsa"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().code, "unknown_command");
}

TEST_F(StorageCommands, ThePageWritesOnlyPreferences) {
  // An allowed preference that was never set reads as null and is not an error.
  EXPECT_EQ(ok("settings.get", {{"key", "theme"}}), nullptr);
  ok("settings.set", {{"key", "theme"}, {"value", "dark"}});
  EXPECT_EQ(ok("settings.get", {{"key", "theme"}}), "dark");
  // Each listed key must accept a write, and null counts as a value. Leaving the value out is
  // different and is refused below.
  for (const std::string_view key : pagePreferenceKeys()) {
    ok("settings.set", {{"key", key}, {"value", nullptr}});
  }
  EXPECT_EQ(fails("settings.set", {{"key", "theme"}}).code, "invalid_argument");
  EXPECT_EQ(fails("settings.get", {{"key", ""}}).code, "invalid_argument");

  writeBytes(project / "project.json", "{}");
  services.recentProjects().addRecentProject(project.string());
  // The list is copied before the refused writes, so the comparison at the end shows that none of
  // them changed it.
  const OrderedJson recentBefore = *services.settings().get("recentProjects");
  // The last name is an arbitrary one. Its refusal shows that keys are accepted from a list of
  // allowed names, so a new setting stays closed to pages until it is added there.
  for (const char* key :
       {"recentProjects", "browseRoots", "lastProjectDirectory", "lastImportDirectory",
        "globalOrnaments", "update", "onboarding", "telemetryEnabled", "anything"}) {
    const app::CommandError refused = fails("settings.set", {{"key", key}, {"value", {"/"}}});
    EXPECT_EQ(refused.code, "invalid_argument") << key;
    EXPECT_EQ(refused.message, fmt::format("The setting \"{}\" cannot be changed here.", key));
    // Reading is refused too, so pages cannot see the values of these settings either.
    EXPECT_EQ(fails("settings.get", {{"key", key}}).code, "invalid_argument") << key;
  }
  EXPECT_EQ(*services.settings().get("recentProjects"), recentBefore);
  EXPECT_FALSE(services.settings().get("browseRoots").has_value());
  EXPECT_FALSE(services.settings().get("lastProjectDirectory").has_value());
}

TEST_F(StorageCommands, RecentProjectsAndPickers) {
  writeBytes(project / "project.json", "{}");
  // The path is added with a trailing slash and listed without it, so both spellings stand for one
  // project.
  services.recentProjects().addRecentProject(project.string() + "/");
  Json recent = ok("fileSystem.getRecentProjects");
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]["path"], project.string());
  ok("fileSystem.removeRecentProject", {{"path", project.string()}});
  EXPECT_EQ(ok("fileSystem.getRecentProjects"), Json::array());

  dialogs.choose((scratch / "books/novel").string());
  EXPECT_EQ(ok("fileSystem.openProjectDirectory"), (scratch / "books/novel").string());
  // The parent of the chosen folder is remembered, not the folder itself: choosing books/novel
  // stores books.
  EXPECT_EQ(ok("fileSystem.getLastProjectDirectory"), (scratch / "books").string());
  dialogs.cancel();
  // Cancelling is a normal outcome that answers null, not an error.
  EXPECT_EQ(ok("fileSystem.openFilesForImport"), nullptr);
  // Commands that open a native dialog are marked for the GUI thread.
  EXPECT_EQ(dispatcher.affinity("fileSystem.openProjectDirectory"), app::Affinity::Gui);

  // Settings are saved with a delay, so they are flushed before the file is read.
  ASSERT_TRUE(services.flush().ok());
  auto saved = OrderedJson::parse(readBytes(scratch / "data/folioforge-settings.json"));
  EXPECT_EQ(saved["lastProjectDirectory"], (scratch / "books").string());
}

// What a native picker answers is the only outside place a page may name afterwards.
TEST_F(StorageCommands, NativePickersGrantWhatTheyAnswer) {
  const fs::path chosen = scratch / "books/novel";
  // Checked before picking as well, to show that the grant comes from the picker's answer.
  EXPECT_FALSE(services.grants().check(chosen.string()).ok());
  dialogs.choose(chosen.string());
  ok("fileSystem.openContainerDirectory");
  EXPECT_TRUE(services.grants().check(chosen.string()).ok());
  // A folder grant also covers paths below it, even ones that do not exist yet, because a new
  // project is created inside the chosen folder.
  EXPECT_TRUE(services.grants().check((chosen / "New Book").string()).ok())
      << "a folder chosen to create in";
  EXPECT_FALSE(services.grants().check((scratch / "books/other").string()).ok());
  // The path begins with the granted folder but resolves to books/other, so comparing prefixes of
  // the raw text would wrongly accept it.
  EXPECT_FALSE(services.grants().check((chosen / "../other").string()).ok());

  const fs::path manuscript = scratch / "drafts/a.md";
  // The import picker can return several files, so its scripted answer is a list.
  dialogs.choose(std::vector<std::string>{manuscript.string()});
  ok("fileSystem.openFilesForImport");
  EXPECT_TRUE(services.grants().check(manuscript.string()).ok());
  auto neighbour = services.grants().check((scratch / "drafts/b.md").string());
  ASSERT_FALSE(neighbour.ok());
  EXPECT_EQ(neighbour.error().message, "Choose that location with the file picker first.");
  EXPECT_FALSE(services.grants().check((manuscript / "below").string()).ok())
      << "a chosen file grants nothing below it";

  dialogs.cancel();
  ok("fileSystem.openArchiveFile");
  // A cancelled picker must add no grant; an empty answer taken for a path must not open the root
  // folder.
  EXPECT_FALSE(services.grants().check("/").ok());
}

TEST(StorageBase64, RoundTripsAndRejectsMalformedText) {
  // Lengths of one, two and three bytes cover the three padding cases: two signs, one and none.
  // The last sample has a zero byte and bytes above 0x7f, so its length is given explicitly.
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xff\x10\x80", 4)}) {
    auto back = decodeBase64(encodeBase64(bytes));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, bytes);
  }
  EXPECT_EQ(encodeBase64("ab"), "YWI=");
  // Three characters without the closing sign are refused, so padding is required. The next input
  // has the right length but contains a character outside the alphabet.
  EXPECT_FALSE(decodeBase64("YWI").has_value());
  EXPECT_FALSE(decodeBase64("Y!I=").has_value());
}

} // namespace
} // namespace folio::storage
