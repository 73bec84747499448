#pragma once
// The style model: the closed list of style targets, the property groups of a style definition,
// the built-in "Classic" template, the exporters' fallback constants and the font catalogue.
// The tables are data (resources/design/*.json) read once; definitions and templates are JSON
// records in their stored form, and every operation answers a new record.

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::design {

using Json = nlohmann::json;

inline constexpr std::string_view kClassicTemplateId = "builtin-classic";

/// What a property holds, and so how a stored value is read.
enum class ValueKind { String, Length, Number, Integer, Boolean, OrnamentId, TitlePage };

struct PropertyInfo {
  std::string key;
  ValueKind kind = ValueKind::String;
};

struct GroupInfo {
  std::string name;
  std::vector<PropertyInfo> properties;
};

struct StyleTarget {
  std::string key;
  std::optional<std::string> group; // navigation group; none for the sub-targets
  std::string label;
  std::string description;
};

struct FontEntry {
  std::string id;
  std::string label;
  std::string category;
  std::string fallbackChain;
};

class StyleModel {
public:
  /// Reads the tables of `resources`/design.
  static Result<std::shared_ptr<const StyleModel>> load(const std::filesystem::path& resources);
  /// The model of resourceDirectory(), read once. When the tables cannot be read the model is
  /// empty and `loadError` says why.
  static const StyleModel& shared();

  const std::string& loadError() const { return loadError_; }
  const std::vector<StyleTarget>& targets() const { return targets_; }
  const std::vector<GroupInfo>& groups() const { return groups_; }
  const GroupInfo* group(std::string_view name) const;
  const PropertyInfo* property(std::string_view group, std::string_view key) const;
  const StyleTarget* target(std::string_view key) const;
  const std::vector<FontEntry>& fonts() const { return fonts_; }
  /// The fallback constants every exporter shares.
  const Json& exportDefaults() const { return exportDefaults_; }
  /// Every static table in one record, for the interface (one command hands it over).
  const Json& tables() const { return tables_; }
  /// The sparse Classic template as stored in the data file.
  const Json& classicData() const { return classic_; }
  const Json& sectionTargets() const { return sectionTargets_; }

private:
  std::vector<StyleTarget> targets_;
  std::vector<GroupInfo> groups_;
  std::vector<FontEntry> fonts_;
  Json exportDefaults_;
  Json classic_;
  Json sectionTargets_;
  Json tables_;
  std::string loadError_;
};

// Targets.
bool isValidStyleTarget(std::string_view key);
/// The label, else the key split on "_" with each word capitalised ("about_author" -> "About
/// Author").
std::string getStyleTargetLabel(std::string_view key);
/// The target of a front- or back-matter section type; nothing for types without one.
std::optional<std::string> getStyleTargetForSection(std::string_view sectionType,
                                                    std::string_view category);

// Values.
/// A stored value read as its property's kind: "false" as false, "1.4" as 1.4 for numbers, the
/// legacy true/false of `titlePage` as "verso"/"off"; a value that cannot be of the kind becomes
/// null. Unknown properties pass unchanged.
Json normalizeStyleValue(std::string_view group, std::string_view property, const Json& value);
/// Every property of `group` with value null.
Json nullGroup(std::string_view group);

// Definitions.
/// A new definition: fresh id, every property of every group null, then `overrides` (group ->
/// properties, and printOverrides / ebookOverrides) merged group by group.
Json createStyleDefinition(std::string_view target, std::optional<std::string> name = std::nullopt,
                           const Json& overrides = nullptr);
/// A definition with every group present and complete (missing groups and properties null) and
/// every value read as its kind; unknown keys are kept.
Json normalizeStyleDefinition(const Json& definition);
/// `name` from the patch when non-empty; every group merged key by key, a patch value winning when
/// it is not null; printOverrides and ebookOverrides replaced when the patch has them.
Json mergeStyleDefinition(const Json& base, const Json& patch);

/// One property through the chain: the print (or e-book) overrides of the user's then the
/// template's definition, then the user's value, then the template's. Null when unset.
Json resolveStyleValue(const Json& user, const Json& templateDefinition, std::string_view group,
                       std::string_view property, std::string_view exportTarget = {});
/// Every group of a target resolved (all properties present, null when unset). A template without
/// the target, or without a group, resolves against null defaults, so the user's values hold.
Json resolveStyleTarget(const Json& templateDefinition, const Json& user,
                        std::string_view exportTarget = {});
/// `ornamentSize{position}`, else `ornamentSize`, else nothing.
std::optional<double> resolvePositionSize(const Json& ornamentation, std::string_view position);

// Heading format as each consumer reads it; the default is the consumer's own.
std::string headingLayout(const Json& chapterHeading, std::string_view fallback);
std::string headingSeparator(const Json& chapterHeading, std::string_view fallback);
/// "off", "verso" or "recto"; legacy true is "verso", false, null or anything else "off".
std::string headingTitlePage(const Json& chapterHeading);

// Templates.
struct TemplateOptions {
  std::optional<std::string> id;
  std::optional<std::string> parentId;
  bool builtIn = false;
  std::optional<Json> definitions;
};
Json createStyleTemplate(std::string_view name, std::string_view description = "",
                         TemplateOptions options = {});
/// The built-in Classic template.
Json classicTemplate();
/// A non-built-in copy: named `newName`, else "{name} (Copy)"; parentId the source id; every
/// definition deep-copied with a new id and complete groups; version 1; fresh timestamps.
Json cloneStyleTemplate(const Json& source, std::optional<std::string> newName = std::nullopt);
/// The first definition with that target, else null.
Json getDefinitionByTarget(const Json& styleTemplate, std::string_view target);
/// A new template: modifiedAt now, version + 1, the definition's fields replaced by `updates` and
/// each group in `updates` merged over the old group. The definition's id and target stay.
Json updateTemplateDefinition(const Json& styleTemplate, std::string_view definitionId,
                              const Json& updates);
/// A template read from a project file: its id must be usable as a file name, definitions are
/// completed and read by kind.
Result<Json> styleTemplateFromJson(const Json& json);
/// "styles/{id}.json" for a template id of the id alphabet.
Result<std::string> styleTemplatePath(std::string_view templateId);

// Fonts.
const FontEntry* getFontById(std::string_view id);
/// The catalogue entry's chain; generic names and unknown names unchanged; nothing for none or "".
std::optional<std::string> getFontFallbackChain(std::optional<std::string_view> id);

} // namespace folio::design
