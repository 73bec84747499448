#pragma once
// Writing a new project folder: an empty one, or one made from imported material. Both write
// through the same writers as every save, so a new project is laid out exactly like a saved
// one. The target must be a new or empty folder: an existing project is never written over.

#include "model/records.h"
#include "model/sections.h"
#include "storage/result.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace folio::storage {

/// An image the import brings; it is stored as assets/images/<fileName>, and the scenes refer
/// to it by that project-relative path.
struct ImportImage {
  std::string fileName;
  std::string bytes;
};

/// Parsed material, ready to become a project.
struct ImportData {
  std::vector<model::Part> parts;
  std::vector<model::Chapter> chapters;
  std::vector<model::Scene> scenes;
  /// Scene id → the location name detected in its header (`_locationName`).
  std::map<std::string, std::string> sceneLocationNames;
  std::vector<model::Section> frontMatter;
  std::vector<model::Section> backMatter;
  std::optional<std::string> author;
  std::optional<std::string> subtitle;
  std::optional<std::string> genre;
  std::optional<std::string> suggestedTitle;
  std::vector<std::string> warnings;
  std::vector<ImportImage> images;
};

struct CreateOptions {
  /// The ISO timestamp stamped on new records and project.json; the system clock when empty.
  std::function<std::string()> now;
};

/// Fails unless `projectDir` is absolute and either missing or an empty folder.
Status checkNewProjectFolder(const std::string& projectDir);

/// project.json, content/body/chapter/_meta.yaml and its empty first scene, and the empty
/// reference/characters, reference/locations and styles folders.
Status writeNewProject(const std::string& projectDir, const std::string& title,
                       const std::optional<model::StructuralLabels>& labels,
                       const CreateOptions& options = {});

/// The imported chapters, scenes, sections, detected locations and images as a project.
Status writeImportedProject(const std::string& projectDir, const ImportData& data,
                            const std::string& title, const CreateOptions& options = {});

} // namespace folio::storage
