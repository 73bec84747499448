#pragma once
// Opening a project folder: project.json, then every chapter (in parallel, reassembled in
// manifest order), the unassigned scenes, the sections and the side files. What cannot be read
// is reported and left in place; the rest of the project loads. The result feeds
// EditorState::loadProject, and the ProjectFolder goes to the writers.

#include "editing/project_settings.h"
#include "storage/project_folder.h"
#include "storage/result.h"

#include <functional>
#include <string>
#include <string_view>

namespace folio::storage {

struct LoadOptions {
  /// Sweep leftover temporary files first (`cleanupTempFiles`). A read-only check leaves
  /// them; the transaction marker is read either way.
  bool sweepTempFiles = true;
  /// The time stamped on records the loader makes up; the system clock when empty.
  std::function<std::string()> now;
  /// Threads reading chapters; 0 picks one per core (at most 4).
  int threads = 0;
  /// The series folder when the project is one of its books: its shared characters and
  /// locations are read beside the book's own.
  std::filesystem::path seriesRoot;
};

struct LoadedProject {
  editing::ProjectData data;
  ProjectFolder folder;
  LoadReport report;
  /// The id of this load's row in the timings file.
  std::string loadId;
};

/// Loads the project at `projectDir` (an absolute path). Fails only when the folder or
/// project.json cannot be read or project.json is not a JSON object; every other problem is in
/// the report.
Result<LoadedProject> loadProjectFolder(std::string_view projectDir,
                                        const LoadOptions& options = {});

/// The writes that follow an open: the `assets/ornaments` folder when it is missing, and this
/// load's row in the timings file. Failures are ignored.
void finishLoad(const LoadedProject& loaded);

/// The row a load adds to reference/load-timings.json.
OrderedJson loadTimingRow(const LoadedProject& loaded, const std::string& timestamp);

/// Appends `row` to reference/load-timings.json, or merges it into the row with the same
/// `loadId` (background phases report later). Keeps the last 20 rows; a missing or malformed
/// file starts a fresh list; failures are ignored.
void recordLoadTimings(const std::filesystem::path& root, const OrderedJson& row);

inline constexpr std::size_t kMaxLoadTimingRows = 20;

/// An image source that names a file inside the project by absolute path or URL
/// ("/home/a/book/assets/images/x.png", "file:///…", the asset URL), as the project-relative
/// path in URL form ("assets/images/a%20b.png"); nothing for every other source.
std::optional<std::string> projectRelativeImageSource(std::string_view src,
                                                      const std::filesystem::path& root);

/// `html` with every image source inside the project made project-relative; nothing when no
/// source changes.
std::optional<std::string> withRelativeImages(const std::string& html,
                                              const std::filesystem::path& root);

} // namespace folio::storage
