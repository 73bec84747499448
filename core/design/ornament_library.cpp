/*
 * Loads the built-in ornaments from the resource folder, finds ornaments by id, and supplies SVG
 * markup, display text and search results. load() reads the two JSON lists up front, while the
 * markup of manifest entries is read from its file on first request and then cached. cacheMutex_
 * guards that cache, which const methods fill; the definitions and their index are not changed by
 * any method here once loading is done. resolveOrnament and ornamentSvgMarkup join the library
 * with the author's custom and global ornaments.
 */
#include "design/ornament_library.h"

#include "content/typography.h"
#include "design/resources.h"
#include "design/svg.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>

namespace folio::design {
namespace {

// Opened in binary mode so that the bytes arrive without line-end conversion. An empty file gives
// an empty string, not nullopt, so in load() it is reported as damaged rather than as unreadable.
std::optional<std::string> readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad())
    return std::nullopt;
  return s.str();
}

// Names are the author's own words: Unicode lower case, as the search box types them.
std::string lowered(std::string_view s) { return content::toLowerCase(s); }

} // namespace

// Stricter than readOrnamentList: one bad entry fails the whole load, because these lists ship
// with the program and are not the author's data. A missing list key counts as an empty list.
Result<std::shared_ptr<const OrnamentLibrary>>
OrnamentLibrary::load(const std::filesystem::path& resources) {
  using O = Result<std::shared_ptr<const OrnamentLibrary>>;
  auto library = std::make_shared<OrnamentLibrary>();
  std::filesystem::path dir = resources / "ornaments";
  library->generatedDir_ = dir / "generated";

  auto builtinText = readText(dir / "builtin.json");
  if (!builtinText)
    return Error{"not_found", "The built-in ornaments cannot be read.", {}};
  // With exceptions turned off, a syntax error yields a discarded value, which has to be tested
  // before the JSON is used.
  Json builtin = Json::parse(*builtinText, nullptr, false);
  if (builtin.is_discarded() || !builtin.is_object())
    return Error{"invalid_json", "The built-in ornament list is damaged.", {}};
  for (const char* list : {"handMade", "svgDefinitions"})
    for (const Json& entry : builtin.value(list, Json::array())) {
      auto parsed = ornamentFromJson(entry);
      if (!parsed.ok())
        return Error{
            "invalid_json", "The built-in ornament list is damaged: " + parsed.error().message, {}};
      library->builtins_.push_back(std::move(parsed.value()));
    }

  auto manifestText = readText(dir / "manifest.json");
  if (!manifestText)
    return Error{"not_found", "The ornament library manifest cannot be read.", {}};
  Json manifest = Json::parse(*manifestText, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object())
    return Error{"invalid_json", "The ornament library manifest is damaged.", {}};
  for (const Json& entry : manifest.value("ornaments", Json::array())) {
    auto parsed = ornamentFromJson(entry);
    if (!parsed.ok() || parsed.value().type != "svg")
      return Error{"invalid_json", "The ornament library manifest is damaged.", {}};
    // Library markup always comes from its file.
    parsed.value().value.reset();
    library->builtins_.push_back(std::move(parsed.value()));
  }
  // The index holds positions rather than pointers and is built once both lists are in, so growth
  // of the vector cannot leave it stale.
  for (std::size_t i = 0; i < library->builtins_.size(); ++i)
    library->index_.emplace(library->builtins_[i].id, i);
  return O(std::move(library));
}

// The first call loads the library and later calls get the same object, even if that load failed.
// A failure is logged once and leaves an empty library with loadError_ set, so callers can use the
// reference without a check.
const OrnamentLibrary& OrnamentLibrary::shared() {
  static const std::shared_ptr<const OrnamentLibrary> instance = [] {
    auto loaded = load(resourceDirectory());
    if (loaded.ok())
      return loaded.value();
    auto empty = std::make_shared<OrnamentLibrary>();
    empty->loadError_ = loaded.error().message;
    std::cerr << "[ornamentLibrary] " << loaded.error().message << "\n";
    // The conversion to a pointer to const makes both returns of the lambda the same type, which
    // its deduced return type requires. Until then `empty` has to be non-const so that loadError_
    // can be set.
    return std::shared_ptr<const OrnamentLibrary>(std::move(empty));
  }();
  return *instance;
}

// The pointer leads into builtins_ and is valid only as long as the library itself.
const OrnamentDefinition* OrnamentLibrary::getOrnamentById(std::string_view id) const {
  if (id.empty())
    return nullptr;
  auto it = index_.find(std::string(id));
  return it == index_.end() ? nullptr : &builtins_[it->second];
}

std::optional<std::string>
OrnamentLibrary::loadOrnamentSvg(const OrnamentDefinition& ornament) const {
  if (ornament.type != "svg")
    return std::nullopt;
  if (ornament.value)
    return ornament.value;
  // Only ids of this library name files, and they cannot leave its folder.
  if (!isValidOrnamentId(ornament.id) || !getOrnamentById(ornament.id))
    return std::nullopt;
  // Held across the read, so that callers asking for one id at once share a single read.
  std::lock_guard lock(cacheMutex_);
  if (auto it = svgCache_.find(ornament.id); it != svgCache_.end())
    return it->second;
  // A failed read is not cached, so the next request tries the file again. fileReads_ goes up only
  // for a read that succeeded.
  auto text = readText(generatedDir_ / (ornament.id + ".svg"));
  if (!text) {
    std::cerr << "[ornamentLibrary] Failed to load ornament SVG \"" << ornament.id
              << "\": the file cannot be read.\n";
    return std::nullopt;
  }
  ++fileReads_;
  return svgCache_.emplace(ornament.id, std::move(*text)).first->second;
}

// Never touches the disk: nullopt means only that the markup has not been read from its file yet,
// or that the ornament carries its markup inline and so never enters the cache.
std::optional<std::string> OrnamentLibrary::getCachedSvg(std::string_view id) const {
  std::lock_guard lock(cacheMutex_);
  auto it = svgCache_.find(std::string(id));
  if (it == svgCache_.end())
    return std::nullopt;
  return it->second;
}

std::optional<std::string> OrnamentLibrary::preloadOrnamentSvg(std::string_view id) const {
  const OrnamentDefinition* o = getOrnamentById(id);
  if (!o || o->type != "svg")
    return std::nullopt;
  return loadOrnamentSvg(*o);
}

// The library wins over custom entries, and custom over global, when several share an id. A result
// from the custom or global list points into the caller's storage and is lost when that list
// changes.
const OrnamentDefinition* resolveOrnament(const OrnamentLibrary& library, std::string_view id,
                                          std::span<const OrnamentDefinition> custom,
                                          std::span<const OrnamentDefinition> global) {
  if (id.empty())
    return nullptr;
  if (const OrnamentDefinition* b = library.getOrnamentById(id))
    return b;
  for (auto list : {custom, global})
    for (const OrnamentDefinition& o : list)
      if (o.id == id)
        return &o;
  return nullptr;
}

std::optional<std::string> ornamentSvgMarkup(const OrnamentLibrary& library,
                                             const OrnamentDefinition& ornament) {
  if (ornament.type != "svg")
    return std::nullopt;
  // Custom and global entries may carry an id of the library; the library's own markup is only
  // used for the library's own definition.
  const OrnamentDefinition* builtin = library.getOrnamentById(ornament.id);
  // The comparison covers every field, so a custom entry with a library id but another name does
  // not count as the library's own. It goes on to the sanitiser with its own markup, or gives
  // nullopt if it has none.
  if (builtin && *builtin == ornament)
    return library.loadOrnamentSvg(*builtin);
  if (!ornament.value)
    return std::nullopt;
  auto clean = sanitizeSvg(*ornament.value);
  if (!clean.ok())
    return std::nullopt;
  return std::move(clean.value());
}

std::optional<std::string> getOrnamentDisplayText(const OrnamentDefinition* o) {
  if (!o)
    return std::nullopt;
  // For these two types `value` holds markup or a file path, which is no text to show, so the
  // preview text stands in. For the text types the value itself is the text.
  if (o->type == "svg" || o->type == "image")
    return o->previewText;
  return o->value;
}

// Keeps the order of the tags, so a legacy category that ornamentFromJson put in front comes out
// first.
std::vector<std::string> getOrnamentCategories(const OrnamentDefinition& o) {
  std::vector<std::string> out;
  for (const std::string& tag : o.tags)
    if (isOrnamentCategory(tag))
      out.push_back(tag);
  return out;
}

std::vector<const OrnamentDefinition*> searchOrnaments(std::span<const OrnamentDefinition> list,
                                                       std::string_view query,
                                                       std::string_view genre) {
  std::size_t b = 0, e = query.size();
  // isspace is undefined for negative values, hence the cast: bytes of non-ASCII letters can be
  // negative as plain char. For "  Rose " b stops at 2 and e at 6, leaving "Rose".
  while (b < e && std::isspace(static_cast<unsigned char>(query[b])))
    ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(query[e - 1])))
    --e;
  std::string q = lowered(query.substr(b, e - b));
  std::vector<const OrnamentDefinition*> out;
  // Both filters must pass, and an empty genre or blank query passes everything. The genre has to
  // equal one of the ornament's genre strings exactly, while the query may match anywhere within
  // the name or a single tag, ignoring case. Results keep the list's order and point into it, so
  // the list must outlive them.
  for (const OrnamentDefinition& o : list) {
    if (!genre.empty() && std::find(o.genre.begin(), o.genre.end(), genre) == o.genre.end())
      continue;
    if (!q.empty()) {
      bool hit = lowered(o.name).find(q) != std::string::npos ||
                 std::any_of(o.tags.begin(), o.tags.end(), [&](const std::string& t) {
                   return lowered(t).find(q) != std::string::npos;
                 });
      if (!hit)
        continue;
    }
    out.push_back(&o);
  }
  return out;
}

} // namespace folio::design
