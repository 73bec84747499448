/*
 * Reads a project's JSON into typed data and converts its settings to and from their stored form.
 * Records are read strictly: the first bad item in a list fails the whole load with a message.
 * Settings are read leniently, field by field, so a bad value leaves the one already in the
 * result. The writer is sparse and leaves out many values that match a default, so its conditions
 * and the reader's starting values have to agree. Both directions share one list of AI result
 * keys.
 */
#include "editing/project_settings.h"

#include <fmt/format.h>

#include <algorithm>

namespace folio::editing {
namespace {

// The pointer refers into `json` and is good only while that value lives unchanged. A key holding
// JSON null still gives a non-null pointer, so callers that treat null as missing must test for
// it.
const Json* member(const Json& json, const char* key) {
  if (!json.is_object())
    return nullptr;
  const auto it = json.find(key);
  return it == json.end() ? nullptr : &*it;
}

void readBool(const Json& json, const char* key, bool& out) {
  if (const Json* v = member(json, key); v && v->is_boolean())
    out = v->get<bool>();
}

// All or nothing: one item that is not a string rejects the whole list. An empty array is accepted
// and gives an empty list, which callers can tell from none.
std::optional<std::vector<std::string>> stringList(const Json& value) {
  if (!value.is_array())
    return std::nullopt;
  std::vector<std::string> out;
  for (const Json& item : value) {
    if (!item.is_string())
      return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Like stringList, a single value of the wrong type rejects the whole map instead of giving part
// of it.
std::optional<std::map<std::string, bool>> boolMap(const Json& value) {
  if (!value.is_object())
    return std::nullopt;
  std::map<std::string, bool> out;
  for (const auto& [key, v] : value.items()) {
    if (!v.is_boolean())
      return std::nullopt;
    out[key] = v.get<bool>();
  }
  return out;
}

// The result is the error text, so none means success. A missing or null list also succeeds and
// leaves `out` alone. Items are appended as they are parsed, so after a failure `out` still holds
// those before the bad one, and the caller has to discard it.
template <typename T, typename Reader>
std::optional<std::string> readList(const Json& json, const char* key, std::vector<T>& out,
                                    Reader reader) {
  const Json* list = member(json, key);
  if (!list || list->is_null())
    return std::nullopt;
  if (!list->is_array())
    return fmt::format("The list \"{}\" must be an array.", key);
  for (std::size_t i = 0; i < list->size(); ++i) {
    auto parsed = reader((*list)[i]);
    if (!parsed.ok()) {
      // Counted from 1 for the reader of the message: a failure at index 0 is reported as "Item
      // 1".
      return fmt::format("Item {} of \"{}\" could not be read: {}", i + 1, key,
                         parsed.error().message);
    }
    out.push_back(std::move(parsed.value()));
  }
  return std::nullopt;
}

Error invalid(std::string message) {
  return Error{model::codes::kInvalidRecord, std::move(message), {}};
}

} // namespace

// The reader and the writer both loop over this list, so an AI result whose key is not here is
// neither loaded nor saved. The vector is built on the first call and the reference stays valid
// afterwards.
const std::vector<std::string>& aiResultKeys() {
  static const std::vector<std::string> keys = {"voice",
                                                "insightsSummaries",
                                                "continuityVerification",
                                                "blurbs",
                                                "blurbAnalysis",
                                                "coverBrief",
                                                "coverConcepts",
                                                "approvedCoverId",
                                                "coverOverlaySettings",
                                                "epubCoverSaved",
                                                "backCoverOverlaySettings",
                                                "backCoverBackground",
                                                "backCoverImage",
                                                "spineOverlaySettings",
                                                "spineBackground",
                                                "spineDimensions"};
  return keys;
}

bool isAiResultKey(std::string_view key) {
  const auto& keys = aiResultKeys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Fails on a bad project record or list item, while a missing or null part of the document is
// simply left at its default.
Result<ProjectData> projectDataFromJson(const Json& json) {
  if (!json.is_object()) {
    return invalid("The project data must be a JSON object.");
  }
  ProjectData data;
  if (const Json* project = member(json, "project"); project && !project->is_null()) {
    auto info = model::projectInfoFromJson(*project);
    if (!info.ok()) {
      return info.error();
    }
    data.project = std::move(info.value());
  }
  if (const Json* parts = member(json, "parts"); parts && !parts->is_null()) {
    // Created before reading, so an empty "parts" array gives an empty list while a missing or
    // null one leaves the optional unset.
    data.parts.emplace();
    if (auto error = readList(json, "parts", *data.parts, model::partFromJson)) {
      return invalid(std::move(*error));
    }
  }
  // The four lists share one error slot; once it is filled, the later lists are not read and the
  // first failure is the one reported.
  std::optional<std::string> error =
      readList(json, "chapters", data.chapters, model::chapterFromJson);
  if (!error)
    error = readList(json, "scenes", data.scenes, model::sceneFromJson);
  if (!error)
    error = readList(json, "frontMatter", data.frontMatter, model::sectionFromJson);
  if (!error)
    error = readList(json, "backMatter", data.backMatter, model::sectionFromJson);
  if (error) {
    return invalid(std::move(*error));
  }
  // The list a section stands in decides its category, whatever the record says.
  for (auto& s : data.frontMatter)
    s.category = model::SectionCategory::Front;
  for (auto& s : data.backMatter)
    s.category = model::SectionCategory::Back;
  // Settings that are not an object are passed over without an error, unlike the records above.
  // They are kept as raw JSON here; readStoredSettings does the typed reading.
  if (const Json* settings = member(json, "settings"); settings && settings->is_object()) {
    data.settings = *settings;
  }
  return data;
}

// Moves the single "category" of an ornament into its "tags" list. Items without a string id are
// dropped, and a value that is not an array gives an empty list. An ornament without a category is
// copied unchanged, so running this again on its own output alters nothing.
Json migrateCustomOrnaments(const Json& ornaments) {
  Json out = Json::array();
  if (!ornaments.is_array())
    return out;
  for (const Json& item : ornaments) {
    if (!item.is_object() || !item.contains("id") || !item["id"].is_string())
      continue;
    Json ornament = item;
    if (const auto it = ornament.find("category"); it != ornament.end()) {
      if (it->is_string()) {
        // Tags of any other type are replaced by an empty list. The category goes first unless it
        // is already there: category "floral" with tags ["old"] becomes ["floral", "old"], while
        // tags ["old", "floral"] keep their order.
        Json tags = ornament.contains("tags") && ornament["tags"].is_array() ? ornament["tags"]
                                                                             : Json::array();
        if (std::find(tags.begin(), tags.end(), *it) == tags.end())
          tags.insert(tags.begin(), *it);
        ornament["tags"] = std::move(tags);
      }
      // Erased even when it was not a string, in which case its value is not carried over to the
      // tags.
      ornament.erase("category");
    }
    out.push_back(std::move(ornament));
  }
  return out;
}

// Never fails: each field is checked for its own type, and one that does not fit is skipped
// without affecting the others.
StoredSettings readStoredSettings(const Json& s) {
  StoredSettings out;
  if (!s.is_object())
    return out;

  // Read as a double so that whole and fractional numbers are both accepted; the fraction is cut
  // off, so 240.7 becomes 240.
  if (const Json* v = member(s, "sidebarWidth"); v && v->is_number()) {
    out.view.sidebarWidth = static_cast<int>(v->get<double>());
  }
  readBool(s, "sidebarCollapsed", out.view.sidebarCollapsed);
  if (const Json* v = member(s, "collapsedPartIds")) {
    if (auto ids = stringList(*v))
      out.view.collapsedPartIds = std::move(*ids);
  }
  // Null and missing differ here: null clears the group, while a missing key or an unknown name
  // leaves the starting value.
  if (const Json* v = member(s, "expandedNavGroup")) {
    if (v->is_null()) {
      out.view.expandedNavGroup.reset();
    } else if (v->is_string()) {
      const auto group = v->get<std::string>();
      if (group == "front" || group == "body" || group == "back")
        out.view.expandedNavGroup = group;
    }
  }
  readBool(s, "typewriterScrolling", out.view.typewriterScrolling);
  if (const Json* v = member(s, "focusHighlight"); v && v->is_string()) {
    const auto mode = v->get<std::string>();
    if (mode == "off" || mode == "paragraph" || mode == "sentence")
      out.view.focusHighlight = mode;
  }

  readBool(s, "continuousScrollEnabled", out.project.continuousScrollEnabled);
  readBool(s, "sceneMarkersEnabled", out.project.sceneMarkersEnabled);
  if (const Json* v = member(s, "autoBackup"); v && v->is_object()) {
    // Starts from the struct's defaults, so an object with only some keys still gives a complete
    // backup setting, and even an empty object sets the optional.
    AutoBackup backup;
    readBool(*v, "enabled", backup.enabled);
    if (const Json* d = member(*v, "directory"); d && d->is_string()) {
      backup.directory = d->get<std::string>();
    }
    // The limit is tested before the fraction is cut off: 0.5 is refused and the default stays,
    // 1.9 is stored as 1. The backup count below follows the same rule.
    if (const Json* i = member(*v, "intervalMinutes");
        i && i->is_number() && i->get<double>() >= 1) {
      backup.intervalMinutes = static_cast<int>(i->get<double>());
    }
    if (const Json* m = member(*v, "maxBackups"); m && m->is_number() && m->get<double>() >= 1) {
      backup.maxBackups = static_cast<int>(m->get<double>());
    }
    out.project.autoBackup = backup;
  }
  readBool(s, "cloudSync", out.project.cloudSync);
  readBool(s, "cloudSyncWarningSnoozed", out.project.cloudSyncWarningSnoozed);
  if (const Json* ai = member(s, "ai"); ai && ai->is_object()) {
    // Looks up the known keys instead of copying the object, so other entries under "ai" are not
    // taken over. Null counts as no result.
    for (const std::string& key : aiResultKeys()) {
      if (const Json* v = member(*ai, key.c_str()); v && !v->is_null())
        out.project.aiResults[key] = *v;
    }
    readBool(*ai, "skipCostConfirm", out.project.skipAnalysisCostConfirm);
    if (const Json* v = member(*ai, "proofreadDisabledCategories")) {
      if (auto list = stringList(*v))
        out.project.proofreadDisabledCategories = std::move(*list);
    }
  }
  // A value that is present but not an array replaces the ornaments with an empty list, because
  // the migration returns one for it.
  if (const Json* v = member(s, "customOrnaments")) {
    out.project.customOrnaments = migrateCustomOrnaments(*v);
  }

  if (const Json* v = member(s, "activeChapterId"); v && v->is_string()) {
    out.activeChapterId = v->get<std::string>();
  }
  if (const Json* v = member(s, "activeSceneId"); v && v->is_string()) {
    out.activeSceneId = v->get<std::string>();
  }
  // An empty trim size is treated as missing.
  if (const Json* v = member(s, "trimSize");
      v && v->is_string() && !v->get<std::string>().empty()) {
    out.trimSize = v->get<std::string>();
  }
  if (const Json* v = member(s, "facingPages"); v && v->is_boolean())
    out.facingPages = v->get<bool>();
  // An empty list is still stored as a set value, distinct from having no order at all.
  if (const Json* v = member(s, "sceneHeaderOrder")) {
    if (auto list = stringList(*v))
      out.sceneHeaderOrder = std::optional(std::move(*list));
  }
  if (const Json* v = member(s, "sceneHeaderVisibility")) {
    if (auto map = boolMap(*v))
      out.sceneHeaderVisibility = std::optional(std::move(*map));
  }
  if (const Json* v = member(s, "showSceneNumbers"); v && v->is_boolean()) {
    out.showSceneNumbers = v->get<bool>();
  }
  if (const Json* v = member(s, "labels"); v && v->is_object()) {
    out.labels = model::labelsFromJson(*v);
  }
  return out;
}

// Writes all four fields whatever their values, unlike the sparse settings around it.
Json toJson(const AutoBackup& backup) {
  return Json{{"enabled", backup.enabled},
              {"directory", backup.directory},
              {"intervalMinutes", backup.intervalMinutes},
              {"maxBackups", backup.maxBackups}};
}

// Builds the object from scratch, so it holds only what is written below and nothing from
// previously stored settings. A key that is left out makes the reader keep its starting value;
// changing a default in the structs therefore means changing the matching condition here.
Json writeStoredSettings(const SettingsSource& src) {
  const model::ProjectInfo& p = src.project;
  const ViewSettings& v = src.view;
  const ProjectSettings& s = src.settings;
  Json out = Json::object();

  Json ai = Json::object();
  for (const std::string& key : aiResultKeys()) {
    const auto it = s.aiResults.find(key);
    if (it == s.aiResults.end() || it->is_null())
      continue;
    // This flag is stored only when it is exactly true; false or any other value is left out.
    if (key == "epubCoverSaved" && *it != true)
      continue;
    ai[key] = *it;
  }
  if (s.skipAnalysisCostConfirm)
    ai["skipCostConfirm"] = true;
  if (!s.proofreadDisabledCategories.empty()) {
    ai["proofreadDisabledCategories"] = s.proofreadDisabledCategories;
  }
  // Written even when it is empty, so the "ai" object is present in every result.
  out["ai"] = std::move(ai);

  // An empty size is written as "5.5x8.5", so the stored value is never empty.
  out["trimSize"] = p.trimSize.empty() ? std::string("5.5x8.5") : p.trimSize;
  if (p.facingPages)
    out["facingPages"] = true;
  // These two are written only when off, in contrast to the flags that are written only when on.
  if (!s.continuousScrollEnabled)
    out["continuousScrollEnabled"] = false;
  if (!s.sceneMarkersEnabled)
    out["sceneMarkersEnabled"] = false;
  // Tests whether an order is set, not whether it has items, so an empty order is written as an
  // empty array and survives a reload.
  if (p.sceneHeaderOrder)
    out["sceneHeaderOrder"] = *p.sceneHeaderOrder;
  if (p.sceneHeaderVisibility) {
    Json visibility = Json::object();
    for (const auto& [field, shown] : *p.sceneHeaderVisibility)
      visibility[field] = shown;
    out["sceneHeaderVisibility"] = std::move(visibility);
  }
  if (p.showSceneNumbers)
    out["showSceneNumbers"] = true;
  if (v.sidebarWidth != kDefaultSidebarWidth)
    out["sidebarWidth"] = v.sidebarWidth;
  if (v.sidebarCollapsed)
    out["sidebarCollapsed"] = true;
  if (!v.collapsedPartIds.empty())
    out["collapsedPartIds"] = v.collapsedPartIds;
  // "body" is the value left out. No open group has to be written as an explicit null, since
  // leaving the key out would make the reader keep its starting value instead of clearing it.
  if (v.expandedNavGroup != std::optional<std::string>("body")) {
    out["expandedNavGroup"] = v.expandedNavGroup ? Json(*v.expandedNavGroup) : Json(nullptr);
  }
  if (v.typewriterScrolling)
    out["typewriterScrolling"] = true;
  if (v.focusHighlight != "off")
    out["focusHighlight"] = v.focusHighlight;
  if (src.activeView != "write")
    out["activeView"] = src.activeView;
  if (src.activeChapterId)
    out["activeChapterId"] = *src.activeChapterId;
  if (src.activeSceneId)
    out["activeSceneId"] = *src.activeSceneId;
  if (p.projectLabels)
    out["labels"] = model::toJson(*p.projectLabels);
  if (!s.customOrnaments.empty())
    out["customOrnaments"] = s.customOrnaments;
  if (s.autoBackup)
    out["autoBackup"] = toJson(*s.autoBackup);
  // Written for both true and false, so the stored form states the choice outright.
  out["cloudSync"] = s.cloudSync;
  if (s.cloudSyncWarningSnoozed)
    out["cloudSyncWarningSnoozed"] = true;
  return out;
}

} // namespace folio::editing
