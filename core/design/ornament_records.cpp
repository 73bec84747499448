/*
 * Builds and checks ornament definitions and the file paths of their images, and converts entries
 * between a project and the global library. Nothing here reads or writes a file: the two
 * conversions answer the changed definition together with a planned copy, which the caller carries
 * out. Paths are assembled only from an ornament id and an extension that have both been checked.
 * The list helpers at the end take a list by value and return the edited one.
 */
#include "design/ornament_records.h"

#include "design/svg.h"
#include "model/ids.h"

#include <algorithm>
#include <cctype>

namespace folio::design {
namespace {

// Accepts both kinds of slash, so a Windows path is cut correctly on other platforms too.
std::string lastSegment(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void addTag(std::vector<std::string>& tags, const std::string& tag) {
  if (std::find(tags.begin(), tags.end(), tag) == tags.end())
    tags.push_back(tag);
}

} // namespace

// The folder part goes first, so a dot in a folder name is not taken for an extension:
// "pics.old/star" gives an empty result, "pics/Star.PNG" gives "png".
std::string imageExtension(std::string_view fileName) {
  std::string name = lastSegment(fileName);
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Allows one to ten lower-case letters or digits. With no dot or slash possible, the extension can
// be appended to a path without changing its folder. Upper case fails, so pass the result of
// imageExtension.
bool isValidImageExtension(std::string_view ext) {
  return !ext.empty() && ext.size() <= 10 && std::all_of(ext.begin(), ext.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// Eight characters keep file names short but do not rule out a clash, so the caller has to check
// that the file is free.
std::string newImageOrnamentId() { return "img-" + model::newId().substr(0, 8); }

Result<std::string> projectImagePath(std::string_view id, std::string_view ext) {
  if (!isValidOrnamentId(id))
    return Error{"invalid_path", "The ornament id is not valid.", {}};
  if (!isValidImageExtension(ext))
    return Error{"invalid_path", "The image has no usable file extension.", {}};
  return Result<std::string>(std::string(kProjectOrnamentFolder) + "/" + std::string(id) + "." +
                             std::string(ext));
}

// Checks the text of a stored path, not whether the file exists. The path must be the ornament
// folder, a valid ornament id, a dot and a valid extension, which is the form projectImagePath
// builds.
Result<std::string> checkProjectImagePath(std::string_view value) {
  using O = Result<std::string>;
  std::string prefix = std::string(kProjectOrnamentFolder) + "/";
  if (value.substr(0, prefix.size()) != prefix)
    return Error{"invalid_path", "The ornament image lies outside the ornament folder.", {}};
  std::string_view file = value.substr(prefix.size());
  // Splitting at the last dot means everything before it must pass as an ornament id.
  std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || !isValidOrnamentId(file.substr(0, dot)) ||
      !isValidImageExtension(file.substr(dot + 1)))
    return Error{"invalid_path", "The ornament image lies outside the ornament folder.", {}};
  return O(std::string(value));
}

// Only the extension of the source name reaches the path. "pics/Rose.PNG" with id "img-ab12cd34"
// gives the value "assets/ornaments/img-ab12cd34.png", the name "Rose" and the preview text
// "[Rose]". No file is created.
Result<OrnamentDefinition> makeImageOrnament(std::string_view id, std::string_view sourceFileName,
                                             std::optional<std::string_view> name) {
  using O = Result<OrnamentDefinition>;
  std::string file = lastSegment(sourceFileName);
  std::string ext = imageExtension(file);
  auto path = projectImagePath(id, ext);
  if (!path.ok())
    return Error{path.error().code, path.error().message, {}};
  OrnamentDefinition o;
  o.id = std::string(id);
  std::string stem = file.substr(0, file.rfind('.'));
  // An empty name counts as none, and the file name without its extension is used.
  o.name = name && !name->empty() ? std::string(*name) : stem;
  o.type = "image";
  o.value = path.value();
  o.previewText = "[" + o.name + "]";
  o.tags = {"custom"};
  o.defaultSize = 1.0;
  o.defaultSpacingAbove = "12pt";
  o.defaultSpacingBelow = "12pt";
  return O(std::move(o));
}

// Replaces svg markup with its sanitised form and checks the path of an image. Other types, and
// definitions without a value, pass through unchanged.
Result<OrnamentDefinition> sanitizeCustomOrnament(OrnamentDefinition ornament) {
  using O = Result<OrnamentDefinition>;
  if (ornament.type == "svg" && ornament.value) {
    auto clean = sanitizeSvg(*ornament.value);
    if (!clean.ok())
      return Error{clean.error().code, clean.error().message, {}};
    ornament.value = std::move(clean.value());
  }
  if (ornament.type == "image" && ornament.value) {
    auto checked = checkProjectImagePath(*ornament.value);
    if (!checked.ok())
      return Error{checked.error().code, checked.error().message, {}};
  }
  return O(std::move(ornament));
}

// Applying it twice changes nothing, so an id that already has the prefix can be saved again
// without gaining a second one.
std::string globalOrnamentId(std::string_view id) {
  if (id.substr(0, kGlobalPrefix.size()) == kGlobalPrefix)
    return std::string(id);
  return std::string(kGlobalPrefix) + std::string(id);
}

// Only the extension is taken from the stored value; the file name comes from the id. A folder
// written in the value therefore has no effect on the path.
Result<std::filesystem::path> globalImagePath(const OrnamentDefinition& global,
                                              const std::filesystem::path& appDataDir) {
  using O = Result<std::filesystem::path>;
  std::string ext = imageExtension(global.value.value_or(""));
  if (!isValidOrnamentId(global.id) || !isValidImageExtension(ext))
    return Error{"invalid_path", "The global ornament's image cannot be located.", {}};
  return O(appDataDir / std::string(kGlobalOrnamentFolder) / (global.id + "." + ext));
}

// Plans the step from project to global library. An image needs a copy, described in `copy`; for
// other types the definition carries everything and `copy` stays empty.
Result<GlobalSave> saveOrnamentToGlobal(const OrnamentDefinition& ornament,
                                        const std::filesystem::path& appDataDir) {
  using O = Result<GlobalSave>;
  auto clean = sanitizeCustomOrnament(ornament);
  if (!clean.ok())
    return Error{clean.error().code, clean.error().message, {}};
  GlobalSave save{std::move(clean.value()), std::nullopt};
  OrnamentDefinition& g = save.ornament;
  g.id = globalOrnamentId(ornament.id);
  if (!isValidOrnamentId(g.id))
    return Error{"invalid_ornament", "The ornament id is not valid.", {}};
  g.extra.erase("category");
  addTag(g.tags, "global");
  if (isImageOrnament(g)) {
    std::string from = g.value.value_or("");
    // The sanitising step skips an image without a value. Here it becomes an empty path, which
    // fails this check.
    auto checked = checkProjectImagePath(from);
    if (!checked.ok())
      return Error{checked.error().code, checked.error().message, {}};
    std::string ext = imageExtension(from);
    // The project path was kept in `from` because the value now becomes a bare file name. The id
    // must already have its prefix, since both this name and the global path are made from it.
    g.value = g.id + "." + ext;
    auto to = globalImagePath(g, appDataDir);
    if (!to.ok())
      return Error{to.error().code, to.error().message, {}};
    g.globalPath = to.value().string();
    save.copy = FileCopy{from, to.value()};
  }
  return O(std::move(save));
}

// The reverse of saveOrnamentToGlobal: the prefix, the "global" tag and the global path are
// removed, and "custom" is added if absent.
Result<GlobalImport> importOrnamentFromGlobal(const OrnamentDefinition& global,
                                              const std::filesystem::path& appDataDir) {
  using O = Result<GlobalImport>;
  GlobalImport import{global, std::nullopt};
  OrnamentDefinition& local = import.ornament;
  // An image is left out because its value is still a bare global file name, which the project
  // path check would refuse.
  if (!isImageOrnament(global)) {
    auto clean = sanitizeCustomOrnament(global);
    if (!clean.ok())
      return Error{clean.error().code, clean.error().message, {}};
    local = std::move(clean.value());
  }
  std::string id = global.id;
  if (id.substr(0, kGlobalPrefix.size()) == kGlobalPrefix)
    id = id.substr(kGlobalPrefix.size());
  if (!isValidOrnamentId(id))
    return Error{"invalid_ornament", "The ornament id is not valid.", {}};
  local.id = id;
  local.extra.erase("category");
  local.tags.erase(std::remove(local.tags.begin(), local.tags.end(), "global"), local.tags.end());
  addTag(local.tags, "custom");
  local.globalPath.reset();
  // `global` is read here, not `local`, because the global file is named after the id with its
  // prefix. For "global-rose" with a png, the copy goes from "global-rose.png" to
  // "assets/ornaments/rose.png".
  if (isImageOrnament(global)) {
    auto from = globalImagePath(global, appDataDir);
    if (!from.ok())
      return Error{from.error().code, from.error().message, {}};
    auto to = projectImagePath(id, imageExtension(global.value.value_or("")));
    if (!to.ok())
      return Error{to.error().code, to.error().message, {}};
    local.value = to.value();
    import.copy = FileCopy{to.value(), from.value()};
  }
  return O(std::move(import));
}

// Replaces the first entry with the same id in place, so the list keeps its order; a new id goes
// to the end.
std::vector<OrnamentDefinition> withOrnament(std::vector<OrnamentDefinition> list,
                                             OrnamentDefinition entry) {
  for (OrnamentDefinition& o : list)
    if (o.id == entry.id) {
      o = std::move(entry);
      return list;
    }
  list.push_back(std::move(entry));
  return list;
}

// Removes every entry with that id, and an unknown id leaves the list as it was.
std::vector<OrnamentDefinition> withoutOrnament(std::vector<OrnamentDefinition> list,
                                                std::string_view id) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const OrnamentDefinition& o) { return o.id == id; }),
             list.end());
  return list;
}

} // namespace folio::design
