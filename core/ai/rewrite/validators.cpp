/*
 * Turns raw model answers into values the rewrite operations can use, or into an
 * "invalid_response" error. Rewrite and expansion answers are plain prose: they are trimmed and
 * fail only when nothing is left. Line edit and dialogue answers are JSON: the text is taken out
 * of its code fence, parsed, and reduced to one array before the items are read. Nothing here
 * keeps state, so calls can come in any order.
 */
#include "ai/rewrite/validators.h"

#include "base/ascii.h"

namespace folio::ai::rewrite {

namespace {

using OJson = nlohmann::ordered_json;

// Compares ASCII characters directly, so UTF-8 bytes, negative where char is signed, are valid
// input and never count as space.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

// Used only for comparing sentences. A run of whitespace is held back until the next visible
// character, so " a \n b " gives "a b".
std::string collapsed(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : trimmed(s)) {
    if (isSpace(c)) {
      space = true;
      continue;
    }
    if (space)
      out += ' ';
    space = false;
    out += c;
  }
  return out;
}

/// The inner text of a fenced block (three backticks, optional "json" tag, up to the next
/// three backticks), else the whole answer.
std::string_view unfenced(std::string_view answer) {
  const std::size_t open = answer.find("```");
  if (open == std::string_view::npos)
    return answer;
  std::size_t p = open + 3;
  // `open + 3` is at most the answer's length, so substr cannot throw here.
  if (answer.substr(p, 4) == "json")
    p += 4;
  const std::size_t close = answer.find("```", p);
  if (close == std::string_view::npos)
    return answer;
  return answer.substr(p, close - p);
}

// Only text that does not parse is an error. Valid JSON without a usable array, such as {} or 5,
// gives an empty list, which callers see as success with no items.
Result<OJson> strictList(std::string_view answer, const char* listKey, const char* failure) {
  OJson parsed;
  try {
    const std::string_view body = unfenced(answer);
    parsed = OJson::parse(body.begin(), body.end());
  } catch (const std::exception& e) {
    return Error{"invalid_response", failure, e.what()};
  }
  if (parsed.is_array())
    return parsed;
  if (parsed.is_object()) {
    const auto it = parsed.find(listKey);
    if (it != parsed.end() && it->is_array())
      return *it;
  }
  return OJson::array();
}

// The fallback key is tried when the first is missing, not a string, or empty; a wrong type never
// throws.
std::string stringField(const OJson& j, const char* key, const char* fallback = nullptr) {
  if (!j.is_object())
    return {};
  auto it = j.find(key);
  if ((it == j.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) && fallback)
    it = j.find(fallback);
  if (it == j.end() || !it->is_string())
    return {};
  return it->get<std::string>();
}

} // namespace

OJson MicroEdit::toJson() const {
  return OJson{{"type", type},
               {"originalSentence", originalSentence},
               {"editedSentence", editedSentence},
               {"rationale", rationale}};
}

// Accepts two spellings of the keys; "type" as fallback also lets it read back what toJson writes.
MicroEdit MicroEdit::fromJson(const OJson& j) {
  MicroEdit e;
  e.type = stringField(j, "editType", "type");
  if (e.type.empty())
    e.type = "edit";
  e.originalSentence = stringField(j, "originalSentence", "original");
  e.editedSentence = stringField(j, "editedSentence", "edited");
  e.rationale = stringField(j, "rationale");
  return e;
}

Result<std::string> validateRewriteResponse(std::string_view answer) {
  const std::string_view t = trimmed(answer);
  if (t.empty())
    return Error{"invalid_response", "Empty rewrite response", {}};
  return std::string(t);
}

Result<std::string> validateExpansionResponse(std::string_view answer) {
  const std::string_view t = trimmed(answer);
  if (t.empty())
    return Error{"invalid_response", "Empty expansion response", {}};
  return std::string(t);
}

Result<std::vector<MicroEdit>> validateLineEditResponse(std::string_view answer) {
  auto list = strictList(answer, "edits", "Failed to parse line edit response as JSON");
  if (!list)
    return list.error();
  std::vector<MicroEdit> edits;
  for (const OJson& item : list.value()) {
    if (!item.is_object())
      continue;
    // Whitespace-only changes are dropped: "He  ran." against "He ran." is no edit. An empty
    // edited sentence stays, as a deletion.
    MicroEdit e = MicroEdit::fromJson(item);
    // Without its sentence an edit could never be placed.
    if (collapsed(e.originalSentence).empty() ||
        collapsed(e.originalSentence) == collapsed(e.editedSentence))
      continue;
    edits.push_back(std::move(e));
  }
  return edits;
}

// Items pass through unchecked, even non-objects, so readers must test each one's shape.
Result<std::vector<OJson>> validateDialogueResponse(std::string_view answer) {
  auto list = strictList(answer, "issues", "Failed to parse dialogue analysis response as JSON");
  if (!list)
    return list.error();
  std::vector<OJson> issues;
  for (const OJson& item : list.value())
    issues.push_back(item);
  return issues;
}

} // namespace folio::ai::rewrite
