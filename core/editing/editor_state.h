#pragma once
// The editor state: the open manuscript in memory, the selection, the view state saved with
// the project, and the dirty bookkeeping that tells the persistence layer what to write.
//
// Operations only touch memory. Each answers an Edit: its value, the ChangeSet the session
// publishes as `editorStore.changed`, or an error and no change. Where the disk must follow
// (a directory to delete, a file left behind by a move, snapshots of removed scenes) the
// operation returns or records it for the persistence layer.

#include "editing/change_set.h"
#include "editing/edit.h"
#include "editing/navigation.h"
#include "editing/project_settings.h"
#include "model/manuscript.h"
#include "model/records.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace folio::editing {

using Json = nlohmann::json;

struct Selection {
  std::optional<std::string> activeChapterId;
  std::optional<std::string> activeSceneId;
  std::optional<std::string> activeSectionId;
  std::optional<model::SectionCategory> activeSectionCategory;
  std::string activeView = "write";
  std::string activeRailItem = "write";
  bool drawerOpen = true;
  std::map<std::string, std::string, std::less<>> subTabs; // filled with defaultSubTabs()

  Selection();
  bool operator==(const Selection&) const = default;
};

struct DirtyState {
  /// Content or structure changed since the last save: the status bar reads "Unsaved".
  bool isDirty = false;
  /// Only selection or view bookkeeping changed: autosave runs, the status stays "Saved".
  bool navDirty = false;
  std::set<std::string> dirtySceneIds;
  std::set<std::string> dirtyChapterMetaIds;
  std::set<std::string> dirtyPartIds;
  std::set<std::string> dirtySectionIds;
  bool customOrnamentsDirty = false;
  /// Scenes in dirtySceneIds only because the caret moved: rewritten, but not "Unsaved".
  std::set<std::string> caretOnlySceneIds;
  /// Something stored only in project.json changed (chapter order, project fields, ...).
  bool manifestDirty = false;

  bool operator==(const DirtyState&) const = default;
};

/// A scene file the next save must remove: the scene now lives elsewhere and no chapter
/// clean-up would reach the old place (its chapter may have no scenes left, or it was
/// `_unassigned`).
struct PendingFileRemoval {
  std::string directory; // a chapter's `_dirname`, or "_unassigned"
  std::string filename;
  std::string sceneId;
  /// The chapter the scene left (none: `_unassigned`). Its directory may be renamed before
  /// the save, so the directory is looked up again when the removal is taken.
  std::optional<std::string> chapterId;

  bool operator==(const PendingFileRemoval&) const = default;
};

struct PartRemoval {
  std::vector<std::string> dirnames; // of the removed chapters that have a directory
  std::vector<std::string> chapterIds;
  std::vector<std::string> sceneIds; // their snapshots go with them
};

struct ChapterRemoval {
  std::optional<std::string> dirname;
  std::vector<std::string> sceneIds; // their snapshots go with them
};

struct SceneRemoval {
  /// The chapter's `_dirname` (none when it was never saved) or "_unassigned".
  std::optional<std::string> directory;
  std::optional<std::string> filename;
  std::string sceneId;
};

struct SectionRemoval {
  model::SectionCategory category = model::SectionCategory::Front;
  std::optional<std::string> filename;
};

struct ReplaceSummary {
  int totalReplacements = 0;
  int affectedScenes = 0;
};

inline constexpr std::string_view kUnassignedDirectory = "_unassigned";

class EditorState {
public:
  explicit EditorState(Clock clock = Clock::system());

  // Loading and resetting.
  Edit<> loadProject(const ProjectData& data);
  /// Back to the initial state of a session without a project (closing a project).
  Edit<> reset();

  // Parts.
  Edit<std::string> addPart();
  Edit<> updatePart(std::string_view id, const Json& changes);
  Edit<PartRemoval> deletePart(std::string_view id);

  // Chapters.
  Edit<std::string> addChapter(std::optional<std::string> partId = std::nullopt,
                               std::string chapterType = "chapter");
  Edit<> updateChapter(std::string_view id, const Json& changes);
  Edit<> clearChapterOrnamentOverrides(std::string_view id);
  /// Stores a chapter's whole `ornamentOverrides` field as given; the caller has checked it
  /// (the design module knows the groups and keys).
  Edit<> replaceChapterOrnamentOverrides(std::string_view id, Json overrides);
  Edit<ChapterRemoval> deleteChapter(std::string_view id);
  Edit<> reorderChapters(std::string_view activeId, std::string_view overId);
  Edit<> moveChapterToPart(std::string_view id, std::optional<std::string> partId);
  Edit<> moveChapterToPartEnd(std::string_view id, std::optional<std::string> partId);
  Edit<> setActiveChapter(std::optional<std::string> id);

  // Scenes.
  Edit<std::string> addScene(std::optional<std::string> chapterId = std::nullopt,
                             std::optional<std::string> insertAfterSceneId = std::nullopt);
  Edit<> updateScene(std::string_view id, const Json& changes);
  /// Without a word count the content's words are counted.
  Edit<> updateSceneContent(std::string_view id, std::string content,
                            std::optional<int> wordCount = std::nullopt);
  Edit<> updateSceneCursorPos(std::string_view id, std::optional<long long> position);
  Edit<SceneRemoval> deleteScene(std::string_view id);
  Edit<> reorderScenes(std::string_view activeId, std::string_view overId);
  /// A null chapter moves the scene among the unassigned scenes.
  Edit<> moveSceneToChapter(std::string_view id, std::optional<std::string> chapterId,
                            std::optional<int> insertIndex = std::nullopt);
  Edit<> setActiveScene(std::optional<std::string> id);
  Edit<ReplaceSummary> replaceInManuscript(std::string_view oldText, std::string_view newText);
  Edit<> clearAnalysisCache();

  // Sections.
  Edit<std::string> addSection(model::SectionCategory category,
                               std::optional<std::string> type = std::nullopt);
  Edit<> updateSection(std::string_view id, const Json& changes);
  Edit<> updateSectionContent(std::string_view id, std::string content,
                              std::optional<int> wordCount = std::nullopt);
  Edit<SectionRemoval> deleteSection(std::string_view id);
  Edit<> reorderSections(model::SectionCategory category, std::string_view activeId,
                         std::string_view overId);
  Edit<> setActiveSection(std::optional<std::string> id,
                          std::optional<model::SectionCategory> category);

  // Project fields: each is an edit of the project.
  Edit<> updateProjectTitle(std::string title);
  Edit<> updateProjectSubtitle(std::optional<std::string> subtitle);
  Edit<> updateProjectAuthor(std::optional<std::string> author);
  Edit<> updateProjectGenre(std::optional<std::string> genre);
  Edit<> updateTrimSize(std::string trimSize);
  Edit<> updateFacingPages(bool facingPages);
  Edit<> updateSceneHeaderOrder(std::optional<std::vector<std::string>> order);
  Edit<> updateSceneHeaderVisibility(std::optional<std::map<std::string, bool>> visibility);
  Edit<> updateShowSceneNumbers(bool show);
  Edit<> updateProjectLabels(std::optional<model::StructuralLabels> labels);
  /// Merges `enabled`, `directory`, `intervalMinutes` and `maxBackups` over the current values.
  Edit<> updateAutoBackup(const Json& changes);
  Edit<> setCloudSync(bool enabled);
  Edit<> setCloudSyncWarningSnoozed(bool snoozed);
  Edit<> setSkipAnalysisCostConfirm(bool skip);
  Edit<> setProofreadDisabledCategories(std::vector<std::string> categories);
  Edit<> setContinuousScrollEnabled(bool enabled);
  Edit<> setSceneMarkersEnabled(bool enabled);
  /// One AI result or cover setting by its `settings.ai` key; null clears it.
  Edit<> setAiResult(std::string_view key, Json value);

  // Custom ornaments.
  Edit<> setCustomOrnaments(const Json& ornaments);
  Edit<> addCustomOrnament(const Json& ornament);
  Edit<> removeCustomOrnament(std::string_view id);

  // View state saved with the project (navigation bookkeeping).
  Edit<> togglePartCollapsed(std::string_view partId);
  Edit<> setExpandedNavGroup(std::optional<std::string> group);
  Edit<> setSidebarWidth(int width);
  Edit<> toggleSidebar();
  Edit<> setTypewriterScrolling(bool enabled);
  Edit<> setFocusHighlight(std::string mode);

  // Views and the rail.
  Edit<> setActiveView(std::string view);
  Edit<> setActiveRailItem(std::string item);
  Edit<> navigateToView(std::string view);
  Edit<> setDrawerOpen(bool open);
  /// One of the nine dashboard sub-tab fields ("cardsActiveTab", ...).
  Edit<> setSubTab(std::string_view field, std::string tab);

  // Navigation history.
  Edit<> goBack();
  Edit<> goForward();
  Edit<> clearHistory();
  Edit<> pushEntry(const NavigationSnapshot& snapshot);
  /// Records the pending history entry when it is due; the session calls this from a timer
  /// set to navigationDeadline().
  Edit<> flushNavigation();
  std::optional<std::int64_t> navigationDeadline() const { return history_.deadline(); }
  const NavigationHistory& history() const { return history_; }
  NavigationSnapshot navigationSnapshot() const;

  // Dirty bookkeeping.
  Edit<> markSceneDirty(std::string_view id);
  Edit<> markSceneClean(std::string_view id);
  Edit<> markChapterMetaClean(std::string_view id);
  Edit<> markSectionClean(std::string_view id);
  Edit<> markAllClean();
  /// Counts every change of what project.json holds. Read it just before building the
  /// manifest and pass it to markProjectJsonSaved after the write: changes made in between
  /// stay dirty.
  std::uint64_t projectJsonRevision() const { return manifestRevision_; }
  /// The manifest of `revision` was written: dirty parts, custom ornaments, navigation and
  /// manifest flags are clean unless something changed since.
  Edit<> markProjectJsonSaved(std::uint64_t revision);

  // Where records were written, recorded by the persistence layer; never marks dirty.
  Edit<> recordSceneFilename(std::string_view id, std::optional<std::string> filename);
  Edit<> recordChapterDirname(std::string_view id, std::optional<std::string> dirname);
  Edit<> recordSectionFilename(std::string_view id, std::optional<std::string> filename);

  /// Scene files left behind by moves, waiting for the next save.
  const std::vector<PendingFileRemoval>& pendingFileRemovals() const { return fileRemovals_; }
  /// The removals the save may carry out now, taken off the list, with the directory the
  /// chapter has now: the moved scene has been written to its new place (it is no longer
  /// dirty, or was deleted since), and no scene that lives in that directory has been written
  /// under the same name. Entries whose name was taken over, or whose chapter was deleted
  /// with its directory, are dropped; entries still waiting for their scene stay.
  std::vector<PendingFileRemoval> takeReadyFileRemovals();

  // Reading.
  const model::Manuscript& manuscript() const { return manuscript_; }
  const model::ProjectInfo& project() const { return manuscript_.project; }
  const Selection& selection() const { return selection_; }
  const DirtyState& dirty() const { return dirty_; }
  const ViewSettings& viewSettings() const { return view_; }
  const ProjectSettings& projectSettings() const { return settings_; }

  const model::Part* findPart(std::string_view id) const;
  const model::Chapter* findChapter(std::string_view id) const;
  const model::Scene* findScene(std::string_view id) const;
  const model::Section* getSectionById(std::string_view id) const;

  const model::Chapter* getActiveChapter() const;
  const model::Scene* getActiveScene() const;
  const model::Section* getActiveSection() const;
  /// Position in the chapter list, -1 when absent.
  int getGlobalChapterIndex(std::string_view id) const;
  std::vector<const model::Scene*> getScenesByChapter(std::string_view chapterId) const;
  std::vector<const model::Scene*> getUnassignedScenes() const;
  std::vector<const model::Scene*> getGlobalSceneOrder() const;
  model::SceneContext getEffectiveSceneContext(std::string_view sceneId) const;
  std::vector<model::ChapterGroup> getChaptersByPart() const;
  bool shouldShowParts() const;

  long long getTotalWordCount() const;
  long long getChapterWordCount(std::string_view chapterId) const;
  long long getSectionGroupWordCount(model::SectionCategory category) const;

  /// The `settings` keys of project.json that this state owns (see writeStoredSettings).
  Json projectSettingsJson() const;

  /// The whole state, for a mirror's first snapshot.
  Json toJson() const;
  /// What a mirror needs to apply `changes`: the changed records in full, the removed ids,
  /// the new list orders, the changed fields' values, and the dirty and history state when
  /// they changed. A reset carries the whole state under "state".
  Json patchJson(const ChangeSet& changes) const;

private:
  struct Scope;

  model::Part* partById(std::string_view id);
  model::Chapter* chapterById(std::string_view id);
  model::Scene* sceneById(std::string_view id);
  model::Section* sectionById(std::string_view id);
  std::vector<model::Section>& sectionList(model::SectionCategory category);

  std::vector<model::Scene*> scenesOf(const std::optional<std::string>& chapterId);
  std::optional<std::string> firstSceneOf(std::string_view chapterId) const;
  /// The directory a scene of this chapter is stored in, or none when it has never been saved.
  std::optional<std::string> directoryOf(const std::optional<std::string>& chapterId) const;
  /// Sets `order` 0..n-1 along `scenes`, marking each scene whose order changed.
  void renumber(const std::vector<model::Scene*>& scenes, ChangeSet& changes);

  void markScene(const std::string& id, ChangeSet& changes);
  void markChapterMeta(const std::string& id, ChangeSet& changes);
  void markPart(const std::string& id, ChangeSet& changes);
  void markSection(const std::string& id, ChangeSet& changes);
  void markManifest();
  void markNav();
  /// The revision the running operation's changes will carry.
  std::uint64_t stamp();
  void recomputeDirty();

  void removeChapters(const std::set<std::string>& chapterIds, ChangeSet& changes,
                      std::vector<std::string>& removedScenes);
  /// After chapters were removed: the active chapter moves to the next remaining one in the
  /// old list order, else the previous one, else none; its first scene is selected.
  void reselectAfterChapterRemoval(const std::vector<std::string>& oldOrder,
                                   const std::set<std::string>& removed);
  Edit<std::string> insertNewChapter(std::optional<std::string> partId, std::string chapterType,
                                     std::size_t position, ChangeSet& changes);

  /// Runs `apply` as an edit of a project field (stored in project.json only).
  template <class F> Edit<> projectEdit(F&& apply);

  Json scalarFieldsJson() const;
  bool navigationTargetExists(const NavigationSnapshot& snapshot) const;
  void applyNavigation(const NavigationSnapshot& snapshot);
  template <class T> Edit<T> fail(const char* code, std::string message) const;

  Clock clock_;
  model::Manuscript manuscript_;
  Selection selection_;
  ViewSettings view_;
  ProjectSettings settings_;
  DirtyState dirty_;
  NavigationHistory history_;
  std::vector<PendingFileRemoval> fileRemovals_;
  std::uint64_t manifestRevision_ = 0;
  // The revision at which each project.json-only marker was last set, so a save of an older
  // manifest leaves newer marks in place.
  std::map<std::string, std::uint64_t, std::less<>> partStamps_;
  std::uint64_t manifestStamp_ = 0;
  std::uint64_t ornamentsStamp_ = 0;
  std::uint64_t navStamp_ = 0;
  Scope* scope_ = nullptr;
};

} // namespace folio::editing
