#pragma once
// The manuscript records as files: chapter metadata (`_meta.yaml`), scene and section files
// (front matter and Markdown body), and the JSON helpers every writer of the folder format
// shares.
//
// Writers take the record and, when the record was read from disk, the mapping as it was read.
// Keys this version does not own come from the record's `extra` and go back where they stood,
// and values that did not change keep the key order they had in the file, so saving a record
// that was only read changes no byte.

#include "model/records.h"
#include "storage/folder_format_yaml.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folio::storage {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// --------------------------------------------------------------------------------------------
// JSON helpers.

/// `value` with every floating-point number that holds a whole value written as an integer,
/// so 5.0 is stored as 5 (the form every JSON writer of the format uses).
OrderedJson normalizeNumbers(OrderedJson value);

/// Deep equality across the two JSON flavours; numbers compare by value (5 equals 5.0).
bool sameJson(const Json& a, const OrderedJson& b);
bool sameJson(const OrderedJson& a, const OrderedJson& b);

/// `original` when it holds the same value as `current` (keeping its key order), else
/// `current` converted.
OrderedJson keepOriginal(const Json& current, const OrderedJson* original);

/// The member `key` of an object, or null.
const OrderedJson* member(const OrderedJson* object, std::string_view key);

/// A key the writer owns, with its value, or without one when the rules omit it.
struct OwnedKey {
  std::string key;
  std::optional<OrderedJson> value;
};

/// Builds an object: the owned keys that have values, in their order, with every key of
/// `unknown` placed right after the key it followed in `original` (at the front when nothing
/// owned preceded it). Unknown keys that `original` does not hold go last.
OrderedJson placeKeys(std::vector<OwnedKey> owned, const OrderedJson* original,
                      const OrderedJson& unknown);

/// The unknown keys of a record (`extra`) in `original`'s order where it has them, each value
/// kept as it was read when unchanged.
OrderedJson unknownFromExtra(const Json& extra, const OrderedJson* original);

// --------------------------------------------------------------------------------------------
// Chapter metadata.

/// A chapter from its `_meta.yaml`. `partId` and `dirname` are the caller's to set; a missing
/// id stays empty.
model::Chapter chapterFromMeta(const YamlMapping& meta);

/// The mapping `_meta.yaml` holds for a chapter.
OrderedJson chapterMetaJson(const model::Chapter& chapter, const OrderedJson* original);

/// The metadata the loader makes up when `_meta.yaml` is missing or unreadable.
model::Chapter synthesizedChapter(std::string id, std::string_view dirname, const std::string& now);

// --------------------------------------------------------------------------------------------
// Scenes and sections.

/// A scene from its front matter and Markdown body. `chapterId`, `order` and `filename` are the
/// caller's to set.
model::Scene sceneFromFile(const YamlMapping& frontMatter, std::string_view body);

OrderedJson sceneFrontMatterJson(const model::Scene& scene, const OrderedJson* original);

/// The whole scene file: front matter, an empty line, the body, a final newline.
std::string sceneFileText(const model::Scene& scene, const OrderedJson* original);

/// A section from its front matter and body. `category`, `order` and `filename` are the
/// caller's to set.
model::Section sectionFromFile(const YamlMapping& frontMatter, std::string_view body);

OrderedJson sectionFrontMatterJson(const model::Section& section, const OrderedJson* original);

std::string sectionFileText(const model::Section& section, const OrderedJson* original);

} // namespace folio::storage
