#pragma once
// The per-project settings the editor state holds besides the records: view state saved with
// the project, backup and cloud switches, AI results and custom ornaments. They are stored in
// the `settings` object of project.json; the readers and writers here keep that object's keys
// and their "written only when" rules in one place.

#include "model/records.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace folio::editing {

using Json = nlohmann::json;

inline constexpr int kDefaultSidebarWidth = 400;
inline constexpr int kMinSidebarWidth = 257;
inline constexpr int kMaxSidebarWidth = 600;

struct AutoBackup {
  bool enabled = true;
  std::string directory;
  int intervalMinutes = 30;
  int maxBackups = 10;

  bool operator==(const AutoBackup&) const = default;
};

/// View state that is saved per project. Changing it is navigation bookkeeping: it is saved,
/// but never makes the project read "Unsaved".
struct ViewSettings {
  int sidebarWidth = kDefaultSidebarWidth;
  bool sidebarCollapsed = false;
  std::vector<std::string> collapsedPartIds;
  std::optional<std::string> expandedNavGroup = "body"; // "front", "body", "back"; none: all closed
  bool typewriterScrolling = false;
  std::string focusHighlight = "off"; // "off", "paragraph", "sentence"

  bool operator==(const ViewSettings&) const = default;
};

/// Project settings whose change is an edit of the project.
struct ProjectSettings {
  bool continuousScrollEnabled = true;
  bool sceneMarkersEnabled = true;
  std::optional<AutoBackup> autoBackup; // none: never set, the defaults apply
  bool cloudSync = true;
  bool cloudSyncWarningSnoozed = false;
  bool skipAnalysisCostConfirm = false;
  std::vector<std::string> proofreadDisabledCategories;
  /// AI results and cover settings by their `settings.ai` key (aiResultKeys()); absent = unset.
  Json aiResults = Json::object();
  /// Custom ornament definitions, each an object with a string `id`.
  Json customOrnaments = Json::array();

  bool operator==(const ProjectSettings&) const = default;
};

/// The `settings.ai` keys that hold AI results and cover settings ("voice", "blurbs",
/// "coverConcepts", ...), in their written order.
const std::vector<std::string>& aiResultKeys();
bool isAiResultKey(std::string_view key);

/// What loadProject needs: the records, the project's identity and its stored settings.
struct ProjectData {
  model::ProjectInfo project;
  /// None: a project stored without parts (its chapters go into one new part).
  std::optional<std::vector<model::Part>> parts;
  std::vector<model::Chapter> chapters;
  std::vector<model::Scene> scenes;
  std::vector<model::Section> frontMatter;
  std::vector<model::Section> backMatter;
  /// The `settings` object of project.json as stored (may be empty).
  Json settings = Json::object();
};

/// Reads loadProject's arguments: `project` (the identity fields under their editor names),
/// `parts` (array or null), `chapters`, `scenes`, `frontMatter`, `backMatter` and `settings`.
/// A record that cannot be read is an error naming its list and position.
Result<ProjectData> projectDataFromJson(const Json& json);

/// The settings the editor state owns, read from a stored `settings` object. Values of the
/// wrong type keep their defaults: a hand-edited project file must still open.
struct StoredSettings {
  ViewSettings view;
  ProjectSettings project;
  std::optional<std::string> activeChapterId;
  std::optional<std::string> activeSceneId;
  /// Identity-related settings that override the project fields when present.
  std::optional<std::string> trimSize;
  std::optional<bool> facingPages;
  std::optional<std::optional<std::vector<std::string>>> sceneHeaderOrder;
  std::optional<std::optional<std::map<std::string, bool>>> sceneHeaderVisibility;
  std::optional<bool> showSceneNumbers;
  std::optional<model::StructuralLabels> labels;
};
StoredSettings readStoredSettings(const Json& settings);

/// Legacy ornaments with a `category`: the category moves to the front of `tags` and the
/// key is dropped. Entries that are not objects with a string id are dropped.
Json migrateCustomOrnaments(const Json& ornaments);

/// The keys of the `settings` object that the editor state owns, each under its "written only
/// when" rule. The `ai` object lacks `mode`, and the keys of other stores (style template,
/// plot grid, writing goals, notebook folders, spell checking) are the caller's to add.
struct SettingsSource {
  const model::ProjectInfo& project;
  const ViewSettings& view;
  const ProjectSettings& settings;
  const std::string& activeView;
  const std::optional<std::string>& activeChapterId;
  const std::optional<std::string>& activeSceneId;
};
Json writeStoredSettings(const SettingsSource& source);

/// JSON of an auto-backup record (all four keys).
Json toJson(const AutoBackup& backup);

} // namespace folio::editing
