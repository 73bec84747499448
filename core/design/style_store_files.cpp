/*
 * Carries style templates and settings between the store and the project folder. takeStyleSource()
 * moves the parsed side files out of the folder into the form StyleStore::loadStyles() reads.
 * Saving goes through saveOne(), which uses the store's remembered file names to see whose content
 * a file holds before replacing or removing it. Paths in folder.protectedPaths are neither written
 * nor deleted here. Saving and deleting templates reach the disk at once, while
 * stageStyleSettings() only changes the manifest in memory.
 */
#include "design/style_store_files.h"

#include "storage/file_system.h"
#include "storage/folder_format_records.h"

#include <algorithm>
#include <set>

namespace folio::design {
namespace {

// The slash in the prefix keeps out neighbours such as "styles2/a.json".
bool inStyles(std::string_view path) { return path == "styles" || path.starts_with("styles/"); }

std::string baseName(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

Error ioError(const std::string& path, const std::string& detail) {
  return Error{
      "io_error", "The style template " + path + " could not be saved (" + detail + ").", {}};
}

// Calls itself for a template whose file stands in the way. The id set in visiting ends the
// recursion when templates hold each other's file names.
TemplateSave saveOne(StyleStore& store, storage::ProjectFolder& folder, std::string_view id,
                     std::set<std::string>& visiting) {
  TemplateSave result;
  const Json* t = store.getTemplateById(id);
  if (!t) {
    result.error = Error{"not_found", "That style template does not exist.", {}};
    return result;
  }
  if (t->value("builtIn", false)) {
    result.error = Error{"builtin_template", "The built-in template is not saved to a file.", {}};
    return result;
  }
  auto path = styleTemplatePath(id);
  if (!path.ok()) {
    result.error = path.error();
    return result;
  }
  const std::string& rel = path.value();
  // Tested before any other template is moved, so a refusal here leaves disk and store as they
  // were.
  if (folder.protectedPaths.count(rel) > 0) {
    result.error = Error{"protected_file",
                         "The style template file " + rel +
                             " could not be read when the project opened, so "
                             "it is not written over.",
                         {}};
    return result;
  }
  const std::string fileName = baseName(rel);
  // Suppose a was read from b.json and b from a.json. Saving a first saves b, which skips a as
  // visited, writes b.json and deletes a.json, now claimed by nobody. Then a writes a.json and
  // keeps b.json, which b claims. So one path can appear in both removed and written.
  visiting.insert(std::string(id));
  // Another template read from a file of this name keeps its content: it goes to its own
  // name first.
  for (const Json& other : store.templates()) {
    const std::string otherId = other.value("id", "");
    if (otherId == id || visiting.count(otherId) > 0 || store.fileNameOf(otherId) != fileName)
      continue;
    TemplateSave first = saveOne(store, folder, otherId, visiting);
    result.written.insert(result.written.end(), first.written.begin(), first.written.end());
    result.removed.insert(result.removed.end(), first.removed.begin(), first.removed.end());
    // Without this stop, the write below would replace the only file that holds the other
    // template's content.
    if (!first.ok()) {
      result.error = first.error;
      return result;
    }
    break;
  }
  const std::string root = folder.root.string();
  // t is still valid after the recursion, which changes file names and dirty marks but not the
  // list of templates.
  const std::string text =
      storage::serializeJson(storage::normalizeNumbers(styleTemplateFileJson(*t)));
  // A failed write returns before the store is updated, so this template stays dirty and keeps its
  // old file name.
  if (auto written = storage::writeFile(root, rel, text); !written) {
    result.error = ioError(rel, written.error().message);
    return result;
  }
  result.written.push_back(rel);
  // Read before rememberFileName() replaces it; it is the only record of the old file.
  const std::optional<std::string> previous = store.fileNameOf(id);
  store.rememberFileName(id, fileName);
  store.markTemplateClean(id);
  if (previous && *previous != fileName) {
    const std::string old = "styles/" + *previous;
    // The old file goes only if no template, after the update above, is still recorded under its
    // name.
    bool claimed = false;
    for (const Json& other : store.templates())
      if (store.fileNameOf(other.value("id", "")) == *previous)
        claimed = true;
    if (!claimed && folder.protectedPaths.count(old) == 0) {
      // A failed deletion does not fail the save; the path is just not listed as removed.
      if (auto removed = storage::deleteFile(root, old); removed)
        result.removed.push_back(old);
    }
  }
  return result;
}

} // namespace

StyleSource takeStyleSource(storage::ProjectFolder& folder, const storage::LoadReport& report) {
  StyleSource source;
  for (const storage::SideFile& file : folder.sideFiles) {
    if (file.kind != storage::SideKind::StyleTemplate)
      continue;
    // Dumping and parsing again converts the folder's JSON value into the store's Json type.
    source.files.push_back({file.path, Json::parse(file.value.dump())});
  }
  // Done after the copy above. From here on the store holds the templates, and a second call would
  // find none.
  std::erase_if(folder.sideFiles, [](const storage::SideFile& f) {
    return f.kind == storage::SideKind::StyleTemplate;
  });
  for (const auto* list : {&report.unreadableFiles, &report.rejectedPaths})
    for (const storage::FileProblem& p : *list)
      if (inStyles(p.path))
        source.unreadable.push_back({p.path, p.message});
  // Without a settings object both fields stay null, which loads as Classic without overrides.
  if (const auto* settings = storage::member(&folder.manifest, "settings");
      settings && settings->is_object()) {
    if (auto it = settings->find("activeTemplateId"); it != settings->end())
      source.activeTemplateId = Json::parse(it->dump());
    if (auto it = settings->find("styleOverrides"); it != settings->end())
      source.styleOverrides = Json::parse(it->dump());
  }
  return source;
}

TemplateSave saveStyleTemplate(StyleStore& store, storage::ProjectFolder& folder,
                               std::string_view templateId) {
  std::set<std::string> visiting;
  return saveOne(store, folder, templateId, visiting);
}

TemplateSave saveDirtyTemplates(StyleStore& store, storage::ProjectFolder& folder) {
  TemplateSave result;
  // In template order, so that files are written in the order the author sees them.
  std::vector<std::string> ids;
  // The ids are collected first, because each save clears dirty marks in the set being read.
  for (const Json& t : store.templates()) {
    const std::string id = t.value("id", "");
    if (store.dirtyTemplateIds().count(id) > 0)
      ids.push_back(id);
  }
  for (const std::string& id : ids) {
    if (store.dirtyTemplateIds().count(id) == 0)
      continue; // written already, ahead of a template that took its file name
    TemplateSave one = saveStyleTemplate(store, folder, id);
    result.written.insert(result.written.end(), one.written.begin(), one.written.end());
    result.removed.insert(result.removed.end(), one.removed.begin(), one.removed.end());
    // Stops at the first failure. Files written so far are still reported, and templates not
    // reached stay dirty.
    if (!one.ok()) {
      result.error = one.error;
      return result;
    }
  }
  return result;
}

Result<std::string> deleteStyleTemplateFile(StyleStore& store, storage::ProjectFolder& folder,
                                            std::string_view templateId) {
  // Read before the deletion, while the name is still recorded. A built-in or unknown template is
  // refused next, before any file is touched.
  const std::optional<std::string> fileName = store.fileNameOf(templateId);
  auto deleted = store.deleteTemplate(templateId);
  if (!deleted.ok())
    return deleted;
  store.rememberFileName(templateId, std::nullopt);
  // A template that was never saved has no file to delete.
  if (fileName) {
    const std::string rel = "styles/" + *fileName;
    if (folder.protectedPaths.count(rel) == 0) {
      // A file that is already gone counts as deleted. On any other failure the template has
      // already left the store, as the message says.
      if (auto removed = storage::deleteFile(folder.root.string(), rel);
          !removed && !removed.error().is(storage::codes::kNotFound))
        return Error{"io_error",
                     "The template was removed, but its file " + rel + " could not be deleted.",
                     {}};
    }
  }
  return deleted;
}

std::optional<std::uint64_t> stageStyleSettings(const StyleStore& store,
                                                storage::ProjectFolder& folder) {
  if (!store.overridesDirty())
    return std::nullopt;
  storage::OrderedJson& manifest = folder.manifest;
  if (!manifest.is_object())
    return std::nullopt;
  // A missing or null settings entry becomes an object; a value of another type is left alone and
  // nothing is staged.
  if (!manifest.contains("settings") || manifest["settings"].is_null())
    manifest["settings"] = storage::OrderedJson::object();
  storage::OrderedJson& settings = manifest["settings"];
  if (!settings.is_object())
    return std::nullopt;
  // With no id to store, the manifest keeps the one it has, such as that of an unreadable
  // template.
  if (auto id = store.activeIdToStore())
    settings["activeTemplateId"] = *id;
  // With no overrides left the key is removed, so old ones do not return on the next load.
  if (store.overrides().empty())
    settings.erase("styleOverrides");
  else
    settings["styleOverrides"] = storage::OrderedJson::parse(store.overrides().dump());
  // The revision that was staged; passed to StyleStore::markOverridesSaved(), it clears the dirty
  // mark only if no override edit came in between.
  return store.overridesRevision();
}

} // namespace folio::design
