#pragma once
// Word and paragraph comparison of two plain texts, for snapshots and rewrites, and the text
// conversions a rewrite needs around scene markup. The token diff is Myers' O(ND) algorithm in
// linear space, so long scenes never build a full table.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folio::content {

enum class DiffKind { Equal, Insert, Delete };

/// One run of the edit script: `count` tokens of `a` (Equal, Delete) or `b` (Insert).
struct DiffRun {
  DiffKind kind;
  std::size_t count;
};

/// The shortest edit script turning `a` into `b`, as merged runs in order.
std::vector<DiffRun> diffTokens(const std::vector<std::string_view>& a,
                                const std::vector<std::string_view>& b);

struct DiffSegment {
  DiffKind kind;
  /// The segment's words joined by single spaces; paragraph breaks as "\n\n".
  std::string text;
};

inline constexpr std::size_t kWordDiffTokenLimit = 4000;

/// Splits both texts into paragraphs (at two or more line breaks) and words (at white space),
/// with a break token between paragraphs, and compares them word by word; above
/// `kWordDiffTokenLimit` tokens on either side it compares whole paragraphs instead. Equal
/// texts give one equal segment. `paragraphMode` compares whole paragraphs from the start.
std::vector<DiffSegment> diffWords(std::string_view before, std::string_view after,
                                   bool paragraphMode = false);

/// The rewrite form of `diffWords`: every paragraph break is an entry of its own (equal,
/// inserted or deleted), and inside each changed stretch the deletions come before the
/// insertions. Identical texts give one equal entry holding the whole text.
std::vector<DiffSegment> computeWordDiff(std::string_view oldText, std::string_view newText);

struct DiffSummary {
  std::size_t insertedWords = 0;
  std::size_t deletedWords = 0;
  bool unchanged = false;
};
DiffSummary summarizeDiff(const std::vector<DiffSegment>& segments);

/// An equal stretch longer than 100 characters that is neither first nor last, shortened to
/// its first and last 40 characters around " [...] ".
std::string shortenEqualStretch(std::string_view text);

struct SentenceReplacement {
  std::string html;
  bool replaced = false;
};

/// Replaces the first occurrence of `oldSentence` in the text of `html` (its text nodes read
/// in order, a line break counting as one) by `newSentence`, keeping the markup around it: the
/// first text node the match touches takes the new sentence, later ones keep what follows the
/// match. Without an exact occurrence, white-space runs count as one blank on both sides. A
/// sentence never matches across two blocks. Unchanged (and not replaced) when not found.
SentenceReplacement replaceSentenceInHtml(std::string_view html, std::string_view oldSentence,
                                          std::string_view newSentence);

/// The reverse of `htmlToPlainTextPreserveParas` (content/content.h): plain text as paragraphs:
/// split at blank lines, trimmed, empty ones dropped, &, < and > escaped, single line breaks as
/// line-break tags.
std::string plainTextToHtml(std::string_view text);

} // namespace folio::content
