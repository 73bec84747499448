#pragma once
// The built-in ornament library: the hand-made and SVG definitions of builtin.json followed by
// the generated library of manifest.json, whose markup is read from its own files on demand.
// Resolution of an id is built-in first, then the project's custom list, then the global list,
// in every place that shows or exports an ornament.

#include "design/ornament.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folio::design {

class OrnamentLibrary {
public:
  /// Reads `resources`/ornaments/builtin.json and manifest.json.
  static Result<std::shared_ptr<const OrnamentLibrary>>
  load(const std::filesystem::path& resources);
  /// The library of resourceDirectory(), read once. A library that cannot be read is empty and
  /// `loadError` says why.
  static const OrnamentLibrary& shared();

  const std::vector<OrnamentDefinition>& builtins() const { return builtins_; }
  const std::string& loadError() const { return loadError_; }

  /// The built-in definition with that id, or null (null for an empty id).
  const OrnamentDefinition* getOrnamentById(std::string_view id) const;
  bool isBuiltinOrnament(std::string_view id) const { return getOrnamentById(id) != nullptr; }

  /// The markup of an svg definition: its value, else the library file for its id, read once
  /// and kept for the run. Null for other types, unknown ids and unreadable files (which are
  /// tried again on the next call).
  std::optional<std::string> loadOrnamentSvg(const OrnamentDefinition& ornament) const;
  std::optional<std::string> getCachedSvg(std::string_view id) const;
  std::optional<std::string> preloadOrnamentSvg(std::string_view id) const;
  /// How many library files have been read so far (each is read once).
  std::size_t fileReads() const {
    std::lock_guard lock(cacheMutex_);
    return fileReads_;
  }

private:
  std::vector<OrnamentDefinition> builtins_;
  std::unordered_map<std::string, std::size_t> index_;
  std::filesystem::path generatedDir_;
  std::string loadError_;
  mutable std::mutex cacheMutex_;
  mutable std::unordered_map<std::string, std::string> svgCache_;
  mutable std::size_t fileReads_ = 0;
};

/// The one resolution of an ornament id: the first built-in with that id, else the first entry
/// of `custom`, else of `global`. Null when nothing matches.
const OrnamentDefinition* resolveOrnament(const OrnamentLibrary& library, std::string_view id,
                                          std::span<const OrnamentDefinition> custom = {},
                                          std::span<const OrnamentDefinition> global = {});

/// The markup to show or export for an svg ornament: the library's own for a built-in, else the
/// definition's markup sanitised. Nothing for other types, missing markup or markup that is not
/// a well-formed SVG drawing.
std::optional<std::string> ornamentSvgMarkup(const OrnamentLibrary& library,
                                             const OrnamentDefinition& ornament);

/// `previewText` for svg and image ornaments, else `value`; nothing for null.
std::optional<std::string> getOrnamentDisplayText(const OrnamentDefinition* ornament);
/// Its tags that are category ids, in tag order.
std::vector<std::string> getOrnamentCategories(const OrnamentDefinition& ornament);

/// Entries whose genre list holds `genre` (when given) and whose name or one of whose tags
/// contains the trimmed, lower-cased query (when not empty), in list order.
std::vector<const OrnamentDefinition*> searchOrnaments(std::span<const OrnamentDefinition> list,
                                                       std::string_view query,
                                                       std::string_view genre = {});

} // namespace folio::design
