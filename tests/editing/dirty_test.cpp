/*
 * Exercises how the editor state tracks unsaved changes and reports what an operation changed. The
 * Dirty tests load the sample project, edit it, call the methods a save would call, and read
 * dirty() after each stage. Scene, chapter and section marks are cleared one record at a time,
 * while manifest changes are settled by revision, so that a mark made after the given revision
 * stays. The Changes tests pass the change set of a result to patchJson and check the resulting
 * patch.
 */
#include "editor_fixture.h"

namespace folio::editing::testing {
namespace {

class Dirty : public EditorTest {};

TEST_F(Dirty, CleaningOneRecordRecomputesTheStatus) {
  load();
  ASSERT_TRUE(state.updateSceneContent("a1", "<p>x</p>").ok());
  ASSERT_TRUE(state.updateChapter("B", {{"title", "T"}}).ok());
  ASSERT_TRUE(state.updateSectionContent("f1", "<p>y</p>").ok());
  ASSERT_TRUE(state.markSceneClean("a1").ok());
  ASSERT_TRUE(state.markChapterMetaClean("B").ok());
  // f1 alone keeps this true: a cleaning call has to look at what is left rather than simply clear
  // the flag.
  EXPECT_TRUE(state.dirty().isDirty);
  const auto last = state.markSectionClean("f1");
  EXPECT_TRUE(last.changes.dirty);
  EXPECT_FALSE(state.dirty().isDirty);
}

TEST_F(Dirty, AnEditOfProjectJsonAloneStaysDirtyUntilTheManifestIsWritten) {
  load();
  ASSERT_TRUE(state.updateProjectTitle("T").ok());
  ASSERT_TRUE(state.updateSceneContent("a1", "<p>x</p>").ok());
  // An autosave writes the scene first; the title is still only in memory.
  ASSERT_TRUE(state.markSceneClean("a1").ok());
  EXPECT_TRUE(state.dirty().isDirty);
  const auto revision = state.projectJsonRevision();
  ASSERT_TRUE(state.markProjectJsonSaved(revision).ok());
  EXPECT_FALSE(state.dirty().isDirty);
}

TEST_F(Dirty, ChangesMadeWhileTheManifestIsWrittenStayDirty) {
  load();
  ASSERT_TRUE(state.updatePart("P1", {{"title", "Begin"}}).ok());
  ASSERT_TRUE(state.setActiveChapter(std::string("B")).ok());
  ASSERT_TRUE(state.setCustomOrnaments(Json::array({{{"id", "o"}}})).ok());
  // Taken before the two edits below, as when a save starts writing. Passing it later settles P1,
  // the active chapter and the ornaments, but not P2 or the chapter order.
  const auto revision = state.projectJsonRevision();
  // ... the manifest of `revision` is being written, and meanwhile:
  ASSERT_TRUE(state.updatePart("P2", {{"title", "End"}}).ok());
  ASSERT_TRUE(state.reorderChapters("A", "B").ok());
  ASSERT_TRUE(state.markProjectJsonSaved(revision).ok());

  EXPECT_EQ(state.dirty().dirtyPartIds, IdSet({"P2"}));
  EXPECT_FALSE(state.dirty().customOrnamentsDirty);
  EXPECT_TRUE(state.dirty().manifestDirty);
  EXPECT_TRUE(state.dirty().isDirty);
  EXPECT_FALSE(state.dirty().navDirty);

  ASSERT_TRUE(state.markProjectJsonSaved(state.projectJsonRevision()).ok());
  EXPECT_FALSE(state.dirty().isDirty);
  EXPECT_TRUE(state.dirty().dirtyPartIds.empty());
}

TEST_F(Dirty, ACaretPositionKeepsNavigationDirtyUntilItsSceneIsWritten) {
  load();
  ASSERT_TRUE(state.updateSceneCursorPos("a2", 7).ok());
  ASSERT_TRUE(state.markProjectJsonSaved(state.projectJsonRevision()).ok());
  // Saving the manifest is not enough here: the caret belongs to a2, which is not yet written.
  // Marking a2 clean and then saving the manifest again settles it.
  EXPECT_TRUE(state.dirty().navDirty);
  ASSERT_TRUE(state.markSceneClean("a2").ok());
  ASSERT_TRUE(state.markProjectJsonSaved(state.projectJsonRevision()).ok());
  EXPECT_FALSE(state.dirty().navDirty);
  EXPECT_FALSE(state.dirty().isDirty);
}

TEST_F(Dirty, CustomOrnamentsCountAsUnsaved) {
  load();
  ASSERT_TRUE(state.addCustomOrnament({{"id", "o1"}, {"name", "Leaf"}}).ok());
  // The same id replaces the stored ornament instead of adding a second one, so one remains, with
  // the new name.
  ASSERT_TRUE(state.addCustomOrnament({{"id", "o1"}, {"name", "Oak leaf"}}).ok());
  EXPECT_EQ(state.projectSettings().customOrnaments,
            Json::array({{{"id", "o1"}, {"name", "Oak leaf"}}}));
  EXPECT_TRUE(state.dirty().customOrnamentsDirty);
  EXPECT_TRUE(state.dirty().isDirty);
  EXPECT_FALSE(state.addCustomOrnament({{"name", "no id"}}).ok());
  EXPECT_FALSE(state.removeCustomOrnament("o9").ok());
  ASSERT_TRUE(state.removeCustomOrnament("o1").ok());
  EXPECT_TRUE(state.projectSettings().customOrnaments.empty());
  ASSERT_TRUE(state.markAllClean().ok());
  EXPECT_EQ(state.dirty(), DirtyState());
}

TEST_F(Dirty, BookkeepingOfFileNamesNeverMarksDirty) {
  load();
  const auto recorded = state.recordSceneFilename("a1", std::string("001--arrival.md"));
  ASSERT_TRUE(recorded.ok());
  EXPECT_EQ(state.findScene("a1")->filename, "001--arrival.md");
  // The change set still names a1, so a listener learns of the new file name although nothing
  // becomes dirty.
  EXPECT_EQ(recorded.changes.scenes, IdSet({"a1"}));
  ASSERT_TRUE(state.recordChapterDirname("A", std::string("arrival")).ok());
  ASSERT_TRUE(state.recordSectionFilename("f1", std::string("001--title-page.md")).ok());
  EXPECT_EQ(state.dirty(), DirtyState());
  EXPECT_FALSE(state.recordSceneFilename("zz", std::nullopt).ok());
}

TEST_F(Dirty, MarkSceneDirtyAndDeletionsDropMarks) {
  load();
  ASSERT_TRUE(state.markSceneDirty("c2").ok());
  EXPECT_EQ(dirtyScenes(), IdSet({"c2"}));
  EXPECT_TRUE(state.dirty().isDirty);
  EXPECT_FALSE(state.markSceneDirty("zz").ok());
  // The scene's mark must go with the scene, or it would name a record that no save could write.
  ASSERT_TRUE(state.deleteScene("c2").ok());
  EXPECT_TRUE(dirtyScenes().empty());
  // The deletion itself changes the manifest.
  EXPECT_TRUE(state.dirty().isDirty);
}

class Changes : public EditorTest {};

TEST_F(Changes, PatchCarriesChangedRecordsOrdersFieldsAndDirtyState) {
  load();
  const auto moved = state.moveSceneToChapter("a1", std::string("B"), 0);
  ASSERT_TRUE(moved.ok());
  const Json patch = state.patchJson(moved.changes);
  std::set<std::string> ids;
  for (const Json& s : patch["scenes"])
    ids.insert(s["id"].get<std::string>());
  // a1 takes order 0 in B, which pushes b1 from 0 to 1, and the gap it leaves in A moves a2 from 1
  // to 0 and a3 from 2 to 1. That makes four changed scenes.
  EXPECT_EQ(ids, IdSet({"a1", "a2", "a3", "b1"}));
  EXPECT_EQ(patch["dirty"]["dirtySceneIds"].size(), 4u);
  EXPECT_FALSE(patch.contains("chapterOrder"));

  const auto reordered = state.reorderChapters("C", "A");
  const Json order = state.patchJson(reordered.changes);
  EXPECT_EQ(order["chapterOrder"], Json::array({"C", "A", "B"}));

  const auto removed = state.deleteChapter("B");
  const Json gone = state.patchJson(removed.changes);
  EXPECT_EQ(gone["removed"]["chapters"], Json::array({"B"}));
  // a1 goes with B because the move above put it there.
  EXPECT_EQ(gone["removed"]["scenes"], Json::array({"a1", "b1"}));

  // With nothing else dirty, the title edit takes the state from clean to dirty, and its change
  // set holds just the field and that flag.
  ASSERT_TRUE(state.markAllClean().ok());
  const auto titled = state.updateProjectTitle("Other");
  EXPECT_EQ(state.patchJson(titled.changes)["fields"], Json({{"projectTitle", "Other"}}));
  EXPECT_EQ(titled.changes.toJson(), Json({{"fields", {"projectTitle"}}, {"dirty", true}}));

  const auto loaded = state.loadProject(sampleProject());
  const Json full = state.patchJson(loaded.changes);
  EXPECT_TRUE(full["reset"]);
  EXPECT_EQ(full["state"], state.toJson());
  // Loading replaces everything, so the deleted B is back among the three.
  EXPECT_EQ(full["state"]["chapters"].size(), 3u);
}

TEST_F(Changes, FailedOperationsChangeNothing) {
  load();
  // Each refused call must leave the state as it was, so one comparison at the end covers all
  // five.
  const Json before = state.toJson();
  EXPECT_FALSE(state.updateScene("a1", {{"order", 3}}).ok());
  EXPECT_FALSE(state.moveSceneToChapter("a1", std::string("nope")).ok());
  EXPECT_FALSE(state.deletePart("nope").ok());
  EXPECT_FALSE(state.updatePart("P1", {{"order", 4}}).ok());
  EXPECT_FALSE(state.updateSection("f1", {{"type", 4}}).ok());
  EXPECT_EQ(state.toJson(), before);
}

TEST_F(Changes, MergeKeepsRemovalsAndChanges) {
  ChangeSet a;
  a.scenes = {"s1", "s2"};
  ChangeSet b;
  b.removedScenes = {"s1"};
  b.fields = {"activeSceneId"};
  a.merge(b);
  // Merging a later removal takes s1 out of the changed ids, so it is not reported as both changed
  // and removed.
  EXPECT_EQ(a.scenes, IdSet({"s2"}));
  EXPECT_EQ(a.removedScenes, IdSet({"s1"}));
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(ChangeSet().empty());
}

} // namespace
} // namespace folio::editing::testing
