#pragma once
// Getting a JSON object out of what a language model really answers: prose around it, code
// fences, trailing commas, curly quotes, unescaped quotes and line breaks in strings,
// mismatched brackets. Cheap strategies are tried first; each repair pass is one linear walk.
// Nothing here throws, and nothing in the answer is ever run.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folio::ai {

struct BracketProblem {
  std::string error;
  /// In UTF-16 code units of the cleaned answer, like every position the page sees.
  std::size_t pos = 0;
};

struct ExtractionDiagnostics {
  std::vector<std::string> strategies_tried;
  /// Attempt label → the parser's message, in first-attempt order; a repeated label keeps its
  /// place and takes the later message.
  std::vector<std::pair<std::string, std::string>> errors;
  std::size_t response_length = 0;
  std::optional<BracketProblem> structural_error;
  bool repair_changed = false;
  bool nuclear_changed = false;

  nlohmann::ordered_json toJson() const;
};

struct Extraction {
  /// An object or an array; null when nothing could be read.
  nlohmann::ordered_json result;
  ExtractionDiagnostics diagnostics;
  /// The strategy that produced `result` ("direct", "fence", … "eval"); empty on failure.
  std::string strategy;
};

Extraction extractJSONWithDiagnostics(std::string_view raw);
nlohmann::ordered_json extractJSON(std::string_view raw);

// The passes, exposed for their own tests.

/// Deletes invisible format characters, straightens curly quotes, turns no-break spaces into
/// blanks and trims.
std::string cleanResponseText(std::string_view raw);
struct BracketScan {
  /// The sentence, its positions in UTF-16 code units.
  std::string error;
  /// Where the problem is, in bytes of `text`.
  std::size_t byteOffset = 0;
};
/// The first bracket problem of `text`, or none.
std::optional<BracketScan> findBracketProblem(std::string_view text);
/// UTF-16 code units in the UTF-8 text before byte `byteOffset`.
std::size_t utf16Offset(std::string_view text, std::size_t byteOffset);
std::string removeTrailingCommas(std::string_view text);
std::string fixInvalidEscapes(std::string_view text);
std::string escapeControlCharacters(std::string_view text);
std::string escapeInteriorQuotes(std::string_view text);
std::string asciiOnlyJson(std::string_view text);

/// Where the console warnings of extraction, validation and error wording go (standard error
/// by default). Tests and the session put their own here.
using WarningSink = void (*)(std::string_view);
void setAIWarningSink(WarningSink sink);
void aiWarning(std::string_view text);

} // namespace folio::ai
