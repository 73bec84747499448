#pragma once
// Per-chapter ornament overrides: the chapter field `ornamentOverrides`, null or an object with
// up to two sparse groups, `chapter_title` and `scene_break`.

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace folio::design {

using Json = nlohmann::json;

/// True for a key the group may hold.
bool isChapterOverrideKey(std::string_view group, std::string_view key);

/// The field after setting one key: a null value, or false for a flip, removes the key; a group
/// left empty is removed, and with both groups gone the field is null. Fails for an unknown
/// group or key, an ornament id outside the id alphabet, or a value of the wrong kind.
Result<Json> setChapterOrnamentOverride(const Json& overrides, std::string_view group,
                                        std::string_view key, const Json& value);

/// The field read from a stored chapter, reduced to the known groups and keys with values of the
/// right kind ("true"/"false" and numbers stored as text are read as what they mean); null when
/// nothing is left.
Json normalizeChapterOrnamentOverrides(const Json& stored);

/// The ornamentation a chapter uses for `target` ("chapter_title" or "scene_break"): the book's
/// resolved group with the chapter's overrides laid over it key by key.
Json chapterOrnamentation(const Json& bookOrnamentation, const Json& chapterOverrides,
                          std::string_view target);

} // namespace folio::design
