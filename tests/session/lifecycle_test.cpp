// Creating, opening, duplicating, restoring and closing projects, asserting the folder after
// each step.

#include "session_fixture.h"

#include "storage/archive.h"
#include "storage/file_system.h"

#include <nlohmann/json.hpp>

namespace folio::session_testing {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::json;

// Drives a session through the life of a project and checks a step from several sides: the
// returned status, the state the session holds and the bytes on disk. Manifest checks parse the
// file afresh, so they see what was written and not what is in memory. Changes made through edit()
// wait in memory for a save, and the tests for duplicating, closing and switching rely on that gap
// to show that those steps save first. Where a step should fail, the test goes on to look at what
// must have stayed as it was: the open project, the files or the unsaved words.
Json readJson(const fs::path& file) { return Json::parse(readBytes(file)); }

TEST_F(SessionTest, CreateWritesTheThreeFilesAndOpensTheProject) {
  // The padding around the title must be trimmed, since the manifest is expected to hold "The Long
  // Night" without it.
  ASSERT_TRUE(session->createProject("  The Long Night ", projectPath(), std::nullopt));
  const fs::path root = projectPath();
  EXPECT_THAT(filesOf(root), ElementsAre("content/body/chapter/001--untitled.md",
                                         "content/body/chapter/_meta.yaml", "project.json"));
  // These folders start out empty and do not appear in the file list checked above, so they need a
  // check of their own.
  for (const char* dir : {"reference/characters", "reference/locations", "styles"}) {
    EXPECT_TRUE(fs::is_directory(root / dir)) << dir;
  }
  const Json manifest = readJson(root / "project.json");
  EXPECT_EQ(manifest["title"], "The Long Night");
  EXPECT_EQ(manifest["version"], "2.0");
  EXPECT_EQ(manifest["settings"]["ai"]["mode"], "passive");
  // Passing nullopt for the labels leaves the key out altogether. The manifest is const here, and
  // operator[] of nlohmann::json needs an existing key on a const object, so absence has to be
  // tested with contains.
  EXPECT_FALSE(manifest["settings"].contains("labels"));
  EXPECT_EQ(manifest["id"].get<std::string>().size(), 21u);

  const auto& m = state().manuscript();
  ASSERT_EQ(m.chapters.size(), 1u);
  ASSERT_EQ(m.scenes.size(), 1u);
  ASSERT_EQ(m.parts.size(), 1u) << "the chapter outside any part goes into the default part";
  EXPECT_EQ(session->statusText().label, "Saved");
  EXPECT_EQ(session->projectPath(), projectPath());
  // Creating a project also puts it at the front of the recent list, with no separate open needed.
  const auto recent = services->recentProjects().getRecentProjects();
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front().path, projectPath());
}

TEST_F(SessionTest, CreateWithLabelsStoresThem) {
  model::StructuralLabels labels;
  // A single label is set, which is enough to make the labels object appear in the settings on
  // disk.
  labels.chapter = "Letter";
  ASSERT_TRUE(session->createProject("Epistles", projectPath(), labels));
  EXPECT_EQ(readJson(fs::path(projectPath()) / "project.json")["settings"]["labels"]["chapter"],
            "Letter");
}

TEST_F(SessionTest, CreateNeverWritesIntoAFolderThatHoldsSomething) {
  ASSERT_TRUE(session->createProject("First", projectPath("first"), std::nullopt));
  // The whole manifest is kept as bytes, so even a rewrite with the same title but another id or
  // layout would show up in the comparison below.
  const std::string before = readBytes(fs::path(projectPath("first")) / "project.json");

  // An existing project, and a folder with someone's files in it.
  EXPECT_FALSE(session->createProject("Other", projectPath("first"), std::nullopt));
  // No project.json is here, so the refusal has to come from the folder holding a file at all, not
  // from finding another project.
  writeBytes(fs::path(projectPath("notes")) / "todo.txt", "keep me");
  EXPECT_FALSE(session->createProject("Other", projectPath("notes"), std::nullopt));

  EXPECT_EQ(readBytes(fs::path(projectPath("first")) / "project.json"), before);
  EXPECT_THAT(filesOf(projectPath("notes")), ElementsAre("todo.txt"));
  ASSERT_TRUE(session->persistenceState().saveError.has_value());
  // The refused create did not close the open book.
  EXPECT_EQ(session->projectPath(), projectPath("first"));
}

// Each lifecycle step answers its own reason; the store keeps only what the status bar shows.
TEST_F(SessionTest, LifecycleFailuresAnswerTheirReason) {
  // An empty path is answered before any work starts, so the reason reaches the caller and the
  // stored saveError stays unset.
  const Status noPath = session->createProject("Book", "", std::nullopt);
  ASSERT_FALSE(noPath.ok());
  EXPECT_EQ(noPath.error().message, "Choose a folder for the new project.");
  EXPECT_FALSE(session->persistenceState().saveError) << "nothing was tried, nothing to show";

  // Saving with no project open does count as an attempt: the same message is both returned and
  // stored. Comparing the optional saveError with a string also proves that it is set.
  const Status saved = session->saveProject();
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().code, "no_project");
  EXPECT_EQ(session->persistenceState().saveError, saved.error().message);

  ASSERT_TRUE(session->createProject("First", projectPath("first"), std::nullopt));
  const Status taken = session->createProject("Other", projectPath("first"), std::nullopt);
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(session->persistenceState().saveError, taken.error().message);
  // The archive does not exist. This failure must replace the stored message of the refused
  // create, so saveError follows the latest failure.
  const Status restored =
      session->openProjectFromArchive(projectPath("missing.zip"), projectPath("restored"));
  ASSERT_FALSE(restored.ok());
  // If both failures had the same text, the next check would pass even with the old message still
  // stored.
  EXPECT_NE(restored.error().message, taken.error().message);
  EXPECT_EQ(session->persistenceState().saveError, restored.error().message);
}

TEST_F(SessionTest, NewProjectChecks) {
  const std::string container = (scratch.path() / "home").string();
  // The folder name is derived from the title: "My Novel" becomes "my-novel" and is appended to
  // the container. This check must run before that folder is created further down, or it would
  // report a clash.
  auto ok = session->checkNewProject("My Novel", container);
  EXPECT_TRUE(ok.canCreate);
  EXPECT_EQ(ok.projectPath, container + "/my-novel");
  EXPECT_EQ(ok.error, std::nullopt);

  // After trimming, " !!! " has no letter or digit left from which a folder name could be made.
  auto noLetters = session->checkNewProject(" !!! ", container);
  EXPECT_EQ(noLetters.error, "Project name must contain at least one letter or number.");
  EXPECT_FALSE(noLetters.canCreate);
  // With no container chosen there is no path to show, so a hint takes its place even though the
  // name is valid.
  EXPECT_EQ(session->checkNewProject("My Novel", "").displayPath, "Set project name to see path");

  fs::create_directories(fs::path(container) / "my-novel");
  EXPECT_EQ(session->checkNewProject("My Novel", container).error,
            "A folder with this name already exists at the selected location.");
  // A long path is shortened for display: of /a/b/c/d just the last two folders stay, then the new
  // one, giving ~/c/d/x/. The shorter /a/b is shown in full as /a/b/x/.
  EXPECT_EQ(session->checkNewProject("x", "/a/b/c/d").displayPath, "~/c/d/x/");
  EXPECT_EQ(session->checkNewProject("x", "/a/b").displayPath, "/a/b/x/");

  fs::create_directories(fs::path(container) / "Dropbox");
  // The service is recognised from a container folder bearing its name.
  EXPECT_EQ(session->checkNewProject("y", container + "/Dropbox").cloudService, "Dropbox");
}

TEST_F(SessionTest, ReopenAnswersNoProjectForAFolderWithoutProject) {
  using Reopen = app::Session::Reopen;
  fs::create_directories(projectPath("empty"));
  // A missing project is a successful answer with the value NoProject, not an error. An existing
  // empty folder and a path that does not exist are treated alike.
  EXPECT_EQ(session->reopenProject(projectPath("empty")).value(), Reopen::NoProject);
  EXPECT_EQ(session->reopenProject(projectPath("gone")).value(), Reopen::NoProject);
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  ASSERT_TRUE(session->closeProject());
  ASSERT_EQ(session->reopenProject(projectPath()).value(), Reopen::Opened);
  EXPECT_EQ(state().project().projectTitle, "Book");
}

// A recent project whose project.json no longer loads is not "no project": the author is told
// why, and the file stays exactly as it is through every later save, autosave and close.
TEST_F(SessionTest, ReopenOfABrokenProjectFailsWithItsLoadErrorAndNeverWritesIt) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  ASSERT_TRUE(session->closeProject());
  const fs::path manifest = fs::path(projectPath()) / "project.json";
  // The first 40 bytes are real manifest text and the rest is not JSON, so parsing fails although
  // the file exists and begins correctly. The exact bytes are kept for the comparisons after the
  // later steps.
  const std::string broken = readBytes(manifest).substr(0, 40) + "\n\x01 half a file";
  writeBytes(manifest, broken);

  const auto reopened = session->reopenProject(projectPath());
  ASSERT_FALSE(reopened.ok());
  EXPECT_TRUE(reopened.error().is("load_failed"));
  // This is a copy of the state right after the failure, so the checks on it do not depend on
  // calls made later.
  const app::PersistenceState failed = session->persistenceState();
  ASSERT_TRUE(failed.loadError.has_value());
  EXPECT_EQ(reopened.error().message, *failed.loadError);
  EXPECT_FALSE(failed.saveError.has_value()) << "a reopen reports through loadError only";
  // The handle names the folder even though nothing was loaded from it. The session therefore has
  // a project to close, and the save calls below are tried against a real path.
  EXPECT_EQ(failed.projectHandle, projectPath());
  EXPECT_EQ(session->statusText().label, "Load error");
  EXPECT_TRUE(logged("Failed to reopen project:"));

  // Three ways of saving are tried. The full save and the manifest save must refuse, while
  // saveDirty succeeds without touching the file. A write from any of them would replace the
  // author's damaged but perhaps recoverable text with an empty project.
  EXPECT_FALSE(session->saveProject());
  EXPECT_TRUE(session->saveDirty());
  EXPECT_FALSE(session->saveProjectJson());
  // Moving the test clock runs whatever timers are due in this span, so a write made in the
  // background would also show in the byte comparison.
  timers.advance(120'000);
  EXPECT_EQ(session->statusText().label, "Load error") << "shown until the project closes";
  EXPECT_EQ(readBytes(manifest), broken);

  // Closing must succeed without forcing a discard, and it is what clears the load error. The save
  // that belongs to a normal close must not reach the broken file.
  ASSERT_TRUE(session->closeProject());
  EXPECT_FALSE(session->persistenceState().loadError.has_value());
  EXPECT_EQ(readBytes(manifest), broken);

  // Opening another project clears it as well.
  ASSERT_FALSE(session->reopenProject(projectPath()).ok());
  // The failed reopen left its handle and error in place. Creating elsewhere has to replace both
  // and end in "Saved", again without writing to the first folder.
  ASSERT_TRUE(session->createProject("Other", projectPath("other"), std::nullopt));
  EXPECT_FALSE(session->persistenceState().loadError.has_value());
  EXPECT_EQ(session->statusText().label, "Saved");
  EXPECT_EQ(readBytes(manifest), broken);
}

TEST_F(SessionTest, MalformedProjectFileShowsLoadErrorAndIsNeverWrittenOver) {
  // Here the broken file is opened directly through openProjectAt, with no earlier project in the
  // session, so the protection cannot depend on reopenProject.
  writeBytes(fs::path(projectPath()) / "project.json", "{ not json");
  EXPECT_FALSE(session->openProjectAt(projectPath()));
  EXPECT_TRUE(session->persistenceState().loadError.has_value());
  EXPECT_EQ(session->statusText().label, "Load error");
  // rfind with start position 0 can match at the beginning alone, which makes this a test for the
  // prefix. The reason after it is left open.
  EXPECT_EQ(session->statusText().tooltip.rfind("Load error: ", 0), 0u);
  EXPECT_TRUE(session->closeProject());
  EXPECT_EQ(readBytes(fs::path(projectPath()) / "project.json"), "{ not json");
}

TEST_F(SessionTest, InterruptedTransactionIsShownUntilAcknowledged) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  ASSERT_TRUE(session->closeProject());
  // The file is written while the project is closed, so the next open is what finds it and turns
  // its JSON into the interrupted state.
  writeBytes(fs::path(projectPath()) / "folioforge-txn.json",
             R"({"startedAt":"x","operation":"deleteChapter"})");
  ASSERT_TRUE(session->openProjectAt(projectPath()));
  EXPECT_EQ(session->persistenceState().interruptedTransaction["operation"], "deleteChapter");
  // Acknowledging has to clear the state and delete the file. If the file stayed, the next open
  // would report the same interruption again.
  ASSERT_TRUE(session->acknowledgeInterruptedTransaction());
  EXPECT_TRUE(session->persistenceState().interruptedTransaction.is_null());
  EXPECT_FALSE(fs::exists(fs::path(projectPath()) / "folioforge-txn.json"));
}

TEST_F(SessionTest, DuplicateMakesAnIndependentCopyAndOpensIt) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  const std::string sceneId = state().manuscript().scenes.front().id;
  // Nothing saves this edit explicitly. Finding the words in the original's file later proves that
  // duplicating saved first.
  edit([&](editing::EditorState& s) {
    return s.updateSceneContent(sceneId, "<p>Unsaved words.</p>");
  });
  // Taken before duplicating, because afterwards state() describes the copy.
  const std::string originalId = *state().project().projectId;

  // Not into a folder with files, nor into the project itself.
  writeBytes(fs::path(projectPath("busy")) / "x.txt", "x");
  EXPECT_FALSE(session->duplicateProjectTo(projectPath("busy")));
  // A target inside the source would make the copy part of the folder being copied.
  EXPECT_FALSE(session->duplicateProjectTo(projectPath() + "/inside"));

  ASSERT_TRUE(session->duplicateProjectTo(projectPath("copy")));
  EXPECT_EQ(session->projectPath(), projectPath("copy"));
  EXPECT_EQ(state().project().projectTitle, "Book (Copy)");
  EXPECT_NE(state().project().projectId, originalId);
  // The unsaved words were saved first, so both have them.
  EXPECT_NE(readBytes(fs::path(projectPath()) / "content/body/chapter/001--untitled.md")
                .find("Unsaved words."),
            std::string::npos);
  EXPECT_EQ(state().manuscript().scenes.front().content, "<p>Unsaved words.</p>");
  // The new title belongs to the copy alone. The original has to be read from disk, since it is no
  // longer the open project.
  EXPECT_EQ(readJson(fs::path(projectPath()) / "project.json")["title"], "Book");
}

TEST_F(SessionTest, ArchiveRestoreGivesAnIdenticalFolder) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  const std::string chapter = firstChapterId();
  const std::string scene = edit([&](editing::EditorState& s) { return s.addScene(chapter); });
  edit(
      [&](editing::EditorState& s) { return s.updateSceneContent(scene, "<p>Second scene.</p>"); });
  // The length is given explicitly because the data contains a zero byte, at which a plain C
  // string would end. The 10 counts that byte and the final 0xff, so the comparison after the
  // restore covers binary content.
  writeBytes(fs::path(projectPath()) / "assets/images/cover.png",
             std::string("\x89PNG\r\n\x1a\n\0\xff", 10));
  ASSERT_TRUE(session->saveProject());
  ASSERT_TRUE(session->closeProject());
  // Left behind by a backup taken while an operation ran: neither may come back as a false
  // "interrupted" state after a restore.
  writeBytes(fs::path(projectPath()) / "folioforge-txn.json", R"({"operation":"deleteChapter"})");
  writeBytes(fs::path(projectPath()) / "project.json.ff-tmp-1-abcdef", "half");

  auto archive = storage::buildProjectArchive(projectPath());
  ASSERT_TRUE(archive);
  // The second build runs over the same folder, leftovers included. Equal bytes mean that nothing
  // varying between runs, such as the time of the build, gets into the archive.
  auto again = storage::buildProjectArchive(projectPath());
  ASSERT_TRUE(again);
  EXPECT_EQ(archive.value(), again.value())
      << "an unchanged project archives byte for byte the same";
  // The upper case extension must be accepted as well, and it must not become part of the restored
  // folder's name.
  const fs::path zip = scratch.path() / "Book.ZIP";
  writeBytes(zip, archive.value());
  fs::create_directories(scratch.path() / "restored");

  // The second argument is the parent folder. The project lands in a folder of its own below it,
  // here restored/Book, which is why a second restore into the same parent collides.
  ASSERT_TRUE(
      session->openProjectFromArchive(zip.string(), (scratch.path() / "restored").string()));
  const fs::path restored = scratch.path() / "restored" / "Book";
  EXPECT_EQ(session->projectPath(), restored.string());
  EXPECT_EQ(session->persistenceState().interruptedTransaction, nullptr);
  // The leftovers are removed from the original before listing it. Since the two lists must then
  // match, this also proves that neither file came back with the restore.
  fs::remove(fs::path(projectPath()) / "folioforge-txn.json");
  fs::remove(fs::path(projectPath()) / "project.json.ff-tmp-1-abcdef");
  const auto original = filesOf(projectPath());
  EXPECT_EQ(filesOf(restored), original);
  for (const std::string& file : original) {
    EXPECT_EQ(readBytes(restored / file), readBytes(fs::path(projectPath()) / file)) << file;
  }
  // A second restore into the same place fails and changes nothing.
  EXPECT_FALSE(
      session->openProjectFromArchive(zip.string(), (scratch.path() / "restored").string()));
  EXPECT_EQ(session->persistenceState().saveError,
            "A folder named \"Book\" already exists at this location.");
}

TEST_F(SessionTest, RestoreOfSomethingThatIsNoProjectSaysSo) {
  const fs::path notes = scratch.path() / "notes";
  writeBytes(notes / "a.txt", "hello");
  // Archiving does not ask for a project.json, so a folder of plain notes can be packed. The check
  // for a valid project comes at restore time.
  auto archive = storage::buildProjectArchive(notes.string());
  ASSERT_TRUE(archive);
  writeBytes(scratch.path() / "notes.zip", archive.value());
  EXPECT_FALSE(session->openProjectFromArchive((scratch.path() / "notes.zip").string(),
                                               (scratch.path() / "home").string()));
  EXPECT_EQ(session->persistenceState().saveError,
            "Restored archive does not contain a valid project.");
}

TEST_F(SessionTest, CloseSavesPendingWorkAndResetsEverything) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  const std::string sceneId = state().manuscript().scenes.front().id;
  edit(
      [&](editing::EditorState& s) { return s.updateSceneContent(sceneId, "<p>Last words.</p>"); });
  // Both the edit and the snapshot are pending when closeProject is called, with no save in
  // between, so finding them on disk is the work of the close itself.
  ASSERT_TRUE(session->createSnapshot(sceneId, "Before", "manual"));
  ASSERT_TRUE(session->closeProject());
  EXPECT_NE(readBytes(fs::path(projectPath()) / "content/body/chapter/001--untitled.md")
                .find("Last words."),
            std::string::npos);
  EXPECT_TRUE(fs::exists(fs::path(projectPath()) / "snapshots" / sceneId / "index.json"))
      << "a snapshot taken just before closing is not lost";
  EXPECT_TRUE(state().manuscript().chapters.empty());
  EXPECT_EQ(session->persistenceState().projectHandle, std::nullopt);
  // A timer left running would fire after the project is gone, so closing has to cancel both.
  EXPECT_FALSE(timers.pending("autosave"));
  EXPECT_FALSE(timers.pending("backup"));
}

TEST_F(SessionTest, CloseThatCannotSaveKeepsTheProjectOpen) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  const std::string sceneId = state().manuscript().scenes.front().id;
  edit([&](editing::EditorState& s) { return s.updateSceneContent(sceneId, "<p>Precious.</p>"); });
  // A folder where the scene file must go makes the write fail.
  const fs::path blocker = fs::path(projectPath()) / "content/body/chapter/001--untitled.md";
  // The file has to go first, because create_directories cannot build below a regular file. The
  // inner folder keeps the blocker from being empty, so a simple remove cannot clear it out of the
  // way.
  fs::remove(blocker);
  fs::create_directories(blocker / "in-the-way");

  // A failed save stops the close before anything is reset: the path, the text in memory and the
  // error status all remain, so the author can try again.
  EXPECT_FALSE(session->closeProject());
  EXPECT_EQ(session->projectPath(), projectPath());
  EXPECT_EQ(state().findScene(sceneId)->content, "<p>Precious.</p>");
  EXPECT_EQ(session->statusText().label, "Save error");
  // The author may still choose to discard.
  EXPECT_TRUE(session->closeProject(true));
  EXPECT_EQ(session->persistenceState().projectHandle, std::nullopt);
}

TEST_F(SessionTest, SwitchingBooksStopsWhenTheSaveFails) {
  // Created first so that it exists as a target, while "Book" is the project left open with the
  // edit.
  ASSERT_TRUE(session->createProject("Other", projectPath("other"), std::nullopt));
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  const std::string sceneId = state().manuscript().scenes.front().id;
  edit([&](editing::EditorState& s) { return s.updateSceneContent(sceneId, "<p>Precious.</p>"); });
  const fs::path blocker = fs::path(projectPath()) / "content/body/chapter/001--untitled.md";
  fs::remove(blocker);
  fs::create_directories(blocker / "in-the-way");

  // Opening another project saves the current one first. When that fails, the switch must not
  // happen, or the edit would be lost with the old state.
  EXPECT_FALSE(session->openProjectAt(projectPath("other")));
  EXPECT_EQ(session->projectPath(), projectPath());
  EXPECT_EQ(state().findScene(sceneId)->content, "<p>Precious.</p>");

  // With the obstacle gone the same call succeeds, and the save it makes writes the scene file at
  // the very path that was blocked.
  fs::remove_all(blocker);
  ASSERT_TRUE(session->openProjectAt(projectPath("other")));
  EXPECT_NE(readBytes(blocker).find("Precious."), std::string::npos);
}

TEST_F(SessionTest, EventsCarryWhatChanged) {
  ASSERT_TRUE(session->createProject("Book", projectPath(), std::nullopt));
  // Creating the project published events too. They are dropped so that the checks see just those
  // caused by adding the chapter.
  published.clear();
  const std::string chapter = edit([](editing::EditorState& s) { return s.addChapter(); });
  ASSERT_GE(eventsNamed("editorStore.changed"), 1u);
  // Points into the published list, so nothing may be published or cleared before the last use.
  const app::Json* last = nullptr;
  for (const auto& e : published) {
    if (e.first == "editorStore.changed")
      last = &e.second;
  }
  ASSERT_NE(last, nullptr);
  // Searching the dumped text for the new id keeps the test independent of where in the payload
  // the chapter is placed.
  EXPECT_NE(last->dump().find(chapter), std::string::npos);
  // The status moved to "Unsaved" and the persistence state said so.
  bool unsaved = false;
  // Looks for "Unsaved" in any of the events and not just the last, since the status may move on
  // afterwards. Every persistenceStore.changed event met here must carry a status with a label,
  // because the lookup is on a const object.
  for (const auto& e : published) {
    if (e.first == "persistenceStore.changed" && e.second["status"]["label"] == "Unsaved")
      unsaved = true;
  }
  EXPECT_TRUE(unsaved);
}

} // namespace
} // namespace folio::session_testing
