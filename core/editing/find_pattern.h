#pragma once
// The pattern side of find and replace: a query compiled once with PCRE2 (never std::regex on
// author text) and run over NFC text. Caseless matching is Unicode simple folding; a match
// starts and ends on grapheme boundaries; whole-word mode asks that a word character at either
// edge of a match does not touch another word character; zero-length matches are never found.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folio::editing {

struct FindOptions {
  bool caseSensitive = false;
  bool wholeWord = false;
  bool useRegex = false;

  bool operator==(const FindOptions&) const = default;
};

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const ByteRange&) const = default;
};

enum class SearchStatus {
  Ok,
  /// The match limit or the count's time budget ran out: the result is incomplete.
  TooSlow,
};

using Deadline = std::chrono::steady_clock::time_point;

/// The counter's sentence when a pattern runs past its limits.
inline constexpr const char* kTooSlowMessage =
    "This pattern is too slow to search. Try a simpler one.";

class FindPattern {
public:
  /// The compiled query, or null with the pattern engine's message in `error`. The text is
  /// normalised to NFC first, as every searched text is.
  static std::unique_ptr<FindPattern> compile(std::string_view text, const FindOptions& options,
                                              std::string& error);
  ~FindPattern();
  FindPattern(const FindPattern&) = delete;
  FindPattern& operator=(const FindPattern&) = delete;

  /// Appends the matches in `subject` (valid UTF-8, NFC) left to right, never overlapping.
  /// Not for use from two threads at once.
  SearchStatus findAll(std::string_view subject, std::vector<ByteRange>& out,
                       Deadline deadline) const;

  /// The text that replaces `match` (one that findAll gave for `subject`): in pattern mode
  /// `$1`…`$9`, `${name}` and `$$` expand, otherwise the template is inserted as typed; with
  /// `preserveCase` the replacement takes the match's case.
  std::string replacement(std::string_view subject, ByteRange match, std::string_view templ,
                          bool preserveCase) const;

  const std::string& text() const { return text_; }
  const FindOptions& options() const { return options_; }

private:
  struct Impl;
  FindPattern() = default;
  std::string text_;
  FindOptions options_;
  std::unique_ptr<Impl> impl_;
};

/// `text` in Unicode normalisation form C.
std::string toNfc(std::string_view text);

/// `replacement` in the case of `match`: all capitals, an initial capital with the rest lower
/// case, or all lower case; any other match leaves it unchanged. Full case mapping ("straße"
/// in capitals is "STRASSE").
std::string preserveCaseOf(std::string_view match, std::string_view replacement);

/// True when byte `pos` of valid UTF-8 `text` lies between two grapheme clusters.
bool isGraphemeBoundary(std::string_view text, std::size_t pos);

} // namespace folio::editing
