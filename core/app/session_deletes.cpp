/*
 * Deletes chapters, parts, scenes and sections from the open project, in memory and on disk. A
 * delete first changes the manuscript through editor_, passes the changes to afterEdit, removes
 * the files or folders that nothing else uses, and then saves the project. Chapters and parts do
 * this inside a storage transaction, while scenes and sections save directly. Records are removed
 * before their files because the checks for a shared name look at what remains in the manuscript.
 */
#include "app/session.h"

#include "app/session_internal.h"
#include "storage/file_system.h"
#include "storage/transaction.h"

namespace folio::app {

// ---------------------------------------------------------------------------------------------
// Deleting.

void Session::removeProjectFile(const std::string& rel, const char* failureLog) {
  // Cleaning up files is secondary to the delete itself: a missing file is ignored and a failed
  // removal is logged, but neither is reported to the caller.
  if (!state_.projectHandle || !folder_)
    return;
  if (folder_->protectedPaths.count(rel) > 0)
    return; // never delete what failed to load
  auto exists = storage::fileExists(*state_.projectHandle, rel);
  if (!exists || !exists.value())
    return;
  if (auto removed = storage::deleteFile(*state_.projectHandle, rel); !removed) {
    log(std::string(failureLog) + " " + removed.error().message);
  }
}

// Must run after the chapter has left the manuscript, since its own record would otherwise match
// the name and keep the folder.
void Session::removeChapterDirectory(const std::optional<std::string>& dirname) {
  if (!dirname || !state_.projectHandle)
    return;
  // Another chapter may have been given this folder name since (a rename not yet saved).
  for (const model::Chapter& chapter : editor_.manuscript().chapters) {
    if (chapter.dirname == dirname)
      return;
  }
  const std::string rel = "content/body/" + *dirname;
  auto exists = storage::fileExists(*state_.projectHandle, rel);
  if (!exists || !exists.value())
    return;
  if (auto removed = storage::deleteDirectory(*state_.projectHandle, rel); !removed) {
    log("Failed to delete chapter directory: " + removed.error().message);
  }
}

// Drops the snapshots both from memory and from disk. The list is published once after the loop,
// however many scenes went, and not at all for an empty list.
void Session::forgetSnapshots(const std::vector<std::string>& sceneIds) {
  for (const std::string& id : sceneIds) {
    snapshots_.removeSnapshotsForScene(id);
    if (state_.projectHandle)
      storage::SnapshotStore::deleteSnapshotDirectory(id, *state_.projectHandle);
  }
  if (!sceneIds.empty())
    publishSnapshots(std::nullopt);
}

// Runs remove and then the project save inside one transaction. The save is skipped when remove
// fails. The caller must have checked that a project is open, because projectHandle is
// dereferenced here.
Status Session::removeInTransaction(const char* operation, const char* suffixKey,
                                    const std::string& id, const char* failureLog,
                                    const std::function<Status()>& remove) {
  // The transaction records the last six characters of the id: "chapter-abc123" gives "abc123",
  // and an id of six characters or fewer is used whole.
  const std::string suffix = id.size() > 6 ? id.substr(id.size() - 6) : id;
  bool saved = false;
  auto status = storage::withTransaction(
      *state_.projectHandle, {{"operation", operation}, {suffixKey, suffix}}, [&]() -> Status {
        if (auto removed = remove(); !removed)
          return removed;
        Status save = saveProjectLocked();
        saved = save.ok();
        return save;
      });
  if (!status) {
    // saved separates the two kinds of failure: if the save succeeded and the transaction still
    // reports an error, that error is returned but not logged under failureLog.
    if (!saved)
      log(std::string(failureLog) + " " + status.error().message);
    publishPersistence();
  }
  return status;
}

// Expects mutex_ to be held. It is separate from deleteChapter so that deleteScene, which already
// holds the lock, can remove a chapter it has just emptied.
Status Session::deleteChapterLocked(const std::string& idArg) {
  // A copy: callers may pass the id of the record itself, which the delete destroys.
  const std::string id = idArg;
  if (!state_.projectHandle)
    return fail("Failed to delete chapter:", noProject());
  const model::Chapter* chapter = editor_.findChapter(id);
  if (!chapter)
    return fail("Failed to delete chapter:",
                {session_codes::kNotFound, "That chapter no longer exists.", {}});
  // Copied now, because the chapter pointer is no longer valid once the editor has deleted the
  // record.
  const std::optional<std::string> partId = chapter->partId;
  return removeInTransaction(
      "deleteChapter", "chapterIdSuffix", id, "Failed to delete chapter:", [&]() -> Status {
        auto removed = editor_.deleteChapter(id);
        if (!removed.ok())
          return *removed.error;
        afterEdit(removed.changes);
        removeChapterDirectory(removed.value.dirname);
        // A part left without chapters goes with its last one.
        const auto& chapters = editor_.manuscript().chapters;
        // With chapters A and B in one part, deleting A keeps the part because B still names it;
        // deleting B afterwards leaves no match and the part goes too. A chapter without a part
        // has no partId, and the next condition stops there.
        const bool empty =
            std::none_of(chapters.begin(), chapters.end(),
                         [&](const model::Chapter& c) { return c.partId == partId; });
        if (partId && empty && editor_.findPart(*partId)) {
          auto part = editor_.deletePart(*partId);
          if (part.ok())
            afterEdit(part.changes);
        }
        forgetSnapshots(removed.value.sceneIds);
        return {};
      });
}

Status Session::deleteChapter(const std::string& idArg) {
  std::lock_guard lock(mutex_);
  return deleteChapterLocked(idArg);
}

// The editor removes the part together with its chapters and hands back their folder names and
// scene ids, which are used here to clear the disk and the snapshots.
Status Session::deletePart(const std::string& idArg) {
  std::lock_guard lock(mutex_);
  // A copy: callers may pass the id of the record itself, which the delete destroys.
  const std::string id = idArg;
  if (!state_.projectHandle)
    return fail("Failed to delete part:", noProject());
  if (!editor_.findPart(id))
    return fail("Failed to delete part:",
                {session_codes::kNotFound, "That part no longer exists.", {}});
  return removeInTransaction("deletePart", "partIdSuffix", id,
                             "Failed to delete part:", [&]() -> Status {
                               auto removed = editor_.deletePart(id);
                               if (!removed.ok())
                                 return *removed.error;
                               afterEdit(removed.changes);
                               for (const std::string& dirname : removed.value.dirnames)
                                 removeChapterDirectory(dirname);
                               // Snapshots go inside the transaction and before the save that
                               // removeInTransaction makes once this function returns success.
                               forgetSnapshots(removed.value.sceneIds);
                               return {};
                             });
}

Status Session::deleteScene(const std::string& idArg) {
  std::lock_guard lock(mutex_);
  // A copy: callers may pass the id of the record itself, which the delete destroys.
  const std::string id = idArg;
  if (!state_.projectHandle)
    return fail("Failed to delete scene:", noProject());
  const model::Scene* scene = editor_.findScene(id);
  if (!scene)
    return fail("Failed to delete scene:",
                {session_codes::kNotFound, "That scene no longer exists.", {}});
  // Kept as a copy, since scene points into the manuscript and the delete below destroys that
  // record. It is needed twice later: for the shared file name check and for the emptied chapter.
  const std::optional<std::string> chapterId = scene->chapterId;
  auto removed = editor_.deleteScene(id);
  if (!removed.ok())
    return fail("Failed to delete scene:", *removed.error);
  afterEdit(removed.changes);
  const editing::SceneRemoval& gone = removed.value;
  if (gone.directory && gone.filename) {
    // Only when no remaining scene of that folder is recorded under the same name: its file
    // would be that scene's text.
    bool taken = false;
    for (const model::Scene& other : editor_.manuscript().scenes) {
      // Both the name and the chapter must match, as scenes of different chapters may use equal
      // file names in their own folders.
      if (other.filename == gone.filename && other.chapterId == chapterId)
        taken = true;
    }
    if (!taken)
      removeProjectFile("content/body/" + *gone.directory + "/" + *gone.filename,
                        "Failed to delete scene file:");
  }
  forgetSnapshots({id});
  if (chapterId) {
    const model::Chapter* chapter = editor_.findChapter(*chapterId);
    // A chapter that has lost its last scene is deleted as well, but only if its title and
    // synopsis are blank after trimming. A chapter titled "One" stays even with no scenes, because
    // the author gave it content of its own.
    if (chapter && editor_.getScenesByChapter(*chapterId).empty() &&
        trimmed(chapter->title).empty() && trimmed(chapter->synopsis).empty()) {
      // This path needs no save of its own: the chapter delete saves the project, including the
      // removal of the scene.
      return deleteChapterLocked(*chapterId);
    }
  }
  return saveProjectLocked();
}

Status Session::deleteSection(const std::string& idArg) {
  std::lock_guard lock(mutex_);
  // A copy: callers may pass the id of the record itself, which the delete destroys.
  const std::string id = idArg;
  if (!state_.projectHandle)
    return fail("Failed to delete section:", noProject());
  auto removed = editor_.deleteSection(id);
  if (!removed.ok())
    return fail("Failed to delete section:", *removed.error);
  afterEdit(removed.changes);
  if (removed.value.filename) {
    const std::string dir = removed.value.category == model::SectionCategory::Front
                                ? "content/frontMatter/"
                                : "content/backMatter/";
    // File names are compared within the section's own category, because front and back matter
    // live in different folders and an equal name in the other one is a different file.
    bool taken = false;
    const auto& list = removed.value.category == model::SectionCategory::Front
                           ? editor_.manuscript().frontMatter
                           : editor_.manuscript().backMatter;
    for (const model::Section& other : list) {
      if (other.filename == removed.value.filename)
        taken = true;
    }
    if (!taken)
      removeProjectFile(dir + *removed.value.filename, "Failed to delete section file:");
  }
  return saveProjectLocked();
}
} // namespace folio::app
