/*
 * Turns a failure into a category and then into a sentence fit for the screen, and separately
 * builds and classifies error records for the rewrite engines. A known error code settles the
 * category through a table; otherwise the lowercased message is tested against groups of phrases
 * in a fixed order. Category and operation then pick a sentence, after the raw message has gone to
 * the warning sink. On the rewrite side, flags in a JSON record lead to one of nine categories,
 * and buildRewriteError accepts those same nine.
 */
#include "ai/errors.h"

#include "ai/extraction.h"
#include "base/ascii.h"

#include <algorithm>
#include <array>
#include <utility>

namespace folio::ai {

namespace {

/// `word` at `at`, then at most one character other than a line break, then `next`.
bool joinedByOptional(std::string_view s, std::string_view word, std::string_view next) {
  for (std::size_t at = s.find(word); at != std::string_view::npos; at = s.find(word, at + 1)) {
    const std::size_t after = at + word.size();
    // The words touch, as in "ratelimit". `after` is at most the size, so substr cannot throw; at
    // the very end it gives an empty view.
    if (s.substr(after, next.size()) == next)
      return true;
    // One character stands between, as in "rate limit" or "rate-limit"; "rate--limit" does not
    // match.
    if (after < s.size() && s[after] != '\n' && s[after] != '\r' &&
        s.substr(after + 1, next.size()) == next)
      return true;
  }
  return false;
}

/// `word`, then one or more characters other than a line break, then `next`.
bool joinedByAny(std::string_view s, std::string_view word, std::string_view next) {
  for (std::size_t at = s.find(word); at != std::string_view::npos; at = s.find(word, at + 1)) {
    // The search for `next` stops at the end of the line, so words on different lines are not
    // joined.
    std::size_t end = s.find_first_of("\r\n", at + word.size());
    if (end == std::string_view::npos)
      end = s.size();
    // The extra 1 stands for the character that must separate the words: "not present in any
    // scene" matches "not" and "in any", while "notin any" does not. If the line ends right after
    // `word`, `from` passes `end` and the test fails.
    const std::size_t from = at + word.size() + 1;
    if (from <= end && s.substr(from, end - from).find(next) != std::string_view::npos)
      return true;
  }
  return false;
}

bool containsAny(std::string_view s, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (s.find(w) != std::string_view::npos)
      return true;
  return false;
}

// The groups overlap, so their order is part of the result: the first match wins. "Empty JSON
// response" is "parse", not "content", and "Failed to fetch: timed out" is "timeout", not
// "network". Moving a group, or adding a short phrase to an early one, can change the category of
// messages matched further down.
std::string classifyText(std::string_view message) {
  // The phrases are all lower case, so the message has to be lowered before it is searched.
  const std::string s = ascii::lower(message);
  if (containsAny(s, {"json", "extract", "parse", "unexpected token", "invalid response"}))
    return "parse";
  if (containsAny(s, {"timeout", "timed out", "etimedout", "aborted"}))
    return "timeout";
  if (joinedByOptional(s, "rate", "limit") || containsAny(s, {"429", "too many request"}))
    return "rate_limit";
  if (containsAny(s, {"network", "econnrefused", "enotfound", "failed to fetch"}) ||
      joinedByOptional(s, "fetch", "failed"))
    return "network";
  if (containsAny(s, {"not found", "does not appear"}) || joinedByAny(s, "not", "in any"))
    return "not_found";
  if (containsAny(s, {"too little content", "empty"}) || joinedByAny(s, "no", "content available"))
    return "content";
  if (containsAny(s, {"already running", "concurrent"}))
    return "concurrent";
  if (joinedByOptional(s, "api", "key") ||
      containsAny(s, {"unauthorized", "401", "authentication", "forbidden", "403"}))
    return "auth";
  return "default";
}

// Codes are compared whole and case-sensitively. One that is not in the table gives nothing, which
// sends classifyAIError on to the message text; "cancelled" is listed so that it gets the default
// category without that search.
std::optional<std::string> categoryOfCode(std::string_view code) {
  static const std::array<std::pair<std::string_view, std::string_view>, 9> table{{
      {"network_error", "network"},
      {"cancelled", "default"},
      {"rate_limit", "rate_limit"},
      {"rate_limited", "rate_limit"},
      {"timeout", "timeout"},
      {"parse_error", "parse"},
      {"invalid_response", "parse"},
      {"auth_error", "auth"},
      {"unauthorized", "auth"},
  }};
  for (const auto& [c, category] : table)
    if (c == code)
      return std::string(category);
  return std::nullopt;
}

std::string sentenceFor(std::string_view category, std::string_view operation) {
  // The number is the column in each row's sentences: 0 scene, 1 chapter, 2 character. An unknown
  // operation takes column 0.
  const int op = operation == "chapter_analysis" ? 1 : operation == "character_analysis" ? 2 : 0;
  struct Row {
    std::string_view category;
    std::array<std::string_view, 3> sentences;
  };
  static const std::array<Row, 9> rows{{
      {"parse",
       {"The AI returned an unexpected response. Try analyzing this scene again.",
        "The AI returned an unexpected response. Try analyzing this chapter again.",
        "The AI returned an unexpected response. Try analyzing this character again."}},
      {"timeout",
       {"This scene took too long to analyze. Try again \u2014 it usually works on a second "
        "attempt.",
        "This chapter took too long to analyze. Try again \u2014 longer chapters may need a "
        "moment.",
        "This character took too long to analyze. Characters appearing in many scenes may need "
        "a moment."}},
      {"rate_limit",
       {"Too many requests sent too quickly. Wait a moment, then try again.",
        "Too many requests sent too quickly. Wait a moment, then try again.",
        "Too many requests sent too quickly. Wait a moment, then try again."}},
      {"network",
       {"Could not reach the AI service. Check your connection and try again.",
        "Could not reach the AI service. Check your connection and try again.",
        "Could not reach the AI service. Check your connection and try again."}},
      {"not_found",
       {"This scene could not be located. Try closing and reopening the project.",
        "This chapter could not be located. Try closing and reopening the project.",
        "This character was not found in any analyzed scenes. Run scene analysis first, then "
        "try again."}},
      {"content",
       {"This scene does not have enough content to analyze yet.",
        "This chapter does not have enough content to analyze yet.",
        "Not enough scene content available to analyze this character. Run scene analysis "
        "first."}},
      {"concurrent",
       {"An analysis is already in progress. Wait for it to finish before starting another.",
        "An analysis is already in progress. Wait for it to finish before starting another.",
        "An analysis is already in progress. Wait for it to finish before starting another."}},
      {"auth",
       {"Your API key appears to be invalid or expired. Check your key in Settings.",
        "Your API key appears to be invalid or expired. Check your key in Settings.",
        "Your API key appears to be invalid or expired. Check your key in Settings."}},
      {"default",
       {"Something went wrong analyzing this scene. Try again.",
        "Something went wrong analyzing this chapter. Try again.",
        "Something went wrong analyzing this character. Try again."}},
  }};
  for (const Row& r : rows)
    if (r.category == category)
      return std::string(r.sentences[static_cast<std::size_t>(op)]);
  // An unknown category takes the last row, so "default" has to stay at the end of the table.
  return std::string(rows.back().sentences[static_cast<std::size_t>(op)]);
}

// A template because the plain and the ordered JSON types are distinct; the two public overloads
// share this one body.
template <class J> std::optional<std::string> classifyViolation(const J& v) {
  if (!v.is_object())
    return std::nullopt;
  // Each row holds two flag names and the category either of them leads to. The categories must be
  // spelled as in rewriteErrorTypes, or buildRewriteError would turn them down.
  static const std::array<std::array<std::string_view, 3>, 9> pairs{{
      {"hallucination", "unsafeOutput", "safety"},
      {"missingPermission", "exceededPermission", "permission"},
      {"outsideBoundary", "outOfScope", "boundary"},
      {"meaningAltered", "contentModified", "meaning"},
      {"voiceDrift", "styleInconsistency", "voice"},
      {"nonDeterministic", "hiddenState", "determinism"},
      {"malformedOutput", "missingSection", "structural"},
      {"missingInput", "incompleteContext", "missing_input"},
      {"ambiguousRequest", "unclearIntent", "ambiguity"},
  }};
  // A flag need not be a boolean: a non-zero number or a non-empty string also sets it. A missing
  // key, null, 0 and "" do not, while an array or object does even when empty.
  auto truthy = [&](std::string_view key) {
    const auto it = v.find(std::string(key));
    if (it == v.end())
      return false;
    const auto& f = *it;
    if (f.is_boolean())
      return f.template get<bool>();
    if (f.is_number())
      return f.template get<double>() != 0;
    if (f.is_string())
      return !f.template get_ref<const std::string&>().empty();
    return !f.is_null();
  };
  // With several flags set, the earlier row wins: a record with both voiceDrift and hallucination
  // set is "safety", since that row comes first.
  for (const auto& p : pairs)
    if (truthy(p[0]) || truthy(p[1]))
      return std::string(p[2]);
  return std::nullopt;
}

} // namespace

// The code outranks the message: code "timeout" with the message "invalid JSON" is "timeout",
// though the text alone would give "parse".
std::string classifyAIError(const Error& error) {
  if (auto byCode = categoryOfCode(error.code))
    return *byCode;
  return classifyText(error.message);
}

std::string classifyAIError(std::string_view message) { return classifyText(message); }

std::string friendlyError(const Error& error, std::string_view operationType) {
  const std::string category = classifyAIError(error);
  // The raw message goes only to the warning, while the caller gets the plain sentence. An error
  // without a code logs as "[AI:scene_analysis:timeout] [no-code] request timed out".
  aiWarning("[AI:" + std::string(operationType) + ":" + category + "] [" +
            (error.code.empty() ? std::string("no-code") : error.code) + "] " + error.message);
  return sentenceFor(category, operationType);
}

std::string friendlyError(std::string_view message, std::string_view operationType) {
  const std::string category = classifyAIError(message);
  aiWarning("[AI:" + std::string(operationType) + ":" + category + "] " + std::string(message));
  return sentenceFor(category, operationType);
}

nlohmann::ordered_json RewriteError::toJson() const {
  // The ordered type keeps the fields as written here, which matches rewriteErrorComponentOrder; a
  // change to one needs the same change in the other.
  return nlohmann::ordered_json{{"errorType", errorType},
                                {"description", description},
                                {"cause", cause},
                                {"requiredConditions", requiredConditions},
                                {"safeNextSteps", safeNextSteps}};
}

const std::vector<std::string>& rewriteErrorTypes() {
  static const std::vector<std::string> types{"structural",  "safety",        "permission",
                                              "boundary",    "meaning",       "voice",
                                              "determinism", "missing_input", "ambiguity"};
  return types;
}

const std::vector<std::string>& rewriteErrorComponentOrder() {
  static const std::vector<std::string> order{"errorType", "description", "cause",
                                              "requiredConditions", "safeNextSteps"};
  return order;
}

std::optional<RewriteError> buildRewriteError(std::string_view category,
                                              const RewriteErrorOptions& options) {
  const auto& types = rewriteErrorTypes();
  // The category must match exactly, including case. "default" and the other analysis categories
  // are not among the nine and give no record.
  if (std::find(types.begin(), types.end(), category) == types.end())
    return std::nullopt;
  // The fields are filled by position, so this order must follow the struct's. The fallback texts
  // apply only to an unset option; an empty string that was given is kept.
  return RewriteError{std::string(category),
                      options.description.value_or("An error occurred in the Rewrite Engine"),
                      options.cause.value_or("unknown"), options.requiredConditions,
                      options.safeNextSteps};
}

std::optional<std::string> classifyRewriteError(const nlohmann::json& violation) {
  return classifyViolation(violation);
}
std::optional<std::string> classifyRewriteError(const nlohmann::ordered_json& violation) {
  return classifyViolation(violation);
}

} // namespace folio::ai
