#pragma once
// The rule-based grammar and prose checker: seven rules over a scene's blocks, run block by
// block (never across a paragraph, a hard break or an inline atom), then the creative-writing
// filter. Offsets are UTF-16: in the block (the editor's positions) and in the scene's plain
// text (every text character, nothing between blocks).

#include "language/readability.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace folio::language {

/// The checker's name in every rule identity ("grammar:a-an").
inline constexpr const char* kGrammarSource = "grammar";

struct GrammarFinding {
  std::string category; // passive-voice, readability, repeated-words, indefinite-article, …
  std::string rule;     // source ":" rule id
  std::string message;
  std::string span; // the text between the offsets, UTF-8
  double confidence = 0;
  std::vector<std::string> replacements;
  int block = 0;
  std::size_t blockStart = 0;
  std::size_t blockEnd = 0;
  std::size_t rangeStart = 0; // in the plain text
  std::size_t rangeEnd = 0;
};

/// The smallest scene the checker reads: its stored content and its plain text, in characters.
inline constexpr std::size_t kMinimumContentLength = 20;
inline constexpr std::size_t kMinimumPlainTextLength = 10;

/// Where a checker failure is reported ("[proofread] Grammar engine error: …"); stderr by default.
void setGrammarLog(std::function<void(const std::string&)> log);

/// The findings of `blocks` in document order. `contentLength` is the length of the scene's
/// stored content; below the minimums nothing is checked.
std::vector<GrammarFinding> checkGrammar(const std::vector<std::u16string>& blocks,
                                         std::size_t contentLength,
                                         const ReadabilityData& data = ReadabilityData::shared());

/// Whether plain-text offset `at` is inside dialogue: in the 500 characters before it, opening
/// double quotes (“ and ") outnumber closing ones (” and ").
bool insideDialogue(std::u16string_view plain, std::size_t at);

} // namespace folio::language
