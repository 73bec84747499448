/*
 * Carries the notebook between the open project folder, the in-memory store and the event
 * listeners. Loading moves notebook side files out of folder_ into notebook_; saving sends
 * deletions and changed items back to disk, while folder changes are staged into the manifest
 * separately. Edits are detected by comparing revisions, so an edit must read the revision first
 * and pass it to afterNotebookEdit. Research files are copied into the project before an item
 * refers to them. Methods ending in Locked do not take mutex_ themselves, so the caller must hold
 * it.
 */
#include "app/session.h"
#include "app/session_internal.h"
#include "storage/assets.h"
#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/folder_format.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace folio::app {

namespace {

// Key inside the manifest's settings object, shared by loading and staging; if the two differed,
// saved folders would not be found on the next open.
constexpr const char* kFoldersKey = "notebookFolders";
/// After opening, the editor and the page load first; then the notes, a slice at a time.
constexpr std::int64_t kNotebookSearchDelayMs = 1000;
constexpr std::size_t kNotebookSearchSlice = 250;

} // namespace

void Session::publishNotebook() {
  if (options_.events)
    options_.events->publish(events::kNotebookChanged, notebook_.toJson());
}

// Does nothing when the revision has not moved, so an edit without effect causes no event and no
// autosave. Listeners hear of a new revision even if the notebook is not dirty.
void Session::afterNotebookEdit(std::uint64_t revisionBefore) {
  if (notebook_.revision() == revisionBefore)
    return;
  publishNotebook();
  if (notebook_.isDirty()) {
    publishPersistence();
    scheduleAutosave();
  }
}

Json Session::notebookStateJson() const {
  std::lock_guard lock(mutex_);
  return notebook_.toJson();
}

// folder_ must be set before this runs. Notebook entries leave sideFiles here, so afterwards the
// store is what holds the loaded items.
void Session::loadNotebookLocked() {
  std::vector<planning::LoadedItem> files;
  auto& side = folder_->sideFiles;
  for (auto it = side.begin(); it != side.end();) {
    if (it->kind != storage::SideKind::NotebookItem) {
      ++it;
      continue;
    }
    // A file kept unchanged because it failed to load stays out of the store and on disk.
    if (folder_->protectedPaths.count(it->path) == 0)
      files.push_back({it->path, std::move(it->value)});
    // erase returns the entry after the removed one, so the iterator must not be advanced as well
    // or that entry would be skipped.
    it = side.erase(it);
  }
  // Stays null when the manifest, its settings or the key is missing; load is then given no folder
  // list.
  const storage::OrderedJson* folders = nullptr;
  if (folder_->manifest.is_object()) {
    auto settings = folder_->manifest.find("settings");
    if (settings != folder_->manifest.end() && settings->is_object()) {
      auto found = settings->find(kFoldersKey);
      if (found != settings->end())
        folders = &*found;
    }
  }
  for (const std::string& refused : notebook_.load(std::move(files), folders)) {
    // Never written over nor removed: a later open may read it again.
    folder_->protectedPaths.insert(refused);
    const std::string warning = refused + " is not a notebook item; it is kept unchanged.";
    state_.loadWarnings.push_back(warning);
  }
  publishNotebook();
  scheduleNotebookSearchLocked(kNotebookSearchDelayMs);
}

void Session::scheduleNotebookSearchLocked(std::int64_t delayMs) {
  // The callback keeps the generation_ of this moment and stops if it has changed when the timer
  // fires, so a leftover slice does not work on later state. Rescheduling instead of looping lets
  // the callback return and release mutex_ between slices.
  const std::uint64_t generation = generation_;
  timers_->schedule(kNotebookSearchTimer, delayMs, [this, generation] {
    std::lock_guard lock(mutex_);
    if (generation != generation_)
      return;
    // A slice holds the session for a few milliseconds; commands run between slices.
    if (notebook_.prepareSearch(kNotebookSearchSlice) > 0)
      scheduleNotebookSearchLocked(0);
  });
}

// Copies changed folders into the in-memory manifest and returns true if it did; nothing is
// written to disk here. A null foldersValue removes the key rather than storing null. Settings
// that are neither null nor an object are left untouched, and the result is false.
bool Session::stageNotebookFoldersLocked() {
  if (!notebook_.foldersDirty() || !folder_ || !folder_->manifest.is_object())
    return false;
  storage::OrderedJson& manifest = folder_->manifest;
  if (!manifest.contains("settings") || manifest["settings"].is_null())
    manifest["settings"] = storage::OrderedJson::object();
  storage::OrderedJson& settings = manifest["settings"];
  if (!settings.is_object())
    return false;
  storage::OrderedJson value = notebook_.foldersValue();
  if (value.is_null())
    settings.erase(kFoldersKey);
  else
    settings[kFoldersKey] = std::move(value);
  return true;
}

// Goes on after a failure and returns the message of the last one, or nothing if none occurred or
// no folder is open. A failed entry is not marked as done, so a later save can try it again.
std::optional<std::string> Session::saveNotebookLocked() {
  if (!folder_)
    return std::nullopt;
  const std::string root = folder_->root.string();
  const std::uint64_t before = notebook_.revision();
  std::optional<std::string> failure;
  const std::vector<std::string> deleted = notebook_.deletedFiles();
  // Deletions come before writes: if a changed item took over a deleted file's path, the opposite
  // order would remove the new file. A file already missing counts as deleted, and a protected one
  // stays on disk although its deletion is marked done.
  for (const std::string& file : deleted) {
    if (folder_->protectedPaths.count(file) == 0) {
      auto removed = storage::deleteFile(root, file);
      if (!removed && !removed.error().is(storage::codes::kNotFound)) {
        failure = removed.error().message;
        continue;
      }
    }
    notebook_.markDeletionDone(file);
  }
  const std::set<std::string> dirty = notebook_.dirtyItemIds();
  for (const std::string& id : dirty) {
    const planning::NotebookItem* item = notebook_.findItem(id);
    if (!item)
      continue;
    std::string file = item->file;
    // An item without a file gets its name from title and id. The path is stored in the item after
    // a successful write, so a failed first write leaves it without one and the name is worked out
    // again next time.
    if (file.empty()) {
      auto name = storage::notebookFileName(item->title, item->id);
      if (!name) {
        failure = name.error().message;
        continue;
      }
      file = std::string(planning::kNotebookFolder) + "/" + name.value();
    }
    if (folder_->protectedPaths.count(file) > 0)
      continue;
    const std::string text = storage::serializeJson(notebook_.itemFileValue(*item));
    if (auto written = storage::writeFile(root, file, text); !written) {
      failure = written.error().message;
      continue;
    }
    notebook_.setItemFile(id, file);
    notebook_.markItemSaved(id);
  }
  if (notebook_.revision() != before || !dirty.empty() || !deleted.empty())
    publishNotebook();
  return failure;
}

Result<std::string> Session::attachResearchFile(const std::optional<std::string>& folderId,
                                                const std::filesystem::path& source) {
  std::lock_guard lock(mutex_);
  if (!folder_)
    return Error{session_codes::kNoProject, "Open a project before attaching research files.", {}};
  auto bytes = storage::readFileBytes(source, source.filename().string());
  if (!bytes) {
    log("Failed to open research file: " + bytes.error().message);
    return bytes.error();
  }
  const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  const std::string original = source.filename().string();
  auto stored = storage::addResearchFile(folder_->root.string(), original, bytes.value(), ms);
  if (!stored) {
    log("Failed to attach research file: " + stored.error().message);
    return stored.error();
  }
  planning::Attachment attachment;
  // The stored name is what researchFilePath resolves later; the original name is kept beside it.
  attachment.filename = stored.value();
  attachment.originalName = original;
  attachment.mimeType = planning::researchMimeType(original);
  attachment.size = bytes.value().size();
  attachment.addedAt = now();
  const std::uint64_t before = notebook_.revision();
  const std::optional<std::string> target = folderId ? folderId : notebook_.activeFolderId();
  std::string id = notebook_.addAttachmentItem(target, attachment);
  afterNotebookEdit(before);
  return id;
}

Result<std::filesystem::path> Session::researchFilePath(const std::string& itemId) const {
  std::lock_guard lock(mutex_);
  if (!folder_)
    return Error{session_codes::kNoProject, "No project is open.", {}};
  const planning::NotebookItem* item = notebook_.findItem(itemId);
  if (!item || !item->isAttachment())
    return Error{session_codes::kNotFound, "That research file is no longer in the notebook.", {}};
  // Malformed attachment data leaves filename empty, and resolveResearchFile is then asked about
  // the empty name.
  auto attachment = item->value.find("attachment");
  std::string filename;
  if (attachment != item->value.end() && attachment->is_object()) {
    auto name = attachment->find("filename");
    if (name != attachment->end() && name->is_string())
      filename = name->get<std::string>();
  }
  auto resolved = storage::resolveResearchFile(folder_->root.string(), filename);
  if (!resolved)
    return resolved.error();
  return resolved.value().path;
}

} // namespace folio::app
