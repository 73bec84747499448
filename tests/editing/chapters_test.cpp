/*
 * Exercises the chapter and part operations of the editor state: adding, deleting, moving,
 * updating and selecting. A test loads a project, calls an operation and checks that the
 * manuscript, the dirty marks and the returned change set agree. Chapters stand in one flat list
 * and point to their part through partId, so position and membership are checked separately.
 * Tables that change the manuscript load the project again for each case, because dirty marks and
 * selection would otherwise carry over.
 */
#include "editor_fixture.h"

#include <gmock/gmock.h>

namespace folio::editing::testing {
namespace {

using ::testing::ElementsAre;

// The expectations rest on the sample project: part P1 holds chapters A and B, part P2 holds C,
// and the scenes are a1, a2, a3, b1, c1 and c2 in that order.
class Chapters : public EditorTest {};

TEST_F(Chapters, AddPartToABookWithoutPartsWrapsTheExistingChapters) {
  ProjectData data = sampleProject();
  // Emptying the part list is not enough: the chapters must lose their partId as well, or they
  // would point to parts that no longer exist.
  data.parts = std::vector<model::Part>{};
  for (auto& c : data.chapters)
    c.partId.reset();
  load(data);

  const auto added = state.addPart();
  ASSERT_TRUE(added.ok());
  const auto& parts = state.manuscript().parts;
  ASSERT_EQ(parts.size(), 2u);
  // The returned id is that of the new part, not of the untitled one that was put in front to hold
  // the old chapters.
  EXPECT_EQ(parts[1].id, added.value);
  EXPECT_EQ(parts[0].order, 0);
  EXPECT_EQ(parts[1].order, 1);
  EXPECT_EQ(parts[0].title, "");

  const auto& chapters = state.manuscript().chapters;
  ASSERT_EQ(chapters.size(), 4u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(chapters[i].partId, parts[0].id);
  const model::Chapter& fresh = chapters[3];
  EXPECT_EQ(fresh.partId, parts[1].id);
  ASSERT_THAT(sceneIds(fresh.id), ::testing::SizeIs(1));
  const std::string freshScene = sceneIds(fresh.id)[0];

  // The old chapters have a new partId, so their metadata is dirty along with the new chapter's.
  // Their text did not change, so the new scene is the one scene marked.
  EXPECT_EQ(state.dirty().dirtyPartIds, IdSet({parts[0].id, parts[1].id}));
  EXPECT_EQ(state.dirty().dirtyChapterMetaIds, IdSet({"A", "B", "C", fresh.id}));
  EXPECT_EQ(dirtyScenes(), IdSet({freshScene}));
  EXPECT_TRUE(state.dirty().isDirty);
  EXPECT_EQ(state.selection().activeChapterId, fresh.id);
  EXPECT_EQ(state.selection().activeSceneId, freshScene);

  EXPECT_TRUE(added.changes.partOrder);
  EXPECT_TRUE(added.changes.chapterOrder);
  EXPECT_TRUE(added.changes.fields.count("activeChapterId"));
  EXPECT_TRUE(added.changes.dirty);
}

TEST_F(Chapters, AddPartAppendsOnePartWithANewChapterAtTheEnd) {
  load();
  const auto added = state.addPart();
  ASSERT_TRUE(added.ok());
  ASSERT_EQ(state.manuscript().parts.size(), 3u);
  EXPECT_EQ(state.manuscript().parts[2].order, 2);
  EXPECT_EQ(state.manuscript().chapters.back().partId, added.value);
  // With parts already present nothing is wrapped: P1 and P2 keep their order values 0 and 1 and
  // stay unmarked.
  EXPECT_EQ(state.dirty().dirtyPartIds, IdSet({added.value}));
  EXPECT_EQ(state.dirty().dirtyChapterMetaIds, IdSet({state.manuscript().chapters.back().id}));
}

TEST_F(Chapters, AddChapterGoesAfterTheLastChapterOfItsTargetPart) {
  struct Case {
    const char* name;
    // When empty, the target is the active chapter's part, then the first part, and no part at all
    // if the book has none.
    std::optional<std::string> partId;
    std::optional<std::string> activeChapter;
    bool withoutParts;
    std::optional<std::string> expectedPart;
    // Zero-based index in the flat list. P1 holds A at 0 and B at 1, so a chapter added to P1
    // lands at 2 and pushes C to 3.
    std::size_t expectedPosition;
  };
  const std::vector<Case> cases = {
      {"given part, before the next part's chapters", "P1", "C", false, "P1", 2},
      {"the active chapter's part", std::nullopt, "C", false, "P2", 3},
      {"the first part without an active chapter", std::nullopt, std::nullopt, false, "P1", 2},
      {"no parts: at the end, outside parts", std::nullopt, std::nullopt, true, std::nullopt, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectData data = sampleProject();
    if (c.withoutParts) {
      data.parts = std::vector<model::Part>{};
      for (auto& ch : data.chapters)
        ch.partId.reset();
    }
    load(data);
    // Selecting comes before adding and must leave no dirty mark on the chapter, since the checks
    // below expect the added one alone.
    ASSERT_TRUE(state.setActiveChapter(c.activeChapter).ok());
    const auto added = state.addChapter(c.partId);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(state.getGlobalChapterIndex(added.value), static_cast<int>(c.expectedPosition));
    const model::Chapter* chapter = state.findChapter(added.value);
    EXPECT_EQ(chapter->partId, c.expectedPart);
    EXPECT_EQ(chapter->chapterType, "chapter");
    ASSERT_EQ(sceneIds(added.value).size(), 1u);
    EXPECT_EQ(state.findScene(sceneIds(added.value)[0])->order, 0);
    EXPECT_EQ(state.selection().activeChapterId, added.value);
    EXPECT_EQ(state.selection().activeSceneId, sceneIds(added.value)[0]);
    EXPECT_EQ(state.dirty().dirtyChapterMetaIds, IdSet({added.value}));
    EXPECT_EQ(dirtyScenes(), IdSet({sceneIds(added.value)[0]}));
  }
}

TEST_F(Chapters, AddChapterRefusesUnknownTypesAndParts) {
  load();
  const auto badType = state.addChapter(std::nullopt, "appendix");
  ASSERT_FALSE(badType.ok());
  EXPECT_EQ(badType.error->code, codes::kInvalidArgument);
  const auto badPart = state.addChapter(std::string("nope"));
  ASSERT_FALSE(badPart.ok());
  EXPECT_EQ(badPart.error->code, codes::kNotFound);
  // Both refusals must leave the book as it was: still three chapters and nothing to save.
  EXPECT_EQ(state.manuscript().chapters.size(), 3u);
  EXPECT_FALSE(state.dirty().isDirty);

  const auto prologue = state.addChapter(std::string("P1"), "prologue");
  ASSERT_TRUE(prologue.ok());
  EXPECT_EQ(state.findChapter(prologue.value)->chapterType, "prologue");
}

TEST_F(Chapters, DeletingTheActiveChapterSelectsTheNextOrThePrevious) {
  struct Case {
    std::string deleted;
    std::optional<std::string> chapter;
    std::optional<std::string> scene;
  };
  // A has a following chapter, so B is selected. C is the last, so the selection falls back to the
  // one before it, which is B again.
  for (const Case& c : std::vector<Case>{{"A", "B", "b1"}, {"C", "B", "b1"}}) {
    SCOPED_TRACE(c.deleted);
    load();
    ASSERT_TRUE(state.setActiveChapter(c.deleted).ok());
    const auto removed = state.deleteChapter(c.deleted);
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(state.selection().activeChapterId, c.chapter);
    EXPECT_EQ(state.selection().activeSceneId, c.scene);
  }
}

TEST_F(Chapters, DeleteChapterReportsItsDirectoryAndScenesAndDropsTheirDirtyMarks) {
  load();
  // Marks a scene and the metadata of A, plus a scene of B, so that the test can tell dropping A's
  // marks from clearing them all.
  ASSERT_TRUE(state.updateSceneContent("a2", "<p>x</p>").ok());
  ASSERT_TRUE(state.updateChapter("A", {{"synopsis", "s"}}).ok());
  ASSERT_TRUE(state.updateSceneContent("b1", "<p>y</p>").ok());

  const auto removed = state.deleteChapter("A");
  ASSERT_TRUE(removed.ok());
  // The result still names the directory and the scenes, in scene order, although the state no
  // longer holds them.
  EXPECT_EQ(removed.value.dirname, "a");
  EXPECT_THAT(removed.value.sceneIds, ElementsAre("a1", "a2", "a3"));
  EXPECT_EQ(chapterIds(), Ids({"B", "C"}));
  EXPECT_EQ(state.findScene("a1"), nullptr);
  EXPECT_EQ(dirtyScenes(), IdSet({"b1"}));
  EXPECT_TRUE(state.dirty().dirtyChapterMetaIds.empty());
  EXPECT_EQ(removed.changes.removedChapters, IdSet({"A"}));
  EXPECT_EQ(removed.changes.removedScenes, IdSet({"a1", "a2", "a3"}));

  const auto missing = state.deleteChapter("A");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error->code, codes::kNotFound);
}

TEST_F(Chapters, DeletePartRemovesItsChaptersAndScenesAndRenumbersTheRest) {
  ProjectData data = sampleProject();
  // An empty third part makes the renumbering visible: once P1 is gone, P2 goes from 1 to 0 and P3
  // from 2 to 1, so both become dirty.
  data.parts->push_back(part("P3", "Three", 2));
  data.chapters[1].dirname.reset(); // B was never saved
  load(data);
  // Collapsing P1 puts its id into the view settings, from which the deletion has to remove it
  // too.
  ASSERT_TRUE(state.togglePartCollapsed("P1").ok());
  ASSERT_TRUE(state.setActiveChapter("B").ok());

  const auto removed = state.deletePart("P1");
  ASSERT_TRUE(removed.ok());
  // Shorter than the list of chapter ids, because B has no directory to report.
  EXPECT_THAT(removed.value.dirnames, ElementsAre("a"));
  EXPECT_THAT(removed.value.chapterIds, ElementsAre("A", "B"));
  EXPECT_THAT(removed.value.sceneIds, ElementsAre("a1", "a2", "a3", "b1"));
  ASSERT_EQ(state.manuscript().parts.size(), 2u);
  EXPECT_EQ(state.manuscript().parts[0].id, "P2");
  EXPECT_EQ(state.manuscript().parts[0].order, 0);
  EXPECT_EQ(state.manuscript().parts[1].order, 1);
  EXPECT_EQ(state.dirty().dirtyPartIds, IdSet({"P2", "P3"}));
  EXPECT_EQ(chapterIds(), Ids({"C"}));
  EXPECT_TRUE(state.viewSettings().collapsedPartIds.empty());
  // B was active and went with its part, so the selection moves to the remaining chapter and its
  // first scene.
  EXPECT_EQ(state.selection().activeChapterId, "C");
  EXPECT_EQ(state.selection().activeSceneId, "c1");
  EXPECT_EQ(removed.changes.removedParts, IdSet({"P1"}));
}

TEST_F(Chapters, ReorderChaptersMovesInTheListOnly) {
  struct Case {
    std::string active, over;
    Ids expected;
  };
  // The moved chapter takes the index the other one had. For A over C, taking A out leaves B, C,
  // and inserting at index 2 gives B, C, A. For C over A, index 0 gives C, A, B.
  const std::vector<Case> cases = {
      {"A", "C", {"B", "C", "A"}}, {"C", "A", {"C", "A", "B"}},       {"B", "C", {"A", "C", "B"}},
      {"A", "A", {"A", "B", "C"}}, {"A", "missing", {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active + "->" + c.over);
    load();
    const auto moved = state.reorderChapters(c.active, c.over);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(chapterIds(), c.expected);
    // Dropping a chapter on itself or on an unknown id succeeds without effect, so it must report
    // no new order and leave the project clean.
    const bool changed = c.expected != Ids({"A", "B", "C"});
    EXPECT_EQ(moved.changes.chapterOrder, changed);
    EXPECT_EQ(state.dirty().isDirty, changed);
    // Holds even where A ends up behind C, a chapter of P2: reordering does not change membership.
    EXPECT_EQ(state.findChapter("A")->partId, "P1");
  }
}

TEST_F(Chapters, MoveChapterToPartKeepsItsPlaceAndToPartEndMovesIt) {
  load();
  ASSERT_TRUE(state.moveChapterToPart("C", std::string("P1")).ok());
  EXPECT_EQ(chapterIds(), Ids({"A", "B", "C"}));
  EXPECT_EQ(state.findChapter("C")->partId, "P1");
  EXPECT_EQ(state.findChapter("C")->modifiedAt, "2024-01-01T00:00:00.001Z");
  EXPECT_TRUE(state.dirty().isDirty);

  struct Case {
    std::string chapter;
    std::optional<std::string> part;
    Ids expected;
  };
  // The chapter goes behind the last one of the target part. A moved to P2 follows C, giving B, C,
  // A, and A moved to its own part P1 follows B, giving B, A, C. C moved to P1 already stands
  // behind B, so its partId changes and the order does not.
  const std::vector<Case> cases = {
      {"A", "P2", {"B", "C", "A"}},
      {"C", "P1", {"A", "B", "C"}},
      {"A", "P1", {"B", "A", "C"}},
      {"C", "P3", {"A", "B", "C"}}, // an empty part: at the end
      {"A", std::nullopt, {"B", "C", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chapter + "->" + c.part.value_or("none"));
    ProjectData data = sampleProject();
    data.parts->push_back(part("P3", "Three", 2));
    load(data);
    ASSERT_TRUE(state.moveChapterToPartEnd(c.chapter, c.part).ok());
    EXPECT_EQ(chapterIds(), c.expected);
    EXPECT_EQ(state.findChapter(c.chapter)->partId, c.part);
  }

  // Needed because the last case above took A out of its part, while the check below expects the
  // refused move to leave it in P1.
  load();
  const auto missing = state.moveChapterToPart("A", std::string("P9"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(state.findChapter("A")->partId, "P1");
}

TEST_F(Chapters, UpdateChapterMergesChecksAndMarksItsMetadata) {
  load();
  const auto updated = state.updateChapter("B", {{"title", "The Storm"}, {"status", "final"}});
  ASSERT_TRUE(updated.ok());
  const model::Chapter* b = state.findChapter("B");
  EXPECT_EQ(b->title, "The Storm");
  EXPECT_EQ(b->status, "final");
  EXPECT_EQ(b->dirname, "b"); // renamed on disk by the next save
  EXPECT_EQ(b->modifiedAt, "2024-01-01T00:00:00.001Z");
  EXPECT_EQ(state.dirty().dirtyChapterMetaIds, IdSet({"B"}));
  EXPECT_EQ(updated.changes.chapters, IdSet({"B"}));

  // A modifiedAt given in the update is kept as it is, not replaced by the time of the edit.
  ASSERT_TRUE(state.updateChapter("B", {{"modifiedAt", "2020-02-02T00:00:00.000Z"}}).ok());
  EXPECT_EQ(state.findChapter("B")->modifiedAt, "2020-02-02T00:00:00.000Z");

  // In turn: a value of the wrong type, two keys that may not be changed here, an update that is
  // not an object, and a part that does not exist.
  for (const Json& bad : {Json{{"title", 3}}, Json{{"id", "X"}}, Json{{"_dirname", "x"}},
                          Json("title"), Json{{"partId", "P9"}}}) {
    SCOPED_TRACE(bad.dump());
    const auto refused = state.updateChapter("B", bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error->message.empty());
    EXPECT_EQ(state.findChapter("B")->title, "The Storm");
  }
}

TEST_F(Chapters, ClearChapterOrnamentOverrides) {
  ProjectData data = sampleProject();
  data.chapters[0].ornamentOverrides = {{"scene_break", {{"ornament", "x"}}}};
  load(data);
  ASSERT_TRUE(state.clearChapterOrnamentOverrides("A").ok());
  // Cleared means null, not an empty object.
  EXPECT_TRUE(state.findChapter("A")->ornamentOverrides.is_null());
  EXPECT_EQ(state.dirty().dirtyChapterMetaIds, IdSet({"A"}));
}

TEST_F(Chapters, SetActiveChapterSelectsItsFirstSceneInTheWritingView) {
  ProjectData data = sampleProject();
  // Scene order comes from the order field, not from the position in the loaded list, so c2
  // becomes the first scene of C.
  data.scenes[4].order = 5; // c1 after c2
  load(data);
  // Opens a section and another view first, so that the checks below prove that selecting a
  // chapter leaves both.
  ASSERT_TRUE(state.setActiveSection(std::string("f1"), std::nullopt).ok());
  ASSERT_TRUE(state.navigateToView("cards").ok());

  const auto selected = state.setActiveChapter(std::string("C"));
  ASSERT_TRUE(selected.ok());
  EXPECT_EQ(state.selection().activeChapterId, "C");
  EXPECT_EQ(state.selection().activeSceneId, "c2");
  EXPECT_EQ(state.selection().activeView, "write");
  EXPECT_FALSE(state.selection().activeSectionId);
  EXPECT_FALSE(state.selection().activeSectionCategory);
  // Selection has its own mark: moving around sets navDirty but does not make the manuscript count
  // as changed.
  EXPECT_TRUE(state.dirty().navDirty);
  EXPECT_FALSE(state.dirty().isDirty);
  EXPECT_TRUE(selected.changes.fields.count("activeSceneId"));

  ASSERT_TRUE(state.setActiveChapter(std::string("A")).ok());
  EXPECT_FALSE(state.setActiveChapter(std::string("nope")).ok());
  // The refused id must not disturb the selection made just before it.
  EXPECT_EQ(state.selection().activeChapterId, "A");
}

TEST_F(Chapters, GroupsAndIndexes) {
  load();
  EXPECT_EQ(state.getGlobalChapterIndex("C"), 2);
  // An unknown chapter gives -1, not an error.
  EXPECT_EQ(state.getGlobalChapterIndex("Z"), -1);
  EXPECT_TRUE(state.shouldShowParts());
  const auto groups = state.getChaptersByPart();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].chapters.size(), 2u);
  EXPECT_EQ(state.getChapterWordCount("A"), 3);
  // Chapter A contributes 3 of these words, and B and C the other 3 between them.
  EXPECT_EQ(state.getTotalWordCount(), 6);
}

} // namespace
} // namespace folio::editing::testing
