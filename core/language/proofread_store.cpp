/*
 * Keeps the findings of three layers apart and derives from them one filtered, ranked and capped
 * list. Grammar and style findings pass through normaliseFinding, while spelling findings are
 * built directly from the marks. Each change to a layer or to a filter ends in merge, which
 * rebuilds the list from scratch, so a hidden finding can come back when its filter is lifted.
 * Results are accepted only for the scene that is open, so openScene has to come before them. Ids
 * are hashes of a finding's content and position, and the dismissed and applied sets refer to
 * findings by those ids alone.
 */
#include "language/proofread_store.h"

#include "language/grammar_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace folio::language {

using Json = nlohmann::json;

namespace {

std::string trimmed(std::string s) {
  const auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t a = 0;
  while (a < s.size() && space(static_cast<unsigned char>(s[a])))
    ++a;
  std::size_t b = s.size();
  while (b > a && space(static_cast<unsigned char>(s[b - 1])))
    --b;
  return s.substr(a, b - a);
}

// A missing key and a value of another type both give an empty string, so callers need only one
// test for either.
std::string stringField(const Json& raw, const char* key) {
  auto it = raw.find(key);
  return it != raw.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::int64_t> offsetField(const Json& raw, const char* key) {
  auto it = raw.find(key);
  if (it == raw.end() || !it->is_number())
    return std::nullopt;
  const double v = it->get<double>();
  // Below 1e15 a double still holds every whole number exactly, and the cast to 64 bits is in
  // range. A fraction is cut off: 12.9 becomes 12.
  if (!std::isfinite(v) || v < 0 || v > 1e15)
    return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// Takes a number or a text that begins with one: "0.9 high" reads as 0.9, and text without a
// number leaves 0.5. Values outside the range are clamped, so 1.7 becomes 1.
double confidenceField(const Json& raw) {
  double value = 0.5;
  if (auto it = raw.find("confidence"); it != raw.end()) {
    if (it->is_number()) {
      value = it->get<double>();
    } else if (it->is_string()) {
      const std::string text = it->get<std::string>();
      char* end = nullptr;
      const double parsed = std::strtod(text.c_str(), &end);
      if (end != text.c_str())
        value = parsed;
    }
  }
  // strtod also reads "nan" and "inf", so this test has to follow the parsing and come before the
  // clamp, which cannot bring a NaN into range.
  if (!std::isfinite(value))
    value = 0.5;
  return std::clamp(value, 0.0, 1.0);
}

bool knownLayer(const std::string& layer) {
  return layer == "spelling" || layer == "grammar" || layer == "style";
}

// Lower is more urgent. The rank also indexes the arrays in selectFindings, so it has to stay
// within 0 to 2; an unknown severity ranks as a suggestion.
int severityRank(const std::string& severity) {
  return severity == "error" ? 0 : severity == "warning" ? 1 : 2;
}

// Ranges are half-open, so 0 to 5 and 5 to 9 only touch and do not overlap. A finding without both
// offsets overlaps nothing.
bool overlaps(const Finding& a, const Finding& b) {
  return a.rangeStart && a.rangeEnd && b.rangeStart && b.rangeEnd && *a.rangeStart < *b.rangeEnd &&
         *b.rangeStart < *a.rangeEnd;
}

std::string base36(std::int32_t value) {
  const bool negative = value < 0;
  // Widened first, because the smallest 32-bit value has no positive counterpart in 32 bits.
  std::int64_t v = value;
  if (negative)
    v = -v;
  std::string digits;
  // Runs at least once so that zero gives "0". Digits come out lowest first and the sign last, and
  // the reverse puts them right: -37 is collected as "11-" and returned as "-11".
  do {
    digits.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
    v /= 36;
  } while (v > 0);
  if (negative)
    digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

} // namespace

Json toJson(const Finding& f) {
  Json out = {{"id", f.id},
              {"layer", f.layer},
              {"category", f.category},
              {"severity", f.severity},
              {"message", f.message},
              {"span", f.span},
              {"rule", f.rule},
              {"confidence", f.confidence},
              {"replacements", f.replacements}};
  // An absent optional is written as null instead of being left out, so the key is there either
  // way.
  out["details"] = f.details ? Json(*f.details) : Json();
  out["rangeStart"] = f.rangeStart ? Json(*f.rangeStart) : Json();
  out["rangeEnd"] = f.rangeEnd ? Json(*f.rangeEnd) : Json();
  out["replacement"] = f.replacement ? Json(*f.replacement) : Json();
  out["blockRange"] = f.blockRange ? Json{{"block", f.blockRange->block},
                                          {"start", f.blockRange->start},
                                          {"end", f.blockRange->end}}
                                   : Json();
  return out;
}

std::string findingId(const std::string& layer, const std::string& rule, const std::string& span,
                      std::optional<int> index) {
  std::u16string key = toUtf16(layer + "::" + rule + "::");
  // The cut is made after the conversion, so it counts UTF-16 units and not UTF-8 bytes. Spans
  // that differ only after the 80th unit give the same id unless an index tells them apart.
  key += toUtf16(span).substr(0, 80);
  if (index)
    key += toUtf16("::" + std::to_string(*index));
  // Unsigned, so overflow wraps in a defined way. The units "ab" alone would give 97 × 31 + 98 =
  // 3105. The cast below can make the value negative, and the id then has a second hyphen.
  std::uint32_t h = 0;
  for (char16_t unit : key)
    h = h * 31u + unit;
  return "pr-" + base36(static_cast<std::int32_t>(h));
}

std::optional<Finding> normaliseFinding(const Json& raw, std::optional<int> index) {
  if (!raw.is_object())
    return std::nullopt;
  Finding f;
  f.layer = stringField(raw, "layer");
  f.category = trimmed(stringField(raw, "category"));
  f.message = trimmed(stringField(raw, "message"));
  // The span keeps its white space, unlike category and message, and is only tested for being
  // empty.
  f.span = stringField(raw, "span");
  if (!knownLayer(f.layer) || f.category.empty() || f.message.empty() || f.span.empty())
    return std::nullopt;
  f.confidence = confidenceField(raw);
  f.severity = stringField(raw, "severity");
  if (f.severity != "error" && f.severity != "warning" && f.severity != "suggestion") {
    // An absent or unknown severity follows from the confidence: 0.85 gives an error, 0.6 a
    // warning and 0.3 a suggestion. With no confidence either, the default of 0.5 makes it a
    // warning.
    f.severity = f.confidence >= 0.8 ? "error" : f.confidence >= 0.5 ? "warning" : "suggestion";
  }
  const auto start = offsetField(raw, "rangeStart");
  const auto end = offsetField(raw, "rangeEnd");
  // Offsets are taken only as a pair that spans something; otherwise the finding stays, but
  // without a range.
  if (start && end && *start < *end) {
    f.rangeStart = start;
    f.rangeEnd = end;
  }
  if (std::string details = trimmed(stringField(raw, "details")); !details.empty())
    f.details = std::move(details);
  if (auto it = raw.find("replacements"); it != raw.end() && it->is_array()) {
    for (const Json& r : *it)
      if (r.is_string())
        f.replacements.push_back(r.get<std::string>());
  }
  // The single "replacement" is read only when the list gave no string. Either way `replacement`
  // ends up as the first entry of `replacements`.
  if (f.replacements.empty()) {
    if (auto it = raw.find("replacement"); it != raw.end() && it->is_string())
      f.replacements.push_back(it->get<std::string>());
  }
  if (!f.replacements.empty())
    f.replacement = f.replacements.front();
  if (auto it = raw.find("blockRange"); it != raw.end() && it->is_object()) {
    const auto block = offsetField(*it, "block");
    const auto bs = offsetField(*it, "start");
    const auto be = offsetField(*it, "end");
    if (block && bs && be && *bs < *be)
      f.blockRange = BlockRange{static_cast<int>(*block), static_cast<std::size_t>(*bs),
                                static_cast<std::size_t>(*be)};
  }
  f.rule = stringField(raw, "rule");
  // Has to be settled before the id, which hashes the rule.
  if (f.rule.empty())
    f.rule = f.category;
  f.id = stringField(raw, "id");
  // An id supplied with the raw finding is kept as it is; the index plays a part only when the id
  // is computed here.
  if (f.id.empty())
    f.id = findingId(f.layer, f.rule, f.span, index);
  return f;
}

std::vector<Finding> selectFindings(std::vector<Finding> findings) {
  // The stable sort keeps findings of equal severity and confidence in the order they came in,
  // which from merge is spelling, grammar, style.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    const int ra = severityRank(a.severity);
    const int rb = severityRank(b.severity);
    if (ra != rb)
      return ra < rb;
    return a.confidence > b.confidence;
  });
  std::vector<Finding> out;
  int counts[3] = {0, 0, 0};
  // Indexed by severity rank. The three limits add up to the overall cap of 25, so a change to one
  // of them has to take the cap into account.
  const int limits[3] = {10, 10, 5};
  for (Finding& f : findings) {
    const int rank = severityRank(f.severity);
    // Skips instead of stopping, since a full group must not keep out the ones behind it: 12
    // errors and 3 warnings give 10 errors and 3 warnings.
    if (counts[rank] >= limits[rank] || out.size() >= 25)
      continue;
    ++counts[rank];
    out.push_back(std::move(f));
  }
  return out;
}

// Also the gate for the style layer: setStyleIssues drops an item whose category is not a key
// listed here under "style". A new style category therefore has to be added here before its
// findings can appear.
const std::vector<CategoryInfo>& proofreadCategories() {
  static const std::vector<CategoryInfo> categories = {
      {"spelling", "Spelling", "spelling"},
      {"passive-voice", "Passive Voice", "grammar"},
      {"readability", "Readability", "grammar"},
      {"repeated-words", "Repeated Words", "grammar"},
      {"indefinite-article", "Article Usage", "grammar"},
      {"sentence-spacing", "Spacing", "grammar"},
      {"quotes", "Quotes", "grammar"},
      {"contractions", "Contractions", "grammar"},
      {"show-dont-tell", "Show Don\u2019t Tell", "style"},
      {"cliche", "Clich\u00E9", "style"},
      {"purple-prose", "Purple Prose", "style"},
      {"filter-words", "Filter Words", "style"},
      {"adverb-overuse", "Adverb Overuse", "style"},
      {"dialogue-tags", "Dialogue Tags", "style"},
      {"sentence-variety", "Sentence Variety", "style"},
      {"head-hopping", "Head-Hopping", "style"},
      {"punctuation", "Punctuation", "style"},
      {"homophone", "Homophone", "style"},
      {"capitalization", "Capitalization", "style"},
  };
  return categories;
}

void ProofreadStore::openScene(std::optional<std::string> sceneId) {
  // Opening the same scene again changes nothing, so its findings, its dismissals and the panel
  // stay as they are.
  if (sceneId == sceneId_)
    return;
  sceneId_ = std::move(sceneId);
  panelOpen_ = false;
  spelling_.clear();
  grammar_.clear();
  style_.clear();
  styleHasResult_ = false;
  styleError_.reset();
  // Ignored rules and disabled categories are not tied to a scene and are left alone.
  dismissed_.clear();
  applied_.clear();
  merge();
}

void ProofreadStore::setPanelOpen(bool open) {
  panelOpen_ = open;
  // Spelling findings stay, because setSpelling works whether or not the panel is open. Dismissals
  // and applied ids stay too.
  if (!open) {
    grammar_.clear();
    style_.clear();
    styleHasResult_ = false;
    styleError_.reset();
  }
  merge();
}

void ProofreadStore::sceneBecameDirty() {
  dismissed_.clear();
  applied_.clear();
  // The layers themselves are untouched, so findings that were hidden by id return to the list at
  // once, before any new run.
  merge();
}

bool ProofreadStore::runGrammar(const std::string& sceneId,
                                const std::vector<std::u16string>& blocks,
                                std::size_t contentLength, std::int64_t now,
                                const ReadabilityData& data) {
  if (!panelOpen_ || sceneId_ != sceneId)
    return false;
  grammar_.clear();
  const std::vector<GrammarFinding> found = checkGrammar(blocks, contentLength, data);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const GrammarFinding& g = found[i];
    // Built as raw JSON so that grammar findings get the same checks, rule fallback and id as
    // style ones. The severity is given, so the confidence only affects the order among warnings.
    Json raw = {{"layer", "grammar"},
                {"category", g.category},
                {"severity", "warning"},
                {"message", g.message},
                {"span", g.span},
                {"rangeStart", g.rangeStart},
                {"rangeEnd", g.rangeEnd},
                {"replacements", g.replacements},
                {"rule", g.rule},
                {"confidence", g.confidence},
                {"blockRange", {{"block", g.block}, {"start", g.blockStart}, {"end", g.blockEnd}}}};
    // The position is part of the id, which keeps two hits of one rule on the same words apart.
    if (auto f = normaliseFinding(raw, static_cast<int>(i)))
      grammar_.push_back(std::move(*f));
  }
  // A fix the rules find again was undone or never took: the finding shows once more.
  for (const Finding& f : grammar_)
    applied_.erase(f.id);
  grammarLastAnalyzedAt_ = now;
  // Comes after the erase above, since merge hides whatever is still in applied_.
  merge();
  return true;
}

bool ProofreadStore::setSpelling(const std::string& sceneId,
                                 const std::vector<SpellingMark>& marks) {
  if (sceneId_ != sceneId)
    return false;
  spelling_.clear();
  for (const SpellingMark& m : marks) {
    if (m.word.empty() || m.length == 0)
      continue;
    // Lower-cased for the rule only: "Teh" and "teh" share "spelling:teh", so ignoring one ignores
    // both, while the span keeps the word as written.
    std::string lower;
    for (char c : m.word)
      lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    Finding f;
    f.layer = "spelling";
    f.category = "spelling";
    f.severity = "error";
    f.confidence = 1.0;
    f.message = "\"" + m.word + "\" may be misspelled";
    f.span = m.word;
    f.rule = "spelling:" + lower;
    f.blockRange = BlockRange{m.block, m.offset, m.offset + m.length};
    // Two marks of one word stay two cards: the position in the list keeps their ids apart.
    f.id = findingId(f.layer, f.rule, f.span, static_cast<int>(spelling_.size()));
    spelling_.push_back(std::move(f));
  }
  merge();
  return true;
}

bool ProofreadStore::setStyleIssues(const std::string& sceneId, const Json& issues,
                                    std::int64_t now) {
  if (sceneId_ != sceneId)
    return false;
  const Json* list = &issues;
  // Both accepted shapes are checked before style_ is cleared, so an answer of another shape
  // leaves the earlier findings in place.
  if (issues.is_object()) {
    auto it = issues.find("issues");
    if (it == issues.end())
      return false;
    list = &*it;
  }
  if (!list->is_array())
    return false;
  style_.clear();
  int index = 0;
  for (const Json& item : *list) {
    if (!item.is_object())
      continue;
    Json raw = item;
    // Overwrites whatever layer the item names, so nothing can enter another layer this way.
    raw["layer"] = "style";
    bool known = false;
    for (const CategoryInfo& c : proofreadCategories())
      known = known || (std::string(c.layer) == "style" && raw.value("category", "") == c.key);
    if (!known)
      continue;
    // normaliseFinding drops a finding without a message, so a stock one is put in to keep the
    // rest of the item.
    if (raw.find("message") == raw.end() || !raw["message"].is_string() ||
        trimmed(raw["message"].get<std::string>()).empty())
      raw["message"] = "Style issue detected";
    // Without this a high confidence would raise the item to an error: at 0.9 with no severity it
    // stays a suggestion. A severity that is present but unknown is still derived from the
    // confidence.
    if (raw.find("severity") == raw.end())
      raw["severity"] = "suggestion";
    if (auto f = normaliseFinding(raw, index++))
      style_.push_back(std::move(*f));
  }
  // Set even when no item was kept, which tells a run that found nothing from no run at all.
  styleHasResult_ = true;
  styleLastAnalyzedAt_ = now;
  merge();
  return true;
}

void ProofreadStore::dismiss(const std::string& id) {
  dismissed_.insert(id);
  merge();
}

void ProofreadStore::ignoreRule(const std::string& rule) {
  ignoredRules_.insert(rule);
  merge();
}

void ProofreadStore::markApplied(const std::vector<std::string>& ids) {
  applied_.insert(ids.begin(), ids.end());
  merge();
}

void ProofreadStore::setDisabledCategories(std::vector<std::string> categories) {
  disabled_ = std::move(categories);
  merge();
}

// Works on copies, so the layer lists keep their findings, including those filtered out here.
void ProofreadStore::merge() {
  std::vector<Finding> merged;
  for (const Finding& f : spelling_)
    merged.push_back(f);
  for (const Finding& g : grammar_) {
    // Where the model and the rules disagree about a passage, the model's reading wins.
    const bool covered =
        std::any_of(style_.begin(), style_.end(), [&](const Finding& s) { return overlaps(g, s); });
    if (!covered)
      merged.push_back(g);
  }
  for (const Finding& f : style_)
    merged.push_back(f);
  std::vector<Finding> kept;
  for (Finding& f : merged) {
    if (dismissed_.count(f.id) || ignoredRules_.count(f.rule) || applied_.count(f.id))
      continue;
    if (std::find(disabled_.begin(), disabled_.end(), f.category) != disabled_.end())
      continue;
    kept.push_back(std::move(f));
  }
  // The caps apply after filtering, so a hidden finding takes no place from a visible one.
  all_ = selectFindings(std::move(kept));
}

Json ProofreadStore::toJson() const {
  Json list = Json::array();
  for (const Finding& f : all_)
    list.push_back(language::toJson(f));
  const auto layer = [](const std::vector<Finding>& findings) {
    // The layer lists are written unfiltered and uncapped; only "allIssues" holds the merged
    // selection.
    Json out = Json::array();
    for (const Finding& f : findings)
      out.push_back(language::toJson(f));
    return out;
  };
  const auto optional = [](const auto& v) { return v ? Json(*v) : Json(); };
  return {{"sceneId", optional(sceneId_)},
          {"panelOpen", panelOpen_},
          {"spellingIssues", layer(spelling_)},
          {"grammarIssues", layer(grammar_)},
          {"styleIssues", layer(style_)},
          {"styleHasResult", styleHasResult_},
          {"grammarAnalyzing", false},
          {"styleAnalyzing", false},
          {"grammarLastAnalyzedAt", optional(grammarLastAnalyzedAt_)},
          {"styleLastAnalyzedAt", optional(styleLastAnalyzedAt_)},
          {"styleError", optional(styleError_)},
          {"allIssues", list},
          {"dismissedIds", dismissed_},
          {"ignoredRules", ignoredRules_},
          {"appliedFixIds", applied_},
          {"disabledCategories", disabled_}};
}

} // namespace folio::language
