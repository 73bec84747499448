/*
 * Exercises the import of ornament images into a project and the library that projects share,
 * using real files in a temporary folder. An image goes from its source into a project, from there
 * to the application data folder, and on into a second project. The library's list lives in the
 * settings store while its images lie on disk, so the tests look at both. Each library is loaded
 * before it is used.
 */
#include "design/global_ornaments.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace folio::design {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder tree with a project, an application data folder and one source
// image, and deletes the tree afterwards.
class GlobalLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("folio-design-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an aborted run could have the same name.
    fs::remove_all(root_);
    project_ = root_ / "project";
    appData_ = root_ / "appdata";
    fs::create_directories(project_);
    fs::create_directories(appData_);
    // canonical() resolves symbolic links and needs an existing path, so the folder must have been
    // created first.
    project_ = fs::canonical(project_);
    // The capital extension is deliberate input for the check that the stored copy ends in ".png".
    source_ = root_ / "Leaf.PNG";
    // These bytes are not a real picture; the tests compare the copied content and nothing decodes
    // it here.
    write(source_, "PNGDATA");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete when
    // write() returns. Binary mode keeps line feeds as they are.
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path root_, project_, appData_, source_;
};

TEST_F(GlobalLibrary, ImportedImageIsCopiedIntoTheProject) {
  auto imported = importOrnamentImage(project_.string(), source_.string());
  ASSERT_TRUE(imported.ok()) << imported.error().message;
  // With no name given, the ornament is named after the source file without its extension.
  EXPECT_EQ(imported.value().name, "Leaf");
  EXPECT_EQ(read(project_ / *imported.value().value), "PNGDATA");
  EXPECT_EQ(imported.value().value->substr(imported.value().value->size() - 4), ".png");

  // A missing source and a relative source path both come back as errors.
  EXPECT_FALSE(importOrnamentImage(project_.string(), (root_ / "missing.png").string()).ok());
  EXPECT_FALSE(importOrnamentImage(project_.string(), "relative/leaf.png").ok());

  auto removed = deleteOrnamentImage(project_.string(), imported.value());
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed.value());
  EXPECT_FALSE(fs::exists(project_ / *imported.value().value));
}

TEST_F(GlobalLibrary, ImportedSvgFilesAreSanitisedBeforeTheyAreStored) {
  fs::path svg = root_ / "vine.svg";
  write(
      svg,
      R"x(<svg xmlns="http://www.w3.org/2000/svg"><script>steal()</script><path d="M0 0"/></svg>)x");
  auto imported = importOrnamentImage(project_.string(), svg.string(), "Vine");
  ASSERT_TRUE(imported.ok()) << imported.error().message;
  // The script element goes together with its content, and the path element stays as it was
  // written.
  EXPECT_EQ(read(project_ / *imported.value().value),
            R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0"/></svg>)");
  // The inner element is never closed, so the text is not well-formed XML and the import has to
  // fail.
  write(svg, "<svg><broken></svg>");
  EXPECT_FALSE(importOrnamentImage(project_.string(), svg.string()).ok());
}

TEST_F(GlobalLibrary, SaveImportAndRemoveRoundTrip) {
  auto imported = importOrnamentImage(project_.string(), source_.string());
  ASSERT_TRUE(imported.ok());
  storage::SettingsStore settings(root_ / "settings.json");
  GlobalOrnaments library(settings, appData_);
  ASSERT_TRUE(library.load().ok());
  EXPECT_TRUE(library.getGlobalOrnaments().empty());

  auto saved = library.saveOrnamentToGlobal(imported.value(), project_.string());
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  // The library entry and its file both use the project id behind the prefix "global-".
  const std::string globalId = "global-" + imported.value().id;
  EXPECT_EQ(saved.value().id, globalId);
  EXPECT_EQ(read(appData_ / "ornaments" / (globalId + ".png")), "PNGDATA");
  ASSERT_EQ(library.getGlobalOrnaments().size(), 1u);
  // Saving again replaces the entry rather than adding a second.
  ASSERT_TRUE(library.saveOrnamentToGlobal(imported.value(), project_.string()).ok());
  EXPECT_EQ(library.getGlobalOrnaments().size(), 1u);
  // The settings store holds the list, and a fresh reader sees it.
  ASSERT_TRUE(settings.flush().ok());
  // A second library on the same settings object has to get its list from the store through
  // load(), not from the first library's memory.
  GlobalOrnaments again(settings, appData_);
  ASSERT_TRUE(again.load().ok());
  ASSERT_EQ(again.getGlobalOrnaments().size(), 1u);
  EXPECT_EQ(again.getGlobalOrnaments()[0].tags, (std::vector<std::string>{"custom", "global"}));

  // Into a second project: the file comes along under the id without the prefix.
  fs::path other = root_ / "other";
  fs::create_directories(other);
  // The source folder is not passed in: the image comes from the application data folder that the
  // library was built with.
  auto local =
      again.importOrnamentFromGlobal(again.getGlobalOrnaments()[0], fs::canonical(other).string());
  ASSERT_TRUE(local.ok()) << local.error().message;
  EXPECT_EQ(local.value().id, imported.value().id);
  EXPECT_EQ(read(other / *local.value().value), "PNGDATA");

  // Removal takes away both the list entry and the image file. Repeating it is no error: the
  // result is still ok and holds false.
  auto removed = again.removeGlobalOrnament(globalId);
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed.value());
  EXPECT_TRUE(again.getGlobalOrnaments().empty());
  EXPECT_FALSE(fs::exists(appData_ / "ornaments" / (globalId + ".png")));
  EXPECT_FALSE(again.removeGlobalOrnament(globalId).value());
}

TEST_F(GlobalLibrary, AFailedSaveLeavesTheListAlone) {
  storage::SettingsStore settings(root_ / "settings.json");
  GlobalOrnaments library(settings, appData_);
  ASSERT_TRUE(library.load().ok());
  // The ornament can be made although gone.png doesn't exist, so the failure comes only when the
  // library tries to save it.
  auto missingFile = makeImageOrnament("img-zzzzzzzz", "gone.png");
  ASSERT_TRUE(missingFile.ok());
  auto saved = library.saveOrnamentToGlobal(missingFile.value(), project_.string());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, "The ornament could not be saved to the global library.");
  EXPECT_TRUE(library.getGlobalOrnaments().empty());
}

TEST_F(GlobalLibrary, UnreadableStoredListLoadsEmpty) {
  storage::SettingsStore settings(root_ / "settings.json");
  // A string where a list is expected makes load() report an error, yet the library remains usable
  // with an empty list.
  settings.set("globalOrnaments", storage::OrderedJson("not a list"));
  GlobalOrnaments library(settings, appData_);
  auto loaded = library.load();
  EXPECT_FALSE(loaded.ok());
  EXPECT_TRUE(library.getGlobalOrnaments().empty());
  // Entries are judged one by one: the second, with a path-like id and no value, is left out,
  // while the first is kept and load() succeeds.
  settings.set(
      "globalOrnaments",
      storage::OrderedJson::parse(
          R"([{"id":"global-a","type":"unicode","value":"*"},{"id":"../x","type":"svg"}])"));
  ASSERT_TRUE(library.load().ok());
  ASSERT_EQ(library.getGlobalOrnaments().size(), 1u);
}

} // namespace
} // namespace folio::design
