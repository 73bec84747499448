// A project made from imported material: chapter folders, detected locations, images, sections.

#include "session_fixture.h"

#include "model/ids.h"

#include <nlohmann/json.hpp>

namespace folio::session_testing {
namespace {

using ::testing::ElementsAre;

// Two chapters share a title so that their folder names collide. Scenes are stored flat: 0 and 1
// belong to the first chapter, 2 and 3 to the second.
storage::ImportData twoChaptersOfTheSameTitle() {
  storage::ImportData data;
  for (int c = 0; c < 2; ++c) {
    model::Chapter chapter = model::createChapter("The Storm", std::nullopt);
    for (int s = 0; s < 2; ++s) {
      model::Scene scene = model::createScene(chapter.id, s);
      scene.content = "<p>Chapter " + std::to_string(c) + " scene " + std::to_string(s) + "</p>";
      scene.wordCount = 4;
      data.scenes.push_back(scene);
    }
    data.chapters.push_back(chapter);
  }
  // Differs from the location name in case and by a trailing space, so an exact comparison would
  // not see the repetition.
  data.scenes[0].title = "the harbour ";
  data.sceneLocationNames[data.scenes[0].id] = "The Harbour";
  // Scenes 0 and 3 lie in different chapters but name the same place, which must become one
  // location.
  data.sceneLocationNames[data.scenes[3].id] = "The Harbour";
  data.sceneLocationNames[data.scenes[1].id] = "Lighthouse";
  // The relative path matches the image added below and has to survive the import.
  data.scenes[2].content = R"(<p>See:</p><img src="assets/images/map.png" alt="Map">)";
  // Just the eight-byte PNG signature, enough because the test compares bytes and never decodes
  // the picture.
  data.images.push_back({"map.png", std::string("\x89PNG\r\n\x1a\n", 8)});
  model::Section dedication = model::createSection("dedication", model::SectionCategory::Front, 0);
  dedication.content = "<p>For M.</p>";
  data.frontMatter.push_back(dedication);
  data.author = "A. Writer";
  return data;
}

TEST_F(SessionTest, ImportBecomesAProjectWithFoldersLocationsAndImages) {
  storage::ImportData data = twoChaptersOfTheSameTitle();
  ASSERT_TRUE(session->createProjectFromImport(data, "Storm Book", projectPath()));
  const fs::path root = projectPath();
  // The list is complete and ordered, so a stray file fails too. "the-storm-2" precedes
  // "the-storm/" because '-' sorts before '/'.
  EXPECT_THAT(
      filesOf(root),
      ElementsAre("assets/images/map.png", "content/body/the-storm-2/001--untitled.md",
                  "content/body/the-storm-2/002--untitled.md",
                  "content/body/the-storm-2/_meta.yaml", "content/body/the-storm/001--untitled.md",
                  "content/body/the-storm/002--untitled.md", "content/body/the-storm/_meta.yaml",
                  "content/frontMatter/001--dedication.md", "project.json",
                  "reference/locations/lighthouse.json", "reference/locations/the-harbour.json"));
  EXPECT_EQ(readBytes(root / "assets/images/map.png"), data.images[0].bytes);

  const auto manifest = nlohmann::json::parse(readBytes(root / "project.json"));
  EXPECT_EQ(manifest["title"], "Storm Book");
  EXPECT_EQ(manifest["author"], "A. Writer");
  const auto harbour =
      nlohmann::json::parse(readBytes(root / "reference/locations/the-harbour.json"));
  EXPECT_EQ(harbour["name"], "The Harbour");

  const auto& scenes = state().manuscript().scenes;
  // Looking scenes up by the ids in the import data also shows that the import keeps those ids.
  const auto* first = state().findScene(data.scenes[0].id);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->title, "") << "a title that only repeats the location goes";
  EXPECT_EQ(first->locationId, harbour["id"].get<std::string>());
  EXPECT_EQ(state().findScene(data.scenes[3].id)->locationId, first->locationId);
  EXPECT_NE(state().findScene(data.scenes[1].id)->locationId, first->locationId);
  EXPECT_EQ(scenes.size(), 4u);
  EXPECT_NE(state().findScene(data.scenes[2].id)->content.find("assets/images/map.png"),
            std::string::npos);
  EXPECT_FALSE(session->persistenceState().isCreatingProject);
}

TEST_F(SessionTest, ImportRefusesUnsafeImageNamesAndBusyFolders) {
  storage::ImportData data = twoChaptersOfTheSameTitle();
  // One bad name refuses the whole import, even though the valid map.png comes before it.
  data.images.push_back({"../escape.png", "x"});
  EXPECT_FALSE(session->createProjectFromImport(data, "Bad", projectPath("bad")));
  // Where the name would lead if resolved from the project folder; the next check covers anything
  // written inside that folder.
  EXPECT_FALSE(fs::exists(scratch.path() / "home" / "escape.png"));
  EXPECT_FALSE(fs::exists(projectPath("bad")));

  writeBytes(fs::path(projectPath("busy")) / "keep.txt", "mine");
  // Fresh data without the bad image, so the refusal can only be due to the folder already holding
  // a file.
  EXPECT_FALSE(
      session->createProjectFromImport(twoChaptersOfTheSameTitle(), "Busy", projectPath("busy")));
  EXPECT_THAT(filesOf(projectPath("busy")), ElementsAre("keep.txt"));
}

TEST_F(SessionTest, PendingImportIsUsedOnceConfirmed) {
  // Nothing has been imported yet, so there is nothing to create from.
  EXPECT_FALSE(session->createProjectFromPendingImport("x", projectPath()));
  session->setImportResult(twoChaptersOfTheSameTitle());
  EXPECT_TRUE(session->hasImportResult());
  // An empty title falls back to "Imported Project", and a successful creation uses up the pending
  // import.
  ASSERT_TRUE(session->createProjectFromPendingImport("", projectPath()));
  EXPECT_EQ(state().project().projectTitle, "Imported Project");
  EXPECT_FALSE(session->hasImportResult());
}

} // namespace
} // namespace folio::session_testing
