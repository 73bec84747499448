// Saving: renumbering renames, chapter folder renames, collisions of side-record names, the
// empty-state guard, and files that failed to load or that the project does not know.

#include "storage/project_check.h"
#include "storage/project_loader.h"
#include "storage/project_writer.h"
#include "storage_test_support.h"

#include "editing/editor_state.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace folio::storage {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchDir;
using testing::treeOf;
using testing::writeBytes;

// Exercises saving against real folders: tests build or copy a project into a scratch folder, load
// it, edit the in-memory state, save, and then compare the names and bytes on disk. A save takes
// both the folder record from the load and the edited state, so the two have to come from the same
// open. Several tests open the result once more, which shows that the saved tree loads back with
// the same order and text. The name-collision test goes through checkProject instead and never
// touches the state itself.
fs::path fixture(const std::string& name) {
  return fs::path(FOLIO_FIXTURES_DIR) / "project_format" / name;
}

// Keeps the load result and the editor state of one open together, because a save needs both.
// folder() returns a reference into loaded, so it is valid just as long as this object lives.
struct Opened {
  LoadedProject loaded;
  editing::EditorState state;
  ProjectFolder& folder() { return loaded.folder; }
};

std::unique_ptr<Opened> openProject(const fs::path& dir) {
  auto loaded = loadProjectFolder(dir.string());
  if (!loaded) {
    ADD_FAILURE() << loaded.error().message;
    return nullptr;
  }
  auto opened = std::make_unique<Opened>(Opened{std::move(loaded.value()), editing::EditorState()});
  EXPECT_TRUE(opened->state.loadProject(opened->loaded.data).ok());
  return opened;
}

// The title goes into the YAML unquoted, so a caller must pass valid YAML; two single quotes, for
// instance, stand for an empty title.
std::string sceneFile(const std::string& id, const std::string& title, const std::string& body) {
  return "---\nid: " + id + "\ntitle: " + title + "\nstatus: draft\nwordCount: 1\n---\n\n" + body +
         "\n";
}

/// One chapter "c" (id c1) holding the given scenes (id, file, title, body).
void writeChapterProject(const fs::path& root,
                         const std::vector<std::array<std::string, 4>>& scenes,
                         const std::string& extraBody = "") {
  // The manifest lists the scenes in the order given, and that order is what the tests later
  // rearrange.
  std::string children;
  for (const auto& [id, file, title, body] : scenes) {
    if (!children.empty())
      children += ", ";
    children += R"({"type": "scene", "id": ")" + id + R"(", "file": ")" + file + R"("})";
    writeBytes(root / "content/body/c" / file, sceneFile(id, title, body));
  }
  writeBytes(root / "content/body/c/_meta.yaml", "id: c1\ntitle: C\nstatus: draft\n");
  // The closing brackets after children end the chapter and then the part, so the chapter sits at
  // body[0].children[0], the path the manifest checks use. Ids and file names are pasted in raw
  // and must not need JSON escaping.
  writeBytes(
      root / "project.json",
      R"({"id": "p", "title": "T", "settings": {}, "structure": {"frontMatter": [], "body": [)"
      R"({"type": "part", "id": "p1", "title": "One", "createdAt": "x", "modifiedAt": "x", "children": [)"
      R"({"type": "chapter", "id": "c1", "dir": "c", "children": [)" +
          children + "]}]}" + extraBody + R"(], "backMatter": []}})");
}

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// literal list. Subfolders are listed by name but not entered.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProjectFormatSave, MovingTheFirstSceneBelowTheSecondLeavesTwoFiles) {
  ScratchDir dir;
  writeChapterProject(dir.path(), {{"sa", "001--alpha.md", "Alpha", "First."},
                                   {"sb", "002--beta.md", "Beta", "Second."}});
  auto o = openProject(dir.path());
  ASSERT_TRUE(o);
  // Alpha moves to Beta's place, so Beta gets order 0 and Alpha order 1, and both files need a new
  // number.
  ASSERT_TRUE(o->state.reorderScenes("sa", "sb").ok());
  SaveReport saved = saveDirty(o->folder(), o->state);
  ASSERT_TRUE(saved.ok()) << saved.error->message;
  // Comparing the full list also proves that 001--alpha.md and 002--beta.md are gone.
  EXPECT_EQ(filesIn(dir.path() / "content/body/c"),
            (std::vector<std::string>{"001--beta.md", "002--alpha.md", "_meta.yaml"}));
  EXPECT_NE(readBytes(dir.path() / "content/body/c/001--beta.md").find("Second."),
            std::string::npos);
  EXPECT_NE(readBytes(dir.path() / "content/body/c/002--alpha.md").find("First."),
            std::string::npos);
  auto again = openProject(dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->state.findScene("sb")->order, 0);
  EXPECT_EQ(again->state.findScene("sa")->order, 1);
}

TEST(ProjectFormatSave, SwappingScenesWithEqualNamesNeverWritesOverAnUnsavedFile) {
  ScratchDir dir;
  // Both titles are empty, so the names differ in their number alone. After the swap each scene
  // wants exactly the name the other one's file has now.
  writeChapterProject(dir.path(), {{"sa", "001--untitled.md", "''", "Text of A."},
                                   {"sb", "002--untitled.md", "''", "Text of B."}});
  auto o = openProject(dir.path());
  ASSERT_TRUE(o);
  ASSERT_TRUE(o->state.reorderScenes("sa", "sb").ok());
  SaveReport saved = saveDirty(o->folder(), o->state);
  ASSERT_TRUE(saved.ok());
  // B goes first but both plain names are still the other scene's only copy: B takes a
  // suffixed name, then A may replace B's old file.
  ASSERT_GE(saved.written.size(), 2u);
  EXPECT_EQ(saved.written[0], "content/body/c/001--untitled-2.md");
  EXPECT_EQ(saved.written[1], "content/body/c/002--untitled.md");
  EXPECT_EQ(filesIn(dir.path() / "content/body/c"),
            (std::vector<std::string>{"001--untitled-2.md", "002--untitled.md", "_meta.yaml"}));
  auto again = openProject(dir.path());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->loaded.report.clean());
  // In memory the text is HTML, while the file holds it without the paragraph tags.
  EXPECT_EQ(again->state.findScene("sb")->content, "<p>Text of B.</p>");
  EXPECT_EQ(again->state.findScene("sb")->order, 0);
  EXPECT_EQ(again->state.findScene("sa")->content, "<p>Text of A.</p>");
}

TEST(ProjectFormatSave, RenamingAChapterRenamesItsFolder) {
  ScratchDir dir;
  writeChapterProject(dir.path(), {{"sa", "001--alpha.md", "Alpha", "First."}});
  fs::create_directories(dir.path() / "content/body/the-storm"); // a stray folder of that name
  auto o = openProject(dir.path());
  ASSERT_TRUE(o);
  // The new title slugs to "the-storm", which the stray folder already occupies, so the chapter
  // must move to "the-storm-2" and not merge into it.
  ASSERT_TRUE(o->state.updateChapter("c1", {{"title", "The Storm"}}).ok());
  SaveReport saved = saveProject(o->folder(), o->state);
  ASSERT_TRUE(saved.ok());
  EXPECT_FALSE(fs::exists(dir.path() / "content/body/c"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "content/body/the-storm")) << "the stray folder stays";
  EXPECT_TRUE(fs::is_empty(dir.path() / "content/body/the-storm"));
  EXPECT_EQ(filesIn(dir.path() / "content/body/the-storm-2"),
            (std::vector<std::string>{"001--alpha.md", "_meta.yaml"}));
  // The save writes the new folder name back into the state; state, manifest and disk have to
  // agree, or a later save would look for the chapter in the wrong place.
  EXPECT_EQ(o->state.findChapter("c1")->dirname, "the-storm-2");
  const auto manifest = OrderedJson::parse(readBytes(dir.path() / "project.json"));
  EXPECT_EQ(manifest["structure"]["body"][0]["children"][0]["dir"], "the-storm-2");
}

TEST(ProjectFormatSave, AChapterFolderThatCannotBeRenamedKeepsItsName) {
  ScratchDir dir;
  writeChapterProject(dir.path(), {{"sa", "001--alpha.md", "Alpha", "First."}});
  // The save below runs without privileges, so the tree first goes to another owner. Changing
  // owners needs privileges itself, and the assertion ends the test where they are lacking.
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    ASSERT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
  }
  // The recursive iterator doesn't yield its starting folder, so the root is handed over
  // separately.
  ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
  // Renaming an entry needs write permission on its parent folder. With content/body read-only the
  // rename of c fails, while files inside c can still be written, which is the split this test
  // needs. A privileged process would ignore these mode bits.
  fs::permissions(dir.path() / "content/body", fs::perms(0555));
  // Everything to be checked comes back as one string, folder name and first warning joined by a
  // bar. The failure texts travel the same way, so they show up in the comparison below.
  const std::string answer = testing::runUnprivileged([&] {
    auto loaded = loadProjectFolder(dir.str());
    if (!loaded)
      return std::string("load failed");
    editing::EditorState state;
    (void)state.loadProject(loaded.value().data);
    (void)state.updateChapter("c1", {{"title", "Renamed"}});
    SaveReport saved = saveProject(loaded.value().folder, state);
    if (!saved.ok())
      return "save failed: " + saved.error->message;
    return state.findChapter("c1")->dirname.value_or("-") + "|" +
           (saved.warnings.empty() ? std::string() : saved.warnings.front());
  });
  fs::permissions(dir.path() / "content/body", fs::perms(0755));
  EXPECT_EQ(answer, "c|The folder c could not be renamed to renamed.");
  EXPECT_NE(readBytes(dir.path() / "content/body/c/_meta.yaml").find("title: Renamed"),
            std::string::npos);
  const auto manifest = OrderedJson::parse(readBytes(dir.path() / "project.json"));
  // The title changed but the folder did not, so the manifest must go on naming the folder that
  // really exists.
  EXPECT_EQ(manifest["structure"]["body"][0]["children"][0]["dir"], "c");
}

TEST(ProjectFormatSave, EmptyStateGuardRefusesEveryManifestWrite) {
  ScratchDir dir;
  writeChapterProject(dir.path(), {{"sa", "001--alpha.md", "Alpha", "First."}});
  const std::string before = readBytes(dir.path() / "project.json");
  auto o = openProject(dir.path());
  ASSERT_TRUE(o);
  (void)o->state.reset();
  // The whole message is compared, including the singular wording for one folder; the plural form
  // is checked further down.
  const std::string one =
      "Refusing to save project.json: in-memory state has 0 chapters and 0 scenes, but 1 chapter "
      "directory exists on disk. This indicates the editor state was reset without closing the "
      "project (HMR in dev, or a crash-recovery regression). Close the app and reopen the project "
      "to recover.";
  // Both functions go through a pointer, which carries no default arguments, so the third one is
  // spelled out here though the direct call below omits it.
  for (auto save : {saveProjectJson, saveProject}) {
    SaveReport report = save(o->folder(), o->state, {});
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error->message, one);
  }
  EXPECT_EQ(readBytes(dir.path() / "project.json"), before);
  // With d beside c the guard counts two. The loose file and the _unassigned folder are added to
  // show that neither counts as a chapter folder.
  fs::create_directories(dir.path() / "content/body/d");
  writeBytes(dir.path() / "content/body/loose.md", "x");
  fs::create_directories(dir.path() / "content/body/_unassigned");
  SaveReport report = saveProjectJson(o->folder(), o->state);
  ASSERT_FALSE(report.ok());
  EXPECT_NE(report.error->message.find("but 2 chapter directories exist on disk."),
            std::string::npos);
  EXPECT_EQ(readBytes(dir.path() / "project.json"), before);
}

TEST(ProjectFormatSave, CollidingCharacterNamesGetSuffixes) {
  ScratchDir dir;
  writeChapterProject(dir.path(), {{"sa", "001--alpha.md", "Alpha", "First."}});
  // Two names share the slug "new-character". The other three have no slug and fall back to
  // "character", so the five records compete for two base names.
  const std::vector<std::pair<std::string, std::string>> files = {{"a.json", "New Character"},
                                                                  {"b.json", "New Character"},
                                                                  {"c.json", "Михаил"},
                                                                  {"d.json", "李"},
                                                                  {"e.json", ""}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    writeBytes(dir.path() / "reference/characters" / files[i].first,
               R"({"id": "ch)" + std::to_string(i) + R"(", "name": ")" + files[i].second + R"("})");
  }
  writeBytes(dir.path() / "reference/locations/x.json", R"({"id": "l1", "name": "???"})");
  ASSERT_EQ(checkProject(dir.str(), true).exitCode, 0);
  EXPECT_EQ(filesIn(dir.path() / "reference/characters"),
            (std::vector<std::string>{"character-2.json", "character-3.json", "character.json",
                                      "new-character-2.json", "new-character.json"}));
  // Five files alone would not prove that nothing was lost; five different ids show that each
  // record still has its own file.
  std::set<std::string> ids;
  for (const auto& name : filesIn(dir.path() / "reference/characters")) {
    ids.insert(OrderedJson::parse(readBytes(dir.path() / "reference/characters" / name))["id"]);
  }
  EXPECT_EQ(ids.size(), files.size()) << "no record overwrote another";
  EXPECT_EQ(filesIn(dir.path() / "reference/locations"), std::vector<std::string>{"location.json"});
  // A second resave changes no name.
  ASSERT_EQ(checkProject(dir.str(), true).exitCode, 0);
  EXPECT_EQ(filesIn(dir.path() / "reference/characters").size(), 5u);
}

TEST(ProjectFormatSave, FilesThatFailedToLoadAreNeverWrittenOverOrRemoved) {
  ScratchDir dir;
  writeChapterProject(dir.path(), {{"sa", "001--a.md", "A", "First."},
                                   {"sb", "002--b.md", "B", "Second."},
                                   {"sc", "003--c.md", "C", "Third."}});
  // The front matter is fine, but the text holds bytes that are not valid UTF-8. The next two
  // files fail in other ways, with an unclosed YAML list and JSON that breaks off.
  const std::string bad = "---\nid: sb\ntitle: B\n---\n\nBroken \xFF\xFE text\n";
  writeBytes(dir.path() / "content/body/c/002--b.md", bad);
  writeBytes(dir.path() / "content/body/_unassigned/001--u.md", "---\nid: [unclosed\n---\nx\n");
  writeBytes(dir.path() / "reference/characters/anna.json", "{\"name\": \"Anna\",");
  const std::string badUnassigned = readBytes(dir.path() / "content/body/_unassigned/001--u.md");

  auto o = openProject(dir.path());
  ASSERT_TRUE(o);
  const LoadReport& report = o->loaded.report;
  ASSERT_EQ(report.unreadableFiles.size(), 3u);
  EXPECT_EQ(report.unreadableFiles[0].path, "content/body/c/002--b.md");
  EXPECT_NE(report.unreadableFiles[0].message.find("Failed to load scene file: c/002--b.md"),
            std::string::npos);
  // Just sa and sc reach the state; the broken chapter scene and the broken unassigned one are
  // left out.
  EXPECT_EQ(o->state.manuscript().scenes.size(), 2u);

  // A now takes the name the unreadable file has: it must pick another one.
  ASSERT_TRUE(o->state.updateScene("sa", {{"title", "B"}}).ok());
  // In memory the order is now sc, sa, since sb is unknown there. A titled "B" at order 1 wants
  // 002--b.md, which is the unreadable file's name, and so ends up as 002--b-2.md.
  ASSERT_TRUE(o->state.reorderScenes("sc", "sa").ok());
  ASSERT_TRUE(o->state.addScene(std::nullopt).ok()); // an unassigned scene beside the bad one
  SaveReport saved = saveProject(o->folder(), o->state);
  ASSERT_TRUE(saved.ok()) << saved.error->message;
  EXPECT_EQ(readBytes(dir.path() / "content/body/c/002--b.md"), bad);
  EXPECT_EQ(readBytes(dir.path() / "content/body/_unassigned/001--u.md"), badUnassigned);
  EXPECT_EQ(readBytes(dir.path() / "reference/characters/anna.json"), "{\"name\": \"Anna\",");
  EXPECT_EQ(filesIn(dir.path() / "content/body/c"),
            (std::vector<std::string>{"001--c.md", "002--b-2.md", "002--b.md", "_meta.yaml"}));
  const auto manifest = OrderedJson::parse(readBytes(dir.path() / "project.json"));
  const OrderedJson& children = manifest["structure"]["body"][0]["children"][0]["children"];
  // The manifest has one entry more than the state has scenes in this chapter, because the
  // unreadable scene's entry is carried over from the load.
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0]["file"], "001--c.md");
  EXPECT_EQ(children[1]["file"], "002--b.md") << "the unreadable scene keeps its entry and place";
  EXPECT_EQ(children[2]["file"], "002--b-2.md");
  // The broken file and the new unassigned scene sit side by side.
  EXPECT_EQ(filesIn(dir.path() / "content/body/_unassigned").size(), 2u);

  // The next open tries the file again and reports it again.
  auto again = openProject(dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->loaded.report.unreadableFiles.size(), 3u);
}

TEST(ProjectFormatSave, CleanUpRemovesOnlyStaleCopiesOfScenes) {
  ScratchDir dir;
  writeChapterProject(dir.path(), {{"sa", "001--a.md", "A", "First."}});
  writeBytes(dir.path() / "content/body/c/notes.md", "My own notes, not a scene.\n");
  // This stray carries the id of a scene the project already has in 001--a.md, which marks it as
  // an old copy. The notes file has no front matter and so can't be matched to a scene.
  writeBytes(dir.path() / "content/body/c/009--old-copy.md", sceneFile("sa", "A", "Older text."));
  auto o = openProject(dir.path());
  ASSERT_TRUE(o);
  EXPECT_EQ(o->loaded.report.warnings.size(), 2u) << "both strays are reported";
  // The edit gives saveDirty something to write; the clean-up is checked as part of that save.
  ASSERT_TRUE(o->state.updateSceneContent("sa", "<p>Newer.</p>").ok());
  SaveReport saved = saveDirty(o->folder(), o->state);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.removed, std::vector<std::string>{"content/body/c/009--old-copy.md"});
  EXPECT_EQ(filesIn(dir.path() / "content/body/c"),
            (std::vector<std::string>{"001--a.md", "_meta.yaml", "notes.md"}));
}

TEST(ProjectFormatSave, OneDirtySceneWritesOnlyItsFileAndTheManifest) {
  ScratchDir dir;
  // The test works on a copy because saving would change the fixture itself.
  fs::copy(fixture("complete"), dir.path(), fs::copy_options::recursive);
  auto o = openProject(dir.path());
  ASSERT_TRUE(o);
  ASSERT_TRUE(o->state.updateSceneContent("scene-storm-000000001", "<p>Only the wind.</p>").ok());
  SaveReport saved = saveDirty(o->folder(), o->state);
  ASSERT_TRUE(saved.ok());
  // The exact list also rules out a rewrite of the chapter's _meta.yaml or of other scenes, and it
  // puts the manifest after the scene file.
  EXPECT_EQ(saved.written,
            (std::vector<std::string>{"content/body/chapter-one-the-storm/001--the-storm-breaks.md",
                                      "project.json"}));
  EXPECT_TRUE(saved.removed.empty());
  EXPECT_FALSE(o->state.dirty().isDirty);
  // Searching from the closing front matter line onward shows that the new text is the start of
  // the body, with nothing of the old text before it.
  EXPECT_NE(readBytes(dir.path() / "content/body/chapter-one-the-storm/001--the-storm-breaks.md")
                .find("\n---\n\nOnly the wind.\n"),
            std::string::npos);
}

TEST(ProjectFormatSave, ReorderedSectionsFollowTheirNames) {
  ScratchDir dir;
  fs::copy(fixture("complete"), dir.path(), fs::copy_options::recursive);
  auto o = openProject(dir.path());
  ASSERT_TRUE(o);
  // The dedication takes the title page's place at the front, so both section files are
  // renumbered.
  ASSERT_TRUE(o->state
                  .reorderSections(model::SectionCategory::Front, "sect-dedication-00001",
                                   "sect-title-000000001")
                  .ok());
  SaveReport saved = saveProject(o->folder(), o->state);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(filesIn(dir.path() / "content/frontMatter"),
            (std::vector<std::string>{"001--dedication.md", "002--title-page.md"}));
  // The name alone could be right with the wrong text under it, so the content is checked as well.
  EXPECT_NE(readBytes(dir.path() / "content/frontMatter/001--dedication.md").find("For my father."),
            std::string::npos);
  auto again = openProject(dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->state.manuscript().frontMatter[0].type, "dedication");
}

TEST(ProjectFormatSave, NewChaptersAndScenesGetFoldersAndFiles) {
  ScratchDir dir;
  writeChapterProject(dir.path(), {{"sa", "001--alpha.md", "Alpha", "First."}});
  fs::create_directories(dir.path() / "content/body/epilogue"); // already there, not a chapter
  writeBytes(dir.path() / "content/body/epilogue/keep.txt", "x");
  auto o = openProject(dir.path());
  ASSERT_TRUE(o);
  // No title is set here, and the folder name comes out as "epilogue" plus a suffix, because a
  // folder of that name is on disk even though the manifest doesn't list it.
  auto added = o->state.addChapter(std::nullopt, "epilogue");
  ASSERT_TRUE(added.ok());
  auto scene = o->state.addScene(added.value);
  ASSERT_TRUE(scene.ok());
  ASSERT_TRUE(o->state.updateScene(scene.value, {{"title", "Café Noir"}}).ok());
  SaveReport saved = saveDirty(o->folder(), o->state);
  ASSERT_TRUE(saved.ok()) << saved.error->message;
  // A new chapter comes with its first scene; the added one follows it.
  EXPECT_EQ(filesIn(dir.path() / "content/body/epilogue-2"),
            (std::vector<std::string>{"001--untitled.md", "002--caf-noir.md", "_meta.yaml"}));
  EXPECT_EQ(readBytes(dir.path() / "content/body/epilogue/keep.txt"), "x");
  auto again = openProject(dir.path());
  ASSERT_TRUE(again);
  // The file name lost the é, so the full title has to come back from the file's contents and not
  // from its name.
  EXPECT_EQ(again->state.findScene(scene.value)->title, "Café Noir");
  EXPECT_EQ(again->state.findChapter(added.value)->chapterType, "epilogue");
  EXPECT_EQ(treeOf(dir.path() / "content/body/c"),
            (std::vector<std::string>{"001--alpha.md", "_meta.yaml"}));
}

} // namespace
} // namespace folio::storage
