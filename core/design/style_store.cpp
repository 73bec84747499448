/*
 * Keeps style templates as JSON records beside a sparse tree of overrides, and answers style
 * questions by combining the two for the active template id. Loading parses the source files,
 * resets the store, installs what passed and only then records file names and problems, because
 * the reset clears both. Edits set a dirty mark and raise revision_. Override edits and changes of
 * the active id share overridesDirty_ and overridesRevision_, since both are stored in the project
 * settings. The active id may name a template that is not loaded: reads then fall back to the
 * first template, while templateForExport() refuses.
 */
#include "design/style_store.h"

#include "design/ornament.h"
#include "model/ids.h"

#include <algorithm>
#include <tuple>

namespace folio::design {
namespace {

using O = nlohmann::ordered_json;

Result<bool> done() { return Result<bool>(true); }

template <typename T> Result<T> refuse(const char* code, std::string message) {
  return Error{code, std::move(message), {}};
}

// A missing or non-text id reads as an empty string, where get<std::string>() alone would throw on
// a number or null.
std::string idOf(const Json& t) {
  auto it = t.find("id");
  return it != t.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a boolean true counts; a record with the text "true" or the number 1 is treated as a custom
// template.
bool isBuiltIn(const Json& t) {
  auto it = t.find("builtIn");
  return it != t.end() && it->is_boolean() && it->get<bool>();
}

// "styles/a.json" gives "a.json"; a path without a slash comes back whole.
std::string baseName(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Removes empty groups, targets and template entries left by a removal.
void prune(Json& overrides, const std::string& templateId, std::string_view target) {
  auto t = overrides.find(templateId);
  if (t == overrides.end())
    return;
  auto tg = t->find(std::string(target));
  if (tg != t->end()) {
    // Works from the inside out, so each emptiness test sees the result of the level below: when
    // the last property of a target's only group goes, the group, the target and then the template
    // entry disappear in turn. The loop continues from the iterator erase() returns, as the one it
    // erased is no longer valid.
    for (auto g = tg->begin(); g != tg->end();)
      g = g->empty() ? tg->erase(g) : std::next(g);
    if (tg->empty())
      t->erase(tg);
  }
  if (t->empty())
    overrides.erase(t);
}

// The override after checking: a known target, group and property, and a value of the
// property's kind (null removes).
Result<Json> checkedOverride(std::string_view target, std::string_view group,
                             std::string_view property, const Json& value) {
  using R = Result<Json>;
  const StyleModel& model = StyleModel::shared();
  if (!model.target(target))
    return Error{"invalid_argument", "\"" + std::string(target) + "\" is not a style target.", {}};
  if (!model.group(group))
    return Error{
        "invalid_argument", "\"" + std::string(group) + "\" is not a style property group.", {}};
  if (!model.property(group, property))
    return Error{"invalid_argument",
                 "\"" + std::string(property) + "\" is not a property of " + std::string(group) +
                     ".",
                 {}};
  // Null is handled after the name checks, so even a removal must name a known target, group and
  // property. It must also come before normalizing, whose null result means that the value is
  // unusable.
  if (value.is_null())
    return R(nullptr);
  Json normalized = normalizeStyleValue(group, property, value);
  if (normalized.is_null())
    return Error{
        "invalid_argument", "That value cannot be used for " + std::string(property) + ".", {}};
  return R(std::move(normalized));
}

// The keys that open each definition in the file, in this order.
const char* kDefinitionLeadKeys[] = {"id", "target", "name"};

// Builds the order by insertion, which ordered_json keeps: lead keys, groups, the two export
// blocks, then whatever is left. Each later step skips keys already placed, so no key is lost and
// none is moved from its earlier place.
O definitionFileJson(const Json& d) {
  if (!d.is_object())
    return O(d);
  O out = O::object();
  for (const char* key : kDefinitionLeadKeys)
    if (d.contains(key))
      out[key] = O(d[key]);
  const StyleModel& model = StyleModel::shared();
  for (const GroupInfo& g : model.groups()) {
    auto it = d.find(g.name);
    if (it == d.end())
      continue;
    // A group that is not an object has no properties to order, so it is copied as it stands.
    if (!it->is_object()) {
      out[g.name] = O(*it);
      continue;
    }
    O group = O::object();
    for (const PropertyInfo& p : g.properties)
      if (it->contains(p.key))
        group[p.key] = O((*it)[p.key]);
    // Properties the model does not list follow the known ones. If the model lists a and b, a
    // group holding b, x and a is written as a, b, x.
    for (auto p = it->begin(); p != it->end(); ++p)
      if (!group.contains(p.key()))
        group[p.key()] = O(p.value());
    out[g.name] = std::move(group);
  }
  for (const char* key : {"printOverrides", "ebookOverrides"})
    if (d.contains(key))
      out[key] = O(d[key]);
  for (auto it = d.begin(); it != d.end(); ++it)
    if (!out.contains(it.key()))
      out[it.key()] = O(it.value());
  return out;
}

// Classic from the shipped tables; without them (a damaged installation) a Classic without
// definitions, so that a project still opens and its own templates still load.
Json builtInClassic() {
  // A JSON exception from classicTemplate() is swallowed here and control falls through to the
  // plain template below. Either way a template is returned, which getActiveTemplate() needs for
  // its fallback.
  if (StyleModel::shared().loadError().empty()) {
    try {
      return classicTemplate();
    } catch (const Json::exception&) {
    }
  }
  return createStyleTemplate(
      "Classic", "",
      TemplateOptions{std::string(kClassicTemplateId), std::nullopt, true, Json::array()});
}

} // namespace

// Group and property names pass through normalizeStyleValue(), but template ids and target names
// are kept without a check against the model or the loaded templates.
Json normalizeStyleOverrides(const Json& stored) {
  Json out = Json::object();
  if (!stored.is_object())
    return out;
  for (auto t = stored.begin(); t != stored.end(); ++t) {
    if (!t->is_object())
      continue;
    for (auto target = t->begin(); target != t->end(); ++target) {
      if (!target->is_object())
        continue;
      for (auto g = target->begin(); g != target->end(); ++g) {
        if (!g->is_object())
          continue;
        for (auto p = g->begin(); p != g->end(); ++p) {
          // The nested [] creates the outer levels only when there is a value to put in them. A
          // group whose values all normalize to null therefore leaves no empty object behind.
          Json v = normalizeStyleValue(g.key(), p.key(), p.value());
          if (!v.is_null())
            out[t.key()][target.key()][g.key()][p.key()] = std::move(v);
        }
      }
    }
  }
  return out;
}

nlohmann::ordered_json styleTemplateFileJson(const Json& t) {
  O out = O::object();
  if (!t.is_object())
    return out;
  for (const char* key : {"id", "name", "description", "version", "parentId", "builtIn"})
    if (t.contains(key))
      out[key] = O(t[key]);
  if (auto it = t.find("definitions"); it != t.end()) {
    if (it->is_array()) {
      O list = O::array();
      for (const Json& d : *it)
        list.push_back(definitionFileJson(d));
      out["definitions"] = std::move(list);
    } else {
      out["definitions"] = O(*it);
    }
  }
  for (const char* key : {"createdAt", "modifiedAt"})
    if (t.contains(key))
      out[key] = O(t[key]);
  // Keys this code does not place itself are still written, so a template read with extra data
  // keeps it on saving. Only _filename is held back from the file.
  for (auto it = t.begin(); it != t.end(); ++it)
    if (!out.contains(it.key()) && it.key() != "_filename")
      out[it.key()] = O(it.value());
  return out;
}

StyleStore::StyleStore() { clearTemplates(); }

// Both revisions are raised rather than set back to 0. A revision read before the reset, say 4,
// then no longer matches, and a late markOverridesSaved(4) cannot mark the new state clean.
void StyleStore::clearTemplates() {
  templates_ = {builtInClassic()};
  activeTemplateId_ = std::string(kClassicTemplateId);
  overrides_ = Json::object();
  dirtyTemplateIds_.clear();
  overridesDirty_ = false;
  unreadable_.clear();
  fileNames_.clear();
  touch();
  ++overridesRevision_;
}

void StyleStore::loadTemplates(std::vector<Json> templates, std::optional<std::string> activeId,
                               const Json& overrides) {
  // Must come first: it puts the built-in template at the front and also drops file names and
  // unreadable entries, so loadStyles() fills those in after this call.
  clearTemplates();
  for (Json& t : templates)
    templates_.push_back(std::move(t));
  // Looked up after the templates are in place, so that a project template can match. An unknown
  // id leaves the Classic id that clearTemplates() set.
  if (activeId && getTemplateById(*activeId))
    activeTemplateId_ = *activeId;
  overrides_ = normalizeStyleOverrides(overrides);
}

// Gathers good templates and their file names in local lists, so one bad file only adds a refusal.
// The store itself is not changed until loadTemplates() is called.
StyleLoadReport StyleStore::loadStyles(const StyleSource& source) {
  StyleLoadReport report;
  std::vector<Json> loaded;
  std::vector<std::pair<std::string, std::string>> names;
  for (const StoredTemplate& file : source.files) {
    auto parsed = styleTemplateFromJson(file.value);
    if (!parsed.ok()) {
      report.refused.push_back({file.path, "The style template " + file.path +
                                               " cannot be used: " + parsed.error().message});
      continue;
    }
    // The first file with an id wins. If a.json and b.json both hold the id "x", a.json is loaded
    // and b.json is refused, so an id leads to one remembered file.
    const std::string id = idOf(parsed.value());
    auto same =
        std::find_if(loaded.begin(), loaded.end(), [&](const Json& t) { return idOf(t) == id; });
    if (same != loaded.end()) {
      report.refused.push_back({file.path, "The style template " + file.path +
                                               " repeats the id of another template; it is "
                                               "left unchanged."});
      continue;
    }
    names.emplace_back(id, baseName(file.path));
    loaded.push_back(std::move(parsed.value()));
  }
  std::optional<std::string> active;
  // An id that is absent or not text leaves active empty, and the book then uses Classic.
  if (source.activeTemplateId.is_string())
    active = source.activeTemplateId.get<std::string>();
  loadTemplates(std::move(loaded), active, source.styleOverrides);
  // Set after loadTemplates(), which would have cleared them.
  fileNames_ = std::move(names);
  unreadable_ = source.unreadable;
  // Refused files join the unreadable ones, so activeTemplateUnreadable() and the export check
  // treat both kinds alike.
  unreadable_.insert(unreadable_.end(), report.refused.begin(), report.refused.end());
  for (const UnreadableTemplate& u : source.unreadable)
    report.warnings.push_back(u.message);
  for (const UnreadableTemplate& u : report.refused)
    report.warnings.push_back(u.message);
  // The chosen template may be the one that could not be read: keep the choice (and its
  // overrides) rather than switching the book to Classic behind the author's back.
  if (active && *active != activeTemplateId_ && !unreadable_.empty() &&
      isValidOrnamentId(*active)) {
    // Reached only when loadTemplates() did not take the wanted id, some file is unusable and the
    // id has a valid form. With no unusable file, an unknown id simply stays replaced by Classic.
    activeTemplateId_ = *active;
    // Holds a value here, because the id matches no loaded template and unreadable_ is not empty;
    // the dereference below depends on both.
    auto unreadable = activeTemplateUnreadable();
    report.warnings.push_back("The book's style template (" + unreadable->path +
                              ") cannot be read. Previews use Classic until it is fixed, and "
                              "exports are refused.");
  }
  touch();
  return report;
}

// The first match wins, and the built-in template stands first. The pointer leads into templates_,
// so it must not be kept across a call that adds, removes or reloads templates.
const Json* StyleStore::getTemplateById(std::string_view id) const {
  for (const Json& t : templates_)
    if (idOf(t) == id)
      return &t;
  return nullptr;
}

// The writable form for the edit methods; its pointer is bound by the same limit as that of
// getTemplateById().
Json* StyleStore::findTemplate(std::string_view id) {
  for (Json& t : templates_)
    if (idOf(t) == id)
      return &t;
  return nullptr;
}

const Json& StyleStore::getActiveTemplate() const {
  if (const Json* t = getTemplateById(activeTemplateId_))
    return *t;
  // clearTemplates() puts the built-in template first and deleteTemplate() refuses a built-in one,
  // so the list has a front element to fall back on.
  return templates_.front();
}

std::vector<Json> StyleStore::getCustomTemplates() const {
  std::vector<Json> out;
  for (const Json& t : templates_)
    if (!isBuiltIn(t))
      out.push_back(t);
  return out;
}

Json StyleStore::getDefinitionForTarget(std::string_view target) const {
  return getDefinitionByTarget(getActiveTemplate(), target);
}

// Looks under activeTemplateId_ itself, not under the id of the fallback template. While the
// chosen template is unreadable, previews therefore combine Classic's definitions with the
// overrides kept for the chosen id.
Json StyleStore::getOverrideForTarget(std::string_view target) const {
  auto t = overrides_.find(activeTemplateId_);
  if (t == overrides_.end())
    return nullptr;
  auto tg = t->find(std::string(target));
  return tg == t->end() ? Json(nullptr) : *tg;
}

Json StyleStore::getUserOverride(std::string_view target, std::string_view group,
                                 std::string_view property) const {
  Json user = getOverrideForTarget(target);
  if (!user.is_object() || !user.contains(std::string(group)))
    return nullptr;
  // The group was checked just above, so [] finds it and does not insert a null.
  const Json& g = user[std::string(group)];
  auto it = g.find(std::string(property));
  return it == g.end() ? Json(nullptr) : *it;
}

// Note the argument order: definition first, then override. resolveStyleValue() below takes the
// override first, and as both are Json a swap would still compile.
Json StyleStore::resolveTarget(std::string_view target, std::string_view exportTarget) const {
  return resolveStyleTarget(getDefinitionForTarget(target), getOverrideForTarget(target),
                            exportTarget);
}

Json StyleStore::resolveValue(std::string_view target, std::string_view group,
                              std::string_view property, std::string_view exportTarget) const {
  return resolveStyleValue(getOverrideForTarget(target), getDefinitionForTarget(target), group,
                           property, exportTarget);
}

// Prefers the file named after the active id, else gives the first problem, since a file's name
// need not match the id inside it. With active id "x" and problems in styles/a.json and
// styles/x.json it answers the second; with a.json alone it answers that.
std::optional<UnreadableTemplate> StyleStore::activeTemplateUnreadable() const {
  if (getTemplateById(activeTemplateId_) || unreadable_.empty())
    return std::nullopt;
  const std::string ownFile = "styles/" + activeTemplateId_ + ".json";
  for (const UnreadableTemplate& u : unreadable_)
    if (u.path == ownFile)
      return u;
  return unreadable_.front();
}

// The check has to come before getActiveTemplate(), whose fallback would otherwise put Classic
// into the export without a word.
Result<Json> StyleStore::templateForExport() const {
  if (auto u = activeTemplateUnreadable())
    return Error{"template_unreadable",
                 "The book's style template " + u->path +
                     " cannot be read; fix that file or choose another "
                     "template before exporting.",
                 {}};
  return Result<Json>(getActiveTemplate());
}

std::optional<std::string> StyleStore::fileNameOf(std::string_view templateId) const {
  for (const auto& [id, name] : fileNames_)
    if (id == templateId)
      return name;
  return std::nullopt;
}

void StyleStore::rememberFileName(std::string_view templateId,
                                  std::optional<std::string> fileName) {
  // Any old entry goes first, so an id has at most one file name. Passing no name just forgets the
  // old one.
  std::erase_if(fileNames_, [&](const auto& entry) { return entry.first == templateId; });
  if (fileName)
    fileNames_.emplace_back(std::string(templateId), std::move(*fileName));
}

// The built-in template needs no file, so its id can be stored at once. A fresh clone gives
// nothing until its save calls rememberFileName(), which keeps project.json from naming a template
// that has no file.
std::optional<std::string> StyleStore::activeIdToStore() const {
  const Json* t = getTemplateById(activeTemplateId_);
  if (!t)
    return std::nullopt;
  if (isBuiltIn(*t) || fileNameOf(activeTemplateId_))
    return activeTemplateId_;
  return std::nullopt;
}

// Unknown ids are ignored, and a second call for the same id leaves revision_ alone, so callers do
// not see a change where there was none.
void StyleStore::markTemplateDirty(std::string_view id) {
  if (getTemplateById(id) && !dirtyTemplateIds_.contains(id)) {
    dirtyTemplateIds_.insert(std::string(id));
    touch();
  }
}

void StyleStore::markTemplateClean(std::string_view id) {
  if (auto it = dirtyTemplateIds_.find(id); it != dirtyTemplateIds_.end()) {
    dirtyTemplateIds_.erase(it);
    touch();
  }
}

void StyleStore::markAllTemplatesClean() {
  if (!dirtyTemplateIds_.empty()) {
    dirtyTemplateIds_.clear();
    touch();
  }
}

// overridesRevision_ stays as it is, because it counts changes and not saves.
void StyleStore::markOverridesClean() {
  if (overridesDirty_) {
    overridesDirty_ = false;
    touch();
  }
}

// If the settings were staged at revision 7 and an edit made it 8 before the save ended, the call
// with 7 does nothing and the edit remains to be saved.
void StyleStore::markOverridesSaved(std::uint64_t revision) {
  if (revision == overridesRevision_)
    markOverridesClean();
}

// Also used when only the active id changes, because stageStyleSettings() writes that id together
// with the overrides and looks at overridesDirty_ alone.
void StyleStore::touchOverrides() {
  overridesDirty_ = true;
  ++overridesRevision_;
  touch();
}

Result<bool> StyleStore::setActiveTemplate(std::string_view id) {
  if (!getTemplateById(id))
    return refuse<bool>("not_found", "That style template does not exist.");
  // Choosing the template that is already active leaves the project unchanged and clean.
  if (activeTemplateId_ != id) {
    activeTemplateId_ = std::string(id);
    touchOverrides();
  }
  return done();
}

Result<std::string> StyleStore::cloneTemplate(std::string_view id,
                                              std::optional<std::string> newName) {
  const Json* source = getTemplateById(id);
  if (!source)
    return refuse<std::string>("not_found", "That style template does not exist.");
  // The clone is built before push_back(), which may move the vector's elements and leave source
  // dangling.
  Json clone = cloneStyleTemplate(*source, std::move(newName));
  const std::string cloneId = idOf(clone);
  if (auto it = overrides_.find(std::string(id)); it != overrides_.end() && !it->empty())
    overrides_[cloneId] = *it;
  templates_.push_back(std::move(clone));
  activeTemplateId_ = cloneId;
  // The clone has no file yet, so it must be dirty for saveDirtyTemplates() to write it.
  dirtyTemplateIds_.insert(cloneId);
  touchOverrides();
  return Result<std::string>(cloneId);
}

Result<bool> StyleStore::updateDefinition(std::string_view templateId,
                                          std::string_view definitionId, const Json& updates) {
  Json* t = findTemplate(templateId);
  if (!t)
    return refuse<bool>("not_found", "That style template does not exist.");
  if (isBuiltIn(*t))
    return refuse<bool>("builtin_template", "The built-in template cannot be changed.");
  if (!updates.is_object())
    return refuse<bool>("invalid_argument", "The definition's changes must be an object.");
  const Json& definitions = (*t)["definitions"];
  // Looks for the definition first, so that an unknown id is refused before the template is
  // replaced and marked dirty.
  bool found =
      definitions.is_array() && std::any_of(definitions.begin(), definitions.end(),
                                            [&](const Json& d) { return idOf(d) == definitionId; });
  if (!found)
    return refuse<bool>("not_found", "That style definition is not in the template.");
  if (auto name = updates.find("name"); name != updates.end() && !name->is_string())
    return refuse<bool>("invalid_argument", "A definition's name must be text.");
  *t = updateTemplateDefinition(*t, definitionId, updates);
  dirtyTemplateIds_.insert(std::string(templateId));
  touch();
  return done();
}

Result<bool> StyleStore::updateTemplate(std::string_view templateId, const Json& updates) {
  Json* t = findTemplate(templateId);
  if (!t)
    return refuse<bool>("not_found", "That style template does not exist.");
  if (isBuiltIn(*t))
    return refuse<bool>("builtin_template", "The built-in template cannot be changed.");
  if (!updates.is_object())
    return refuse<bool>("invalid_argument", "The template's changes must be an object.");
  // All keys are checked before any is written: with {"name": "A", "version": 2} the call is
  // refused and the name stays as it was.
  for (auto it = updates.begin(); it != updates.end(); ++it) {
    if (it.key() != "name" && it.key() != "description")
      return refuse<bool>("invalid_argument",
                          "Only a template's name and description can be changed this way.");
    if (!it->is_string())
      return refuse<bool>("invalid_argument", "A template's " + it.key() + " must be text.");
  }
  // Runs after the loop has shown that a given name is text, so get<std::string>() cannot throw
  // here.
  if (auto name = updates.find("name"); name != updates.end() && name->get<std::string>().empty())
    return refuse<bool>("invalid_argument", "A template needs a name.");
  // An empty object passes the checks too: it changes no text, yet modifiedAt and the dirty mark
  // are still set.
  for (auto it = updates.begin(); it != updates.end(); ++it)
    (*t)[it.key()] = *it;
  (*t)["modifiedAt"] = model::nowTimestamp();
  dirtyTemplateIds_.insert(std::string(templateId));
  touch();
  return done();
}

Result<std::string> StyleStore::deleteTemplate(std::string_view templateId) {
  Json* t = findTemplate(templateId);
  if (!t)
    return refuse<std::string>("not_found", "That style template does not exist.");
  if (isBuiltIn(*t))
    return refuse<std::string>("builtin_template", "The built-in template cannot be deleted.");
  // Copied first, because the caller's view may point into state that changes below, such as
  // activeTemplateId_ or the erased record.
  const std::string id(templateId);
  std::erase_if(templates_, [&](const Json& each) { return idOf(each) == id; });
  overrides_.erase(id);
  dirtyTemplateIds_.erase(id);
  if (activeTemplateId_ == id)
    activeTemplateId_ = std::string(kClassicTemplateId);
  touchOverrides();
  return Result<std::string>(id);
}

Result<bool> StyleStore::setOverride(std::string_view target, std::string_view group,
                                     std::string_view property, const Json& value) {
  auto checked = checkedOverride(target, group, property, value);
  if (!checked.ok())
    return refuse<bool>(checked.error().code.c_str(), checked.error().message);
  // Passes the raw value on in the shape { group: { property: value } }; setOverrides() checks and
  // normalizes it itself.
  return setOverrides(target, Json{{std::string(group), {{std::string(property), value}}}});
}

// Works in two passes: check and normalize everything into a list, then apply the list. One bad
// value among several leaves the overrides as they were.
Result<bool> StyleStore::setOverrides(std::string_view target, const Json& groups) {
  if (!groups.is_object())
    return refuse<bool>("invalid_argument", "The overrides must be an object of groups.");
  std::vector<std::tuple<std::string, std::string, Json>> changes;
  for (auto g = groups.begin(); g != groups.end(); ++g) {
    if (!g->is_object())
      return refuse<bool>("invalid_argument", "Each group of overrides must be an object.");
    for (auto p = g->begin(); p != g->end(); ++p) {
      auto checked = checkedOverride(target, g.key(), p.key(), p.value());
      if (!checked.ok())
        return refuse<bool>(checked.error().code.c_str(), checked.error().message);
      changes.emplace_back(g.key(), p.key(), std::move(checked.value()));
    }
  }
  // Needed for an empty groups object, where the loop above checks nothing and an unknown target
  // would otherwise pass.
  if (!StyleModel::shared().target(target))
    return refuse<bool>("invalid_argument",
                        "\"" + std::string(target) + "\" is not a style target.");
  const std::string t(target);
  for (auto& [group, property, value] : changes) {
    // A removal tests each level before going down, because [] would create the missing ones.
    // Setting a value below relies on exactly that creation.
    if (value.is_null()) {
      auto tpl = overrides_.find(activeTemplateId_);
      if (tpl != overrides_.end() && tpl->contains(t) && (*tpl)[t].contains(group))
        (*tpl)[t][group].erase(property);
    } else {
      overrides_[activeTemplateId_][t][group][property] = std::move(value);
    }
  }
  // Run once after all changes, so a group emptied by one change and filled by a later one is not
  // dropped in between.
  prune(overrides_, activeTemplateId_, target);
  touchOverrides();
  return done();
}

// The target is not checked against the model: a name without overrides erases nothing, though the
// overrides are still marked dirty.
Result<bool> StyleStore::clearTargetOverrides(std::string_view target) {
  if (auto tpl = overrides_.find(activeTemplateId_); tpl != overrides_.end()) {
    tpl->erase(std::string(target));
    if (tpl->empty())
      overrides_.erase(tpl);
  }
  touchOverrides();
  return done();
}

// Clears the active template's entry only; overrides kept under other template ids stay for when
// those are chosen again.
void StyleStore::clearAllOverrides() {
  overrides_.erase(activeTemplateId_);
  touchOverrides();
}

Json StyleStore::toJson() const {
  Json unreadable = Json::array();
  for (const UnreadableTemplate& u : unreadable_)
    unreadable.push_back({{"path", u.path}, {"message", u.message}});
  // Stays null unless the active template is unreadable, so the key is present in either case.
  Json activeProblem = nullptr;
  if (auto u = activeTemplateUnreadable())
    activeProblem = {{"path", u->path}, {"message", u->message}};
  return Json{{"templates", templates_},
              {"activeTemplateId", activeTemplateId_},
              {"overrides", overrides_},
              {"dirtyTemplateIds", dirtyTemplateIds_},
              {"overridesDirty", overridesDirty_},
              {"isDirty", isDirty()},
              {"unreadableTemplates", std::move(unreadable)},
              {"activeTemplateUnreadable", std::move(activeProblem)}};
}

} // namespace folio::design
