/*
 * Checks how the editing state handles scenes when they are added, deleted, reordered, moved,
 * updated or cleared of analysis stamps. Tests load the sample project through the fixture, act on
 * its shared state object and read back order, selection, dirty sets and queued file removals.
 * Positions within a chapter run 0, 1, 2 without gaps and file names carry them, so a structural
 * change also marks neighbours that shift. After a move the old file stays queued until the scene
 * is written in its new place, so the removal tests depend on the sequence of moving, marking
 * clean and taking.
 */
#include "editor_fixture.h"

#include <gmock/gmock.h>

namespace folio::editing::testing {
namespace {

class Scenes : public EditorTest {};

// a1 keeps order 0 and stays clean, the new scene takes 1 and a2 goes from 1 to 2, so two scenes
// need saving and not three.
TEST_F(Scenes, InsertingAfterTheFirstOfTwoScenesShiftsTheSecondAndMarksItForRenaming) {
  ProjectData data = sampleProject();
  data.scenes.erase(data.scenes.begin() + 2); // A holds a1, a2
  load(data);

  const auto added = state.addScene(std::string("A"), std::string("a1"));
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(sceneIds("A"), Ids({"a1", added.value, "a2"}));
  EXPECT_EQ(sceneOrders("A"), std::vector<int>({0, 1, 2}));
  // a2's file name carries its order, so it is rewritten under its new name; its text stays.
  EXPECT_EQ(dirtyScenes(), IdSet({added.value, "a2"}));
  EXPECT_EQ(state.findScene("a2")->content, "<p>Three</p>");
  EXPECT_EQ(state.selection().activeSceneId, added.value);
  EXPECT_EQ(added.changes.scenes, IdSet({added.value, "a2"}));
}

TEST_F(Scenes, AddSceneAtTheEndInAnotherChapterAndAmongUnassignedScenes) {
  load();
  ASSERT_TRUE(state.setActiveSection(std::string("f1"), std::nullopt).ok());
  // An after-id that matches no scene is not an error: the scene goes to the end with order 2, and
  // c1 and c2 stay clean. The section selected above has to give way to the chapter.
  const auto atEnd = state.addScene(std::string("C"), std::string("not-there"));
  ASSERT_TRUE(atEnd.ok());
  EXPECT_EQ(sceneIds("C"), Ids({"c1", "c2", atEnd.value}));
  EXPECT_EQ(dirtyScenes(), IdSet({atEnd.value}));
  EXPECT_EQ(state.selection().activeChapterId, "C");
  EXPECT_FALSE(state.selection().activeSectionId);

  // Without an after-id the scene goes in front, taking order 0 and pushing u1 from 0 to 1, which
  // is why u1 turns dirty.
  const auto loose = state.addScene();
  ASSERT_TRUE(loose.ok());
  EXPECT_EQ(sceneIds(std::nullopt), Ids({loose.value, "u1"}));
  EXPECT_EQ(sceneOrders(std::nullopt), std::vector<int>({0, 1}));
  EXPECT_TRUE(dirtyScenes().count("u1"));
  EXPECT_FALSE(state.findScene(loose.value)->chapterId);

  EXPECT_FALSE(state.addScene(std::string("Z")).ok());
}

TEST_F(Scenes, DeletingTheFirstOfThreeRenumbersTheRestAndKeepsTheirText) {
  load();
  // Deleting the active scene must hand the selection to one that still exists, here a2, which
  // moves into the freed position 0.
  ASSERT_TRUE(state.setActiveScene(std::string("a1")).ok());
  const auto removed = state.deleteScene("a1");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed.value.directory, "a");
  EXPECT_EQ(removed.value.filename, "001--untitled.md");
  EXPECT_EQ(removed.value.sceneId, "a1");
  EXPECT_EQ(sceneIds("A"), Ids({"a2", "a3"}));
  EXPECT_EQ(sceneOrders("A"), std::vector<int>({0, 1}));
  EXPECT_EQ(dirtyScenes(), IdSet({"a2", "a3"}));
  EXPECT_EQ(state.selection().activeSceneId, "a2");

  // Edits by id after the positions have shifted. A lookup that still used the old positions would
  // write to the wrong scene, so a2's text is checked as well.
  ASSERT_TRUE(state.updateSceneContent("a3", "<p>Edited</p>").ok());
  EXPECT_EQ(state.findScene("a2")->content, "<p>Three</p>");
}

TEST_F(Scenes, DeleteSceneReportsTheUnassignedDirectoryAndTheLastSceneLeavesNoSelection) {
  ProjectData data = sampleProject();
  // Unassigned scenes have the fixed directory "_unassigned", but a chapter without a directory
  // name has none to report when b1 is deleted below.
  data.chapters[1].dirname.reset();
  load(data);
  const auto loose = state.deleteScene("u1");
  ASSERT_TRUE(loose.ok());
  EXPECT_EQ(loose.value.directory, "_unassigned");

  ASSERT_TRUE(state.setActiveChapter(std::string("B")).ok());
  const auto last = state.deleteScene("b1");
  ASSERT_TRUE(last.ok());
  EXPECT_FALSE(last.value.directory); // B was never saved
  EXPECT_FALSE(state.selection().activeSceneId);
  EXPECT_FALSE(state.deleteScene("b1").ok());
}

TEST_F(Scenes, ReorderScenesWithinOneChapterOnly) {
  struct Case {
    std::string active, over;
    Ids expected;
    bool changes;
  };
  // The active scene is taken out and put at the index the other one held. For a1 over a3 that
  // index is 2: a1 leaves a2, a3 and goes back in at the end. For a3 over a1 it is 0, giving a3,
  // a1, a2.
  const std::vector<Case> cases = {
      {"a1", "a3", {"a2", "a3", "a1"}, true},  {"a3", "a1", {"a3", "a1", "a2"}, true},
      {"a1", "a2", {"a2", "a1", "a3"}, true},  {"a1", "a1", {"a1", "a2", "a3"}, false},
      {"a1", "b1", {"a1", "a2", "a3"}, false}, // across chapters: nothing
      {"a1", "u1", {"a1", "a2", "a3"}, false}, {"a1", "gone", {"a1", "a2", "a3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active + "->" + c.over);
    load();
    const auto moved = state.reorderScenes(c.active, c.over);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(sceneIds("A"), c.expected);
    EXPECT_EQ(sceneOrders("A"), std::vector<int>({0, 1, 2}));
    // A reorder marks the whole chapter, even a scene that keeps its place: a1 over a2 leaves a3
    // at order 2, yet a3 is dirty. A pair that cannot be reordered still succeeds, with an empty
    // change set.
    EXPECT_EQ(dirtyScenes(), c.changes ? IdSet({"a1", "a2", "a3"}) : IdSet());
    EXPECT_EQ(state.dirty().isDirty, c.changes);
    EXPECT_EQ(moved.changes.empty(), !c.changes);
  }
}

TEST_F(Scenes, MoveSceneToChapterRenumbersBothChapters) {
  struct Case {
    std::string scene;
    std::optional<std::string> target;
    // Empty appends. Other values are clamped: for C, which holds two scenes, 99 becomes 2 and -4
    // becomes 0.
    std::optional<int> index;
    Ids source;
    Ids expected;
    // The moved scene and those whose order changes. For a2 to C at 0, a3 drops from 2 to 1 and c1
    // and c2 rise to 1 and 2, while a1 keeps 0 and is absent.
    IdSet dirty;
  };
  const std::vector<Case> cases = {
      {"a1", "C", std::nullopt, {"a2", "a3"}, {"c1", "c2", "a1"}, {"a1", "a2", "a3"}},
      {"a2", "C", 0, {"a1", "a3"}, {"a2", "c1", "c2"}, {"a2", "a3", "c1", "c2"}},
      {"a3", "C", 1, {"a1", "a2"}, {"c1", "a3", "c2"}, {"a3", "c2"}},
      {"a3", "C", 99, {"a1", "a2"}, {"c1", "c2", "a3"}, {"a3"}},
      {"a3", "C", -4, {"a1", "a2"}, {"a3", "c1", "c2"}, {"a3", "c1", "c2"}},
      {"b1", std::nullopt, std::nullopt, {}, {"u1", "b1"}, {"b1"}},
      {"u1", "B", 0, {}, {"u1", "b1"}, {"u1", "b1"}},
      // Within one chapter a move is a reorder to the index.
      {"a1", "A", 2, {"a2", "a3", "a1"}, {"a2", "a3", "a1"}, {"a1", "a2", "a3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene + "->" + c.target.value_or("unassigned"));
    load();
    const std::optional<std::string> from = state.findScene(c.scene)->chapterId;
    // Has to be read before the move: it is the stamp the next change will get, and the moved
    // scene must carry it.
    const std::string stamp = fake->peekNext();
    const auto moved = state.moveSceneToChapter(c.scene, c.target, c.index);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(sceneIds(from), c.source);
    EXPECT_EQ(sceneIds(c.target), c.expected);
    std::vector<int> orders(c.expected.size());
    for (std::size_t i = 0; i < orders.size(); ++i)
      orders[i] = static_cast<int>(i);
    EXPECT_EQ(sceneOrders(c.target), orders);
    EXPECT_EQ(state.findScene(c.scene)->chapterId, c.target);
    EXPECT_EQ(dirtyScenes(), c.dirty);
    EXPECT_TRUE(state.dirty().isDirty);
    EXPECT_EQ(state.findScene(c.scene)->modifiedAt, stamp);
  }
}

TEST_F(Scenes, MovingAChaptersLastSceneAwayRemovesItsOldFileAtTheNextSave) {
  load();
  ASSERT_TRUE(state.moveSceneToChapter("b1", std::string("C")).ok());
  EXPECT_TRUE(sceneIds("B").empty());
  EXPECT_THAT(state.pendingFileRemovals(),
              ::testing::ElementsAre(PendingFileRemoval{"b", "001--untitled.md", "b1", "B"}));
  // The old name is a file of B's directory; it must not be read as one in C's.
  EXPECT_FALSE(state.findScene("b1")->filename);

  // Until the scene is written in its new place, the old file is its only copy on disk.
  EXPECT_TRUE(state.takeReadyFileRemovals().empty());
  // As the third scene of C, b1 has order 2, and file names count from one, hence 003.
  ASSERT_TRUE(state.recordSceneFilename("b1", std::string("003--untitled.md")).ok());
  ASSERT_TRUE(state.markSceneClean("b1").ok());
  EXPECT_THAT(state.takeReadyFileRemovals(),
              ::testing::ElementsAre(PendingFileRemoval{"b", "001--untitled.md", "b1", "B"}));
  EXPECT_TRUE(state.pendingFileRemovals().empty());
}

TEST_F(Scenes, TheOldFileFollowsARenamedDirectoryAndGoesWithADeletedChapter) {
  load();
  ASSERT_TRUE(state.moveSceneToChapter("b1", std::string("C")).ok());
  ASSERT_TRUE(state.updateChapter("B", {{"title", "The Storm"}}).ok());
  // The save renames B's directory before it writes the scenes.
  ASSERT_TRUE(state.recordChapterDirname("B", std::string("the-storm")).ok());
  ASSERT_TRUE(state.markSceneClean("b1").ok());
  EXPECT_THAT(state.takeReadyFileRemovals(), ::testing::ElementsAre(PendingFileRemoval{
                                                 "the-storm", "001--untitled.md", "b1", "B"}));

  ASSERT_TRUE(state.moveSceneToChapter("c1", std::string("A")).ok());
  // c1 left a file in C's directory. Deleting C drops that queued entry, so marking c1 clean
  // releases nothing and the queue is empty, not merely waiting.
  ASSERT_TRUE(state.deleteChapter("C").ok());
  ASSERT_TRUE(state.markSceneClean("c1").ok());
  EXPECT_TRUE(state.takeReadyFileRemovals().empty());
  EXPECT_TRUE(state.pendingFileRemovals().empty());
}

TEST_F(Scenes, AnOldFileNameTakenOverByAnotherSceneIsNotRemoved) {
  load();
  ASSERT_TRUE(state.moveSceneToChapter("a1", std::string("C")).ok());
  // a2 moves up to order 0 and is saved under the name a1 had.
  ASSERT_TRUE(state.recordSceneFilename("a2", std::string("001--untitled.md")).ok());
  // Once a1 is clean its removal would be ready, so an empty result means the entry was dropped
  // because a2 now owns the name. Removing that file would take a2's text with it.
  for (const char* id : {"a1", "a2", "a3", "c1", "c2"})
    ASSERT_TRUE(state.markSceneClean(id).ok());
  EXPECT_TRUE(state.takeReadyFileRemovals().empty());
  EXPECT_TRUE(state.pendingFileRemovals().empty());
}

TEST_F(Scenes, MovingOutOfUnassignedAndThenDeletingKeepsTheOldFileAccounted) {
  load();
  ASSERT_TRUE(state.moveSceneToChapter("u1", std::string("B")).ok());
  EXPECT_THAT(state.pendingFileRemovals(),
              ::testing::ElementsAre(
                  PendingFileRemoval{"_unassigned", "001--untitled.md", "u1", std::nullopt}));
  const auto removed = state.deleteScene("u1");
  ASSERT_TRUE(removed.ok());
  // Not "b/001--untitled.md": that name belongs to b1.
  EXPECT_FALSE(removed.value.filename);
  // No markSceneClean is needed here: with u1 deleted there is no new copy to wait for, so the
  // entry is ready at once.
  EXPECT_THAT(state.takeReadyFileRemovals(),
              ::testing::ElementsAre(
                  PendingFileRemoval{"_unassigned", "001--untitled.md", "u1", std::nullopt}));
}

TEST_F(Scenes, UpdateSceneMergesAndRefusesStructuralFields) {
  load();
  ASSERT_TRUE(state.updateScene("a1", {{"title", "Arrival"}, {"characters", {"x"}}}).ok());
  const model::Scene* a1 = state.findScene("a1");
  EXPECT_EQ(a1->title, "Arrival");
  EXPECT_EQ(a1->characters, std::vector<std::string>({"x"}));
  EXPECT_EQ(a1->content, "<p>One two</p>");
  EXPECT_EQ(a1->modifiedAt, "2024-01-01T00:00:00.001Z");
  EXPECT_EQ(dirtyScenes(), IdSet({"a1"}));

  // Order, chapter, id and file name are tied to neighbours and queued removals, which reordering
  // and moving keep in step; order 5 alone would break the 0, 1, 2 run. The last value is refused
  // for its type.
  for (const Json& bad : {Json{{"order", 5}}, Json{{"chapterId", "C"}}, Json{{"id", "q"}},
                          Json{{"_filename", "x.md"}}, Json{{"wordCount", "many"}}}) {
    SCOPED_TRACE(bad.dump());
    const auto refused = state.updateScene("a1", bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error->code, codes::kInvalidArgument);
  }
  EXPECT_EQ(state.findScene("a1")->order, 0);
  EXPECT_EQ(state.findScene("a1")->chapterId, "A");
}

TEST_F(Scenes, UpdateSceneContentCountsWordsWhenNoCountIsGiven) {
  load();
  // Tags do not count as words, giving 3. A count passed in wins over the text: "x" is one word,
  // but 7 is stored, and the refused -1 leaves that 7 in place.
  ASSERT_TRUE(state.updateSceneContent("a3", "<p>Un deux <strong>trois</strong></p>").ok());
  EXPECT_EQ(state.findScene("a3")->wordCount, 3);
  ASSERT_TRUE(state.updateSceneContent("a3", "<p>x</p>", 7).ok());
  EXPECT_EQ(state.findScene("a3")->wordCount, 7);
  EXPECT_FALSE(state.updateSceneContent("a3", "<p>x</p>", -1).ok());
  // a1 has two words, a2 one and a3 the stored 7, which makes 10; what lies outside A adds 3.
  EXPECT_EQ(state.getChapterWordCount("A"), 10);
  EXPECT_EQ(state.getTotalWordCount(), 13);
}

TEST_F(Scenes, ACaretMoveIsSavedButNeverReadsAsUnsaved) {
  load();
  const auto moved = state.updateSceneCursorPos("a1", 42);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(state.findScene("a1")->lastCursorPos, 42);
  EXPECT_EQ(state.findScene("a1")->modifiedAt, "2023-01-01T00:00:00.000Z");
  EXPECT_EQ(dirtyScenes(), IdSet({"a1"}));
  EXPECT_TRUE(state.dirty().navDirty);
  EXPECT_FALSE(state.dirty().isDirty);

  // Another scene is edited and saved; the caret alone must not turn the status "Unsaved".
  ASSERT_TRUE(state.updateSceneContent("b1", "<p>New</p>").ok());
  EXPECT_TRUE(state.dirty().isDirty);
  // Settles the status while a1 is still in the dirty set, so the status cannot simply mean that
  // the set is not empty.
  ASSERT_TRUE(state.markSceneClean("b1").ok());
  EXPECT_FALSE(state.dirty().isDirty);
  EXPECT_EQ(dirtyScenes(), IdSet({"a1"}));

  // A real edit of the same scene does count, and a later caret move does not undo that.
  ASSERT_TRUE(state.updateScene("a1", {{"title", "T"}}).ok());
  ASSERT_TRUE(state.updateSceneCursorPos("a1", 3).ok());
  // b1 is already clean; the call has the status settled once more, now with a real edit of a1
  // behind the caret move.
  ASSERT_TRUE(state.markSceneClean("b1").ok());
  EXPECT_TRUE(state.dirty().isDirty);
}

TEST_F(Scenes, ClearAnalysisCacheMarksWhatItClearsSoItReachesDisk) {
  ProjectData data = sampleProject();
  // Indexes 0 and 3 are a1 and b1, and chapter index 2 is C. Nothing else may end up dirty.
  data.scenes[0].lastAnalyzedAt = "2023-05-05T00:00:00.000Z";
  data.scenes[3].lastAnalyzedAt = "2023-05-05T00:00:00.000Z";
  data.chapters[2].lastAnalyzedAt = "2023-05-05T00:00:00.000Z";
  data.scenes[0].narrativeBeats = Json::array({"kept"});
  load(data);

  const auto cleared = state.clearAnalysisCache();
  ASSERT_TRUE(cleared.ok());
  for (const auto& s : state.manuscript().scenes)
    EXPECT_FALSE(s.lastAnalyzedAt) << s.id;
  EXPECT_FALSE(state.findChapter("C")->lastAnalyzedAt);
  EXPECT_EQ(state.findScene("a1")->narrativeBeats, Json::array({"kept"}));
  EXPECT_EQ(dirtyScenes(), IdSet({"a1", "b1"}));
  EXPECT_EQ(state.dirty().dirtyChapterMetaIds, IdSet({"C"}));
  EXPECT_TRUE(state.dirty().isDirty);
  // Not an edit of the text: analysis compares modification times.
  EXPECT_EQ(state.findScene("a1")->modifiedAt, "2023-01-01T00:00:00.000Z");
  EXPECT_EQ(cleared.changes.scenes, IdSet({"a1", "b1"}));

  ASSERT_TRUE(state.markAllClean().ok());
  const auto again = state.clearAnalysisCache();
  EXPECT_TRUE(again.changes.empty());
  EXPECT_FALSE(state.dirty().isDirty);
}

TEST_F(Scenes, ReadingHelpers) {
  load();
  std::vector<std::string> order;
  // Goes chapter by chapter and leaves out the unassigned u1.
  for (const model::Scene* s : state.getGlobalSceneOrder())
    order.push_back(s->id);
  EXPECT_EQ(order, Ids({"a1", "a2", "a3", "b1", "c1", "c2"}));
  ASSERT_TRUE(state.setActiveScene(std::string("b1")).ok());
  EXPECT_EQ(state.getActiveScene()->id, "b1");
  EXPECT_FALSE(state.setActiveScene(std::string("zz")).ok());
  EXPECT_EQ(state.getActiveScene()->id, "b1");
}

} // namespace
} // namespace folio::editing::testing
