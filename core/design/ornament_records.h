#pragma once
// The author's own ornaments: images imported into a project, and the global library shared by
// all projects. These functions build the records and the file names; the file layer does the
// copying. Every file name is made from a checked id and extension, so no stored value can lead
// a copy or a read outside "assets/ornaments/" or the application's ornament folder.

#include "design/ornament.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace folio::design {

inline constexpr std::string_view kProjectOrnamentFolder = "assets/ornaments";
/// Folder of the global library's image copies inside the application data folder.
inline constexpr std::string_view kGlobalOrnamentFolder = "ornaments";
inline constexpr std::string_view kGlobalPrefix = "global-";

/// The lower-cased text after the last "." of a file name ("Leaf.PNG" -> "png"); empty when
/// there is none.
std::string imageExtension(std::string_view fileName);
/// True for 1 to 10 lower-case letters and digits.
bool isValidImageExtension(std::string_view ext);
/// "img-" and 8 random characters of the URL-safe alphabet.
std::string newImageOrnamentId();

/// "assets/ornaments/{id}.{ext}".
Result<std::string> projectImagePath(std::string_view id, std::string_view ext);
/// Checks a stored image path: exactly "assets/ornaments/" and one file name of an id and an
/// extension. Answers the path unchanged.
Result<std::string> checkProjectImagePath(std::string_view value);

/// The record of an image being imported as `id` from the file `sourceFileName` (only its last
/// segment is used): name (given, else the file name without extension), previewText "[{name}]",
/// tags ["custom"], size 1.0, 12pt spacing, value the project path.
Result<OrnamentDefinition> makeImageOrnament(std::string_view id, std::string_view sourceFileName,
                                             std::optional<std::string_view> name = std::nullopt);

/// Custom SVG markup is sanitised before it is stored, shown or exported. Answers the
/// definition with its markup sanitised (other types unchanged).
Result<OrnamentDefinition> sanitizeCustomOrnament(OrnamentDefinition ornament);

/// A copy of a file for the file layer to make.
struct FileCopy {
  std::string projectPath;          // project-relative
  std::filesystem::path globalPath; // absolute, inside the application's ornament folder
};

struct GlobalSave {
  OrnamentDefinition ornament;
  std::optional<FileCopy> copy; // image ornaments: project file -> global copy
};

/// The id under which an ornament is saved globally: unchanged when it starts with "global-".
std::string globalOrnamentId(std::string_view id);
/// The global entry for a project ornament: global id, `category` dropped, tag "global" added;
/// an image's copy goes to "{appData}/ornaments/{global id}.{ext}", which becomes `globalPath`,
/// and `value` becomes that file name.
Result<GlobalSave> saveOrnamentToGlobal(const OrnamentDefinition& ornament,
                                        const std::filesystem::path& appDataDir);

struct GlobalImport {
  OrnamentDefinition ornament;
  std::optional<FileCopy> copy; // image ornaments: global copy -> project file
};
/// The project entry for a global one: the id without "global-", tag "global" removed and
/// "custom" added; an image's file goes to "assets/ornaments/{local id}.{ext}" and `globalPath`
/// is dropped. The global copy is located from the id, never from the stored `globalPath`.
Result<GlobalImport> importOrnamentFromGlobal(const OrnamentDefinition& global,
                                              const std::filesystem::path& appDataDir);

/// Where a global image ornament's copy lives, derived from its id and extension.
Result<std::filesystem::path> globalImagePath(const OrnamentDefinition& global,
                                              const std::filesystem::path& appDataDir);

/// `list` with `entry` replacing the entry of the same id, or appended.
std::vector<OrnamentDefinition> withOrnament(std::vector<OrnamentDefinition> list,
                                             OrnamentDefinition entry);
/// `list` without the entry of that id.
std::vector<OrnamentDefinition> withoutOrnament(std::vector<OrnamentDefinition> list,
                                                std::string_view id);

} // namespace folio::design
