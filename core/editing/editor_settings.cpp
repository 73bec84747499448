// Project fields, settings, view state and navigation of the editor state.

#include "editing/editor_scope.h"
#include "editing/views.h"
#include "model/book_settings.h"

#include <fmt/format.h>

#include <algorithm>

namespace folio::editing {
namespace {

// Clearing a text field in the project may send "" rather than null; both end up as null, so "not
// set" has one stored form.
std::optional<std::string> emptyToNull(std::optional<std::string> value) {
  if (value && value->empty())
    return std::nullopt;
  return value;
}

// The order of the tests matters: reading "id" from a constant object is only defined when the key
// exists, so contains comes first. The ornament setters below use this check before they store
// anything.
bool hasStringId(const Json& ornament) {
  return ornament.is_object() && ornament.contains("id") && ornament["id"].is_string() &&
         !ornament["id"].get<std::string>().empty();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Project fields: edits of the project, stored in project.json.

template <class F> Edit<> EditorState::projectEdit(F&& apply) {
  // The scope has to be opened before apply runs, because it notes the state that finish compares
  // with. Callers validate their arguments first, so a refused edit never gets here and does not
  // mark the manifest.
  Scope scope(*this);
  apply();
  markManifest();
  return scope.finish(Edit<>{});
}

Edit<> EditorState::updateProjectTitle(std::string title) {
  return projectEdit([&] { manuscript_.project.projectTitle = std::move(title); });
}

Edit<> EditorState::updateProjectSubtitle(std::optional<std::string> subtitle) {
  return projectEdit(
      [&] { manuscript_.project.projectSubtitle = emptyToNull(std::move(subtitle)); });
}

Edit<> EditorState::updateProjectAuthor(std::optional<std::string> author) {
  return projectEdit([&] { manuscript_.project.projectAuthor = emptyToNull(std::move(author)); });
}

Edit<> EditorState::updateProjectGenre(std::optional<std::string> genre) {
  return projectEdit([&] { manuscript_.project.projectGenre = emptyToNull(std::move(genre)); });
}

Edit<> EditorState::updateTrimSize(std::string trimSize) {
  if (trimSize.empty())
    return fail<Nothing>(codes::kInvalidArgument, "Choose a trim size.");
  // The value must match one of the known names exactly; "6x9" passes. The test above only gives
  // an empty choice its own message.
  if (!model::isTrimSize(trimSize)) {
    return fail<Nothing>(codes::kInvalidArgument,
                         "The trim size must be one of 5x8, 5.5x8.5, 6x9, a5 and us-letter.");
  }
  return projectEdit([&] { manuscript_.project.trimSize = std::move(trimSize); });
}

Edit<> EditorState::updateFacingPages(bool facingPages) {
  return projectEdit([&] { manuscript_.project.facingPages = facingPages; });
}

Edit<> EditorState::updateSceneHeaderOrder(std::optional<std::vector<std::string>> order) {
  return projectEdit([&] { manuscript_.project.sceneHeaderOrder = std::move(order); });
}

Edit<>
EditorState::updateSceneHeaderVisibility(std::optional<std::map<std::string, bool>> visibility) {
  return projectEdit([&] { manuscript_.project.sceneHeaderVisibility = std::move(visibility); });
}

Edit<> EditorState::updateShowSceneNumbers(bool show) {
  return projectEdit([&] { manuscript_.project.showSceneNumbers = show; });
}

Edit<> EditorState::updateProjectLabels(std::optional<model::StructuralLabels> labels) {
  // Three empty labels mean "use the global labels", which only null expresses.
  if (labels) {
    // Null and "" both count as blank. One filled label is enough to keep the whole set as given:
    // part "", chapter "Act" and scene null are stored unchanged, while three blanks become null.
    auto blank = [](const std::optional<std::string>& l) { return !l || l->empty(); };
    if (blank(labels->part) && blank(labels->chapter) && blank(labels->scene))
      labels.reset();
  }
  return projectEdit([&] { manuscript_.project.projectLabels = std::move(labels); });
}

// All or nothing: the changes are merged into a copy that is stored only after each key has
// passed. With {"enabled": true, "maxBackups": 0} the copy gets enabled, then 0 fails the lower
// limit of 1, and the stored settings keep their old values. Keys that are not named keep their
// present value.
Edit<> EditorState::updateAutoBackup(const Json& changes) {
  if (!changes.is_object()) {
    return fail<Nothing>(codes::kInvalidArgument, "The changes must be a JSON object.");
  }
  // When nothing has been stored yet, the merge starts from the defaults of AutoBackup.
  AutoBackup backup = settings_.autoBackup.value_or(AutoBackup());
  for (const auto& [key, value] : changes.items()) {
    if (key == "enabled" && value.is_boolean()) {
      backup.enabled = value.get<bool>();
    } else if (key == "directory" && value.is_string()) {
      backup.directory = value.get<std::string>();
    } else if (key == "intervalMinutes" && value.is_number_integer() &&
               value.get<long long>() >= 1 && value.get<long long>() <= 24 * 60) {
      // The limits, 1 to 1440 minutes, were tested on a long long, so a number too large for int
      // is refused before this narrowing. A fractional number such as 30.5 is not an integer to
      // the JSON library and is refused too.
      backup.intervalMinutes = value.get<int>();
    } else if (key == "maxBackups" && value.is_number_integer() && value.get<long long>() >= 1 &&
               value.get<long long>() <= 1000) {
      backup.maxBackups = value.get<int>();
    } else {
      // An unknown key ends here as well, not just a known one with a wrong type or range.
      return fail<Nothing>(
          codes::kInvalidArgument,
          fmt::format("The auto-backup setting \"{}\" has an invalid value.", key));
    }
  }
  return projectEdit([&] { settings_.autoBackup = backup; });
}

Edit<> EditorState::setCloudSync(bool enabled) {
  return projectEdit([&] { settings_.cloudSync = enabled; });
}

Edit<> EditorState::setCloudSyncWarningSnoozed(bool snoozed) {
  return projectEdit([&] { settings_.cloudSyncWarningSnoozed = snoozed; });
}

Edit<> EditorState::setSkipAnalysisCostConfirm(bool skip) {
  return projectEdit([&] { settings_.skipAnalysisCostConfirm = skip; });
}

Edit<> EditorState::setProofreadDisabledCategories(std::vector<std::string> categories) {
  return projectEdit([&] { settings_.proofreadDisabledCategories = std::move(categories); });
}

Edit<> EditorState::setContinuousScrollEnabled(bool enabled) {
  return projectEdit([&] { settings_.continuousScrollEnabled = enabled; });
}

Edit<> EditorState::setSceneMarkersEnabled(bool enabled) {
  return projectEdit([&] { settings_.sceneMarkersEnabled = enabled; });
}

Edit<> EditorState::setAiResult(std::string_view key, Json value) {
  if (!isAiResultKey(key)) {
    return fail<Nothing>(codes::kInvalidArgument,
                         fmt::format("\"{}\" is not an AI result of the project.", key));
  }
  // Null removes the entry instead of storing a null, so clearing a result leaves no key behind.
  return projectEdit([&] {
    if (value.is_null())
      settings_.aiResults.erase(std::string(key));
    else
      settings_.aiResults[std::string(key)] = std::move(value);
  });
}

// ---------------------------------------------------------------------------------------------
// Custom ornaments.

Edit<> EditorState::setCustomOrnaments(const Json& ornaments) {
  Scope scope(*this);
  // An empty list passes and so clears the ornaments. One entry without a usable id refuses the
  // whole list.
  if (!ornaments.is_array() || !std::all_of(ornaments.begin(), ornaments.end(), hasStringId)) {
    return fail<Nothing>(codes::kInvalidArgument,
                         "Custom ornaments must be a list of ornaments with ids.");
  }
  settings_.customOrnaments = ornaments;
  // Ornaments have a dirty flag and a stamp of their own, which is why these three operations do
  // not go through projectEdit and its manifest mark. recomputeDirty comes after both are set.
  dirty_.customOrnamentsDirty = true;
  ornamentsStamp_ = stamp();
  recomputeDirty();
  return scope.finish(Edit<>{});
}

Edit<> EditorState::addCustomOrnament(const Json& ornament) {
  Scope scope(*this);
  if (!hasStringId(ornament)) {
    return fail<Nothing>(codes::kInvalidArgument, "A custom ornament needs an id.");
  }
  Json& list = settings_.customOrnaments;
  // Stored entries are read without a check, so each must be an object with an "id"; hasStringId
  // guarantees that for what is added here.
  const auto same = std::find_if(list.begin(), list.end(),
                                 [&](const Json& o) { return o["id"] == ornament["id"]; });
  // A known id is replaced in place, so adding b again to a, b, c keeps that order; a new id goes
  // to the end.
  if (same != list.end())
    *same = ornament;
  else
    list.push_back(ornament);
  dirty_.customOrnamentsDirty = true;
  ornamentsStamp_ = stamp();
  recomputeDirty();
  return scope.finish(Edit<>{});
}

Edit<> EditorState::removeCustomOrnament(std::string_view id) {
  Scope scope(*this);
  Json& list = settings_.customOrnaments;
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const Json& o) { return o["id"] == std::string(id); });
  // Removing an unknown id is an error and leaves the dirty flag and the stamp alone.
  if (it == list.end())
    return fail<Nothing>(codes::kNotFound, "That ornament no longer exists.");
  list.erase(it);
  dirty_.customOrnamentsDirty = true;
  ornamentsStamp_ = stamp();
  recomputeDirty();
  return scope.finish(Edit<>{});
}

// ---------------------------------------------------------------------------------------------
// View state saved with the project. The frame marks it as navigation bookkeeping.

Edit<> EditorState::togglePartCollapsed(std::string_view partId) {
  Scope scope(*this);
  if (!findPart(partId))
    return fail<Nothing>(codes::kNotFound, "That part no longer exists.");
  // The list holds only collapsed parts: being in it means collapsed, so a toggle either removes
  // the id or appends it.
  auto& ids = view_.collapsedPartIds;
  const auto it = std::find(ids.begin(), ids.end(), partId);
  if (it != ids.end())
    ids.erase(it);
  else
    ids.emplace_back(partId);
  return scope.finish(Edit<>{});
}

Edit<> EditorState::setExpandedNavGroup(std::optional<std::string> group) {
  Scope scope(*this);
  // No group at all is valid and means that none is expanded; only a named group is checked.
  if (group && *group != "front" && *group != "body" && *group != "back") {
    return fail<Nothing>(codes::kInvalidArgument,
                         "The expanded group must be \"front\", \"body\", \"back\" or none.");
  }
  view_.expandedNavGroup = std::move(group);
  return scope.finish(Edit<>{});
}

Edit<> EditorState::setSidebarWidth(int width) {
  Scope scope(*this);
  // A width outside the limits is not an error; it is pulled to the nearer one.
  view_.sidebarWidth = std::clamp(width, kMinSidebarWidth, kMaxSidebarWidth);
  return scope.finish(Edit<>{});
}

Edit<> EditorState::toggleSidebar() {
  Scope scope(*this);
  view_.sidebarCollapsed = !view_.sidebarCollapsed;
  return scope.finish(Edit<>{});
}

Edit<> EditorState::setTypewriterScrolling(bool enabled) {
  Scope scope(*this);
  view_.typewriterScrolling = enabled;
  return scope.finish(Edit<>{});
}

Edit<> EditorState::setFocusHighlight(std::string mode) {
  Scope scope(*this);
  if (mode != "off" && mode != "paragraph" && mode != "sentence") {
    return fail<Nothing>(codes::kInvalidArgument,
                         "Focus highlight must be \"off\", \"paragraph\" or \"sentence\".");
  }
  view_.focusHighlight = std::move(mode);
  return scope.finish(Edit<>{});
}

// ---------------------------------------------------------------------------------------------
// Views and the rail.

Edit<> EditorState::setActiveView(std::string view) {
  Scope scope(*this);
  if (view.empty())
    return fail<Nothing>(codes::kInvalidArgument, "Choose a view.");
  // Only the view changes. The rail item and the drawer stay as they are, unlike in
  // navigateToView, which brings them along.
  selection_.activeView = std::move(view);
  return scope.finish(Edit<>{});
}

Edit<> EditorState::setActiveRailItem(std::string item) {
  Scope scope(*this);
  const RailItem* rail = findRailItem(item);
  if (!rail)
    return fail<Nothing>(codes::kInvalidArgument, fmt::format("\"{}\" is not a rail item.", item));
  // The active item with its drawer closed fails this test and runs on to the code below, which
  // opens the drawer again. Repeated clicks on an item with a drawer therefore close and open it
  // in turn.
  if (item == selection_.activeRailItem && (!rail->hasDrawer || selection_.drawerOpen)) {
    // Clicking the active item closes its drawer; an item without a drawer does nothing.
    if (rail->hasDrawer)
      selection_.drawerOpen = false;
    return scope.finish(Edit<>{});
  }
  // A view that already belongs to the clicked item is kept, so choosing the item does not throw
  // the author back to its default view.
  const bool viewBelongs =
      std::find(rail->views.begin(), rail->views.end(), selection_.activeView) != rail->views.end();
  if (!viewBelongs)
    selection_.activeView = rail->defaultView;
  selection_.activeRailItem = std::move(item);
  selection_.drawerOpen = rail->hasDrawer;
  return scope.finish(Edit<>{});
}

Edit<> EditorState::navigateToView(std::string view) {
  Scope scope(*this);
  if (view.empty())
    return fail<Nothing>(codes::kInvalidArgument, "Choose a view.");
  // The lookup reads view, so it must come before the move below. A view that belongs to no rail
  // item is still shown, with the rail and the drawer unchanged.
  if (const RailItem* rail = railItemOfView(view)) {
    selection_.activeRailItem = rail->id;
    selection_.drawerOpen = rail->hasDrawer;
  }
  selection_.activeView = std::move(view);
  return scope.finish(Edit<>{});
}

Edit<> EditorState::setDrawerOpen(bool open) {
  Scope scope(*this);
  selection_.drawerOpen = open;
  return scope.finish(Edit<>{});
}

Edit<> EditorState::setSubTab(std::string_view field, std::string tab) {
  Scope scope(*this);
  // Only fields already in the map can be set; looking them up with find keeps a mistyped name
  // from adding a new one. The tab name itself is only checked for being empty.
  const auto it = selection_.subTabs.find(field);
  if (it == selection_.subTabs.end()) {
    return fail<Nothing>(codes::kInvalidArgument,
                         fmt::format("\"{}\" is not a dashboard tab setting.", field));
  }
  if (tab.empty())
    return fail<Nothing>(codes::kInvalidArgument, "Choose a tab.");
  it->second = std::move(tab);
  return scope.finish(Edit<>{});
}

// ---------------------------------------------------------------------------------------------
// Navigation history.

bool EditorState::navigationTargetExists(const NavigationSnapshot& s) const {
  // An id that is not set passes, so a snapshot with just a view is always a valid target. One
  // whose scene was deleted fails, even if its chapter is still there.
  if (s.activeChapterId && !findChapter(*s.activeChapterId))
    return false;
  if (s.activeSceneId && !findScene(*s.activeSceneId))
    return false;
  if (s.activeSectionId && !getSectionById(*s.activeSectionId))
    return false;
  return true;
}

void EditorState::applyNavigation(const NavigationSnapshot& s) {
  selection_.activeView = s.activeView;
  selection_.activeRailItem = s.activeRailItem;
  selection_.activeChapterId = s.activeChapterId;
  selection_.activeSceneId = s.activeSceneId;
  selection_.activeSectionId = s.activeSectionId;
  // The snapshot holds the category as text; an absent one clears the selection's category.
  selection_.activeSectionCategory = s.activeSectionCategory
                                         ? model::parseSectionCategory(*s.activeSectionCategory)
                                         : std::nullopt;
  // Walks the present tabs, not the snapshot's, so a field the snapshot lacks keeps its tab and
  // one that only the snapshot has is not added.
  for (auto& [field, tab] : selection_.subTabs) {
    if (const auto it = s.subTabs.find(field); it != s.subTabs.end())
      tab = it->second;
  }
  // Marked by hand, since goBack and goForward switch off the frame's watch on navigation.
  markNav();
}

Edit<> EditorState::goBack() {
  Scope scope(*this);
  // Without this the frame would take the jump for a move by the author and hand it to the history
  // that is being travelled.
  scope.watchNavigation = false;
  // The history gets the present place and a test that lets it tell which places still exist. When
  // it returns no entry, the selection stays as it is.
  const auto entry = history_.goBack(navigationSnapshot(), [this](const NavigationSnapshot& s) {
    return navigationTargetExists(s);
  });
  if (entry)
    applyNavigation(*entry);
  return scope.finish(Edit<>{});
}

Edit<> EditorState::goForward() {
  Scope scope(*this);
  // Off for the same reason as in goBack, and set before the selection can change.
  scope.watchNavigation = false;
  const auto entry = history_.goForward(navigationSnapshot(), [this](const NavigationSnapshot& s) {
    return navigationTargetExists(s);
  });
  if (entry)
    applyNavigation(*entry);
  return scope.finish(Edit<>{});
}

Edit<> EditorState::clearHistory() {
  Scope scope(*this);
  // Only the history is emptied; the current view and selection stay.
  history_.clear();
  return scope.finish(Edit<>{});
}

Edit<> EditorState::pushEntry(const NavigationSnapshot& snapshot) {
  Scope scope(*this);
  history_.pushEntry(snapshot);
  return scope.finish(Edit<>{});
}

Edit<> EditorState::flushNavigation() {
  Scope scope(*this);
  // Uses the monotonic clock, which the recording delay is measured with, so a change of the
  // system time has no effect on it.
  history_.flush(clock_.monotonicMs());
  return scope.finish(Edit<>{});
}

} // namespace folio::editing
