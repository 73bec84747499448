#include "app/commands/storage_commands.h"
#include "platform/scripted_dialog_host.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace folio::storage {
namespace {

using app::Json;
using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;
namespace fs = std::filesystem;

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
  }

  Json ok(const std::string& name, const Json& args = Json::object()) {
    auto result = dispatcher.dispatch(name, args);
    if (!result.ok()) {
      ADD_FAILURE() << name << ": " << result.error().toJson().dump();
      return nullptr;
    }
    return result.value();
  }

  app::CommandError fails(const std::string& name, const Json& args) {
    auto result = dispatcher.dispatch(name, args);
    if (result.ok()) {
      ADD_FAILURE() << name << " succeeded with " << result.value().dump();
      return {};
    }
    return result.error();
  }

  Json at(const std::string& path) { return {{"projectDir", project.string()}, {"path", path}}; }
};

TEST_F(StorageCommands, FilesRoundTripThroughTheDispatcher) {
  Json write = at("content/body/one/001--a.md");
  write["content"] = "Night fell.";
  ok("fileSystem.writeFile", write);
  EXPECT_EQ(ok("fileSystem.readFile", at("content/body/one/001--a.md")), "Night fell.");
  EXPECT_EQ(ok("fileSystem.fileExists", at("content/body/one/001--a.md")), true);
  EXPECT_EQ(ok("fileSystem.listSubdirectories", at("content/body")), Json({"one"}));
  EXPECT_EQ(ok("fileSystem.listDirectory", at("content/body/one")), Json({"001--a.md"}));
  EXPECT_EQ(ok("fileSystem.listDirectories", at("content/frontMatter")), Json::array());

  Json binary = at("assets/images/dot.png");
  binary["bytes"] = encodeBase64(std::string("\x89PNG\0\x01", 6));
  ok("fileSystem.writeBinaryFile", binary);
  EXPECT_EQ(readBytes(project / "assets/images/dot.png"), std::string("\x89PNG\0\x01", 6));
  EXPECT_EQ(ok("fileSystem.readBinaryFile", at("assets/images/dot.png")), binary["bytes"]);
  EXPECT_EQ(ok("fileSystem.getAssetUrl", at("assets/images/my dot.png")),
            "folio://project/assets/images/my%20dot.png");

  ok("fileSystem.renameEntry", {{"projectDir", project.string()},
                                {"oldPath", "content/body/one"},
                                {"newPath", "content/body/two"}});
  ok("fileSystem.deleteFile", at("content/body/two/001--a.md"));
  ok("fileSystem.deleteDirectory", at("content/body/two"));
  ok("fileSystem.ensureDirectory", at("styles"));
  EXPECT_TRUE(fs::is_directory(project / "styles"));
}

TEST_F(StorageCommands, BadPathsAndArgumentsAreErrorValues) {
  writeBytes(scratch / "secret.txt", "secret");
  auto traversal = fails("fileSystem.readFile", at("../secret.txt"));
  EXPECT_EQ(traversal.code, "invalid_path");
  EXPECT_EQ(traversal.message, "The path \"../secret.txt\" is not a safe path inside the project.");
  EXPECT_EQ(fails("fileSystem.readFile", {{"projectDir", "relative"}, {"path", "a"}}).code,
            "invalid_path");
  EXPECT_EQ(fails("fileSystem.readFile", {{"projectDir", project.string()}}).code,
            "invalid_argument");
  EXPECT_EQ(fails("fileSystem.writeFile", at("a.md")).code, "invalid_argument")
      << "content missing";
  Json badBytes = at("a.bin");
  badBytes["bytes"] = "not base64!";
  EXPECT_EQ(fails("fileSystem.writeBinaryFile", badBytes).code, "invalid_argument");
  EXPECT_EQ(fails("fileSystem.getAssetUrl", at("assets/../../secret.txt")).code, "invalid_path");
  EXPECT_EQ(fails("fileSystem.cleanupStaleTempFiles",
                  {{"projectDir", project.string()}, {"scanSubdirs", "x"}})
                .code,
            "invalid_argument");
  EXPECT_EQ(readBytes(scratch / "secret.txt"), "secret");
}

TEST_F(StorageCommands, ProjectJsonAndTransactions) {
  ok("fileSystem.writeProjectJson",
     {{"projectDir", project.string()}, {"project", {{"id", "p1"}, {"title", "T"}}}});
  EXPECT_EQ(ok("fileSystem.readProjectJson", {{"projectDir", project.string()}}),
            Json({{"id", "p1"}, {"title", "T"}}));
  writeBytes(project / "project.json", "{broken");
  auto broken = fails("fileSystem.readProjectJson", {{"projectDir", project.string()}});
  EXPECT_EQ(broken.code, "invalid_json");
  EXPECT_EQ(broken.message, "Could not read project.json: it is not valid JSON.");

  const Json dir = {{"projectDir", project.string()}};
  EXPECT_EQ(ok("fileSystem.readInterruptedTransaction", dir), nullptr);
  ok("fileSystem.beginTransaction",
     {{"projectDir", project.string()}, {"metadata", {{"operation", "deletePart"}}}});
  EXPECT_EQ(ok("fileSystem.readInterruptedTransaction", dir)["operation"], "deletePart");
  ok("fileSystem.clearInterruptedTransaction", dir);
  EXPECT_EQ(ok("fileSystem.readInterruptedTransaction", dir), nullptr);

  writeBytes(project / "content/body/x/001--a.md.ff-tmp-1-abcdef", "x");
  EXPECT_EQ(ok("fileSystem.cleanupStaleTempFiles", dir), 1);
}

TEST_F(StorageCommands, ChapterBundleKindIsTheErrorCode) {
  writeBytes(project / "content/body/one/001--a.md", "---\nid: a\n---\n\nA.\n");
  Json bundle =
      ok("read_chapter_bundle", {{"projectPath", project.string()}, {"chapterDirname", "one"}});
  EXPECT_EQ(bundle,
            Json({{"meta_yaml", nullptr},
                  {"scenes", {{{"filename", "001--a.md"}, {"content", "---\nid: a\n---\n\nA.\n"}}}},
                  {"errors", Json::array()}}));
  auto error = fails("read_chapter_bundle",
                     {{"projectPath", project.string()}, {"chapterDirname", "../one"}});
  EXPECT_EQ(error.code, "invalid_path");
  EXPECT_EQ(error.message, "chapter_dirname contains path separators or traversal: ../one");
  writeBytes(project / "content/body/file.md", "x");
  EXPECT_EQ(fails("read_chapter_bundle",
                  {{"projectPath", project.string()}, {"chapterDirname", "file.md"}})
                .code,
            "not_a_directory");
  EXPECT_EQ(dispatcher.affinity("read_chapter_bundle"), app::Affinity::Session);
}

TEST_F(StorageCommands, SettingsRecentProjectsAndPickers) {
  EXPECT_EQ(ok("settings.get", {{"key", "theme"}}), nullptr);
  ok("settings.set", {{"key", "theme"}, {"value", "dark"}});
  EXPECT_EQ(ok("settings.get", {{"key", "theme"}}), "dark");
  EXPECT_EQ(ok("settings.remove", {{"key", "theme"}}), true);
  EXPECT_EQ(fails("settings.set", {{"key", "theme"}}).code, "invalid_argument");
  EXPECT_EQ(fails("settings.get", {{"key", ""}}).code, "invalid_argument");

  writeBytes(project / "project.json", "{}");
  EXPECT_EQ(ok("fileSystem.reopenProject", {{"path", project.string() + "/"}}), project.string());
  ok("fileSystem.updateRecentProjectTitle", {{"path", project.string()}, {"title", "Novel"}});
  Json recent = ok("fileSystem.getRecentProjects");
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]["path"], project.string());
  EXPECT_EQ(recent[0]["title"], "Novel");
  EXPECT_EQ(ok("fileSystem.getLastProjectHandle"), project.string());
  EXPECT_EQ(ok("fileSystem.reopenLastProject"), project.string());
  ok("fileSystem.removeRecentProject", {{"path", project.string()}});
  EXPECT_EQ(ok("fileSystem.getRecentProjects"), Json::array());

  dialogs.choose((scratch / "books/novel").string());
  EXPECT_EQ(ok("fileSystem.openProjectDirectory"), (scratch / "books/novel").string());
  EXPECT_EQ(ok("fileSystem.getLastProjectDirectory"), (scratch / "books").string());
  dialogs.cancel();
  EXPECT_EQ(ok("fileSystem.openFilesForImport"), nullptr);
  EXPECT_EQ(dispatcher.affinity("fileSystem.openProjectDirectory"), app::Affinity::Gui);

  Json created =
      ok("fileSystem.createProjectDirectory", {{"path", (scratch / "made/novel").string()}});
  EXPECT_EQ(created, (scratch / "made/novel").string());
  EXPECT_EQ(ok("fileSystem.directoryExists", {{"path", (scratch / "made/novel").string()}}), true);

  ASSERT_TRUE(services.flush().ok());
  auto saved = OrderedJson::parse(readBytes(scratch / "data/folioforge-settings.json"));
  EXPECT_EQ(saved["lastProjectDirectory"], (scratch / "books").string());
}

TEST(StorageBase64, RoundTripsAndRejectsMalformedText) {
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xff\x10\x80", 4)}) {
    auto back = decodeBase64(encodeBase64(bytes));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, bytes);
  }
  EXPECT_EQ(encodeBase64("ab"), "YWI=");
  EXPECT_FALSE(decodeBase64("YWI").has_value());
  EXPECT_FALSE(decodeBase64("Y!I=").has_value());
}

} // namespace
} // namespace folio::storage
