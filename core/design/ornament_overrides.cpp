/*
 * Keeps a chapter's sparse ornament settings valid and lays them over the book's. One fixed table
 * says which keys a group may hold and what kind of value each takes, and setting, cleaning and
 * merging all depend on it. Setting a key cleans the stored field first and then checks the new
 * value. Both setting and cleaning end by dropping emptied groups, so "no overrides" has a single
 * form, null. The functions share no changeable state and answer new values instead of editing
 * their arguments.
 */
#include "design/ornament_overrides.h"

#include "design/ornament.h"
#include "design/style_values.h"

#include <array>
#include <cmath>

namespace folio::design {
namespace {

enum class Kind { Id, Flip, Size };

struct Key {
  std::string_view group;
  std::string_view name;
  Kind kind;
};

// A key without a row here is refused when set and dropped when read, so a new chapter setting has
// to be added to this table first.
constexpr std::array kKeys{
    Key{"chapter_title", "ornamentAbove", Kind::Id},
    Key{"chapter_title", "ornamentBelow", Kind::Id},
    Key{"chapter_title", "ornamentLeft", Kind::Id},
    Key{"chapter_title", "ornamentRight", Kind::Id},
    Key{"chapter_title", "ornamentAboveFlipH", Kind::Flip},
    Key{"chapter_title", "ornamentAboveFlipV", Kind::Flip},
    Key{"chapter_title", "ornamentBelowFlipH", Kind::Flip},
    Key{"chapter_title", "ornamentBelowFlipV", Kind::Flip},
    Key{"chapter_title", "ornamentLeftFlipH", Kind::Flip},
    Key{"chapter_title", "ornamentLeftFlipV", Kind::Flip},
    Key{"chapter_title", "ornamentRightFlipH", Kind::Flip},
    Key{"chapter_title", "ornamentRightFlipV", Kind::Flip},
    Key{"chapter_title", "ornamentSizeAbove", Kind::Size},
    Key{"chapter_title", "ornamentSizeBelow", Kind::Size},
    Key{"chapter_title", "ornamentSizeLeft", Kind::Size},
    Key{"chapter_title", "ornamentSizeRight", Kind::Size},
    Key{"scene_break", "ornament", Kind::Id},
    Key{"scene_break", "ornamentFlipH", Kind::Flip},
    Key{"scene_break", "ornamentFlipV", Kind::Flip},
    Key{"scene_break", "ornamentSize", Kind::Size},
};

// The answer points into the constant table, so it stays usable for the whole run.
const Key* findKey(std::string_view group, std::string_view name) {
  for (const Key& k : kKeys)
    if (k.group == group && k.name == name)
      return &k;
  return nullptr;
}

// The value as stored, or null when it is not of the key's kind.
Json normalise(const Key& key, const Json& value) {
  switch (key.kind) {
  case Kind::Id:
    if (value.is_string() && isValidOrnamentId(value.get<std::string>()))
      return value;
    return nullptr;
  case Kind::Flip: {
    auto b = booleanValue(value);
    // Only true is stored and absence stands for false. False and an unreadable value both give
    // null here, so the caller has to tell them apart.
    return b && *b ? Json(true) : Json(nullptr);
  }
  case Kind::Size: {
    auto n = numberValue(value);
    // The finite test is needed because infinity passes the test above 0.
    return n && *n > 0 && std::isfinite(*n) ? Json(*n) : Json(nullptr);
  }
  }
  return nullptr;
}

Json finish(Json overrides) {
  for (const char* group : {"chapter_title", "scene_break"})
    if (overrides.contains(group) && overrides[group].empty())
      overrides.erase(group);
  return overrides.empty() ? Json(nullptr) : overrides;
}

} // namespace

bool isChapterOverrideKey(std::string_view group, std::string_view key) {
  return findKey(group, key) != nullptr;
}

Result<Json> setChapterOrnamentOverride(const Json& overrides, std::string_view group,
                                        std::string_view key, const Json& value) {
  const Key* k = findKey(group, key);
  if (!k)
    return Error{"invalid_override", "A chapter cannot override that ornament setting.", {}};
  Json out = normalizeChapterOrnamentOverrides(overrides);
  if (out.is_null())
    out = Json::object();
  Json stored = value.is_null() ? Json(nullptr) : normalise(*k, value);
  // booleanValue answers an optional, so this comparison holds only for a value that was read as
  // false. Such a flip removes its key, while an unreadable one leaves `stored` null with
  // `removes` false and is refused below.
  bool removes = value.is_null() || (k->kind == Kind::Flip && booleanValue(value) == false);
  if (!removes && stored.is_null())
    return Error{"invalid_override",
                 k->kind == Kind::Id     ? "That is not a valid ornament id."
                 : k->kind == Kind::Flip ? "A flip must be true or false."
                                         : "An ornament size must be a number above 0.",
                 {}};
  std::string g(group), name(key);
  if (stored.is_null()) {
    // Indexing a missing group would insert null, and erasing a key from null throws.
    if (out.contains(g))
      out[g].erase(name);
  } else {
    out[g][name] = stored;
  }
  return Result<Json>(finish(std::move(out)));
}

Json normalizeChapterOrnamentOverrides(const Json& stored) {
  if (!stored.is_object())
    return nullptr;
  Json out = Json::object();
  for (const char* group : {"chapter_title", "scene_break"}) {
    auto it = stored.find(group);
    if (it == stored.end() || !it->is_object())
      continue;
    for (auto kv = it->begin(); kv != it->end(); ++kv) {
      const Key* k = findKey(group, kv.key());
      if (!k)
        continue;
      Json v = normalise(*k, kv.value());
      // A group comes into being with its first accepted key, so one with nothing usable never
      // appears in the result.
      if (!v.is_null())
        out[group][kv.key()] = v;
    }
  }
  return finish(std::move(out));
}

Json chapterOrnamentation(const Json& bookOrnamentation, const Json& chapterOverrides,
                          std::string_view target) {
  Json out = bookOrnamentation.is_object() ? bookOrnamentation : Json::object();
  // Cleaning here lets callers pass the field as stored. With a book group of ornament "a" and
  // size 2, a chapter size of "1.5" gives ornament "a" and size 1.5.
  Json overrides = normalizeChapterOrnamentOverrides(chapterOverrides);
  if (overrides.is_object())
    if (auto it = overrides.find(std::string(target)); it != overrides.end())
      for (auto kv = it->begin(); kv != it->end(); ++kv)
        out[kv.key()] = kv.value();
  return out;
}

} // namespace folio::design
