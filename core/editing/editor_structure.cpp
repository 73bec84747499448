// Structure operations of the editor state: parts, chapters, scenes and sections.

#include "editing/editor_scope.h"
#include "editing/word_replace.h"

#include "content/content.h"
#include "content/utf8.h"
#include "model/chapters.h"
#include "model/sections.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>

namespace folio::editing {
namespace {

/// Merges `changes` into a record through its JSON form, so every key is checked by the
/// record's own reader. Keys in `locked` are refused.
template <class Record, class Parse>
std::optional<Error> mergeRecord(Record& record, const Json& changes, const char* name,
                                 std::initializer_list<std::pair<const char*, const char*>> locked,
                                 Parse parse) {
  // Anything but an object is refused first, because the key lookups and the merge below work on
  // named fields.
  if (!changes.is_object()) {
    return Error{codes::kInvalidArgument, "The changes must be a JSON object.", {}};
  }
  // Locked keys are looked for before any merging, so their mere presence refuses the whole set of
  // changes, even when the value equals the current one.
  for (const auto& [key, why] : locked) {
    if (changes.contains(key)) {
      // The second half of a locked pair is appended straight after "here", so it is either empty
      // or begins with its own semicolon. For a part, the key "order" gives: The part field
      // "order" cannot be changed here; drag the part instead.
      return Error{codes::kInvalidArgument,
                   fmt::format("The {} field \"{}\" cannot be changed here{}.", name, key, why),
                   {}};
    }
  }
  // The merge is shallow: a key in the changes replaces the whole top-level value, so a nested
  // object has to be sent complete. Keys that are not sent keep the value toJson wrote.
  Json merged = model::toJson(record);
  for (const auto& [key, value] : changes.items())
    merged[key] = value;
  auto parsed = parse(merged);
  if (!parsed.ok())
    return Error{codes::kInvalidArgument, parsed.error().message, {}};
  // The record is assigned only after the reader has accepted the merged JSON, so a refused change
  // leaves it as it was. From here it holds what the reader built, which means a field keeps its
  // value only if toJson writes it and the reader reads it back.
  record = std::move(parsed.value());
  return std::nullopt;
}

// Tells whether the caller supplied its own time under this key. Only a string counts: a missing
// key or a null gives false, and the callers then stamp the record from the clock.
bool carriesTimestamp(const Json& changes, const char* key) {
  const auto it = changes.find(key);
  return it != changes.end() && it->is_string();
}

/// Moves the element at `from` to `to`, shifting the ones between (a drag in a list).
template <class T> void arrayMove(std::vector<T>& list, std::size_t from, std::size_t to) {
  if (from == to)
    return;
  // The target index is used after the erase, so the element ends up exactly at index `to` of the
  // final list. With A B C D, from 0 and to 2, the erase leaves B C D and the insert gives B C A
  // D. Both indices must be below the list size.
  T moved = std::move(list[from]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

// Gives the sections in display order without moving them. The pointers lead into the caller's
// list, so they hold only until that list grows, shrinks or is itself sorted.
std::vector<model::Section*> sortedSections(std::vector<model::Section>& list) {
  std::vector<model::Section*> out;
  for (model::Section& s : list)
    out.push_back(&s);
  // The stable sort lets sections with equal order values keep their relative places in the list.
  std::stable_sort(out.begin(), out.end(), [](const model::Section* a, const model::Section* b) {
    return a->order < b->order;
  });
  return out;
}

// Rearranges the section records themselves. Pointers taken earlier from sortedSections would then
// refer to whichever section landed in that slot, so callers do this after their last use of such
// pointers.
void sortByOrder(std::vector<model::Section>& list) {
  std::stable_sort(list.begin(), list.end(), [](const model::Section& a, const model::Section& b) {
    return a.order < b.order;
  });
}

const char* categoryText(model::SectionCategory category) {
  return category == model::SectionCategory::Front ? "front matter" : "back matter";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared steps.

void EditorState::renumber(const std::vector<model::Scene*>& scenes, ChangeSet& changes) {
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    // Only scenes whose position really changed are touched and marked. After a removal leaves the
    // orders 0, 2, 3, the first scene is skipped and the other two become 1 and 2.
    if (scenes[i]->order != static_cast<int>(i)) {
      scenes[i]->order = static_cast<int>(i);
      markScene(scenes[i]->id, changes);
    }
  }
}

// Creates a chapter together with its first scene, inserts both and selects them. What changed is
// reported through the `changes` parameter and not in the returned edit, which carries only the
// new chapter's id; the caller puts the two together.
Edit<std::string> EditorState::insertNewChapter(std::optional<std::string> partId,
                                                std::string chapterType, std::size_t position,
                                                ChangeSet& changes) {
  // One clock reading serves both records, so the chapter and its scene carry the same creation
  // time.
  const std::string now = clock_.now();
  model::Chapter chapter = model::createChapter("", std::move(partId));
  chapter.chapterType = std::move(chapterType);
  chapter.createdAt = chapter.modifiedAt = now;
  model::Scene scene = model::createScene(chapter.id, 0);
  scene.createdAt = scene.modifiedAt = now;

  // The ids are copied now because both records are moved into the manuscript below, while marking
  // and selection still need them.
  const std::string chapterId = chapter.id;
  const std::string sceneId = scene.id;
  // A position past the end is treated as an append, which keeps the insert iterator valid.
  position = std::min(position, manuscript_.chapters.size());
  manuscript_.chapters.insert(manuscript_.chapters.begin() + static_cast<std::ptrdiff_t>(position),
                              std::move(chapter));
  manuscript_.scenes.push_back(std::move(scene));
  markChapterMeta(chapterId, changes);
  markScene(sceneId, changes);
  changes.chapterOrder = true;

  // A chapter and a section are not selected together here, so the section selection is dropped as
  // the new chapter takes over.
  selection_.activeChapterId = chapterId;
  selection_.activeSceneId = sceneId;
  selection_.activeSectionId.reset();
  selection_.activeSectionCategory.reset();

  Edit<std::string> edit;
  edit.value = chapterId;
  return edit;
}

// Removes the given chapters with all their scenes and appends the scene ids to `removedScenes`.
// Callers that need anything else from the chapters, such as directory names, must copy it before
// calling.
void EditorState::removeChapters(const std::set<std::string>& chapterIds, ChangeSet& changes,
                                 std::vector<std::string>& removedScenes) {
  // The order before removal is kept because the new selection is chosen by closeness to the
  // removed chapter, which the shortened list can no longer show.
  std::vector<std::string> oldOrder;
  for (const model::Chapter& c : manuscript_.chapters)
    oldOrder.push_back(c.id);

  // The ids are collected before the erase, since the scene records are gone afterwards. Scenes
  // that belong to no chapter never match and stay.
  for (const model::Scene& s : manuscript_.scenes) {
    if (s.chapterId && chapterIds.count(*s.chapterId))
      removedScenes.push_back(s.id);
  }
  std::erase_if(manuscript_.scenes, [&](const model::Scene& s) {
    return s.chapterId && chapterIds.count(*s.chapterId);
  });
  std::erase_if(manuscript_.chapters,
                [&](const model::Chapter& c) { return chapterIds.count(c.id) > 0; });
  // Pending marks go along with the records, so the dirty sets do not name scenes that have left
  // the manuscript.
  for (const std::string& id : removedScenes) {
    dirty_.dirtySceneIds.erase(id);
    dirty_.caretOnlySceneIds.erase(id);
    changes.removedScenes.insert(id);
  }
  for (const std::string& id : chapterIds) {
    dirty_.dirtyChapterMetaIds.erase(id);
    changes.removedChapters.insert(id);
  }
  changes.chapterOrder = true;
  // This has to follow the erasing: it looks up scenes in the manuscript and must no longer find
  // the removed ones.
  reselectAfterChapterRemoval(oldOrder, chapterIds);
  markManifest();
}

void EditorState::reselectAfterChapterRemoval(const std::vector<std::string>& oldOrder,
                                              const std::set<std::string>& removed) {
  // This is a reference to the selection field, not a copy, so after the assignment to
  // activeChapterId below it no longer tells which chapter was active before.
  const auto& active = selection_.activeChapterId;
  if (active && removed.count(*active)) {
    const auto at = std::find(oldOrder.begin(), oldOrder.end(), *active);
    std::optional<std::string> next;
    // The nearest surviving chapter after the active one is preferred. With A B C D, B active and
    // B and C removed, the search passes C and settles on D.
    for (auto it = at; it != oldOrder.end() && !next; ++it) {
      if (!removed.count(*it))
        next = *it;
    }
    // Only when nothing survives further on does the search walk backwards. With B, C and D
    // removed from A B C D, it returns A; if no chapter survives, the selection becomes empty.
    for (auto it = at; it != oldOrder.begin() && !next;) {
      --it;
      if (!removed.count(*it))
        next = *it;
    }
    selection_.activeChapterId = next;
    selection_.activeSceneId = next ? firstSceneOf(*next) : std::nullopt;
  }
  // Covers an active scene that was removed although the active chapter was not, or was never set.
  // The scene falls back to the first one of the active chapter, or to none.
  if (selection_.activeSceneId && !findScene(*selection_.activeSceneId)) {
    selection_.activeSceneId =
        selection_.activeChapterId ? firstSceneOf(*selection_.activeChapterId) : std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------------
// Parts.

Edit<std::string> EditorState::addPart() {
  // In the operations that open a Scope, a successful edit is returned through scope.finish, while
  // a refusal returns its error directly, before the manuscript has been changed.
  Scope scope(*this);
  ChangeSet changes;
  const std::string now = clock_.now();
  std::string newPartId;
  // A manuscript without parts gets two at once: the first takes in all existing chapters and the
  // second is the part being added. With three chapters, all three go to the part with order 0,
  // and the part with order 1 receives a new fourth chapter.
  if (manuscript_.parts.empty()) {
    model::Part first = model::createPart("", 0);
    model::Part second = model::createPart("", 1);
    first.createdAt = first.modifiedAt = second.createdAt = second.modifiedAt = now;
    for (model::Chapter& chapter : manuscript_.chapters) {
      chapter.partId = first.id;
      markChapterMeta(chapter.id, changes);
    }
    // The id returned to the caller is that of the second part, the new empty one, not of the part
    // that took over the old chapters.
    newPartId = second.id;
    const std::string firstId = first.id;
    manuscript_.parts.push_back(std::move(first));
    manuscript_.parts.push_back(std::move(second));
    markPart(firstId, changes);
    markPart(newPartId, changes);
  } else {
    // The count of parts is the next free order as long as the orders run from 0 without gaps,
    // which deletePart restores after each removal.
    model::Part part = model::createPart("", static_cast<int>(manuscript_.parts.size()));
    part.createdAt = part.modifiedAt = now;
    newPartId = part.id;
    manuscript_.parts.push_back(std::move(part));
    markPart(newPartId, changes);
  }
  changes.partOrder = true;
  // A new part starts with one chapter, placed at the very end because the part itself is last.
  // The returned chapter id is not needed; the marks arrive through `changes`, and the call also
  // makes that chapter the active one.
  static_cast<void>(insertNewChapter(newPartId, "chapter", manuscript_.chapters.size(), changes));
  Edit<std::string> edit;
  edit.value = newPartId;
  edit.changes = std::move(changes);
  return scope.finish(std::move(edit));
}

Edit<> EditorState::updatePart(std::string_view id, const Json& changes) {
  Scope scope(*this);
  model::Part* part = partById(id);
  if (!part)
    return fail<Nothing>(codes::kNotFound, "That part no longer exists.");
  // The changes are merged into a copy, so a refused key or value leaves the stored part as it
  // was.
  model::Part updated = *part;
  if (auto error =
          mergeRecord(updated, changes, "part", {{"id", ""}, {"order", "; drag the part instead"}},
                      model::partFromJson)) {
    Edit<> edit;
    edit.error = std::move(error);
    return edit;
  }
  updated.modifiedAt = clock_.now();
  *part = std::move(updated);
  Edit<> edit;
  markPart(part->id, edit.changes);
  return scope.finish(std::move(edit));
}

Edit<PartRemoval> EditorState::deletePart(std::string_view id) {
  Scope scope(*this);
  if (!findPart(id))
    return fail<PartRemoval>(codes::kNotFound, "That part no longer exists.");
  // The id is copied because the view might refer to the string inside the part that is erased
  // below.
  const std::string partId(id);
  Edit<PartRemoval> edit;
  std::set<std::string> chapterIds;
  // Chapter ids and directory names are gathered while the chapters still exist. A chapter that
  // has no dirname adds only its id, so the two lists can differ in length and must not be paired
  // by index.
  for (const model::Chapter& c : manuscript_.chapters) {
    if (c.partId == partId) {
      chapterIds.insert(c.id);
      edit.value.chapterIds.push_back(c.id);
      if (c.dirname)
        edit.value.dirnames.push_back(*c.dirname);
    }
  }
  // A part without chapters skips this step, so the chapter order is not reported as changed and
  // the selection is left alone.
  if (!chapterIds.empty())
    removeChapters(chapterIds, edit.changes, edit.value.sceneIds);

  std::erase_if(manuscript_.parts, [&](const model::Part& p) { return p.id == partId; });
  dirty_.dirtyPartIds.erase(partId);
  partStamps_.erase(partId);
  std::erase(view_.collapsedPartIds, partId);
  edit.changes.removedParts.insert(partId);
  edit.changes.partOrder = true;
  // Closes the gap left in the part orders. Deleting the middle one of 0, 1, 2 turns the last into
  // 1, and only that part is marked.
  for (std::size_t i = 0; i < manuscript_.parts.size(); ++i) {
    if (manuscript_.parts[i].order != static_cast<int>(i)) {
      manuscript_.parts[i].order = static_cast<int>(i);
      markPart(manuscript_.parts[i].id, edit.changes);
    }
  }
  markManifest();
  return scope.finish(std::move(edit));
}

// ---------------------------------------------------------------------------------------------
// Chapters.

Edit<std::string> EditorState::addChapter(std::optional<std::string> partId,
                                          std::string chapterType) {
  Scope scope(*this);
  // The type is checked against the model's list before anything is created, so an unknown type
  // adds nothing.
  const auto& types = model::chapterTypes();
  if (std::find(types.begin(), types.end(), chapterType) == types.end()) {
    return fail<std::string>(codes::kInvalidArgument,
                             fmt::format("\"{}\" is not a chapter type.", chapterType));
  }
  if (partId && !findPart(*partId)) {
    return fail<std::string>(codes::kNotFound, "That part no longer exists.");
  }
  // The part is chosen in steps: the one asked for, else the part of the active chapter, else the
  // first part. Only in a manuscript without parts can the new chapter end up belonging to none.
  std::optional<std::string> target = partId;
  if (!target) {
    if (const model::Chapter* active = getActiveChapter())
      target = active->partId;
  }
  if (!target && !manuscript_.parts.empty())
    target = manuscript_.parts.front().id;

  std::size_t position = manuscript_.chapters.size();
  // The scan keeps the last match, so the chapter goes right after the final chapter of its part.
  // With chapters in parts P, P, Q and target P, the position is 2, before Q's chapter. A part
  // with no chapters yet leaves the position at the end of the list.
  if (target) {
    for (std::size_t i = 0; i < manuscript_.chapters.size(); ++i) {
      if (manuscript_.chapters[i].partId == target)
        position = i + 1;
    }
  }
  ChangeSet changes;
  Edit<std::string> edit = insertNewChapter(target, std::move(chapterType), position, changes);
  // insertNewChapter returned only the id, so the separately collected changes are attached here.
  edit.changes = std::move(changes);
  return scope.finish(std::move(edit));
}

Edit<> EditorState::updateChapter(std::string_view id, const Json& changes) {
  Scope scope(*this);
  model::Chapter* chapter = chapterById(id);
  if (!chapter)
    return fail<Nothing>(codes::kNotFound, "That chapter no longer exists.");
  model::Chapter updated = *chapter;
  if (auto error = mergeRecord(updated, changes, "chapter",
                               {{"id", ""}, {"_dirname", "; it follows the title when saved"}},
                               model::chapterFromJson)) {
    Edit<> edit;
    edit.error = std::move(error);
    return edit;
  }
  // The part is looked up only when the changes really move the chapter to another one. Clearing
  // the part, or sending the same id again, passes without a lookup.
  if (updated.partId && *updated.partId != chapter->partId.value_or("") &&
      !findPart(*updated.partId)) {
    return fail<Nothing>(codes::kNotFound, "That part no longer exists.");
  }
  // A modifiedAt sent as a string is kept as the caller gave it; otherwise the chapter is stamped
  // now.
  if (!carriesTimestamp(changes, "modifiedAt"))
    updated.modifiedAt = clock_.now();
  *chapter = std::move(updated);
  Edit<> edit;
  markChapterMeta(chapter->id, edit.changes);
  return scope.finish(std::move(edit));
}

Edit<> EditorState::clearChapterOrnamentOverrides(std::string_view id) {
  // A null is not an object, so the shared method stores null, which is its form of having no
  // overrides.
  return replaceChapterOrnamentOverrides(id, nullptr);
}

Edit<> EditorState::replaceChapterOrnamentOverrides(std::string_view id, Json overrides) {
  Scope scope(*this);
  model::Chapter* chapter = chapterById(id);
  if (!chapter)
    return fail<Nothing>(codes::kNotFound, "That chapter no longer exists.");
  // An object replaces the earlier overrides as a whole and is not merged with them. Any other
  // kind of JSON value clears them.
  chapter->ornamentOverrides = overrides.is_object() ? std::move(overrides) : Json(nullptr);
  chapter->modifiedAt = clock_.now();
  Edit<> edit;
  markChapterMeta(chapter->id, edit.changes);
  return scope.finish(std::move(edit));
}

Edit<ChapterRemoval> EditorState::deleteChapter(std::string_view id) {
  Scope scope(*this);
  const model::Chapter* chapter = findChapter(id);
  if (!chapter)
    return fail<ChapterRemoval>(codes::kNotFound, "That chapter no longer exists.");
  Edit<ChapterRemoval> edit;
  // The directory name is copied first, because removeChapters erases the record this pointer
  // leads to.
  edit.value.dirname = chapter->dirname;
  removeChapters({std::string(id)}, edit.changes, edit.value.sceneIds);
  return scope.finish(std::move(edit));
}

Edit<> EditorState::reorderChapters(std::string_view activeId, std::string_view overId) {
  Scope scope(*this);
  const int from = getGlobalChapterIndex(activeId);
  const int to = getGlobalChapterIndex(overId);
  Edit<> edit;
  // A drop onto itself or an unknown id is not an error: the edit comes back successful and empty,
  // with nothing marked.
  if (activeId == overId || from < 0 || to < 0)
    return scope.finish(std::move(edit));
  // The chapter takes the index the other one had before the move. Dragging chapter 0 over chapter
  // 2 therefore puts it after that chapter, while dragging 2 over 0 puts it before. The part ids
  // stay as they are.
  arrayMove(manuscript_.chapters, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  edit.changes.chapterOrder = true;
  markManifest();
  return scope.finish(std::move(edit));
}

Edit<> EditorState::moveChapterToPart(std::string_view id, std::optional<std::string> partId) {
  Scope scope(*this);
  model::Chapter* chapter = chapterById(id);
  if (!chapter)
    return fail<Nothing>(codes::kNotFound, "That chapter no longer exists.");
  if (partId && !findPart(*partId)) {
    return fail<Nothing>(codes::kNotFound, "That part no longer exists.");
  }
  // Only the part id changes. The chapter keeps its place in the list, unlike in
  // moveChapterToPartEnd.
  chapter->partId = std::move(partId);
  chapter->modifiedAt = clock_.now();
  Edit<> edit;
  edit.changes.chapters.insert(chapter->id);
  markManifest();
  return scope.finish(std::move(edit));
}

Edit<> EditorState::moveChapterToPartEnd(std::string_view id, std::optional<std::string> partId) {
  Scope scope(*this);
  const int from = getGlobalChapterIndex(id);
  if (from < 0)
    return fail<Nothing>(codes::kNotFound, "That chapter no longer exists.");
  // Both checks come before the chapter is taken out of the list, so a refusal cannot lose it.
  if (partId && !findPart(*partId)) {
    return fail<Nothing>(codes::kNotFound, "That part no longer exists.");
  }
  auto& chapters = manuscript_.chapters;
  model::Chapter moved = std::move(chapters[static_cast<std::size_t>(from)]);
  // From here until the insert the list is one shorter, and the positions worked out below count
  // without the moved chapter.
  chapters.erase(chapters.begin() + from);
  std::size_t position = chapters.size();
  bool found = false;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // Two empty part ids compare equal, so moving a chapter out of its part places it after the
    // last chapter that has no part.
    if (chapters[i].partId == partId) {
      position = i + 1;
      found = true;
    }
  }
  if (!found)
    position = chapters.size();
  // The part id is moved from only now, since the scan above still compares against it.
  moved.partId = std::move(partId);
  moved.modifiedAt = clock_.now();
  const std::string movedId = moved.id;
  chapters.insert(chapters.begin() + static_cast<std::ptrdiff_t>(position), std::move(moved));
  Edit<> edit;
  edit.changes.chapters.insert(movedId);
  // Both numbers are indices in the full list, so they are equal when the chapter lands where it
  // was. With parts P, Q, Q, moving the first chapter to Q gives position 2 after the removal of
  // index 0, the list becomes Q, Q, P's former chapter, and the order counts as changed.
  edit.changes.chapterOrder = static_cast<int>(position) != from;
  markManifest();
  return scope.finish(std::move(edit));
}

Edit<> EditorState::setActiveChapter(std::optional<std::string> id) {
  Scope scope(*this);
  if (id && !findChapter(*id)) {
    return fail<Nothing>(codes::kNotFound, "That chapter no longer exists.");
  }
  // The scene is looked up before the id is moved into the selection on the next line. An empty id
  // clears both chapter and scene.
  selection_.activeSceneId = id ? firstSceneOf(*id) : std::nullopt;
  selection_.activeChapterId = std::move(id);
  selection_.activeView = "write";
  selection_.activeSectionId.reset();
  selection_.activeSectionCategory.reset();
  markNav();
  return scope.finish(Edit<>{});
}

// ---------------------------------------------------------------------------------------------
// Scenes.

Edit<std::string> EditorState::addScene(std::optional<std::string> chapterId,
                                        std::optional<std::string> insertAfterSceneId) {
  Scope scope(*this);
  if (chapterId && !findChapter(*chapterId)) {
    return fail<std::string>(codes::kNotFound, "That chapter no longer exists.");
  }
  Edit<std::string> edit;
  // These point into the manuscript's scene list, so they must not be used after the push_back
  // below, which may reallocate it.
  const std::vector<model::Scene*> siblings = scenesOf(chapterId);
  int newOrder = 0;
  // A scene without a chapter goes to the front with order 0, and insertAfterSceneId is ignored.
  // Within a chapter the default is the end, which also applies when the scene to insert after is
  // not among its siblings.
  if (chapterId) {
    newOrder = static_cast<int>(siblings.size());
    if (insertAfterSceneId) {
      for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i]->id == *insertAfterSceneId)
          newOrder = static_cast<int>(i) + 1;
      }
    }
  }
  // Makes room by shifting every sibling at or past the new place. Inserting after the first of
  // the orders 0, 1, 2 gives the new scene order 1 and turns the old 1 and 2 into 2 and 3.
  for (model::Scene* sibling : siblings) {
    if (sibling->order >= newOrder) {
      ++sibling->order;
      markScene(sibling->id, edit.changes);
    }
  }
  model::Scene scene = model::createScene(chapterId, newOrder);
  scene.createdAt = scene.modifiedAt = clock_.now();
  edit.value = scene.id;
  manuscript_.scenes.push_back(std::move(scene));
  markScene(edit.value, edit.changes);

  // A scene without a chapter becomes active while the active chapter and section stay as they
  // are.
  selection_.activeSceneId = edit.value;
  if (chapterId) {
    // The new scene is shown in its chapter, so that chapter becomes the active one.
    selection_.activeChapterId = chapterId;
    selection_.activeSectionId.reset();
    selection_.activeSectionCategory.reset();
  }
  return scope.finish(std::move(edit));
}

Edit<> EditorState::updateScene(std::string_view id, const Json& changes) {
  Scope scope(*this);
  model::Scene* scene = sceneById(id);
  if (!scene)
    return fail<Nothing>(codes::kNotFound, "That scene no longer exists.");
  // Working on a copy keeps the stored scene whole if a change is refused. The locked fields are
  // those that moveSceneToChapter, reorderScenes or saving look after.
  model::Scene updated = *scene;
  if (auto error = mergeRecord(updated, changes, "scene",
                               {{"id", ""},
                                {"chapterId", "; move the scene instead"},
                                {"order", "; reorder the scenes instead"},
                                {"_filename", "; it follows the order and title when saved"}},
                               model::sceneFromJson)) {
    Edit<> edit;
    edit.error = std::move(error);
    return edit;
  }
  if (!carriesTimestamp(changes, "modifiedAt"))
    updated.modifiedAt = clock_.now();
  *scene = std::move(updated);
  Edit<> edit;
  markScene(scene->id, edit.changes);
  return scope.finish(std::move(edit));
}

Edit<> EditorState::updateSceneContent(std::string_view id, std::string content,
                                       std::optional<int> wordCount) {
  Scope scope(*this);
  model::Scene* scene = sceneById(id);
  if (!scene)
    return fail<Nothing>(codes::kNotFound, "That scene no longer exists.");
  if (wordCount && *wordCount < 0) {
    return fail<Nothing>(codes::kInvalidArgument, "A word count cannot be negative.");
  }
  // Counting has to come before the content is moved away on the next line. A count from the
  // caller is taken as it is, including 0, and spares the count over the HTML.
  scene->wordCount = wordCount ? *wordCount : content::countWordsInHtml(content);
  scene->content = std::move(content);
  scene->modifiedAt = clock_.now();
  Edit<> edit;
  markScene(scene->id, edit.changes);
  return scope.finish(std::move(edit));
}

Edit<> EditorState::updateSceneCursorPos(std::string_view id, std::optional<long long> position) {
  Scope scope(*this);
  model::Scene* scene = sceneById(id);
  if (!scene)
    return fail<Nothing>(codes::kNotFound, "That scene no longer exists.");
  Edit<> edit;
  // An unchanged position ends here, so repeated reports of the same caret mark nothing.
  if (scene->lastCursorPos == position)
    return scope.finish(std::move(edit));
  scene->lastCursorPos = position;
  // Written with the scene file, but not an edit: neither "Unsaved" nor a new modifiedAt
  // (analysis compares modification times to know whether the text changed).
  if (!dirty_.dirtySceneIds.count(scene->id)) {
    // Both sets receive the id only when the scene was not dirty yet, so a scene already waiting
    // to be saved for its text is not relabelled as a caret-only change.
    dirty_.dirtySceneIds.insert(scene->id);
    dirty_.caretOnlySceneIds.insert(scene->id);
  }
  markNav();
  edit.changes.scenes.insert(scene->id);
  return scope.finish(std::move(edit));
}

Edit<SceneRemoval> EditorState::deleteScene(std::string_view id) {
  Scope scope(*this);
  const model::Scene* scene = findScene(id);
  if (!scene)
    return fail<SceneRemoval>(codes::kNotFound, "That scene no longer exists.");
  Edit<SceneRemoval> edit;
  // Everything the result and the later steps need is copied while the record exists; the erase
  // below leaves `scene` dangling.
  const std::optional<std::string> chapterId = scene->chapterId;
  edit.value.sceneId = scene->id;
  edit.value.directory = directoryOf(chapterId);
  edit.value.filename = scene->filename;
  const std::string sceneId = scene->id;

  std::erase_if(manuscript_.scenes, [&](const model::Scene& s) { return s.id == sceneId; });
  dirty_.dirtySceneIds.erase(sceneId);
  dirty_.caretOnlySceneIds.erase(sceneId);
  edit.changes.removedScenes.insert(sceneId);
  // Fetched after the erase, because removing an element shifts the scenes behind it and would
  // leave older pointers on the wrong records.
  const std::vector<model::Scene*> remaining = scenesOf(chapterId);
  renumber(remaining, edit.changes);
  // The choice is the first remaining scene of the same chapter, not the neighbour of the deleted
  // one. If the chapter has none left, no scene is active.
  if (selection_.activeSceneId == sceneId) {
    selection_.activeSceneId =
        remaining.empty() ? std::nullopt : std::optional<std::string>(remaining.front()->id);
  }
  markManifest();
  return scope.finish(std::move(edit));
}

Edit<> EditorState::reorderScenes(std::string_view activeId, std::string_view overId) {
  Scope scope(*this);
  Edit<> edit;
  const model::Scene* active = findScene(activeId);
  const model::Scene* over = findScene(overId);
  // Scenes can be reordered only among those of one chapter. A pair from different chapters, like
  // an unknown id, gives an empty successful edit; moveSceneToChapter is the way across.
  if (activeId == overId || !active || !over || active->chapterId != over->chapterId) {
    return scope.finish(std::move(edit));
  }
  std::vector<model::Scene*> scenes = scenesOf(active->chapterId);
  // The search compares addresses, which works because findScene and scenesOf both point into the
  // same scene list.
  const auto from = std::find(scenes.begin(), scenes.end(), active) - scenes.begin();
  const auto to = std::find(scenes.begin(), scenes.end(), over) - scenes.begin();
  // Only the pointers are rearranged. The records keep their places in the manuscript, and the new
  // sequence is written into their order fields below.
  arrayMove(scenes, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    scenes[i]->order = static_cast<int>(i);
    markScene(scenes[i]->id, edit.changes);
  }
  return scope.finish(std::move(edit));
}

Edit<> EditorState::moveSceneToChapter(std::string_view id, std::optional<std::string> chapterId,
                                       std::optional<int> insertIndex) {
  Scope scope(*this);
  model::Scene* scene = sceneById(id);
  if (!scene)
    return fail<Nothing>(codes::kNotFound, "That scene no longer exists.");
  if (chapterId && !findChapter(*chapterId)) {
    return fail<Nothing>(codes::kNotFound, "That chapter no longer exists.");
  }
  Edit<> edit;
  const std::optional<std::string> oldChapterId = scene->chapterId;

  std::vector<model::Scene*> target = scenesOf(chapterId);
  // On a move within one chapter the scene is already in the target list, and leaving it there
  // would place it twice.
  std::erase(target, scene);
  const int count = static_cast<int>(target.size());
  // The index counts places among the other scenes, and out-of-range values are pulled to the
  // nearest end. Moving A to index 1 in A B C works on B C and gives B A C; an index of 9 becomes
  // 2, the end, as does no index at all.
  const int index = std::clamp(insertIndex.value_or(count), 0, count);
  if (oldChapterId != chapterId) {
    // The old chapter closes its gap while the scene still belongs to it; the scene is left out of
    // the list so that it does not receive an order there.
    std::vector<model::Scene*> old = scenesOf(oldChapterId);
    std::erase(old, scene);
    renumber(old, edit.changes);

    // The file stays behind in the old directory; the next save writes the scene into the
    // new one and then removes it. `_filename` named a file of the old directory, so it is
    // cleared: the name must not be taken for a file of the new one.
    const std::optional<std::string> oldDirectory = directoryOf(oldChapterId);
    if (scene->filename && oldDirectory) {
      // The entry is built from the old directory and filename, so it must be queued before the
      // filename is cleared.
      fileRemovals_.push_back({*oldDirectory, *scene->filename, scene->id, oldChapterId});
      scene->filename.reset();
    }
    scene->chapterId = chapterId;
  }
  target.insert(target.begin() + index, scene);
  renumber(target, edit.changes);
  scene->modifiedAt = clock_.now();
  // renumber marks only scenes whose order changed. A scene that keeps its number in another
  // chapter would be missed, so it is marked here in any case.
  markScene(scene->id, edit.changes);
  return scope.finish(std::move(edit));
}

Edit<> EditorState::setActiveScene(std::optional<std::string> id) {
  Scope scope(*this);
  if (id && !findScene(*id))
    return fail<Nothing>(codes::kNotFound, "That scene no longer exists.");
  // Only the scene selection changes; the active chapter is not adjusted to match it.
  selection_.activeSceneId = std::move(id);
  markNav();
  return scope.finish(Edit<>{});
}

Edit<ReplaceSummary> EditorState::replaceInManuscript(std::string_view oldText,
                                                      std::string_view newText) {
  Scope scope(*this);
  if (!content::utf8::isValid(oldText) || !content::utf8::isValid(newText)) {
    return fail<ReplaceSummary>(codes::kInvalidArgument, "The text to replace is not valid text.");
  }
  Edit<ReplaceSummary> edit;
  // There is nothing to search for in an empty text, so the result is a successful summary with
  // zero replacements.
  if (oldText.empty())
    return scope.finish(std::move(edit));
  // One time is read for the whole operation, so all scenes changed by it share the same
  // modifiedAt.
  const std::string now = clock_.now();
  for (model::Scene& scene : manuscript_.scenes) {
    WordReplacement r = replaceWholeWordInHtml(scene.content, oldText, newText);
    // A scene without a match keeps its content, word count and modification time, and is not
    // marked.
    if (r.count == 0)
      continue;
    scene.content = std::move(r.html);
    scene.wordCount = content::countWordsInHtml(scene.content);
    scene.modifiedAt = now;
    markScene(scene.id, edit.changes);
    // The two totals differ in kind: three matches in one scene and one in another give 4
    // replacements in 2 scenes.
    edit.value.totalReplacements += r.count;
    ++edit.value.affectedScenes;
  }
  return scope.finish(std::move(edit));
}

Edit<> EditorState::clearAnalysisCache() {
  Scope scope(*this);
  Edit<> edit;
  // What is cleared must reach disk, or the next load would bring the old times back.
  for (model::Scene& scene : manuscript_.scenes) {
    // Only records that carry a time are reset and marked, so a second call in a row changes
    // nothing. modifiedAt stays untouched, as the text did not change.
    if (scene.lastAnalyzedAt) {
      scene.lastAnalyzedAt.reset();
      markScene(scene.id, edit.changes);
    }
  }
  for (model::Chapter& chapter : manuscript_.chapters) {
    if (chapter.lastAnalyzedAt) {
      chapter.lastAnalyzedAt.reset();
      markChapterMeta(chapter.id, edit.changes);
    }
  }
  return scope.finish(std::move(edit));
}

// ---------------------------------------------------------------------------------------------
// Sections.

Edit<std::string> EditorState::addSection(model::SectionCategory category,
                                          std::optional<std::string> type) {
  Scope scope(*this);
  const auto& types = category == model::SectionCategory::Front ? model::frontMatterTypes()
                                                                : model::backMatterTypes();
  // A given type must fit the category, so a type valid only for the back matter is refused for
  // the front matter.
  if (type && !model::isValidSectionType(*type, category)) {
    return fail<std::string>(
        codes::kInvalidArgument,
        fmt::format("\"{}\" is not a section type of the {}.", *type, categoryText(category)));
  }
  auto& list = sectionList(category);
  // Without a type the first one listed for the category is used. The list size serves as the
  // order, which puts the section last while the orders run without gaps.
  model::Section section =
      model::createSection(type.value_or(types.front()), category, static_cast<int>(list.size()));
  section.createdAt = section.modifiedAt = clock_.now();
  Edit<std::string> edit;
  edit.value = section.id;
  list.push_back(std::move(section));
  markSection(edit.value, edit.changes);
  // Selecting a section clears the chapter and scene, the counterpart of what setActiveChapter
  // does to the section.
  selection_.activeSectionId = edit.value;
  selection_.activeSectionCategory = category;
  selection_.activeChapterId.reset();
  selection_.activeSceneId.reset();
  return scope.finish(std::move(edit));
}

Edit<> EditorState::updateSection(std::string_view id, const Json& changes) {
  Scope scope(*this);
  model::Section* section = sectionById(id);
  if (!section)
    return fail<Nothing>(codes::kNotFound, "That section no longer exists.");
  // The copy protects the stored section from a refused change. The category is locked because it
  // decides which of the two lists holds the section.
  model::Section updated = *section;
  if (auto error = mergeRecord(updated, changes, "section",
                               {{"id", ""},
                                {"category", ""},
                                {"order", "; reorder the sections instead"},
                                {"_filename", "; it follows the order and type when saved"}},
                               model::sectionFromJson)) {
    Edit<> edit;
    edit.error = std::move(error);
    return edit;
  }
  updated.modifiedAt = clock_.now();
  *section = std::move(updated);
  Edit<> edit;
  markSection(section->id, edit.changes);
  return scope.finish(std::move(edit));
}

Edit<> EditorState::updateSectionContent(std::string_view id, std::string content,
                                         std::optional<int> wordCount) {
  Scope scope(*this);
  model::Section* section = sectionById(id);
  if (!section)
    return fail<Nothing>(codes::kNotFound, "That section no longer exists.");
  if (wordCount && *wordCount < 0) {
    return fail<Nothing>(codes::kInvalidArgument, "A word count cannot be negative.");
  }
  // As with scenes, the count must be taken before the content is moved, and a count from the
  // caller wins over counting.
  section->wordCount = wordCount ? *wordCount : content::countWordsInHtml(content);
  section->content = std::move(content);
  section->modifiedAt = clock_.now();
  Edit<> edit;
  markSection(section->id, edit.changes);
  return scope.finish(std::move(edit));
}

Edit<SectionRemoval> EditorState::deleteSection(std::string_view id) {
  Scope scope(*this);
  const model::Section* section = getSectionById(id);
  if (!section)
    return fail<SectionRemoval>(codes::kNotFound, "That section no longer exists.");
  Edit<SectionRemoval> edit;
  // The category and id are copied because the erase invalidates `section`, and the category is
  // needed to find the right list.
  const model::SectionCategory category = section->category;
  const std::string sectionId = section->id;
  edit.value.category = category;
  edit.value.filename = section->filename;

  auto& list = sectionList(category);
  std::erase_if(list, [&](const model::Section& s) { return s.id == sectionId; });
  dirty_.dirtySectionIds.erase(sectionId);
  edit.changes.removedSections.insert(sectionId);
  // The pointers are taken after the erase and stay usable until sortByOrder below. Going through
  // them in sorted order gives the remaining sections the orders 0, 1, 2 and so on, marking only
  // those that change.
  const std::vector<model::Section*> remaining = sortedSections(list);
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    if (remaining[i]->order != static_cast<int>(i)) {
      remaining[i]->order = static_cast<int>(i);
      markSection(remaining[i]->id, edit.changes);
    }
  }
  if (selection_.activeSectionId == sectionId) {
    if (remaining.empty()) {
      selection_.activeSectionId.reset();
      selection_.activeSectionCategory.reset();
    } else {
      // The category needs no update, since the remaining sections come from the same list.
      selection_.activeSectionId = remaining.front()->id;
    }
  }
  // The list itself is put in order last, because sorting it changes which section each pointer in
  // `remaining` refers to.
  sortByOrder(list);
  markManifest();
  return scope.finish(std::move(edit));
}

Edit<> EditorState::reorderSections(model::SectionCategory category, std::string_view activeId,
                                    std::string_view overId) {
  Scope scope(*this);
  Edit<> edit;
  auto& list = sectionList(category);
  std::vector<model::Section*> sorted = sortedSections(list);
  // Searches the sorted view, so the iterators found give positions in display order, whatever the
  // order of the list itself.
  auto find = [&](std::string_view id) {
    return std::find_if(sorted.begin(), sorted.end(),
                        [&](const model::Section* s) { return s->id == id; });
  };
  const auto from = find(activeId);
  const auto to = find(overId);
  // Only one category is searched, so a section of the other one counts as not found. That case
  // and a drop onto itself return an empty successful edit.
  if (activeId == overId || from == sorted.end() || to == sorted.end()) {
    return scope.finish(std::move(edit));
  }
  arrayMove(sorted, static_cast<std::size_t>(from - sorted.begin()),
            static_cast<std::size_t>(to - sorted.begin()));
  // The order numbers are written through the pointers first; only then can the list be sorted by
  // them.
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    sorted[i]->order = static_cast<int>(i);
    markSection(sorted[i]->id, edit.changes);
  }
  sortByOrder(list);
  return scope.finish(std::move(edit));
}

Edit<> EditorState::setActiveSection(std::optional<std::string> id,
                                     std::optional<model::SectionCategory> category) {
  Scope scope(*this);
  // Clearing the section does not bring back a chapter or scene; those selections stay as they
  // are.
  if (!id) {
    selection_.activeSectionId.reset();
    selection_.activeSectionCategory.reset();
    return scope.finish(Edit<>{});
  }
  const model::Section* section = getSectionById(*id);
  if (!section)
    return fail<Nothing>(codes::kNotFound, "That section no longer exists.");
  // The category argument is only a cross-check against the section found. Left out, it is not
  // checked, and the selection takes the section's own category either way.
  if (category && *category != section->category) {
    return fail<Nothing>(codes::kInvalidArgument,
                         fmt::format("That section is not in the {}.", categoryText(*category)));
  }
  selection_.activeSectionCategory = section->category;
  selection_.activeSectionId = std::move(id);
  selection_.activeChapterId.reset();
  selection_.activeSceneId.reset();
  return scope.finish(Edit<>{});
}

} // namespace folio::editing
