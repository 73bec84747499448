// An author's day: structure edits, saves, reopening, deleting, snapshots, autosave and
// backups, with the folder checked after each step.

#include "session_fixture.h"

#include "storage/backups.h"

#include <nlohmann/json.hpp>

namespace folio::session_testing {
namespace {

using ::testing::ElementsAre;

// Gives every test an open project "Book" on disk. The tests edit through edit(), move time on
// through timers.advance() and compare the session's state with the files under root(). Since the
// expected files follow from titles and order, most checks are exact listings or a search in a
// file's bytes.
class WorkflowTest : public SessionTest {
protected:
  void SetUp() override {
    // A fatal assertion in SetUp keeps the test body from running, so the tests can take the open
    // project for granted.
    ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  }

  fs::path root() const { return fs::path(projectPath()); }

  // Wraps the text in one paragraph, which is why later checks compare with "<p>...</p>". The text
  // goes in unescaped and must hold no markup. The id comes back so that the call can be wrapped
  // round addScene().
  std::string setText(const std::string& sceneId, const std::string& text) {
    edit([&](editing::EditorState& s) {
      return s.updateSceneContent(sceneId, "<p>" + text + "</p>");
    });
    return sceneId;
  }

  // Without `after` the scene goes to the end of the chapter; with an id it goes directly behind
  // that scene. edit() hands on what the callback returns, here the new scene's id.
  std::string addScene(const std::string& chapterId,
                       std::optional<std::string> after = std::nullopt) {
    return edit([&](editing::EditorState& s) { return s.addScene(chapterId, after); });
  }

  /// Closes and reopens the project, answering the scene texts in reading order.
  std::vector<std::string> reopenedTexts() {
    // EXPECT is used because gtest's fatal assertions cannot stand in a function that returns a
    // value. After a failed close or open the function still runs on and answers what the state
    // holds.
    EXPECT_TRUE(session->closeProject());
    EXPECT_TRUE(session->openProjectAt(projectPath()));
    std::vector<std::string> texts;
    // The pointers lead into the session's state, so the texts are copied out and stay valid
    // through later edits or another reopening.
    for (const model::Scene* scene : state().getGlobalSceneOrder())
      texts.push_back(scene->content);
    return texts;
  }
};

// Follows file names through a move between chapters. A scene file is named by its place in the
// chapter and its title, and a folder by the chapter's title, so one move can rename several
// files.
TEST_F(WorkflowTest, BuildingABookAndReopeningIt) {
  const std::string one = firstChapterId();
  // A new project already has one chapter with one scene, and that scene is used as it is.
  const std::string s1 = state().manuscript().scenes.front().id;
  edit([&](editing::EditorState& s) { return s.updateChapter(one, {{"title", "Arrival"}}); });
  setText(s1, "The train was late.");
  const std::string s2 = setText(addScene(one), "She waited.");
  const std::string two = edit([](editing::EditorState& s) { return s.addChapter(); });
  edit([&](editing::EditorState& s) { return s.updateChapter(two, {{"title", "Departure"}}); });
  // addChapter() brings a first scene with it, so front() has something to return.
  const std::string s3 = setText(state().getScenesByChapter(two).front()->id, "He left.");
  ASSERT_TRUE(session->saveProject());
  // Numbering starts again in each chapter: "Arrival" holds 001 and 002, "Departure" its own 001.
  // The listing is exact, so a stray file would fail it as well.
  EXPECT_THAT(filesOf(root()), ElementsAre("content/body/arrival/001--untitled.md",
                                           "content/body/arrival/002--untitled.md",
                                           "content/body/arrival/_meta.yaml",
                                           "content/body/departure/001--untitled.md",
                                           "content/body/departure/_meta.yaml", "project.json"));

  // Move the last scene of "Departure" to the front of "Arrival": its old file goes although
  // no scene is left in that chapter to trigger a clean-up.
  edit([&](editing::EditorState& s) { return s.moveSceneToChapter(s3, one, 0); });
  // The moved scene takes 001 in "Arrival", so "The train was late." goes from 001 to 002 and "She
  // waited." from 002 to 003. The emptied "Departure" keeps its folder and _meta.yaml.
  ASSERT_TRUE(session->saveProject());
  EXPECT_THAT(filesOf(root()), ElementsAre("content/body/arrival/001--untitled.md",
                                           "content/body/arrival/002--untitled.md",
                                           "content/body/arrival/003--untitled.md",
                                           "content/body/arrival/_meta.yaml",
                                           "content/body/departure/_meta.yaml", "project.json"));
  // The three files differ in their number alone, so the listing cannot show which text went
  // where. Reading them back proves that no file was overwritten while the numbers shifted.
  EXPECT_THAT(reopenedTexts(),
              ElementsAre("<p>He left.</p>", "<p>The train was late.</p>", "<p>She waited.</p>"));
  (void)s2;
}

// Both scenes have titles, so a swap changes each file's name: 001--alpha and 002--beta become
// 001--beta and 002--alpha.
TEST_F(WorkflowTest, SwappingTwoScenesRenamesBothFiles) {
  const std::string chapter = firstChapterId();
  const std::string a = state().manuscript().scenes.front().id;
  edit([&](editing::EditorState& s) { return s.updateScene(a, {{"title", "Alpha"}}); });
  setText(a, "first");
  const std::string b = addScene(chapter);
  edit([&](editing::EditorState& s) { return s.updateScene(b, {{"title", "Beta"}}); });
  setText(b, "second");
  ASSERT_TRUE(session->saveProject());
  // Moves the first scene to the place of the second, which for two scenes is a swap.
  edit([&](editing::EditorState& s) { return s.reorderScenes(a, b); });
  ASSERT_TRUE(session->saveProject());
  // The exact list also proves that the two old names are gone; a save that just wrote the new
  // names would leave five entries.
  EXPECT_THAT(filesOf(root() / "content/body/chapter"),
              ElementsAre("001--beta.md", "002--alpha.md", "_meta.yaml"));
  // The right name could still hold the wrong text, so the content is checked too.
  EXPECT_NE(readBytes(root() / "content/body/chapter/001--beta.md").find("second"),
            std::string::npos);
}

// Untitled scenes share the name part "untitled" and differ only by number. Inserting or deleting
// therefore makes one scene take the file name another had a moment ago, and a careless order of
// writes and removals would lose a text.
TEST_F(WorkflowTest, InsertingAndDeletingUntitledScenesKeepsEveryText) {
  const std::string chapter = firstChapterId();
  const std::string a = setText(state().manuscript().scenes.front().id, "A");
  const std::string b = setText(addScene(chapter), "B");
  ASSERT_TRUE(session->saveProject());
  // The new scene goes between A and B: it takes 002, the name B's file had, and B moves on to
  // 003.
  setText(addScene(chapter, a), "inserted");
  ASSERT_TRUE(session->saveProject());
  EXPECT_THAT(
      filesOf(root() / "content/body/chapter"),
      ElementsAre("001--untitled.md", "002--untitled.md", "003--untitled.md", "_meta.yaml"));
  EXPECT_THAT(reopenedTexts(), ElementsAre("<p>A</p>", "<p>inserted</p>", "<p>B</p>"));

  // Delete the first of three, then edit the last: the middle one survives.
  const auto scenes = state().getScenesByChapter(firstChapterId());
  // The ids are copied before the delete changes the state that these pointers lead into.
  const std::string first = scenes[0]->id, last = scenes[2]->id;
  // With the first scene gone, "inserted" moves from 002 to 001 and the edited B from 003 to 002.
  ASSERT_TRUE(session->deleteScene(first));
  setText(last, "B edited");
  ASSERT_TRUE(session->saveProject());
  EXPECT_THAT(reopenedTexts(), ElementsAre("<p>inserted</p>", "<p>B edited</p>"));
  // The numbers close up and no 003 stays behind, which would otherwise come back as a third scene
  // on reopening.
  EXPECT_THAT(filesOf(root() / "content/body/chapter"),
              ElementsAre("001--untitled.md", "002--untitled.md", "_meta.yaml"));
  (void)b;
}

// An untitled chapter goes together with its last scene, while a titled one stays as an empty
// chapter. The two deletes below show both cases.
TEST_F(WorkflowTest, DeletingTheOnlySceneOfAnUntitledChapterDeletesTheChapter) {
  const std::string untitled = firstChapterId();
  const std::string titled = edit([](editing::EditorState& s) { return s.addChapter(); });
  edit([&](editing::EditorState& s) { return s.updateChapter(titled, {{"title", "Kept"}}); });
  ASSERT_TRUE(session->saveProject());
  // Confirms that the titled chapter has reached the disk before the deletes begin.
  ASSERT_TRUE(fs::exists(root() / "content/body/kept"));

  // No save follows, so deleteScene() itself has to bring the folder up to date.
  ASSERT_TRUE(session->deleteScene(state().getScenesByChapter(untitled).front()->id));
  EXPECT_EQ(state().findChapter(untitled), nullptr);
  EXPECT_FALSE(fs::exists(root() / "content/body/chapter"));

  ASSERT_TRUE(session->deleteScene(state().getScenesByChapter(titled).front()->id));
  EXPECT_NE(state().findChapter(titled), nullptr);
  // The scene's file is gone but the titled chapter's _meta.yaml remains, and the untitled chapter
  // has left nothing beside it.
  EXPECT_THAT(filesOf(root() / "content/body"), ElementsAre("kept/_meta.yaml"));
  // This file must not be left behind once a delete has finished.
  EXPECT_FALSE(fs::exists(root() / "folioforge-txn.json"));
}

// Sets up two chapters to delete in different ways: "Doomed" goes with its part, "Second" is
// deleted directly. Each has a scene with a snapshot, so both routes must also reach the snapshot
// folders, which lie outside the chapter folders.
TEST_F(WorkflowTest, DeletingPartsAndChaptersRemovesTheirFoldersAndSnapshots) {
  const std::string keep = firstChapterId();
  const std::string part = edit([](editing::EditorState& s) { return s.addPart(); });
  const std::string inPart = edit([&](editing::EditorState& s) { return s.addChapter(part); });
  edit([&](editing::EditorState& s) { return s.updateChapter(inPart, {{"title", "Doomed"}}); });
  const std::string doomedScene = setText(state().getScenesByChapter(inPart).front()->id, "gone");
  ASSERT_TRUE(session->createSnapshot(doomedScene, "s", "manual"));
  // The second chapter joins the part of the first one, so deletePart(part) further down must
  // leave it alone for deleteChapter() to find.
  const std::optional<std::string> firstPart = state().findChapter(keep)->partId;
  const std::string other = edit([&](editing::EditorState& s) { return s.addChapter(firstPart); });
  edit([&](editing::EditorState& s) { return s.updateChapter(other, {{"title", "Second"}}); });
  const std::string otherScene =
      setText(state().getScenesByChapter(other).front()->id, "also gone");
  ASSERT_TRUE(session->createSnapshot(otherScene, "s", "manual"));
  ASSERT_TRUE(session->saveProject());
  // Snapshot folders go by scene id, not by chapter. Their presence is asserted first, as the
  // later checks for absence would otherwise pass without proving anything.
  ASSERT_TRUE(fs::exists(root() / "snapshots" / doomedScene));
  ASSERT_TRUE(fs::exists(root() / "snapshots" / otherScene));

  // One call has to work down through the part's chapter and scene to that scene's snapshots.
  ASSERT_TRUE(session->deletePart(part));
  EXPECT_FALSE(fs::exists(root() / "content/body/doomed"));
  EXPECT_FALSE(fs::exists(root() / "snapshots" / doomedScene));

  ASSERT_TRUE(session->deleteChapter(other));
  EXPECT_FALSE(fs::exists(root() / "content/body/second"));
  EXPECT_FALSE(fs::exists(root() / "snapshots" / otherScene));
  EXPECT_NE(state().findChapter(keep), nullptr);
  EXPECT_FALSE(fs::exists(root() / "folioforge-txn.json"));
  // The surviving scene was given no text, so a single empty string means that exactly one scene
  // is left.
  EXPECT_THAT(reopenedTexts(), ElementsAre(""));
}

// Takes a snapshot through its whole life: created, written, restored, compared and read again
// after reopening.
TEST_F(WorkflowTest, SnapshotsSaveRestoreAndPrune) {
  const std::string scene = setText(state().manuscript().scenes.front().id, "Version one");
  // Colons and quotes carry meaning in formats such as YAML and JSON, so this label comes back
  // unchanged only if it is escaped properly when written.
  auto first = session->createSnapshot(scene, std::string("Label: with \"quotes\""), "manual");
  ASSERT_TRUE(first);
  setText(scene, "Version two");
  ASSERT_TRUE(session->saveProject());
  // Each scene has its own folder here, with one .md file per snapshot, named by id, and an
  // index.json.
  const fs::path dir = root() / "snapshots" / scene;
  EXPECT_TRUE(fs::exists(dir / (first->id + ".md")));
  EXPECT_TRUE(fs::exists(dir / "index.json"));

  // Restoring first keeps the current text as a snapshot of its own, so "Version two" is not lost
  // and the list grows from one entry to two.
  ASSERT_TRUE(session->restoreSnapshot(first->id));
  EXPECT_EQ(state().findScene(scene)->content, "<p>Version one</p>");
  // The count is of words without the markup: "<p>Version one</p>" gives 2.
  EXPECT_EQ(state().findScene(scene)->wordCount, 2);
  const auto list = session->loadSnapshots(scene);
  ASSERT_EQ(list.size(), 2u);
  // The list starts with the newest entry. The automatic label is "Before restore: " followed by
  // the label of the restored snapshot.
  EXPECT_EQ(list.front().label, "Before restore: Label: with \"quotes\"");
  EXPECT_EQ(list.front().trigger, "auto-before-restore");
  // The snapshot is compared with the scene as it is now. Straight after the restore both are the
  // same, so the result is one Equal piece.
  auto diff = session->computeDiff(first->id);
  ASSERT_TRUE(diff);
  ASSERT_EQ(diff->size(), 1u);
  EXPECT_EQ((*diff)[0].kind, content::DiffKind::Equal);

  // Reopened, the label reads back exactly.
  ASSERT_TRUE(session->closeProject());
  // No save was called after the restore, yet both snapshots must be there when the project opens
  // again.
  ASSERT_TRUE(session->openProjectAt(projectPath()));
  const auto reread = session->loadSnapshots(scene);
  ASSERT_EQ(reread.size(), 2u);
  EXPECT_EQ(reread.back().label, "Label: with \"quotes\"");
}

// Twenty snapshots are the most a scene keeps. The snapshot made before a restore is the 21st, and
// dropping simply the oldest would remove the very one being restored.
TEST_F(WorkflowTest, RestoringTheOldestOfTwentySnapshotsKeepsIt) {
  const std::string scene = setText(state().manuscript().scenes.front().id, "text");
  std::string oldest;
  // Fills the scene exactly to the limit, so that the restore below is what goes over it.
  for (int i = 0; i < 20; ++i) {
    auto s = session->createSnapshot(scene, "v" + std::to_string(i), "manual");
    ASSERT_TRUE(s);
    if (i == 0)
      oldest = s->id;
  }
  ASSERT_TRUE(session->saveProject());
  ASSERT_TRUE(session->restoreSnapshot(oldest));
  const auto list = session->loadSnapshots(scene);
  // 20 existing snapshots, plus one made before the restore, minus one dropped, leave 20.
  EXPECT_EQ(list.size(), 20u);
  // The size does not tell which one was dropped, so the restored id is looked for by itself.
  EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                          [&](const storage::Snapshot& s) { return s.id == oldest; }));
  ASSERT_TRUE(session->saveProject());
  EXPECT_TRUE(fs::exists(root() / "snapshots" / scene / (oldest + ".md")));
  // The 21st file went: 20 snapshot files and the index.
  EXPECT_EQ(filesOf(root() / "snapshots" / scene).size(), 21u);
}

// Checks both sides of the two-second limit: nothing in the file at 1999 ms, the text in it at
// 2000 ms.
TEST_F(WorkflowTest, AutosaveRunsTwoSecondsAfterAPause) {
  const std::string scene = state().manuscript().scenes.front().id;
  setText(scene, "One keystroke");
  // The label changes with the edit itself, before any time has passed.
  EXPECT_EQ(session->statusText().label, "Unsaved");
  timers.advance(1999);
  EXPECT_EQ(readBytes(root() / "content/body/chapter/001--untitled.md").find("One keystroke"),
            std::string::npos);
  timers.advance(1);
  EXPECT_NE(readBytes(root() / "content/body/chapter/001--untitled.md").find("One keystroke"),
            std::string::npos);
  EXPECT_EQ(session->statusText().label, "Saved");
}

// Edits come one second apart, so the two-second pause never occurs and only the thirty-second
// upper limit can cause a save.
TEST_F(WorkflowTest, ContinuousTypingStillSavesEveryThirtySeconds) {
  const std::string scene = state().manuscript().scenes.front().id;
  const fs::path file = root() / "content/body/chapter/001--untitled.md";
  // Stays at -1 if no save happens, which then fails the lower bound below.
  int savedAt = -1;
  for (int second = 1; second <= 31 && savedAt < 0; ++second) {
    // The number makes the text differ in each round, so every call is a real change.
    setText(scene, "word " + std::to_string(second));
    timers.advance(1000);
    if (readBytes(file).find("word ") != std::string::npos)
      savedAt = second;
  }
  // The first edit falls at 0 ms and round n ends at n x 1000 ms, so a limit of 30,000 ms shows up
  // in round 30. The bounds allow one round either way.
  EXPECT_GE(savedAt, 29);
  EXPECT_LE(savedAt, 31);
}

// A caret move is kept in the state but counts neither as unsaved work nor as a reason to start
// the autosave timer. It reaches the disk with the next save or when the project closes.
TEST_F(WorkflowTest, CaretMoveWaitsForTheNextSaveWithoutReadingUnsaved) {
  const std::string scene = state().manuscript().scenes.front().id;
  const fs::path file = root() / "content/body/chapter/001--untitled.md";
  const std::string before = readBytes(file);
  ASSERT_TRUE(session->updateCaret(scene, 7).ok());
  EXPECT_EQ(session->statusText().label, "Saved");
  EXPECT_FALSE(timers.pending("autosave"));
  // A minute is longer than both the two-second pause and the thirty-second limit, so neither of
  // them wrote the caret.
  timers.advance(60'000);
  EXPECT_EQ(readBytes(file), before);
  // The next real save takes the caret along; so does closing.
  setText(scene, "Moved on");
  timers.advance(2000);
  EXPECT_NE(readBytes(file).find("Moved on"), std::string::npos);
  EXPECT_FALSE(session->hasUnsavedChanges());
  // The caret is now the one thing not yet on disk, so closing has to write it without any other
  // change.
  ASSERT_TRUE(session->updateCaret(scene, 3).ok());
  ASSERT_TRUE(session->closeProject());
  EXPECT_NE(readBytes(file), before);
  EXPECT_TRUE(session->openProjectAt(root().string()));
  // Reading 3 and not 7 shows that the later position was written on closing.
  EXPECT_EQ(state().manuscript().scenes.front().lastCursorPos, 3);
}

// A caret report that follows typing must neither restart the running timer nor cancel it.
TEST_F(WorkflowTest, CaretWriteAfterTypingKeepsTheQuietTimeSave) {
  const std::string scene = state().manuscript().scenes.front().id;
  const fs::path file = root() / "content/body/chapter/001--untitled.md";
  setText(scene, "Last words");
  // The editor reports the caret shortly after the last key; the save stays two seconds
  // after the key, not after the caret.
  timers.advance(1500);
  ASSERT_TRUE(session->updateCaret(scene, 10).ok());
  // 2000 ms minus the 1500 already gone leaves 500. A restarted timer would say 2000.
  EXPECT_EQ(timers.dueIn("autosave"), 500);
  timers.advance(500);
  EXPECT_NE(readBytes(file).find("Last words"), std::string::npos);
  // The save covered the caret as well, so nothing is left over as unsaved.
  EXPECT_FALSE(session->hasUnsavedChanges());
  EXPECT_EQ(session->statusText().label, "Saved");
}

// Clearing the cache touches no text, yet it must count as a change, start the autosave and remove
// the stored value from the scene's file.
TEST_F(WorkflowTest, ClearingTheAnalysisCacheReachesTheDisk) {
  const std::string scene = state().manuscript().scenes.front().id;
  edit([&](editing::EditorState& s) {
    return s.updateScene(scene, {{"lastAnalyzedAt", "2026-01-01T00:00:00.000Z"}});
  });
  ASSERT_TRUE(session->saveProject());
  // Without this the final check would also pass if the value had never been written.
  ASSERT_NE(readBytes(root() / "content/body/chapter/001--untitled.md").find("lastAnalyzedAt"),
            std::string::npos);
  edit([](editing::EditorState& s) { return s.clearAnalysisCache(); });
  EXPECT_EQ(session->statusText().label, "Unsaved");
  timers.advance(2000);
  EXPECT_EQ(readBytes(root() / "content/body/chapter/001--untitled.md").find("2026-01-01"),
            std::string::npos);
}

// Makes a save fail, removes the cause and then waits without editing, so a later success can come
// only from a retry.
TEST_F(WorkflowTest, FailedAutosaveIsRetriedWithoutAnotherEdit) {
  const std::string scene = state().manuscript().scenes.front().id;
  const fs::path file = root() / "content/body/chapter/001--untitled.md";
  fs::remove(file);
  // A folder that is not empty now stands where the scene's file belongs. A file cannot replace
  // it, so the write fails.
  fs::create_directories(file / "in-the-way");
  setText(scene, "Keep trying");
  timers.advance(2000);
  EXPECT_TRUE(logged("Autosave failed:"));
  EXPECT_EQ(session->statusText().label, "Save error");
  fs::remove_all(file);
  // Within these thirty seconds the session must try again and also clear the error label.
  timers.advance(30'000);
  EXPECT_NE(readBytes(file).find("Keep trying"), std::string::npos);
  EXPECT_EQ(session->statusText().label, "Saved");
}

// Covers the first backup ten seconds after opening, its file name, the one-minute gap between two
// backups, and the clean-up of old ones.
TEST_F(WorkflowTest, BackupsFollowTheScheduleAndKeepTheNewest) {
  const fs::path backups = scratch.path() / "backups";
  timers.advance(9'999);
  EXPECT_FALSE(fs::exists(backups));
  timers.advance(1);
  ASSERT_TRUE(session->lastBackupPath());
  // The first eight characters of the project id are part of the name. They tell apart two
  // projects with the same title.
  const std::string id8 = state().project().projectId->substr(0, 8);
  // rfind with position 0 tests for the beginning of the name alone; the rest holds the time of
  // the backup and cannot be known here.
  EXPECT_EQ(
      fs::path(*session->lastBackupPath()).filename().string().rfind("book_" + id8 + "_backup_", 0),
      0u);
  EXPECT_TRUE(logged("Auto-backup created:"));

  // A second trigger within a minute makes no second archive.
  EXPECT_FALSE(session->runBackup());

  // Five earlier backups of this project, one of another project with the same title, one of
  // the old form: with a maximum of 3 only this project's newest three stay.
  fs::remove_all(backups);
  // The names differ in their date only, from 2026-01-01 to 2026-01-05. The contents are not ZIP
  // data, so choosing what to drop cannot depend on reading them.
  for (int day = 1; day <= 5; ++day) {
    writeBytes(backups /
                   ("book_" + id8 + "_backup_2026-01-0" + std::to_string(day) + "_10-00-00.zip"),
               "old");
  }
  writeBytes(backups / "book_ZZZZZZZZ_backup_2026-01-01_10-00-00.zip", "theirs");
  writeBytes(backups / "book_backup_2026-01-01_10-00-00.zip", "old form");
  // Gets past the one-minute gap that refused the second trigger above.
  timers.advance(60'000);
  edit([](editing::EditorState& s) { return s.updateAutoBackup({{"maxBackups", 3}}); });
  timers.advance(10'000);
  const auto files = filesOf(backups);
  // The new backup and those of January 5 and 4 are the three that stay. With the two files that
  // do not belong to this project that makes five.
  EXPECT_EQ(files.size(), 5u) << ::testing::PrintToString(files);
  EXPECT_TRUE(fs::exists(backups / "book_ZZZZZZZZ_backup_2026-01-01_10-00-00.zip"));
  EXPECT_TRUE(fs::exists(backups / "book_backup_2026-01-01_10-00-00.zip"));
  EXPECT_TRUE(fs::exists(backups / ("book_" + id8 + "_backup_2026-01-05_10-00-00.zip")));
  EXPECT_FALSE(fs::exists(backups / ("book_" + id8 + "_backup_2026-01-03_10-00-00.zip")));
}

// A backup inside the project would become part of the next backup, so such a folder is refused
// even when the author picks it.
TEST_F(WorkflowTest, BackupFolderInsideTheProjectIsRefused) {
  edit([&](editing::EditorState& s) {
    return s.updateAutoBackup({{"directory", (root() / "backups").string()}});
  });
  // Makes the folder the author's own choice. Without this it would count as unconfirmed and be
  // passed over, and the refusal under test would not be reached.
  session->chooseBackupDirectory((root() / "backups").string());
  timers.advance(10'000);
  EXPECT_FALSE(fs::exists(root() / "backups"));
  EXPECT_TRUE(logged("Auto-backup failed: The backup folder cannot be inside the project folder."));
}

// A backup folder named in project.json is used only after it was confirmed on this machine and
// for this project location. Until then backups go to the default folder.
TEST_F(WorkflowTest, ReceivedProjectCannotChooseWhereBackupsGo) {
  const fs::path elsewhere = scratch.path() / "elsewhere";
  const fs::path backups = scratch.path() / "backups";
  // Closed first, so that the session does not work on with the old settings while project.json is
  // changed from outside.
  ASSERT_TRUE(session->closeProject());
  // The folder arrives from someone else with a backup folder of theirs in project.json.
  auto manifest = nlohmann::ordered_json::parse(readBytes(root() / "project.json"));
  manifest["settings"]["autoBackup"]["directory"] = elsewhere.string();
  writeBytes(root() / "project.json", manifest.dump(2));
  ASSERT_TRUE(session->openProjectAt(root().string()));
  // The foreign setting is read as it stands and not erased; it is merely reported as unconfirmed.
  ASSERT_EQ(state().projectSettings().autoBackup->directory, elsewhere.string());
  EXPECT_EQ(session->unconfirmedBackupDirectory(), elsewhere.string());
  EXPECT_EQ(session->persistenceJson()["unconfirmedBackupDirectory"], elsewhere.string());

  timers.advance(10'000);
  // The foreign folder is not even created. The backup still runs and lands in the default place.
  EXPECT_FALSE(fs::exists(elsewhere));
  ASSERT_TRUE(session->lastBackupPath());
  EXPECT_EQ(fs::path(*session->lastBackupPath()).parent_path(), backups);

  // "Use this folder": from now on the folder is the author's choice, remembered here.
  ASSERT_TRUE(session->confirmBackupDirectory());
  EXPECT_EQ(session->unconfirmedBackupDirectory(), std::nullopt);
  // The wait gets past the one-minute gap since the last backup, and exactly one archive then
  // appears in the confirmed folder.
  timers.advance(60'000);
  EXPECT_EQ(filesOf(elsewhere).size(), 1u);
  ASSERT_TRUE(session->closeProject());
  ASSERT_TRUE(session->openProjectAt(root().string()));
  EXPECT_EQ(session->unconfirmedBackupDirectory(), std::nullopt);

  // The same project.json in another place is another received copy: not chosen there.
  ASSERT_TRUE(session->closeProject());
  // The copy has the same project id and settings, so location is what sets it apart from the
  // confirmed project.
  fs::copy(root(), scratch.path() / "home/copy", fs::copy_options::recursive);
  ASSERT_TRUE(session->openProjectAt((scratch.path() / "home/copy").string()));
  EXPECT_EQ(session->unconfirmedBackupDirectory(), elsewhere.string());
}

// Dismissing the warning holds for the running session: opening the same project again does not
// bring it back.
TEST_F(WorkflowTest, CloudFolderWarningShowsOncePerProject) {
  ASSERT_TRUE(session->createProject("Synced", (scratch.path() / "home/Dropbox/synced").string(),
                                     std::nullopt));
  EXPECT_EQ(session->cloudWarningJson()["service"], "Dropbox");
  session->dismissCloudWarning();
  ASSERT_TRUE(session->closeProject());
  ASSERT_TRUE(session->openProjectAt((scratch.path() / "home/Dropbox/synced").string()));
  EXPECT_EQ(session->cloudWarningJson()["open"], false) << "once per session";
}

// Unlike dismissing, snoozing is a project setting and goes into project.json with the ordinary
// autosave two seconds later.
TEST_F(WorkflowTest, SnoozingTheCloudWarningIsSaved) {
  ASSERT_TRUE(session->createProject("Synced", (scratch.path() / "home/OneDrive/s").string(),
                                     std::nullopt));
  ASSERT_EQ(session->cloudWarningJson()["open"], true);
  session->snoozeCloudWarning();
  EXPECT_EQ(session->cloudWarningJson()["open"], false);
  timers.advance(2000);
  const auto manifest =
      nlohmann::json::parse(readBytes(scratch.path() / "home/OneDrive/s/project.json"));
  EXPECT_EQ(manifest["settings"]["cloudSyncWarningSnoozed"], true);
}

// In "The cat sat; category Cat cat." two places match: "category" is a longer word and "Cat"
// differs in case. The replacement is plain text, so its angle brackets must arrive escaped and
// cannot turn into markup.
TEST_F(WorkflowTest, ReplaceInManuscriptMatchesWholeWordsOnly) {
  const std::string scene =
      setText(state().manuscript().scenes.front().id, "The cat sat; category Cat cat.");
  auto summary =
      edit([](editing::EditorState& s) { return s.replaceInManuscript("cat", "d<o>g"); });
  EXPECT_EQ(summary.totalReplacements, 2);
  EXPECT_EQ(state().findScene(scene)->content,
            "<p>The d&lt;o&gt;g sat; category Cat d&lt;o&gt;g.</p>");
}

} // namespace
} // namespace folio::session_testing
