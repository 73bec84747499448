// Loading a project folder: a hand-written project in the exact format loads with every field,
// an unchanged project saves back byte for byte (but for the fields a save updates), and the
// loader's defaults, diagnostics, timings and image paths.

#include "storage/project_check.h"
#include "storage/project_loader.h"
#include "storage/project_writer.h"
#include "storage_test_support.h"

#include "editing/editor_state.h"

#include <gtest/gtest.h>

#include <map>

namespace folio::storage {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;
using Json = nlohmann::json;

// FOLIO_FIXTURES_DIR comes from the build. Tests that open a project work on a copy, because
// opening and saving would change the fixture itself.
fs::path fixture(const std::string& name) {
  return fs::path(FOLIO_FIXTURES_DIR) / "project_format" / name;
}

// Copies what is inside the fixture folder into the target, so project.json lands directly in it.
void copyFixture(const std::string& name, const fs::path& to) {
  fs::copy(fixture(name), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

/// Every regular file below `dir` with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& dir) {
  // Folders are left out, so an empty folder such as assets/ornaments does not count as a
  // difference. Tests that care about one check for it separately.
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      out[fs::relative(entry.path(), dir).generic_string()] = readBytes(entry.path());
  }
  return out;
}

/// project.json without its top-level "modified" line.
std::string withoutModified(std::string projectJson) {
  // The newline and exactly two spaces tie the match to the top level of the file; a "modified"
  // key nested deeper has more indentation and is not touched.
  const std::string key = "\n  \"modified\": \"";
  const auto start = projectJson.find(key);
  if (start == std::string::npos)
    return projectJson;
  // The search starts one past the match, because the match itself begins with a newline. That
  // first newline is erased and the closing one kept, so the neighbouring lines remain separate.
  const auto end = projectJson.find('\n', start + 1);
  projectJson.erase(start, end - start);
  return projectJson;
}

/// Compares two trees: equal except project.json's `modified` and the files that opening
/// adds (the load timings).
void expectSameExceptSaveFields(const std::map<std::string, std::string>& before,
                                std::map<std::string, std::string> after) {
  // The map was passed by value, so the caller's copy keeps this entry. Erasing does nothing when
  // the file was not written.
  after.erase("reference/load-timings.json");
  // Equal sizes plus every old path being found below mean that no file was added either. Being in
  // a helper, a failing ASSERT returns from here only and the calling test goes on.
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [path, bytes] : before) {
    ASSERT_TRUE(after.count(path)) << path;
    if (path == "project.json") {
      EXPECT_EQ(withoutModified(after[path]), withoutModified(bytes));
      EXPECT_NE(after[path], bytes) << "modified is the time of the write";
    } else {
      EXPECT_EQ(after[path], bytes) << path;
    }
  }
}

// Keeps the two halves of an open project together: the loaded folder that a save needs as its
// first argument, and the editor state it writes from.
struct Opened {
  LoadedProject loaded;
  editing::EditorState state;
};

// Returns null when the load fails, so callers have to assert the pointer before using it. ASSERT
// macros cannot be used here because the function returns a value, hence EXPECT followed by an
// explicit return.
std::unique_ptr<Opened> openProject(const fs::path& dir) {
  auto loaded = loadProjectFolder(dir.string());
  EXPECT_TRUE(loaded.ok()) << (loaded ? "" : loaded.error().message);
  if (!loaded)
    return nullptr;
  auto opened = std::make_unique<Opened>(Opened{std::move(loaded.value()), editing::EditorState()});
  EXPECT_TRUE(opened->state.loadProject(opened->loaded.data).ok());
  return opened;
}

// Every field is checked against a value that differs from a default or is easy to lose: zeroes,
// nulls, empty text, unknown keys and strings that look like other types.
TEST(ProjectFormatLoad, HandWrittenFixtureLoadsEveryField) {
  ScratchDir dir;
  copyFixture("complete", dir.path());
  auto opened = openProject(dir.path());
  ASSERT_TRUE(opened);
  const LoadReport& report = opened->loaded.report;
  EXPECT_TRUE(report.clean());
  // The message is evaluated only when the check fails, so front() is reached only with at least
  // one warning in the list.
  EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
  const editing::EditorState& s = opened->state;
  const model::Manuscript& m = s.manuscript();

  // Identity.
  EXPECT_EQ(m.project.projectId, "proj-lighthouse-0000001");
  EXPECT_EQ(m.project.projectTitle, "The Lighthouse Keeper");
  EXPECT_EQ(m.project.projectSubtitle, "A Novel");
  EXPECT_EQ(m.project.projectAuthor, "Mara Quill");
  EXPECT_FALSE(m.project.projectGenre);
  EXPECT_EQ(m.project.trimSize, "6x9");
  EXPECT_TRUE(m.project.facingPages);
  EXPECT_TRUE(m.project.showSceneNumbers);
  EXPECT_EQ(m.project.sceneHeaderOrder, (std::vector<std::string>{"title", "pov"}));
  ASSERT_TRUE(m.project.sceneHeaderVisibility);
  // Order and visibility are separate settings: "pov" keeps its place in sceneHeaderOrder although
  // it is hidden.
  EXPECT_FALSE(m.project.sceneHeaderVisibility->at("pov"));
  ASSERT_TRUE(m.project.projectLabels);
  EXPECT_EQ(m.project.projectLabels->part, "Book");

  // Settings.
  EXPECT_EQ(s.viewSettings().sidebarWidth, 320);
  EXPECT_TRUE(s.viewSettings().sidebarCollapsed);
  EXPECT_EQ(s.viewSettings().collapsedPartIds,
            (std::vector<std::string>{"part-two-00000000000001"}));
  EXPECT_FALSE(s.viewSettings().expandedNavGroup) << "a stored null stays null";
  EXPECT_TRUE(s.viewSettings().typewriterScrolling);
  EXPECT_EQ(s.viewSettings().focusHighlight, "sentence");
  EXPECT_FALSE(s.projectSettings().continuousScrollEnabled);
  EXPECT_TRUE(s.projectSettings().sceneMarkersEnabled);
  EXPECT_FALSE(s.projectSettings().cloudSync);
  EXPECT_TRUE(s.projectSettings().cloudSyncWarningSnoozed);
  EXPECT_TRUE(s.projectSettings().skipAnalysisCostConfirm);
  EXPECT_EQ(s.projectSettings().proofreadDisabledCategories,
            (std::vector<std::string>{"passive-voice"}));
  EXPECT_EQ(s.projectSettings().aiResults["voice"]["profile"], "lyrical");
  EXPECT_EQ(s.projectSettings().aiResults["blurbs"][0], "A keeper, a storm, a secret.");
  ASSERT_TRUE(s.projectSettings().autoBackup);
  EXPECT_EQ(s.projectSettings().autoBackup->intervalMinutes, 15);
  EXPECT_EQ(s.projectSettings().customOrnaments[0]["id"], "orn-anchor");
  EXPECT_EQ(s.selection().activeChapterId, "chap-one-000000000001");
  EXPECT_EQ(s.selection().activeSceneId, "scene-storm-000000001");

  // Parts and chapters in narrative order.
  ASSERT_EQ(m.parts.size(), 2u);
  EXPECT_EQ(m.parts[0].title, "The Coast");
  EXPECT_EQ(m.parts[0].createdAt, "2024-01-02T08:00:00.000Z");
  // Keys without a field of their own land in extra with their JSON type intact, so that a save
  // can write them back.
  EXPECT_EQ(m.parts[0].extra["collapsedInOutline"], true);
  EXPECT_EQ(m.parts[1].title, "The Island");
  ASSERT_EQ(m.chapters.size(), 3u);
  // The prologue comes first although it belongs to no part; narrative order follows the manifest
  // and does not group by part.
  const model::Chapter& prologue = m.chapters[0];
  EXPECT_EQ(prologue.id, "chap-prologue-0000001");
  EXPECT_FALSE(prologue.partId);
  EXPECT_EQ(prologue.chapterType, "prologue");
  EXPECT_EQ(prologue.status, "revised");
  EXPECT_EQ(prologue.pov, "Anna");
  EXPECT_EQ(prologue.dirname, "prologue");
  const model::Chapter& one = m.chapters[1];
  EXPECT_EQ(one.title, "Chapter One: The Storm!");
  EXPECT_EQ(one.partId, "part-one-000000000001");
  EXPECT_EQ(one.timelineDate, "1899-11-02");
  EXPECT_EQ(one.tensionPlot[1]["tension"], 0.5);
  EXPECT_EQ(one.characterTracking["Anna"]["arc"], "rising");
  // Zero is a stored value here and must not be mistaken for an absent one.
  EXPECT_EQ(one.styleConsistency, 0.0);
  EXPECT_EQ(one.ornamentOverrides["chapterHeading"], "orn-anchor");
  EXPECT_EQ(one.extra["moodColor"], "teal");
  EXPECT_EQ(one.createdAt, "2024-01-03T08:00:00.000Z");
  const model::Chapter& night = m.chapters[2];
  EXPECT_EQ(night.synopsis, "The lamp fails.\nAnna climbs the tower in the dark.");
  EXPECT_EQ(night.arcSummary, "Anna faces the dark alone.");
  EXPECT_EQ(night.pacing["label"], "brisk");
  EXPECT_EQ(night.continuityFlags[0]["severity"], "low");
  EXPECT_EQ(night.continuityFacts[0], "The lamp needs oil every six hours.");
  EXPECT_EQ(night.narrativeVoice["tense"], "past");
  EXPECT_EQ(night.tone.size(), 2u);
  EXPECT_EQ(night.pacingClassification, "fast");
  EXPECT_EQ(night.styleConsistency, 0.85);
  EXPECT_EQ(night.anomalies[0]["kind"], "tense-shift");
  EXPECT_EQ(night.chapterStyleSummary, "Short sentences.");
  EXPECT_EQ(night.lastAnalyzedAt, "2024-03-01T10:00:00.000Z");
  EXPECT_EQ(night.previousAnalysis["arcSummary"], "Earlier take.");

  // Scenes.
  ASSERT_EQ(m.scenes.size(), 5u);
  const model::Scene* arrival = s.findScene("scene-arrival-0000001");
  ASSERT_TRUE(arrival);
  EXPECT_EQ(arrival->chapterId, "chap-prologue-0000001");
  EXPECT_EQ(arrival->order, 0);
  EXPECT_EQ(arrival->filename, "001--arrival.md");
  EXPECT_EQ(arrival->synopsis, "Anna reaches the island.");
  EXPECT_EQ(arrival->status, "revised");
  EXPECT_EQ(arrival->locationId, "loc-lighthouse-000001");
  EXPECT_EQ(arrival->timelineDate, "1899-11-01");
  EXPECT_EQ(arrival->timelineLabel, "Day 1");
  EXPECT_EQ(arrival->characters, (std::vector<std::string>{"char-anna-0000000001"}));
  EXPECT_EQ(arrival->purpose, (std::vector<std::string>{"setup"}));
  EXPECT_EQ(arrival->timelineType, "linear");
  EXPECT_EQ(arrival->chapterSubtitle, "Before");
  ASSERT_TRUE(arrival->headerVisibility);
  EXPECT_TRUE(arrival->headerVisibility->at("title"));
  // A level of 0.0 and, further down, a cursor position of 0 have to arrive as values, not as
  // empty fields.
  EXPECT_EQ(arrival->tensionLevel, 0.0);
  EXPECT_EQ(arrival->narrativeBeats[0]["intensity"], 2);
  EXPECT_EQ(arrival->continuityFlags[0]["issue"], "boat name");
  EXPECT_EQ(arrival->continuityFacts.size(), 1u);
  EXPECT_EQ(arrival->inferredLocation, "Harbour");
  EXPECT_EQ(arrival->inferredDate, "November");
  EXPECT_EQ(arrival->inferredTimelinePosition, "start");
  EXPECT_EQ(arrival->lastAnalyzedAt, "2024-03-01T10:00:00.000Z");
  EXPECT_EQ(arrival->lastAnalyzedContentHash, "abc123");
  EXPECT_EQ(arrival->lastCursorPos, 0);
  EXPECT_EQ(arrival->wordCount, 8);
  // This scene key has no field in the model, so it is kept as raw JSON in extra, in its original
  // order.
  EXPECT_EQ(arrival->extra["headerOrder"], Json::array({"pov", "title"}));
  EXPECT_EQ(arrival->extra["moodColor"], "grey");
  EXPECT_NE(arrival->content.find("<em>slowly</em>"), std::string::npos) << arrival->content;
  EXPECT_NE(arrival->content.find("<strong>fog</strong>"), std::string::npos);

  const model::Scene* storm = s.findScene("scene-storm-000000001");
  EXPECT_EQ(storm->synopsis, "Wind at the glass.\nThe lamp holds.");
  EXPECT_EQ(storm->tensionLevel, 7.5);
  // A scene with neither title nor text is valid and still takes its place as the second scene of
  // its chapter, order 1.
  const model::Scene* untitled = s.findScene("scene-untitled-000001");
  EXPECT_EQ(untitled->order, 1);
  EXPECT_EQ(untitled->title, "");
  EXPECT_EQ(untitled->content, "");
  // These values would turn into a boolean, a null, a date, a comment and a mapping if the YAML
  // were read without regard to quoting or field type. They must all stay plain strings.
  const model::Scene* watch = s.findScene("scene-watch-000000001");
  EXPECT_EQ(watch->title, "No");
  EXPECT_EQ(watch->pov, "null");
  EXPECT_EQ(watch->timelineDate, "2024-01-01");
  EXPECT_EQ(watch->timelineLabel, "#x");
  EXPECT_EQ(watch->chapterSubtitle, "a: b");
  EXPECT_NE(watch->content.find("src=\"assets/images/lamp.png\""), std::string::npos)
      << watch->content;
  // The loose scene has no chapter. It still counts among the five scenes, and its file name has
  // the same numbered form.
  const model::Scene* loose = s.findScene("scene-loose-000000001");
  EXPECT_FALSE(loose->chapterId);
  EXPECT_EQ(loose->filename, "001--loose-ends.md");

  // Sections.
  ASSERT_EQ(m.frontMatter.size(), 2u);
  EXPECT_EQ(m.frontMatter[1].type, "dedication");
  // Orders count from 0 while file names count from 001, so order 1 goes with 002--dedication.md.
  EXPECT_EQ(m.frontMatter[1].order, 1);
  EXPECT_EQ(m.frontMatter[1].filename, "002--dedication.md");
  EXPECT_EQ(m.frontMatter[1].wordCount, 3);
  ASSERT_EQ(m.backMatter.size(), 1u);
  EXPECT_EQ(m.backMatter[0].category, model::SectionCategory::Back);
  EXPECT_EQ(m.backMatter[0].createdAt, "2024-01-02T08:00:00.000Z");

  // Side files, as ordered JSON with their names.
  std::map<std::string, SideKind> side;
  // Collected by path, because the order in which side files are found does not matter; path and
  // kind together do.
  for (const SideFile& f : opened->loaded.folder.sideFiles)
    side[f.path] = f.kind;
  const std::map<std::string, SideKind> expected = {
      {"reference/characters/anna.json", SideKind::Character},
      {"reference/locations/lighthouse.json", SideKind::Location},
      {"reference/relationships.json", SideKind::Relationships},
      {"reference/comments.json", SideKind::Comments},
      {"reference/story-bible.json", SideKind::StoryBible},
      {"reference/dictionary.json", SideKind::Dictionary},
      {"reference/ai-suggestions.json", SideKind::AiSuggestions},
      {"reference/proofread-cache.json", SideKind::ProofreadCache},
      {"styles/tmpl-mine.json", SideKind::StyleTemplate},
      {"knowledge/notebook/research-note-abc123.json", SideKind::NotebookItem},
      {"knowledge/chat/chat-abcdefgh.json", SideKind::ChatConversation}};
  EXPECT_EQ(side, expected);
  for (const SideFile& f : opened->loaded.folder.sideFiles) {
    if (f.kind == SideKind::Character) {
      // back() is the value of the last key as written in the file. It is "teal" only if reading
      // kept the key order instead of sorting the keys.
      EXPECT_EQ(f.value.back(), "teal") << "key order kept";
    }
  }

  // Timings of this load.
  for (const char* phase :
       {"readInterruptedTxn", "readProjectJson", "loadNewFormat", "loadCharacters", "loadLocations",
        "loadStyles", "loadProofreadCache"}) {
    EXPECT_TRUE(report.phases.contains(phase)) << phase;
  }
  // Four reads for five scenes: the loose scene belongs to no chapter and so appears in no chapter
  // record.
  const OrderedJson diag = summarizeLoadNewFormatDiag(report.chapterRecords);
  EXPECT_EQ(diag["chapterCount"], 3);
  EXPECT_EQ(diag["sceneReadCount"], 4);
}

// Separates the two ways of saving: saveDirty writes nothing when nothing was edited, while
// saveProject still rewrites project.json with a new time.
TEST(ProjectFormatLoad, SaveOfAnUnchangedProjectChangesOnlyWhatASaveUpdates) {
  ScratchDir dir;
  copyFixture("complete", dir.path());
  // Taken before opening, so anything that the load or finishLoad changes in existing files would
  // show up as well.
  const auto before = filesOf(dir.path());
  auto opened = openProject(dir.path());
  ASSERT_TRUE(opened);
  finishLoad(opened->loaded);

  SaveReport dirty = saveDirty(opened->loaded.folder, opened->state);
  EXPECT_TRUE(dirty.ok());
  EXPECT_TRUE(dirty.written.empty()) << "nothing is dirty after a load";

  SaveReport saved = saveProject(opened->loaded.folder, opened->state);
  ASSERT_TRUE(saved.ok()) << saved.error->message;
  // Only files whose bytes differ are listed. The scenes and side files came out identical, which
  // leaves the manifest with its new time.
  EXPECT_EQ(saved.written, std::vector<std::string>{"project.json"});
  EXPECT_TRUE(saved.removed.empty());
  expectSameExceptSaveFields(before, filesOf(dir.path()));
  EXPECT_TRUE(fs::is_directory(dir.path() / "assets/ornaments"));
  EXPECT_TRUE(fs::exists(dir.path() / "reference/load-timings.json"));
}

// The resave lists 23 files as written, although their bytes equal the old ones. This proves that
// the writer reproduces the canonical form, rather than that it skipped the work.
TEST(ProjectFormatLoad, ResaveOfACanonicalProjectIsByteIdentical) {
  ScratchDir dir;
  copyFixture("complete", dir.path());
  const auto before = filesOf(dir.path());
  CheckResult result = checkProject(dir.str(), true);
  ASSERT_EQ(result.exitCode, 0) << result.report.dump(2);
  EXPECT_EQ(result.report["resave"]["written"].size(), 23u) << result.report["resave"].dump(2);
  EXPECT_TRUE(result.report["resave"]["removed"].empty());
  expectSameExceptSaveFields(before, filesOf(dir.path()));
}

// Without resave a check is read-only: no timings file, no asset folders, no new time in the
// manifest.
TEST(ProjectFormatLoad, CheckReportsCountsAndWritesNothing) {
  ScratchDir dir;
  copyFixture("complete", dir.path());
  const auto before = filesOf(dir.path());
  CheckResult result = checkProject(dir.str(), false);
  EXPECT_EQ(result.exitCode, 0);
  const OrderedJson& r = result.report;
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["counts"]["chapters"], 3);
  EXPECT_EQ(r["counts"]["scenes"], 5);
  EXPECT_EQ(r["counts"]["unassignedScenes"], 1);
  EXPECT_EQ(r["counts"]["parts"], 2);
  EXPECT_EQ(r["counts"]["frontMatter"], 2);
  EXPECT_EQ(r["counts"]["sideFiles"]["character"], 1);
  EXPECT_TRUE(r["unreadableFiles"].empty());
  EXPECT_TRUE(r["rejectedPaths"].empty());
  EXPECT_TRUE(r["timings"].contains("loadNewFormat"));
  EXPECT_TRUE(r["timings"]["loadNewFormat_diag"].is_object());
  EXPECT_EQ(filesOf(dir.path()), before);
  // filesOf sees only files, so a newly made empty folder would slip past the comparison above.
  EXPECT_FALSE(fs::exists(dir.path() / "assets"));
}

// The file name is built from position and title, so a new title moves the scene from
// 001--arrival.md to 001--landfall.md. The manifest names that file and has to be written with it.
TEST(ProjectFormatLoad, EditingASceneKeepsUnknownKeysAndRenamesItsFile) {
  ScratchDir dir;
  copyFixture("complete", dir.path());
  auto opened = openProject(dir.path());
  ASSERT_TRUE(opened);
  ASSERT_TRUE(opened->state.updateScene("scene-arrival-0000001", {{"title", "Landfall"}}).ok());
  SaveReport saved = saveDirty(opened->loaded.folder, opened->state);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.written,
            (std::vector<std::string>{"content/body/prologue/001--landfall.md", "project.json"}));
  EXPECT_EQ(saved.removed, std::vector<std::string>{"content/body/prologue/001--arrival.md"});
  const std::string text = readBytes(dir.path() / "content/body/prologue/001--landfall.md");
  // Read from the fixture, because the save has already removed the old file from the copy.
  const std::string original =
      readBytes(fixture("complete") / "content/body/prologue/001--arrival.md");
  std::string expected = original;
  // 14 is the length of "title: Arrival". The expected text is the original with two lines
  // replaced, so any other change to the file, unknown keys included, makes the comparison fail.
  expected.replace(expected.find("title: Arrival"), 14, "title: Landfall");
  // The edit stamps the scene with the current time, which the test cannot know beforehand, so it
  // is taken from the state.
  const auto modifiedAt = opened->state.findScene("scene-arrival-0000001")->modifiedAt;
  // 36 is the length of the old line including its quotes. If the text were not found, replace
  // would throw.
  expected.replace(expected.find("modified: '2024-03-04T09:30:00.000Z'"), 36,
                   "modified: '" + modifiedAt + "'");
  EXPECT_EQ(text, expected);
  const std::string manifest = readBytes(dir.path() / "project.json");
  EXPECT_NE(manifest.find("\"file\": \"001--landfall.md\""), std::string::npos);
  EXPECT_FALSE(opened->state.dirty().isDirty);
}

// Goes through a full resave before opening, so a writer that leaves out zeroes or nulls as if
// they were empty would be caught here.
TEST(ProjectFormatLoad, ZeroesSurviveASaveAndReload) {
  ScratchDir dir;
  copyFixture("complete", dir.path());
  ASSERT_EQ(checkProject(dir.str(), true).exitCode, 0);
  auto opened = openProject(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->state.findScene("scene-arrival-0000001")->tensionLevel, 0.0);
  EXPECT_EQ(opened->state.findScene("scene-arrival-0000001")->lastCursorPos, 0);
  EXPECT_EQ(opened->state.findChapter("chap-one-000000000001")->styleConsistency, 0.0);
  EXPECT_FALSE(opened->state.viewSettings().expandedNavGroup);
}

/// A small project written by hand: one chapter in content/body/<dir> per entry.
void writeProject(const fs::path& root, const std::string& settings, const std::string& body) {
  // Settings and body are pasted in as raw JSON and must be valid on their own. Only project.json
  // is written; the caller creates the folders and files that the body names.
  writeBytes(root / "project.json", "{\"id\": \"p\", \"title\": \"T\", \"settings\": " + settings +
                                        ", \"structure\": {\"frontMatter\": [], \"body\": " + body +
                                        ", \"backMatter\": []}}");
}

TEST(ProjectFormatLoad, DefaultsOfAMinimalProject) {
  ScratchDir dir;
  writeProject(dir.path(), "{}",
               R"([{"type": "chapter", "id": "c1", "dir": "the-long-night", "children": []}])");
  // The folder is there but has no _meta.yaml, so the title is made from its name: the-long-night
  // becomes "The Long Night". Id and position come from the manifest.
  fs::create_directories(dir.path() / "content/body/the-long-night");
  auto opened = openProject(dir.path());
  ASSERT_TRUE(opened);
  const editing::EditorState& s = opened->state;
  ASSERT_EQ(s.manuscript().chapters.size(), 1u);
  EXPECT_EQ(s.manuscript().chapters[0].title, "The Long Night");
  EXPECT_EQ(s.manuscript().chapters[0].id, "c1");
  EXPECT_EQ(s.manuscript().chapters[0].status, "draft");
  EXPECT_EQ(opened->loaded.report.warnings.size(), 1u);
  EXPECT_TRUE(opened->loaded.report.clean()) << "a missing _meta.yaml is made up, not an error";
  // An absent key gives the default "body", whereas the stored null of the complete fixture stays
  // null.
  EXPECT_EQ(s.viewSettings().expandedNavGroup, "body");
  EXPECT_EQ(s.project().trimSize, "5.5x8.5");
  ASSERT_EQ(s.manuscript().parts.size(), 1u) << "chapters without parts go into one new part";
  EXPECT_EQ(s.manuscript().parts[0].title, "Part One");

  SaveReport saved = saveProject(opened->loaded.folder, opened->state);
  ASSERT_TRUE(saved.ok());
  const OrderedJson manifest = OrderedJson::parse(readBytes(dir.path() / "project.json"));
  // Compared as one string, so the key order counts too. Defaults are written for some settings,
  // such as trimSize and cloudSync, but not for expandedNavGroup.
  EXPECT_EQ(
      manifest["settings"].dump(),
      R"({"ai":{"mode":"passive"},"trimSize":"5.5x8.5","activeChapterId":"c1","activeTemplateId":"builtin-classic","cloudSync":true})");
  EXPECT_FALSE(manifest["settings"].contains("expandedNavGroup"));
  // The part made up at load time is now part of the saved structure, with the chapter moved
  // inside it and its folder name unchanged.
  EXPECT_EQ(manifest["structure"]["body"][0]["type"], "part");
  EXPECT_EQ(manifest["structure"]["body"][0]["children"][0]["dir"], "the-long-night");
}

// Twelve chapters with known times, so that the ranks, the cut to ten entries and the order of
// ties can be worked out by hand.
TEST(ProjectFormatLoad, DiagnosticsSummaryUsesNearestRank) {
  // No records give null rather than an object full of zeroes, and there is no rank to compute for
  // an empty list.
  EXPECT_TRUE(summarizeLoadNewFormatDiag({}).is_null());
  std::vector<ChapterLoadRecord> records;
  for (int i = 1; i <= 12; ++i) {
    ChapterLoadRecord r;
    r.dir = "c" + std::to_string(i);
    // Chapters c1 to c11 take 1 to 11 ms, and c12 takes 5 ms like c5.
    r.totalMs = i == 12 ? 5 : i; // 1..11 and a tie with 5
    // Read times cycle through 1, 2 and 0 ms, and only the read in c4 is marked as failed.
    r.sceneReads.push_back({r.dir + "/a.md", static_cast<double>(i % 3), i == 4});
    records.push_back(r);
  }
  const OrderedJson d = summarizeLoadNewFormatDiag(records);
  EXPECT_EQ(d["chapterCount"], 12);
  EXPECT_EQ(d["sceneReadCount"], 12);
  // Sorted totals: 1 2 3 4 5 5 6 7 8 9 10 11; median = index ceil(6)-1 = 5 → 5; p95 = index
  // ceil(11.4)-1 = 11 → 11.
  EXPECT_EQ(d["chapterStats"]["medianMs"], 5);
  EXPECT_EQ(d["chapterStats"]["p95Ms"], 11);
  EXPECT_EQ(d["chapterStats"]["maxMs"], 11);
  // Ten of the twelve are kept, which drops the fastest two, c1 and c2.
  ASSERT_EQ(d["slowestChapters"].size(), 10u);
  EXPECT_EQ(d["slowestChapters"][0]["dir"], "c11");
  // Ties keep input order: c5 before c12.
  EXPECT_EQ(d["slowestChapters"][6]["dir"], "c5");
  EXPECT_EQ(d["slowestChapters"][7]["dir"], "c12");
  // The failed read in c4 took 1 ms and only four reads took longer, so it belongs near the top of
  // the list. The key is present only on reads that failed, so exactly one entry carries it.
  int failed = 0;
  for (const auto& read : d["slowestSceneReads"]) {
    if (read.contains("failed")) {
      ++failed;
      EXPECT_EQ(read["failed"], true);
    }
  }
  EXPECT_EQ(failed, 1);
}

TEST(ProjectFormatLoad, TimingsFileKeepsTheLastTwentyRowsAndMergesBackgroundPhases) {
  ScratchDir dir;
  const fs::path file = dir.path() / "reference/load-timings.json";
  // A damaged timings file must not stop a load from being recorded; its content is given up and a
  // new list started.
  writeBytes(file, "{not json");
  // Writes load-0 to load-22, three rows more than are kept, so load-0, load-1 and load-2 fall off
  // the front.
  for (int i = 0; i < 23; ++i) {
    recordLoadTimings(dir.path(),
                      OrderedJson{{"loadId", "load-" + std::to_string(i)}, {"totalSync", i}});
  }
  // The id already exists, so the new key joins that row instead of adding another. The front row
  // stays load-3, and the last row holds both totalSync 22 and ragIndex_bg 40.
  recordLoadTimings(dir.path(), OrderedJson{{"loadId", "load-22"}, {"ragIndex_bg", 40}});
  const OrderedJson rows = OrderedJson::parse(readBytes(file));
  ASSERT_EQ(rows.size(), kMaxLoadTimingRows);
  EXPECT_EQ(rows.front()["loadId"], "load-3");
  EXPECT_EQ(rows.back()["totalSync"], 22);
  EXPECT_EQ(rows.back()["ragIndex_bg"], 40);
}

TEST(ProjectFormatLoad, ImageSourcesInsideTheProjectBecomeRelative) {
  ScratchDir dir;
  // Links in the temporary path are resolved first, so the root and the image paths built from it
  // share the same spelling.
  const fs::path root = fs::canonical(dir.path());
  // The space is raw in a plain path and has to become %20. In the two URL forms below it is
  // encoded already and must not be encoded again to %2520.
  const std::string abs = root.string() + "/assets/images/a b.png";
  EXPECT_EQ(projectRelativeImageSource(abs, root), "assets/images/a%20b.png");
  EXPECT_EQ(
      projectRelativeImageSource("file://" + root.string() + "/assets/images/a%20b.png", root),
      "assets/images/a%20b.png");
  EXPECT_EQ(projectRelativeImageSource("folio://project/assets/images/a%20b.png", root),
            "assets/images/a%20b.png");
  EXPECT_FALSE(projectRelativeImageSource("/etc/passwd", root));
  // Begins with the project root as text, yet climbs out through "..", so comparing prefixes alone
  // would accept it.
  EXPECT_FALSE(projectRelativeImageSource(root.string() + "/../x.png", root));
  EXPECT_FALSE(projectRelativeImageSource("https://example.com/x.png", root));
  // A source that is relative already gives no result either, which means there is nothing to
  // convert.
  EXPECT_FALSE(projectRelativeImageSource("assets/images/x.png", root));
  EXPECT_FALSE(projectRelativeImageSource("folio://project/../x.png", root));

  writeProject(
      dir.path(), "{}",
      R"([{"type": "chapter", "id": "c1", "dir": "c", "children": [{"type": "scene", "id": "s1", "file": "001--a.md"}]}])");
  // The angle brackets let a Markdown image target contain a space. The second image lies outside
  // the project and has to reach the HTML exactly as written.
  writeBytes(dir.path() / "content/body/c/001--a.md",
             "---\nid: s1\ntitle: A\n---\n\n![](<" + abs + ">)\n\n![](/elsewhere/x.png)\n");
  auto opened = openProject(dir.path());
  ASSERT_TRUE(opened);
  const std::string& html = opened->state.findScene("s1")->content;
  EXPECT_NE(html.find("src=\"assets/images/a%20b.png\""), std::string::npos) << html;
  EXPECT_NE(html.find("src=\"/elsewhere/x.png\""), std::string::npos) << html;
}

// Takes files that a person might have typed, in forms the writer itself does not produce, through
// one resave and checks the canonical bytes that come out.
TEST(ProjectFormatLoad, HandWrittenVariantsLoadAndResaveInCanonicalForm) {
  ScratchDir dir;
  writeProject(dir.path(), R"({"trimSize": "6x9", "ai": {"mode": "active"}})",
               R"([{"type": "chapter", "id": "c1", "dir": "odd", "children": [
                     {"type": "scene", "id": "s1", "file": "scene.md"},
                     {"type": "scene", "id": "s2", "file": "bom.md"}]}])");
  // Holds an older key, tensionCurve, an unquoted date and an id that is not first. The title does
  // not match the folder name "odd", so the resave also renames the folder.
  writeBytes(dir.path() / "content/body/odd/_meta.yaml",
             "title: Storm Tide\nmodified: 2024-01-01T00:00:00Z\nid: c1\ntensionCurve: [1, 2]\n");
  // Windows line ends, a title that looks like a number, a wrong word count and a single value
  // where characters expects a list. The title must stay "1.50" and not shrink to 1.5.
  writeBytes(dir.path() / "content/body/odd/scene.md",
             "---\r\ntitle: 1.50\r\nid: s1\r\nwordCount: 0\r\ncharacters: a\r\n---\r\nHello   "
             "*there*.\r\n");
  // Starts with a UTF-8 byte order mark, which has to be skipped before the front matter marker
  // can be recognised.
  writeBytes(dir.path() / "content/body/odd/bom.md",
             "\xEF\xBB\xBF---\nid: s2\ntitle: Bom\n---\n\nText.\n");
  // Anna.json and anna.json differ only in case, so both names come down to "anna". The test
  // therefore needs a file system that tells the two apart.
  writeBytes(
      dir.path() / "reference/characters/Anna.json",
      R"({"name": "Anna", "id": "a1", "createdAt": "2024-01-01T00:00:00.000Z", "extra": 1})");
  writeBytes(dir.path() / "reference/characters/anna.json",
             R"({"name": "anna", "id": "a2", "confirmed": false})");

  CheckResult result = checkProject(dir.str(), true);
  ASSERT_EQ(result.exitCode, 0) << result.report.dump(2);
  // The folder is now named after the title, tensionCurve is written as tensionPlot, the default
  // status is filled in, and the date keeps its text but gains quotes.
  EXPECT_EQ(readBytes(dir.path() / "content/body/storm-tide/_meta.yaml"),
            "id: c1\ntitle: Storm Tide\nstatus: draft\ntensionPlot:\n  - 1\n  - 2\n"
            "modified: '2024-01-01T00:00:00Z'\n");
  EXPECT_FALSE(fs::exists(dir.path() / "content/body/odd"));
  // The dot drops out of the file name, so "1.50" gives 150, while the quotes keep the title a
  // string. The word count is recomputed as 2, the run of spaces shrinks to one, and the
  // characters value is not written.
  EXPECT_EQ(readBytes(dir.path() / "content/body/storm-tide/001--150.md"),
            "---\nid: s1\ntitle: '1.50'\nstatus: draft\nwordCount: 2\n---\n\nHello *there*.\n");
  // anna.json stays with a2, so a1 moves to the next free name, anna-2.json. Its createdAt is
  // written as created, the unknown key "extra" survives, and type, source and confirmed are
  // filled in.
  EXPECT_EQ(readBytes(dir.path() / "reference/characters/anna-2.json"),
            "{\n  \"id\": \"a1\",\n  \"extra\": 1,\n  \"type\": \"character\",\n"
            "  \"name\": \"Anna\",\n  \"created\": \"2024-01-01T00:00:00.000Z\",\n"
            "  \"source\": \"user-created\",\n  \"confirmed\": true\n}\n");
  EXPECT_EQ(OrderedJson::parse(readBytes(dir.path() / "reference/characters/anna.json"))["name"],
            "anna");
  // The old spelling has to go, or the next load would find the same character twice.
  EXPECT_FALSE(fs::exists(dir.path() / "reference/characters/Anna.json"));

  const OrderedJson manifest = OrderedJson::parse(readBytes(dir.path() / "project.json"));
  // A hand-set mode wins over the default "passive" that a project without settings is given.
  EXPECT_EQ(manifest["settings"]["ai"]["mode"], "active");
  EXPECT_EQ(manifest["structure"]["body"][0]["children"][0]["dir"], "storm-tide");
  // The manifest has to follow both renames, folder and file, or the next load would look for
  // names that are gone.
  EXPECT_EQ(manifest["structure"]["body"][0]["children"][0]["children"][0]["file"], "001--150.md");

  // And what was written reads back to the same records.
  auto opened = openProject(dir.path());
  ASSERT_TRUE(opened);
  // The canonical form must load without a single problem, which closes the circle from
  // hand-written input to written output and back.
  EXPECT_TRUE(opened->loaded.report.clean());
  const model::Scene* scene = opened->state.findScene("s1");
  EXPECT_EQ(scene->title, "1.50");
  EXPECT_EQ(scene->content, "<p>Hello <em>there</em>.</p>");
  EXPECT_EQ(opened->state.findChapter("c1")->tensionPlot, Json::array({1, 2}));
  EXPECT_EQ(opened->state.findScene("s2")->title, "Bom");
  // The number comes from the scene's place in the chapter, so the second scene, once bom.md, is
  // now 002--bom.md.
  EXPECT_EQ(opened->state.findScene("s2")->filename, "002--bom.md");
}

} // namespace
} // namespace folio::storage
