#pragma once
// The style store of the open project: the built-in Classic template followed by the project's
// own, the active template id, and the author's sparse overrides kept per template. Every
// preview and exporter reads styles through `resolveTarget` / `resolveValue`, so a style has one
// answer everywhere. The store holds no files: the session loads it from the project's side
// files and writes what it marks dirty (style_store_files.h).

#include "base/result.h"
#include "design/style_model.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace folio::design {

/// A template file that could not be used: it is never written over, and while the active id
/// may name it the book does not silently switch to Classic.
struct UnreadableTemplate {
  std::string path; // project-relative, "styles/…"
  std::string message;
};

/// A template file as read: its project-relative path and parsed content.
struct StoredTemplate {
  std::string path;
  Json value;
};

/// What the project folder holds for the store.
struct StyleSource {
  std::vector<StoredTemplate> files;
  std::vector<UnreadableTemplate> unreadable;
  /// `settings.activeTemplateId` and `settings.styleOverrides` as stored (null when absent).
  Json activeTemplateId = nullptr;
  Json styleOverrides = nullptr;
};

struct StyleLoadReport {
  /// One sentence each, for the author.
  std::vector<std::string> warnings;
  /// Files that were read but cannot be used; like unreadable ones they must not be written
  /// over.
  std::vector<UnreadableTemplate> refused;
};

class StyleStore {
public:
  StyleStore();

  // ---- Loading.
  /// Installs the templates of a project folder. A file that cannot be used is reported and
  /// left out without dropping the others.
  StyleLoadReport loadStyles(const StyleSource& source);
  /// The built-in template followed by `templates` (each already a project template record),
  /// the active id (Classic when it names none of them), the overrides as given; all clean.
  void loadTemplates(std::vector<Json> templates, std::optional<std::string> activeId,
                     const Json& overrides);
  /// Back to the built-in template alone, active, without overrides, clean.
  void clearTemplates();

  // ---- Reading.
  const std::vector<Json>& templates() const { return templates_; }
  const std::string& activeTemplateId() const { return activeTemplateId_; }
  /// template id -> target -> group -> property -> value; never holds nulls or empty objects.
  const Json& overrides() const { return overrides_; }
  const Json* getTemplateById(std::string_view id) const;
  /// The active template, else Classic.
  const Json& getActiveTemplate() const;
  std::vector<Json> getCustomTemplates() const;
  /// The active template's definition for the target, or null.
  Json getDefinitionForTarget(std::string_view target) const;
  /// The target's overrides under the active template, or null.
  Json getOverrideForTarget(std::string_view target) const;
  /// One raw override under the active template, or null.
  Json getUserOverride(std::string_view target, std::string_view group,
                       std::string_view property) const;
  /// The effective style of a target: template, then override, then the print or e-book
  /// overrides (`exportTarget` "print", "ebook" or empty).
  Json resolveTarget(std::string_view target, std::string_view exportTarget = {}) const;
  Json resolveValue(std::string_view target, std::string_view group, std::string_view property,
                    std::string_view exportTarget = {}) const;

  /// The unreadable file the active id may name, when the active template could not be read.
  std::optional<UnreadableTemplate> activeTemplateUnreadable() const;
  /// The template an export uses; refuses, naming the file, while the chosen template is
  /// unreadable.
  Result<Json> templateForExport() const;
  const std::vector<UnreadableTemplate>& unreadableTemplates() const { return unreadable_; }
  /// The file a template was read from or last written to (name inside "styles/").
  std::optional<std::string> fileNameOf(std::string_view templateId) const;
  void rememberFileName(std::string_view templateId, std::optional<std::string> fileName);
  /// The active id to store in project.json; nothing while it must stay as stored (its
  /// template is unreadable) or its template has no file yet.
  std::optional<std::string> activeIdToStore() const;

  // ---- Dirty tracking.
  const std::set<std::string, std::less<>>& dirtyTemplateIds() const { return dirtyTemplateIds_; }
  bool overridesDirty() const { return overridesDirty_; }
  bool isDirty() const { return !dirtyTemplateIds_.empty() || overridesDirty_; }
  void markTemplateDirty(std::string_view id);
  void markTemplateClean(std::string_view id);
  void markAllTemplatesClean();
  void markOverridesClean();
  /// Marks the overrides clean only when nothing changed them since `revision` was read.
  void markOverridesSaved(std::uint64_t revision);
  /// Bumped by every change, so a caller can tell whether an operation changed anything.
  std::uint64_t revision() const { return revision_; }
  std::uint64_t overridesRevision() const { return overridesRevision_; }

  // ---- Template actions.
  Result<bool> setActiveTemplate(std::string_view id);
  /// The new template's id; the clone becomes active and takes a copy of the source's
  /// overrides.
  Result<std::string> cloneTemplate(std::string_view id,
                                    std::optional<std::string> newName = std::nullopt);
  Result<bool> updateDefinition(std::string_view templateId, std::string_view definitionId,
                                const Json& updates);
  /// Name and description.
  Result<bool> updateTemplate(std::string_view templateId, const Json& updates);
  /// Removes the template with its overrides and dirty mark; Classic becomes active when it
  /// was. Answers the id.
  Result<std::string> deleteTemplate(std::string_view templateId);

  // ---- Override actions, on the active template's overrides.
  Result<bool> setOverride(std::string_view target, std::string_view group,
                           std::string_view property, const Json& value);
  /// Several properties of several groups of one target: { group: { property: value } }.
  Result<bool> setOverrides(std::string_view target, const Json& groups);
  Result<bool> clearTargetOverrides(std::string_view target);
  void clearAllOverrides();

  /// The whole state for the interface.
  Json toJson() const;

private:
  Json* findTemplate(std::string_view id);
  void touchOverrides();
  void touch() { ++revision_; }

  std::vector<Json> templates_;
  std::string activeTemplateId_;
  Json overrides_ = Json::object();
  std::set<std::string, std::less<>> dirtyTemplateIds_;
  bool overridesDirty_ = false;
  std::vector<UnreadableTemplate> unreadable_;
  std::vector<std::pair<std::string, std::string>> fileNames_; // template id, file name
  std::uint64_t revision_ = 0;
  std::uint64_t overridesRevision_ = 0;
};

/// Stored overrides read leniently: only objects at each level, values read as their
/// property's kind, nulls and empty objects dropped.
Json normalizeStyleOverrides(const Json& stored);

/// A template as its file holds it: fixed key order (id, name, description, version, parentId,
/// builtIn, definitions, createdAt, modifiedAt, then other keys), definitions with their groups
/// in model order.
nlohmann::ordered_json styleTemplateFileJson(const Json& styleTemplate);

} // namespace folio::design
