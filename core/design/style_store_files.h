#pragma once
// The style store on disk: project templates are "styles/{id}.json", the active id and the
// overrides live in project.json's settings. A template file that failed to load is never
// written over or deleted, and the active id is not written back while it may name such a file.

#include "design/style_store.h"
#include "storage/project_folder.h"

#include <optional>
#include <string>
#include <vector>

namespace folio::design {

/// Takes the style templates out of a loaded folder's side files (the store owns them from
/// then on), with the files that could not be read or whose names were rejected, and the
/// stored active id and overrides.
StyleSource takeStyleSource(storage::ProjectFolder& folder, const storage::LoadReport& report);

struct TemplateSave {
  std::vector<std::string> written;
  std::vector<std::string> removed;
  std::optional<Error> error;
  bool ok() const { return !error.has_value(); }
};

/// Writes one project template to "styles/{id}.json" and marks it clean; removes the file it
/// had been read from under another name.
TemplateSave saveStyleTemplate(StyleStore& store, storage::ProjectFolder& folder,
                               std::string_view templateId);
/// Every dirty template in turn, each marked clean after its own write; stops at the first
/// failure.
TemplateSave saveDirtyTemplates(StyleStore& store, storage::ProjectFolder& folder);
/// Deletes the template from the store, then its file (never one that failed to load).
Result<std::string> deleteStyleTemplateFile(StyleStore& store, storage::ProjectFolder& folder,
                                            std::string_view templateId);

/// Puts the active id and the overrides into the folder's copy of project.json settings, for
/// the next write of project.json. Answers the overrides revision staged (nothing when the
/// overrides were clean).
std::optional<std::uint64_t> stageStyleSettings(const StyleStore& store,
                                                storage::ProjectFolder& folder);

} // namespace folio::design
