/*
 * Keeps the open manuscript, its selection and its unsaved marks in memory, and describes each
 * change as a ChangeSet that patchJson turns into JSON for mirrors. An operation here opens a
 * Scope, which copies the state beforehand, then edits the members and hands its Edit to
 * scope.finish. Scope::complete compares the copies with the state afterwards, so operations need
 * not report changed fields, view changes or history themselves. Marks for data held in
 * project.json carry a revision stamp, and markProjectJsonSaved clears just those the written
 * revision covers. The lookups and word counts are linear scans over the manuscript's lists.
 */
#include "editing/editor_state.h"

#include "editing/editor_scope.h"
#include "editing/views.h"
#include "model/ids.h"

#include <algorithm>
#include <chrono>

namespace folio::editing {
namespace {

// An absent value becomes an explicit null, so the key stays in the object and a mirror can tell
// that the value was cleared.
Json optionalJson(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Starting from Json::array() makes an empty list come out as [] and not as null.
template <class T> Json recordsJson(const std::vector<T>& records) {
  Json out = Json::array();
  for (const T& record : records)
    out.push_back(model::toJson(record));
  return out;
}

} // namespace

Clock Clock::system() {
  return Clock{model::nowTimestamp, [] {
                 using namespace std::chrono;
                 // The steady clock does not jump when the system time is changed, so intervals
                 // measured with it stay correct. Its values have no meaning as dates; use now()
                 // for timestamps.
                 return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
               }};
}

// A fresh Selection already has its default sub-tabs, so loading and resetting can assign
// Selection() without filling them in again.
Selection::Selection() {
  for (const auto& [field, tab] : defaultSubTabs())
    subTabs[field] = tab;
}

// ---------------------------------------------------------------------------------------------
// The operation frame.

EditorState::Scope::Scope(EditorState& s)
    : state(s), fieldsBefore(s.scalarFieldsJson()), dirtyBefore(s.dirty_),
      navigationBefore(s.navigationSnapshot()), viewBefore(s.view_),
      historyBefore(s.history_.revision()) {
  // stamp() reaches the running operation through this pointer. There is room for one scope at a
  // time: a second one opened inside it would clear the pointer on destruction, and later marks of
  // the outer operation would no longer set its stamped flag.
  state.scope_ = this;
}

// Runs on failure returns too, so an operation that leaves early does not leave a dangling scope_
// behind.
EditorState::Scope::~Scope() { state.scope_ = nullptr; }

// Derives the parts of the ChangeSet that come from comparing before and after. The order matters:
// markNav can set both stamped and dirty_, so it must run before the revision and dirty checks,
// and noteChange must run before the history revision is compared.
void EditorState::Scope::complete(ChangeSet& changes) {
  const Json fieldsAfter = state.scalarFieldsJson();
  // A field counts as changed when its JSON value differs, so setting a title to the text it
  // already had reports nothing.
  for (const auto& [key, value] : fieldsAfter.items()) {
    const auto before = fieldsBefore.find(key);
    if (before == fieldsBefore.end() || *before != value)
      changes.fields.insert(key);
  }

  // Taken once and used for two separate questions below: whether project.json needs a save, and
  // whether the history has a step to note.
  const NavigationSnapshot navigationAfter = state.navigationSnapshot();
  if (watchNavigation) {
    // The selection and view that project.json stores are saved without reading "Unsaved".
    const bool savedSelectionChanged =
        navigationAfter.activeView != navigationBefore.activeView ||
        navigationAfter.activeChapterId != navigationBefore.activeChapterId ||
        navigationAfter.activeSceneId != navigationBefore.activeSceneId;
    // A sub-tab or rail change alone does not get here. It is not among the three compared values,
    // yet it still counts as a navigation step below.
    if (savedSelectionChanged || state.view_ != viewBefore)
      state.markNav();
    // The history is given the place that was left, not the new one, together with the time that
    // its deadline handling works from.
    if (navigationAfter != navigationBefore) {
      state.history_.noteChange(navigationBefore, state.clock_.monotonicMs());
    }
  }
  if (state.history_.revision() != historyBefore)
    changes.navigation = true;

  // The dirty and navigation flags are left out on purpose: clearing marks after a save or moving
  // through the history must not advance the revision by itself.
  const bool storedChange = changes.reset || changes.partOrder || changes.chapterOrder ||
                            !changes.fields.empty() || !changes.parts.empty() ||
                            !changes.chapters.empty() || !changes.scenes.empty() ||
                            !changes.sections.empty() || !changes.removedParts.empty() ||
                            !changes.removedChapters.empty() || !changes.removedScenes.empty() ||
                            !changes.removedSections.empty();
  // The revision moves at most one step per operation, however many marks were set. This is what
  // makes the value promised by stamp() come true: with the revision at 7, marks are stamped 8 and
  // the revision becomes 8 here.
  if (storedChange || stamped)
    ++state.manifestRevision_;
  // Compares the whole DirtyState, id sets included. Marking a scene that is already dirty changes
  // nothing and sends no dirty patch.
  if (state.dirty_ != dirtyBefore)
    changes.dirty = true;
}

// ---------------------------------------------------------------------------------------------
// Construction, loading and resetting.

EditorState::EditorState(Clock clock) : clock_(std::move(clock)) {}

// Replaces the whole state with the given project. Values found in the stored settings win over
// the same fields of data.project, and absent ones leave the project's own value in place.
Edit<> EditorState::loadProject(const ProjectData& data) {
  Scope scope(*this);
  // The jump from the old selection to the loaded one is not a step by the user. Watching it would
  // mark navigation dirty and put a place of the previous project into the history.
  scope.watchNavigation = false;
  const StoredSettings stored = readStoredSettings(data.settings);

  model::Manuscript m;
  m.project = data.project;
  if (stored.trimSize)
    m.project.trimSize = *stored.trimSize;
  if (stored.facingPages)
    m.project.facingPages = *stored.facingPages;
  if (stored.sceneHeaderOrder)
    m.project.sceneHeaderOrder = *stored.sceneHeaderOrder;
  if (stored.sceneHeaderVisibility)
    m.project.sceneHeaderVisibility = *stored.sceneHeaderVisibility;
  if (stored.showSceneNumbers)
    m.project.showSceneNumbers = *stored.showSceneNumbers;
  if (stored.labels)
    m.project.projectLabels = *stored.labels;
  m.chapters = data.chapters;
  m.scenes = data.scenes;
  m.frontMatter = data.frontMatter;
  m.backMatter = data.backMatter;
  // An absent list is different from an empty one: only a project without a parts list gets the
  // default part, while an empty list is kept as it is.
  if (data.parts) {
    m.parts = *data.parts;
  } else {
    model::Part part = model::createPart("Part One", 0);
    part.createdAt = part.modifiedAt = clock_.now();
    for (model::Chapter& chapter : m.chapters) {
      // Chapters that already name a part keep it, even though the default part is the only one in
      // the list.
      if (!chapter.partId)
        chapter.partId = part.id;
    }
    m.parts.push_back(std::move(part));
  }
  // Must come before the selection is restored, because findChapter, findScene and firstSceneOf
  // search manuscript_.
  manuscript_ = std::move(m);

  selection_ = Selection();
  // A stored id is used only if its chapter still exists. Otherwise the first chapter in the list
  // is chosen, or none when there are no chapters.
  if (stored.activeChapterId && findChapter(*stored.activeChapterId)) {
    selection_.activeChapterId = stored.activeChapterId;
  } else if (!manuscript_.chapters.empty()) {
    selection_.activeChapterId = manuscript_.chapters.front().id;
  }
  if (stored.activeSceneId && findScene(*stored.activeSceneId)) {
    selection_.activeSceneId = stored.activeSceneId;
  } else if (selection_.activeChapterId) {
    // May leave no active scene, when the chosen chapter has none.
    selection_.activeSceneId = firstSceneOf(*selection_.activeChapterId);
  }
  view_ = stored.view;
  settings_ = stored.project;
  // The marks start empty, but manifestRevision_ keeps counting across projects. A late save
  // report for the previous project therefore carries a lower revision than marks set after this
  // load, and cannot clear them.
  dirty_ = DirtyState();
  partStamps_.clear();
  fileRemovals_.clear();
  history_.clear();

  Edit<> edit;
  // With this flag patchJson sends the whole state and ignores the other entries, so nothing else
  // has to be listed here.
  edit.changes.reset = true;
  return scope.finish(std::move(edit));
}

Edit<> EditorState::reset() {
  Scope scope(*this);
  // As in loadProject, dropping the selection must not count as navigation.
  scope.watchNavigation = false;
  manuscript_ = model::Manuscript();
  selection_ = Selection();
  view_ = ViewSettings();
  settings_ = ProjectSettings();
  dirty_ = DirtyState();
  partStamps_.clear();
  fileRemovals_.clear();
  history_.clear();
  Edit<> edit;
  edit.changes.reset = true;
  return scope.finish(std::move(edit));
}

// ---------------------------------------------------------------------------------------------
// Lookups.

model::Part* EditorState::partById(std::string_view id) {
  // The pointer refers to an element of the vector. Adding, removing or reordering parts can
  // invalidate it or make it point at another part, so look the record up again after such a
  // change. The same holds for the chapter, scene and section lookups.
  for (model::Part& p : manuscript_.parts) {
    if (p.id == id)
      return &p;
  }
  return nullptr;
}

model::Chapter* EditorState::chapterById(std::string_view id) {
  for (model::Chapter& c : manuscript_.chapters) {
    if (c.id == id)
      return &c;
  }
  return nullptr;
}

model::Scene* EditorState::sceneById(std::string_view id) {
  for (model::Scene& s : manuscript_.scenes) {
    if (s.id == id)
      return &s;
  }
  return nullptr;
}

model::Section* EditorState::sectionById(std::string_view id) {
  // Section ids are looked up across both lists, front matter first, so callers need not know the
  // category.
  for (auto* list : {&manuscript_.frontMatter, &manuscript_.backMatter}) {
    for (model::Section& s : *list) {
      if (s.id == id)
        return &s;
    }
  }
  return nullptr;
}

const model::Part* EditorState::findPart(std::string_view id) const {
  // Shares one search loop between the const and non-const lookups. The cast holds only as long as
  // partById itself changes nothing.
  return const_cast<EditorState*>(this)->partById(id);
}
const model::Chapter* EditorState::findChapter(std::string_view id) const {
  return const_cast<EditorState*>(this)->chapterById(id);
}
const model::Scene* EditorState::findScene(std::string_view id) const {
  return const_cast<EditorState*>(this)->sceneById(id);
}
const model::Section* EditorState::getSectionById(std::string_view id) const {
  return const_cast<EditorState*>(this)->sectionById(id);
}

std::vector<model::Section>& EditorState::sectionList(model::SectionCategory category) {
  return category == model::SectionCategory::Front ? manuscript_.frontMatter
                                                   : manuscript_.backMatter;
}

// Passing no chapter gives the unassigned scenes, because two empty optionals compare equal. The
// result points into manuscript_.scenes and must not be kept past a change to that vector.
std::vector<model::Scene*> EditorState::scenesOf(const std::optional<std::string>& chapterId) {
  std::vector<model::Scene*> out;
  for (model::Scene& s : manuscript_.scenes) {
    if (s.chapterId == chapterId)
      out.push_back(&s);
  }
  // Scenes with equal order values keep their list order, so the result is predictable even with
  // duplicates: orders 1, 0, 1 give the second scene, then the first, then the third.
  std::stable_sort(out.begin(), out.end(), [](const model::Scene* a, const model::Scene* b) {
    return a->order < b->order;
  });
  return out;
}

std::optional<std::string> EditorState::firstSceneOf(std::string_view chapterId) const {
  const auto scenes = model::getChapterScenes(manuscript_.scenes, chapterId);
  if (scenes.empty())
    return std::nullopt;
  return scenes.front()->id;
}

// No chapter means the unassigned directory. An empty result covers two cases: the chapter is
// unknown, or it has no dirname yet.
std::optional<std::string>
EditorState::directoryOf(const std::optional<std::string>& chapterId) const {
  if (!chapterId)
    return std::string(kUnassignedDirectory);
  const model::Chapter* chapter = findChapter(*chapterId);
  if (!chapter)
    return std::nullopt;
  return chapter->dirname;
}

const model::Chapter* EditorState::getActiveChapter() const {
  return selection_.activeChapterId ? findChapter(*selection_.activeChapterId) : nullptr;
}

const model::Scene* EditorState::getActiveScene() const {
  return selection_.activeSceneId ? findScene(*selection_.activeSceneId) : nullptr;
}

const model::Section* EditorState::getActiveSection() const {
  return selection_.activeSectionId ? getSectionById(*selection_.activeSectionId) : nullptr;
}

int EditorState::getGlobalChapterIndex(std::string_view id) const {
  for (std::size_t i = 0; i < manuscript_.chapters.size(); ++i) {
    if (manuscript_.chapters[i].id == id)
      return static_cast<int>(i);
  }
  return -1;
}

std::vector<const model::Scene*> EditorState::getScenesByChapter(std::string_view chapterId) const {
  return model::getChapterScenes(manuscript_.scenes, chapterId);
}

std::vector<const model::Scene*> EditorState::getUnassignedScenes() const {
  std::vector<const model::Scene*> out;
  for (const model::Scene& s : manuscript_.scenes) {
    if (!s.chapterId)
      out.push_back(&s);
  }
  std::stable_sort(out.begin(), out.end(), [](const model::Scene* a, const model::Scene* b) {
    return a->order < b->order;
  });
  return out;
}

std::vector<const model::Scene*> EditorState::getGlobalSceneOrder() const {
  return model::getGlobalSceneOrder(manuscript_.chapters, manuscript_.scenes);
}

model::SceneContext EditorState::getEffectiveSceneContext(std::string_view sceneId) const {
  return model::getEffectiveSceneContext(manuscript_.scenes, sceneId);
}

std::vector<model::ChapterGroup> EditorState::getChaptersByPart() const {
  return model::getChaptersByPart(manuscript_.chapters, manuscript_.parts);
}

bool EditorState::shouldShowParts() const { return model::showPartRows(manuscript_.parts); }

// Includes unassigned scenes but not front or back matter. With chapters of 1200 and 800 words and
// an unassigned scene of 300, the total is 2300 while the chapter counts add up to 2000.
long long EditorState::getTotalWordCount() const {
  long long total = 0;
  for (const model::Scene& s : manuscript_.scenes)
    total += s.wordCount;
  return total;
}

long long EditorState::getChapterWordCount(std::string_view chapterId) const {
  long long total = 0;
  for (const model::Scene& s : manuscript_.scenes) {
    if (s.chapterId && *s.chapterId == chapterId)
      total += s.wordCount;
  }
  return total;
}

long long EditorState::getSectionGroupWordCount(model::SectionCategory category) const {
  const auto& list =
      category == model::SectionCategory::Front ? manuscript_.frontMatter : manuscript_.backMatter;
  long long total = 0;
  for (const model::Section& s : list)
    total += s.wordCount;
  return total;
}

// ---------------------------------------------------------------------------------------------
// Dirty bookkeeping.

std::uint64_t EditorState::stamp() {
  // Tells complete to advance the revision even when the operation changes no record or field, as
  // with a mark on its own.
  if (scope_)
    scope_->stamped = true;
  // One more than the current revision, because complete has not advanced it yet. A manifest built
  // before this operation has a lower revision and so cannot clear the mark.
  return manifestRevision_ + 1;
}

void EditorState::markScene(const std::string& id, ChangeSet& changes) {
  dirty_.dirtySceneIds.insert(id);
  // A real edit outranks a caret move. If the id stayed in this set, recomputeDirty would ignore
  // the scene and the project could read as saved.
  dirty_.caretOnlySceneIds.erase(id);
  dirty_.isDirty = true;
  changes.scenes.insert(id);
}

void EditorState::markChapterMeta(const std::string& id, ChangeSet& changes) {
  dirty_.dirtyChapterMetaIds.insert(id);
  dirty_.isDirty = true;
  changes.chapters.insert(id);
}

void EditorState::markPart(const std::string& id, ChangeSet& changes) {
  dirty_.dirtyPartIds.insert(id);
  // Parts are cleaned by revision in markProjectJsonSaved, so each dirty part needs a stamp.
  // Scenes, chapters and sections are cleaned by id and carry none. Marking a part again replaces
  // its stamp with the newer one.
  partStamps_[id] = stamp();
  dirty_.isDirty = true;
  changes.parts.insert(id);
}

void EditorState::markSection(const std::string& id, ChangeSet& changes) {
  dirty_.dirtySectionIds.insert(id);
  dirty_.isDirty = true;
  changes.sections.insert(id);
}

void EditorState::markManifest() {
  dirty_.manifestDirty = true;
  manifestStamp_ = stamp();
  dirty_.isDirty = true;
}

// Leaves isDirty alone, which keeps selection and view changes from reading as unsaved work.
void EditorState::markNav() {
  dirty_.navDirty = true;
  navStamp_ = stamp();
}

// Rebuilds isDirty from the remaining marks after some were cleared. With dirty scenes a and b and
// only a in caretOnlySceneIds, b keeps the project dirty; once b is clean, a alone does not.
// navDirty is left out for the same reason.
void EditorState::recomputeDirty() {
  const bool editedScene =
      std::any_of(dirty_.dirtySceneIds.begin(), dirty_.dirtySceneIds.end(),
                  [&](const std::string& id) { return !dirty_.caretOnlySceneIds.count(id); });
  dirty_.isDirty = editedScene || !dirty_.dirtyChapterMetaIds.empty() ||
                   !dirty_.dirtyPartIds.empty() || !dirty_.dirtySectionIds.empty() ||
                   dirty_.customOrnamentsDirty || dirty_.manifestDirty;
}

Edit<> EditorState::markSceneDirty(std::string_view id) {
  Scope scope(*this);
  if (!findScene(id))
    return fail<Nothing>(codes::kNotFound, "That scene no longer exists.");
  Edit<> edit;
  markScene(std::string(id), edit.changes);
  // markScene lists the scene as changed, which would send its full record to mirrors and advance
  // the revision. The dirty state still goes out, since complete notices it by comparison.
  edit.changes.scenes.clear(); // the record itself did not change
  return scope.finish(std::move(edit));
}

// An id that carries no mark is accepted and changes nothing, so a scene deleted in the meantime
// is not an error.
Edit<> EditorState::markSceneClean(std::string_view id) {
  Scope scope(*this);
  const std::string key(id);
  dirty_.dirtySceneIds.erase(key);
  dirty_.caretOnlySceneIds.erase(key);
  recomputeDirty();
  return scope.finish(Edit<>{});
}

Edit<> EditorState::markChapterMetaClean(std::string_view id) {
  Scope scope(*this);
  dirty_.dirtyChapterMetaIds.erase(std::string(id));
  recomputeDirty();
  return scope.finish(Edit<>{});
}

Edit<> EditorState::markSectionClean(std::string_view id) {
  Scope scope(*this);
  dirty_.dirtySectionIds.erase(std::string(id));
  recomputeDirty();
  return scope.finish(Edit<>{});
}

Edit<> EditorState::markAllClean() {
  Scope scope(*this);
  dirty_ = DirtyState();
  // The stamps must go together with dirtyPartIds. A leftover stamp would describe a part that is
  // no longer marked.
  partStamps_.clear();
  return scope.finish(Edit<>{});
}

// Clears the marks stamped at or before the written revision. If revision 7 was written, a part
// stamped 6 becomes clean, while one changed during the write carries 8 and stays dirty.
Edit<> EditorState::markProjectJsonSaved(std::uint64_t revision) {
  Scope scope(*this);
  for (auto it = partStamps_.begin(); it != partStamps_.end();) {
    if (it->second <= revision) {
      dirty_.dirtyPartIds.erase(it->first);
      // erase returns the next entry, so the loop advances by hand only when the entry is kept.
      it = partStamps_.erase(it);
    } else {
      ++it;
    }
  }
  if (dirty_.manifestDirty && manifestStamp_ <= revision)
    dirty_.manifestDirty = false;
  if (dirty_.customOrnamentsDirty && ornamentsStamp_ <= revision) {
    dirty_.customOrnamentsDirty = false;
  }
  // A caret position waits in its scene file, which the next save writes.
  if (dirty_.navDirty && navStamp_ <= revision && dirty_.caretOnlySceneIds.empty()) {
    dirty_.navDirty = false;
  }
  // Must follow the clearing above, since isDirty depends on the part, ornament and manifest
  // marks. Dirty scenes, chapters or sections keep it set.
  recomputeDirty();
  return scope.finish(Edit<>{});
}

// ---------------------------------------------------------------------------------------------
// Storage bookkeeping.

Edit<> EditorState::recordSceneFilename(std::string_view id, std::optional<std::string> filename) {
  Scope scope(*this);
  model::Scene* scene = sceneById(id);
  if (!scene)
    return fail<Nothing>(codes::kNotFound, "That scene no longer exists.");
  Edit<> edit;
  // An unchanged name reports nothing. A new one is sent to mirrors and advances the revision, but
  // sets no dirty mark, so recording the result of a save does not ask for another one.
  if (scene->filename != filename) {
    scene->filename = std::move(filename);
    edit.changes.scenes.insert(scene->id);
  }
  return scope.finish(std::move(edit));
}

Edit<> EditorState::recordChapterDirname(std::string_view id, std::optional<std::string> dirname) {
  Scope scope(*this);
  model::Chapter* chapter = chapterById(id);
  if (!chapter)
    return fail<Nothing>(codes::kNotFound, "That chapter no longer exists.");
  Edit<> edit;
  if (chapter->dirname != dirname) {
    chapter->dirname = std::move(dirname);
    edit.changes.chapters.insert(chapter->id);
  }
  return scope.finish(std::move(edit));
}

Edit<> EditorState::recordSectionFilename(std::string_view id,
                                          std::optional<std::string> filename) {
  Scope scope(*this);
  model::Section* section = sectionById(id);
  if (!section)
    return fail<Nothing>(codes::kNotFound, "That section no longer exists.");
  Edit<> edit;
  if (section->filename != filename) {
    section->filename = std::move(filename);
    edit.changes.sections.insert(section->id);
  }
  return scope.finish(std::move(edit));
}

// Sorts the recorded removals into ready, waiting and dropped. The caller owns the returned
// entries; they are no longer in the list, so a removal that fails on disk is not offered again
// from here.
std::vector<PendingFileRemoval> EditorState::takeReadyFileRemovals() {
  std::vector<PendingFileRemoval> ready;
  std::vector<PendingFileRemoval> waiting;
  for (PendingFileRemoval& removal : fileRemovals_) {
    const model::Scene* moved = findScene(removal.sceneId);
    // Until the scene has been written to its new place, the old file may be the only copy on
    // disk. A scene that no longer exists has nothing to wait for.
    if (moved && dirty_.dirtySceneIds.count(removal.sceneId)) {
      waiting.push_back(std::move(removal));
      continue;
    }
    if (removal.chapterId) {
      const model::Chapter* chapter = findChapter(*removal.chapterId);
      if (!chapter || !chapter->dirname)
        continue;
      // Uses the chapter's present directory: if it was recorded as "old" and has since been
      // renamed to "new", the file is now found under "new".
      removal.directory = *chapter->dirname;
    }
    // Protects a file that is in use again. A scene moved from one chapter to another and back may
    // have been written under its old name, and carrying out the first removal would then delete
    // its current file.
    const bool claimed = std::any_of(
        manuscript_.scenes.begin(), manuscript_.scenes.end(), [&](const model::Scene& s) {
          return s.filename == removal.filename && directoryOf(s.chapterId) == removal.directory;
        });
    if (!claimed)
      ready.push_back(std::move(removal));
  }
  // Replaces the list as a whole, which also discards the moved-from and dropped entries.
  fileRemovals_ = std::move(waiting);
  return ready;
}

// ---------------------------------------------------------------------------------------------
// JSON for the mirrors.

NavigationSnapshot EditorState::navigationSnapshot() const {
  NavigationSnapshot s;
  s.activeView = selection_.activeView;
  s.activeRailItem = selection_.activeRailItem;
  s.activeChapterId = selection_.activeChapterId;
  s.activeSceneId = selection_.activeSceneId;
  s.activeSectionId = selection_.activeSectionId;
  if (selection_.activeSectionCategory) {
    s.activeSectionCategory = model::sectionCategoryName(*selection_.activeSectionCategory);
  }
  s.subTabs = selection_.subTabs;
  return s;
}

// Flattens project, navigation, view and settings into one object whose keys share a single
// namespace. Scope compares two of these to find changed fields, and patchJson reads their values
// from here, so a new field that is not added here never reaches mirrors as a change.
Json EditorState::scalarFieldsJson() const {
  Json out = model::toJson(manuscript_.project);
  const Json navigation = editing::toJson(navigationSnapshot());
  for (const auto& [key, value] : navigation.items())
    out[key] = value;
  out["drawerOpen"] = selection_.drawerOpen;
  out["sidebarWidth"] = view_.sidebarWidth;
  out["sidebarCollapsed"] = view_.sidebarCollapsed;
  out["collapsedPartIds"] = view_.collapsedPartIds;
  out["expandedNavGroup"] = optionalJson(view_.expandedNavGroup);
  out["typewriterScrolling"] = view_.typewriterScrolling;
  out["focusHighlight"] = view_.focusHighlight;
  out["continuousScrollEnabled"] = settings_.continuousScrollEnabled;
  out["sceneMarkersEnabled"] = settings_.sceneMarkersEnabled;
  // A project without backup settings shows the defaults. Storing values equal to the defaults is
  // therefore not seen as a field change.
  out["autoBackup"] = editing::toJson(settings_.autoBackup.value_or(AutoBackup()));
  out["cloudSync"] = settings_.cloudSync;
  out["cloudSyncWarningSnoozed"] = settings_.cloudSyncWarningSnoozed;
  out["skipAnalysisCostConfirm"] = settings_.skipAnalysisCostConfirm;
  out["proofreadDisabledCategories"] = settings_.proofreadDisabledCategories;
  out["aiResults"] = settings_.aiResults;
  out["customOrnaments"] = settings_.customOrnaments;
  return out;
}

Json EditorState::projectSettingsJson() const {
  return writeStoredSettings({manuscript_.project, view_, settings_, selection_.activeView,
                              selection_.activeChapterId, selection_.activeSceneId});
}

namespace {

// caretOnlySceneIds and manifestDirty are not sent. Mirrors see the effect of manifestDirty only
// through isDirty.
Json dirtyJson(const DirtyState& d) {
  return Json{{"isDirty", d.isDirty},
              {"navDirty", d.navDirty},
              {"dirtySceneIds", d.dirtySceneIds},
              {"dirtyChapterMetaIds", d.dirtyChapterMetaIds},
              {"dirtyPartIds", d.dirtyPartIds},
              {"dirtySectionIds", d.dirtySectionIds},
              {"customOrnamentsDirty", d.customOrnamentsDirty}};
}

Json historyJson(const NavigationHistory& history) {
  Json back = Json::array();
  for (const auto& entry : history.backStack())
    back.push_back(toJson(entry));
  Json forward = Json::array();
  for (const auto& entry : history.forwardStack())
    forward.push_back(toJson(entry));
  return Json{{"backStack", std::move(back)},
              {"forwardStack", std::move(forward)},
              {"canGoBack", !history.backStack().empty()},
              {"canGoForward", !history.forwardStack().empty()}};
}

} // namespace

Json EditorState::toJson() const {
  Json out = scalarFieldsJson();
  out["parts"] = recordsJson(manuscript_.parts);
  out["chapters"] = recordsJson(manuscript_.chapters);
  out["scenes"] = recordsJson(manuscript_.scenes);
  out["frontMatter"] = recordsJson(manuscript_.frontMatter);
  out["backMatter"] = recordsJson(manuscript_.backMatter);
  out["dirty"] = dirtyJson(dirty_);
  out["navigation"] = historyJson(history_);
  return out;
}

// Reads record contents and orders from the current state, not from the ChangeSet, which holds
// just ids and flags. Call it before a further operation changes the state, or the patch will show
// the later values. An empty ChangeSet gives an empty object.
Json EditorState::patchJson(const ChangeSet& changes) const {
  if (changes.reset)
    return Json{{"reset", true}, {"state", toJson()}};
  Json out = Json::object();
  auto put = [&](const char* key, const std::set<std::string>& ids, auto find) {
    if (ids.empty())
      return;
    Json list = Json::array();
    for (const std::string& id : ids) {
      // Skips ids that no longer resolve, such as a record changed and then removed in one
      // operation; the removal is reported separately under "removed".
      if (const auto* record = find(id))
        list.push_back(model::toJson(*record));
    }
    out[key] = std::move(list);
  };
  put("parts", changes.parts, [&](const std::string& id) { return findPart(id); });
  put("chapters", changes.chapters, [&](const std::string& id) { return findChapter(id); });
  put("scenes", changes.scenes, [&](const std::string& id) { return findScene(id); });
  // Front and back matter share one list here, unlike the full state, which has a separate list
  // for each.
  put("sections", changes.sections, [&](const std::string& id) { return getSectionById(id); });
  Json removed = Json::object();
  if (!changes.removedParts.empty())
    removed["parts"] = changes.removedParts;
  if (!changes.removedChapters.empty())
    removed["chapters"] = changes.removedChapters;
  if (!changes.removedScenes.empty())
    removed["scenes"] = changes.removedScenes;
  if (!changes.removedSections.empty())
    removed["sections"] = changes.removedSections;
  if (!removed.empty())
    out["removed"] = std::move(removed);
  // Sends the complete id list in its new order and not the single move, so a mirror can sort its
  // records without replaying steps.
  if (changes.partOrder) {
    Json ids = Json::array();
    for (const auto& p : manuscript_.parts)
      ids.push_back(p.id);
    out["partOrder"] = std::move(ids);
  }
  if (changes.chapterOrder) {
    Json ids = Json::array();
    for (const auto& c : manuscript_.chapters)
      ids.push_back(c.id);
    out["chapterOrder"] = std::move(ids);
  }
  if (!changes.fields.empty()) {
    const Json fields = scalarFieldsJson();
    Json values = Json::object();
    for (const std::string& key : changes.fields) {
      // The check is needed because fields is const, and reading a missing key of a const JSON
      // object with [] is undefined behaviour.
      if (fields.contains(key))
        values[key] = fields[key];
    }
    out["fields"] = std::move(values);
  }
  if (changes.dirty)
    out["dirty"] = dirtyJson(dirty_);
  if (changes.navigation)
    out["navigation"] = historyJson(history_);
  return out;
}

} // namespace folio::editing
