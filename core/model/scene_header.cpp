/*
 * Turns a scene into the header lines shown above it. The two getEffective functions turn the
 * stored project settings into an order and a visibility map, and resolveSceneHeaderLines walks
 * that order to pick a value for each visible field, falling back to earlier scenes of the
 * chapter. dropHiddenHeaderLines and deduplicateHeaderLines then filter finished lines: one by the
 * scene's own settings, the other against the previous scene's lines. The functions change none of
 * the scenes they are given.
 */
#include "model/scene_header.h"

#include "model/manuscript.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace folio::model {
namespace {

// A code point that cannot be encoded sets `error` and adds nothing to `out`.
void appendUtf8(std::string& out, UChar32 cp) {
  char buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, U8_MAX_LENGTH, cp, error);
  if (!error)
    out.append(buffer, static_cast<std::size_t>(length));
}

/// Decodes `text`, replacing ill-formed sequences with U+FFFD.
std::vector<UChar32> codePoints(std::string_view text) {
  std::vector<UChar32> out;
  out.reserve(text.size());
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 cp = 0;
    U8_NEXT(s, i, length, cp);
    // U8_NEXT moves `i` past what it read and gives a negative value for an ill-formed sequence,
    // so the loop goes on after bad bytes.
    out.push_back(cp < 0 ? 0xFFFD : cp);
  }
  return out;
}

// Reads the context of the previous scene, not of `scene` itself, so an empty value in this scene
// cannot hide an inherited one. `field` selects which member of the context is returned.
std::optional<std::string> inheritedBefore(const Scene& scene, const std::vector<Scene>& scenes,
                                           std::optional<std::string> SceneContext::*field) {
  // The context of the scene before this one in its chapter.
  if (!scene.chapterId)
    return std::nullopt;
  const auto chapterScenes = getChapterScenes(scenes, *scene.chapterId);
  // Trails one step behind the loop. It stays null when the scene is the first of its chapter, and
  // ends on the chapter's last scene when the scene is not in the list.
  const Scene* previous = nullptr;
  for (const Scene* s : chapterScenes) {
    if (s->id == scene.id)
      break;
    previous = s;
  }
  if (!previous)
    return std::nullopt;
  return getEffectiveSceneContext(scenes, previous->id).*field;
}

// An empty string counts as no value, so it lets the inherited one through.
bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

} // namespace

const char* headerFieldName(HeaderField field) {
  switch (field) {
  case HeaderField::Title:
    return "title";
  case HeaderField::Location:
    return "location";
  case HeaderField::Timeline:
    return "timeline";
  case HeaderField::Date:
    return "date";
  }
  return "title";
}

std::optional<HeaderField> parseHeaderField(std::string_view name) {
  if (name == "title")
    return HeaderField::Title;
  if (name == "location")
    return HeaderField::Location;
  if (name == "timeline")
    return HeaderField::Timeline;
  if (name == "date")
    return HeaderField::Date;
  return std::nullopt;
}

const std::vector<HeaderField>& defaultHeaderOrder() {
  static const std::vector<HeaderField> order = {HeaderField::Title, HeaderField::Location,
                                                 HeaderField::Date, HeaderField::Timeline};
  return order;
}

std::vector<HeaderField>
getEffectiveHeaderOrder(const std::optional<std::vector<std::string>>& projectOrder) {
  if (!projectOrder)
    return defaultHeaderOrder();
  // A stored list that is empty or has only unknown names gives an empty order, not the default,
  // and so no header lines. {"date", "x", "date", "title"} gives date, title.
  std::vector<HeaderField> order;
  for (const std::string& name : *projectOrder) {
    const auto field = parseHeaderField(name);
    if (field && std::find(order.begin(), order.end(), *field) == order.end()) {
      order.push_back(*field);
    }
  }
  return order;
}

HeaderVisibility
getEffectiveHeaderVisibility(const std::optional<std::map<std::string, bool>>& projectVisibility) {
  // Each field starts visible, so the stored map only has to name the exceptions; unknown names in
  // it are ignored.
  HeaderVisibility visibility;
  for (HeaderField field : defaultHeaderOrder())
    visibility[field] = true;
  if (projectVisibility) {
    for (const auto& [name, visible] : *projectVisibility) {
      if (const auto field = parseHeaderField(name))
        visibility[*field] = visible;
    }
  }
  return visibility;
}

std::vector<HeaderLine> resolveSceneHeaderLines(const Scene& scene,
                                                const std::vector<Scene>& scenes,
                                                const LocationNames& locationNames,
                                                const std::vector<HeaderField>& order,
                                                const HeaderVisibility& visibility) {
  std::vector<HeaderLine> lines;
  // Gives nothing for a missing id, a missing lookup function or an empty name, so the caller can
  // treat all three alike.
  auto name = [&](const std::optional<std::string>& id) -> std::optional<std::string> {
    if (!present(id) || !locationNames)
      return std::nullopt;
    auto found = locationNames(*id);
    return present(found) ? found : std::nullopt;
  };
  for (HeaderField field : order) {
    // A field absent from the map counts as visible.
    const auto it = visibility.find(field);
    if (it != visibility.end() && !it->second)
      continue;
    std::optional<std::string> value;
    switch (field) {
    case HeaderField::Title:
      if (!scene.title.empty())
        value = scene.title;
      break;
    case HeaderField::Location:
      value = name(scene.locationId);
      // The fallback depends on the name, not the id: a scene whose own location has no name to
      // show takes the inherited location.
      if (!value)
        value = name(inheritedBefore(scene, scenes, &SceneContext::locationId));
      break;
    case HeaderField::Timeline:
      value = present(scene.timelineLabel)
                  ? scene.timelineLabel
                  : inheritedBefore(scene, scenes, &SceneContext::timelineLabel);
      break;
    case HeaderField::Date:
      value = present(scene.timelineDate)
                  ? scene.timelineDate
                  : inheritedBefore(scene, scenes, &SceneContext::timelineDate);
      break;
    }
    if (present(value))
      lines.push_back({field, toTitleCase(*value)});
  }
  return lines;
}

std::vector<HeaderLine> dropHiddenHeaderLines(std::vector<HeaderLine> lines, const Scene& scene) {
  if (!scene.headerVisibility)
    return lines;
  // `headerVisibility` is keyed by the stored field names, hence the conversion. Only an explicit
  // false removes a line.
  std::erase_if(lines, [&](const HeaderLine& line) {
    const auto it = scene.headerVisibility->find(headerFieldName(line.field));
    return it != scene.headerVisibility->end() && !it->second;
  });
  return lines;
}

std::vector<HeaderLine> deduplicateHeaderLines(const std::vector<HeaderLine>& current,
                                               const std::vector<HeaderLine>* previous) {
  if (!previous)
    return current;
  std::vector<HeaderLine> out;
  for (const HeaderLine& line : current) {
    if (line.field != HeaderField::Title) {
      // Field and value must both match, so a date that reads the same as a timeline label is
      // kept. Lines from resolveSceneHeaderLines are already in title case, so "PARIS" and "paris"
      // both arrive as "Paris" and match.
      const auto same = std::find_if(previous->begin(), previous->end(), [&](const HeaderLine& p) {
        return p.field == line.field && p.value == line.value;
      });
      if (same != previous->end())
        continue;
    }
    out.push_back(line);
  }
  return out;
}

std::string toTitleCase(std::string_view value) {
  const std::vector<UChar32> cps = codePoints(value);
  bool hasUpper = false;
  bool hasLower = false;
  for (UChar32 cp : cps) {
    hasUpper = hasUpper || u_isUUppercase(cp);
    hasLower = hasLower || u_isULowercase(cp);
  }
  // Mixed case returns the original bytes untouched. Only text in a single case, or without cased
  // letters, is rebuilt from code points below.
  if (hasUpper && hasLower)
    return std::string(value);
  std::string out;
  out.reserve(value.size());
  bool wordStart = true;
  for (UChar32 cp : cps) {
    // "anne-marie" becomes "Anne-Marie", but "o'brien" becomes "O'brien", since an apostrophe does
    // not start a word.
    appendUtf8(out, wordStart ? u_toupper(cp) : u_tolower(cp));
    wordStart = u_isUWhiteSpace(cp) || cp == '-' || cp == 0x2013 || cp == 0x2014 || cp == '/';
  }
  return out;
}

} // namespace folio::model
