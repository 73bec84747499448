/*
 * Compares two texts by cutting them into tokens and finding the shortest edit script between the
 * token lists. Tokens are views into the caller's strings, so those must outlive the diff; the
 * finished segments own their text. diffTokens recurses through diffRange, which strips common
 * ends, splits the rest at a middle snake and hands runs to ScriptBuilder strictly from left to
 * right. diffWords and computeWordDiff then replay the runs with one index per token list to
 * rebuild text, and differ in how they group it.
 */
#include "content/text_diff.h"

#include <algorithm>

namespace folio::content {

namespace {

using Tokens = std::vector<std::string_view>;

// Merges neighbouring runs of the same kind, so the recursion can report its pieces as they come:
// Equal 2 then Equal 3 becomes Equal 5. Zero counts are dropped first, as they would otherwise
// part two runs that belong together.
class ScriptBuilder {
public:
  void add(DiffKind kind, std::size_t count) {
    if (count == 0)
      return;
    if (!runs_.empty() && runs_.back().kind == kind) {
      runs_.back().count += count;
    } else {
      runs_.push_back({kind, count});
    }
  }
  std::vector<DiffRun> take() { return std::move(runs_); }

private:
  std::vector<DiffRun> runs_;
};

struct Snake {
  std::ptrdiff_t x0, y0, x1, y1;
};

/// The middle snake of Myers' linear-space refinement, for a[aLo, aHi) against b[bLo, bHi),
/// both non-empty. Coordinates are relative to aLo and bLo.
Snake middleSnake(const Tokens& a, std::ptrdiff_t aLo, std::ptrdiff_t aHi, const Tokens& b,
                  std::ptrdiff_t bLo, std::ptrdiff_t bHi, std::vector<std::ptrdiff_t>& vf,
                  std::vector<std::ptrdiff_t>& vb) {
  const std::ptrdiff_t n = aHi - aLo, m = bHi - bLo;
  const std::ptrdiff_t delta = n - m;
  const bool odd = (delta & 1) != 0;
  // Each direction needs at most half of the n + m possible edits, rounded up. With n = 3 and m =
  // 4 that is 4, so the buffers hold 11 entries and cover diagonals -5 to 5.
  const std::ptrdiff_t max = (n + m + 1) / 2;
  const std::ptrdiff_t offset = max + 1;
  vf.assign(static_cast<size_t>(2 * max + 3), 0);
  vb.assign(static_cast<size_t>(2 * max + 3), 0);
  auto F = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return vf[static_cast<size_t>(k + offset)]; };
  auto B = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return vb[static_cast<size_t>(k + offset)]; };

  for (std::ptrdiff_t d = 0; d <= max; ++d) {
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      // F(k) is the furthest x reached on diagonal k = x - y. The step comes from k + 1 as an
      // insertion, keeping x, or from k - 1 as a deletion, adding one to x, whichever gets
      // further. At d = 0 it reads the zero in F(1) and so starts at the origin.
      std::ptrdiff_t x = (k == -d || (k != d && F(k - 1) < F(k + 1))) ? F(k + 1) : F(k - 1) + 1;
      std::ptrdiff_t y = x - k;
      const std::ptrdiff_t x0 = x, y0 = y;
      while (x < n && y < m && a[aLo + x] == b[bLo + y])
        ++x, ++y;
      F(k) = x;
      const std::ptrdiff_t kb = delta - k;
      // The backward search counts from the far corner, so its diagonal for k is delta - k. With
      // an odd delta the two searches can only meet in this half of the round, when the backward
      // one has finished d - 1 rounds; the range check keeps out diagonals it has not reached yet.
      if (odd && kb >= -(d - 1) && kb <= d - 1 && F(k) + B(kb) >= n)
        return {x0, y0, x, y};
    }
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && B(k - 1) < B(k + 1))) ? B(k + 1) : B(k - 1) + 1;
      std::ptrdiff_t y = x - k;
      const std::ptrdiff_t x0 = x, y0 = y;
      while (x < n && y < m && a[aHi - 1 - x] == b[bHi - 1 - y])
        ++x, ++y;
      B(k) = x;
      const std::ptrdiff_t kf = delta - k;
      // Backward coordinates run from the end, so the point after the matches becomes the start of
      // the snake and the point before them its end.
      if (!odd && kf >= -d && kf <= d && B(k) + F(kf) >= n)
        return {n - x, m - y, n - x0, m - y0};
    }
  }
  return {0, 0, 0, 0}; // unreachable for non-empty inputs
}

void diffRange(const Tokens& a, std::ptrdiff_t aLo, std::ptrdiff_t aHi, const Tokens& b,
               std::ptrdiff_t bLo, std::ptrdiff_t bHi, ScriptBuilder& out,
               std::vector<std::ptrdiff_t>& vf, std::vector<std::ptrdiff_t>& vb) {
  std::ptrdiff_t prefix = 0;
  // Besides saving work, this trimming makes the recursion end. If both ranges are still
  // non-empty, their first tokens differ and so do their last, so at least two edits remain; each
  // side of the split gets one or more, and neither call receives the whole range again.
  while (aLo < aHi && bLo < bHi && a[aLo] == b[bLo])
    ++aLo, ++bLo, ++prefix;
  std::ptrdiff_t suffix = 0;
  while (aLo < aHi && bLo < bHi && a[aHi - 1] == b[bHi - 1])
    --aHi, --bHi, ++suffix;
  out.add(DiffKind::Equal, static_cast<size_t>(prefix));
  if (aLo == aHi) {
    out.add(DiffKind::Insert, static_cast<size_t>(bHi - bLo));
  } else if (bLo == bHi) {
    out.add(DiffKind::Delete, static_cast<size_t>(aHi - aLo));
  } else {
    // The snake is returned by value, so the recursive calls may overwrite the shared buffers.
    const Snake s = middleSnake(a, aLo, aHi, b, bLo, bHi, vf, vb);
    diffRange(a, aLo, aLo + s.x0, b, bLo, bLo + s.y0, out, vf, vb);
    out.add(DiffKind::Equal, static_cast<size_t>(s.x1 - s.x0));
    diffRange(a, aLo + s.x1, aHi, b, bLo + s.y1, bHi, out, vf, vb);
  }
  out.add(DiffKind::Equal, static_cast<size_t>(suffix));
}

// No word or paragraph token equals this, since paragraphs are trimmed and words hold no white
// space, so a plain comparison is enough to recognise a break.
constexpr std::string_view kBreak = "\n\n";

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/// Paragraphs: text between runs of two or more line breaks, trimmed; empty ones dropped.
std::vector<std::string_view> paragraphsOf(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0, i = 0;
  auto push = [&](std::size_t end) {
    std::string_view p = text.substr(start, end - start);
    while (!p.empty() && isSpace(p.front()))
      p.remove_prefix(1);
    while (!p.empty() && isSpace(p.back()))
      p.remove_suffix(1);
    if (!p.empty())
      out.push_back(p);
  };
  while (i < text.size()) {
    if (text[i] == '\n' || text[i] == '\r') {
      std::size_t j = i, breaks = 0;
      while (j < text.size() &&
             (text[j] == '\n' || text[j] == '\r' || text[j] == ' ' || text[j] == '\t')) {
        // Only line feeds count, so "\r\n" is one break, and blanks in between do not end the run:
        // "a\n \nb" splits, "a\r\nb" does not.
        if (text[j] == '\n')
          ++breaks;
        ++j;
      }
      if (breaks >= 2) {
        push(i);
        start = j;
      }
      i = j;
    } else {
      ++i;
    }
  }
  push(text.size());
  return out;
}

Tokens tokenize(std::string_view text, bool paragraphs) {
  Tokens tokens;
  bool firstParagraph = true;
  for (std::string_view p : paragraphsOf(text)) {
    if (!firstParagraph)
      tokens.push_back(kBreak);
    firstParagraph = false;
    if (paragraphs) {
      tokens.push_back(p);
      continue;
    }
    std::size_t i = 0;
    while (i < p.size()) {
      while (i < p.size() && isSpace(p[i]))
        ++i;
      std::size_t j = i;
      while (j < p.size() && !isSpace(p[j]))
        ++j;
      if (j > i)
        tokens.push_back(p.substr(i, j - i));
      i = j;
    }
  }
  return tokens;
}

std::string joinTokens(const Tokens& tokens, std::size_t from, std::size_t count) {
  std::string out;
  for (std::size_t i = from; i < from + count; ++i) {
    const bool isBreak = tokens[i] == kBreak;
    if (i > from && !isBreak && tokens[i - 1] != kBreak)
      out += ' ';
    out += tokens[i];
  }
  return out;
}

std::size_t countWords(std::string_view text) {
  std::size_t words = 0;
  bool inWord = false;
  for (char c : text) {
    if (isSpace(c)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++words;
    }
  }
  return words;
}

} // namespace

std::vector<DiffRun> diffTokens(const Tokens& a, const Tokens& b) {
  ScriptBuilder out;
  std::vector<std::ptrdiff_t> vf, vb;
  diffRange(a, 0, static_cast<std::ptrdiff_t>(a.size()), b, 0,
            static_cast<std::ptrdiff_t>(b.size()), out, vf, vb);
  return out.take();
}

std::vector<DiffSegment> diffWords(std::string_view before, std::string_view after,
                                   bool paragraphMode) {
  Tokens a = tokenize(before, paragraphMode);
  Tokens b = tokenize(after, paragraphMode);
  // Both sides switch together, so that tokens of the same kind are compared.
  if (!paragraphMode && (a.size() > kWordDiffTokenLimit || b.size() > kWordDiffTokenLimit)) {
    a = tokenize(before, true);
    b = tokenize(after, true);
  }
  // Two texts without a single word also end here, as one equal segment with empty text.
  if (a == b)
    return {DiffSegment{DiffKind::Equal, joinTokens(a, 0, a.size())}};

  std::vector<DiffSegment> segments;
  std::size_t ia = 0, ib = 0;
  for (const DiffRun& run : diffTokens(a, b)) {
    switch (run.kind) {
    case DiffKind::Equal:
      segments.push_back({DiffKind::Equal, joinTokens(a, ia, run.count)});
      ia += run.count;
      ib += run.count;
      break;
    case DiffKind::Delete:
      segments.push_back({DiffKind::Delete, joinTokens(a, ia, run.count)});
      ia += run.count;
      break;
    case DiffKind::Insert:
      segments.push_back({DiffKind::Insert, joinTokens(b, ib, run.count)});
      ib += run.count;
      break;
    }
  }
  return segments;
}

DiffSummary summarizeDiff(const std::vector<DiffSegment>& segments) {
  DiffSummary summary;
  summary.unchanged = segments.size() == 1 && segments[0].kind == DiffKind::Equal;
  for (const auto& s : segments) {
    if (s.kind == DiffKind::Insert)
      summary.insertedWords += countWords(s.text);
    if (s.kind == DiffKind::Delete)
      summary.deletedWords += countWords(s.text);
  }
  return summary;
}

// Whether the stretch is first or last is for the caller to check. A text of 100 characters comes
// back whole; one of 101 becomes 40 + 7 + 40 = 87.
std::string shortenEqualStretch(std::string_view text) {
  // Counted in characters, not bytes, so a cut never splits a letter.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      starts.push_back(i);
  }
  if (starts.size() <= 100)
    return std::string(text);
  const std::size_t headEnd = starts[40];
  const std::size_t tailStart = starts[starts.size() - 40];
  return std::string(text.substr(0, headEnd)) + " [...] " + std::string(text.substr(tailStart));
}

} // namespace folio::content

namespace folio::content {

std::vector<DiffSegment> computeWordDiff(std::string_view oldText, std::string_view newText) {
  if (oldText == newText)
    return {DiffSegment{DiffKind::Equal, std::string(oldText)}};
  Tokens a = tokenize(oldText, false);
  Tokens b = tokenize(newText, false);
  if (a.size() > kWordDiffTokenLimit || b.size() > kWordDiffTokenLimit) {
    a = tokenize(oldText, true);
    b = tokenize(newText, true);
  }

  std::vector<DiffSegment> out;
  auto emit = [&](DiffKind kind, std::string_view token) {
    const bool isBreak = token == kBreak;
    // Joins words of one kind but leaves each break alone, so a word after a break starts a new
    // entry.
    if (!isBreak && !out.empty() && out.back().kind == kind && out.back().text != kBreak) {
      out.back().text += ' ';
      out.back().text += token;
    } else {
      out.push_back({kind, std::string(token)});
    }
  };
  // A changed stretch is gathered first so its deletions can be written before its insertions.
  std::vector<std::string_view> deleted, inserted;
  auto flushChange = [&] {
    for (auto t : deleted)
      emit(DiffKind::Delete, t);
    for (auto t : inserted)
      emit(DiffKind::Insert, t);
    deleted.clear();
    inserted.clear();
  };
  std::size_t ia = 0, ib = 0;
  for (const DiffRun& run : diffTokens(a, b)) {
    for (std::size_t k = 0; k < run.count; ++k) {
      switch (run.kind) {
      case DiffKind::Equal:
        // An equal token closes the changed stretch. Runs of Delete 1, Insert 1, Delete 1 before
        // it come out as both deletions, then the insertion.
        flushChange();
        emit(DiffKind::Equal, a[ia]);
        ++ia, ++ib;
        break;
      case DiffKind::Delete:
        deleted.push_back(a[ia++]);
        break;
      case DiffKind::Insert:
        inserted.push_back(b[ib++]);
        break;
      }
    }
  }
  // A change at the very end has no equal token after it to write it out.
  flushChange();
  // Texts that differ can still both have no tokens, such as "" and " "; the result then gets one
  // empty entry.
  if (out.empty())
    out.push_back({DiffKind::Equal, std::string()});
  return out;
}

} // namespace folio::content
