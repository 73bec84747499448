#include "export/word_check.h"

#include "content/text_diff.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>

namespace folio::exporting {

namespace {

struct Token {
  /// The comparable form.
  std::string key;
  /// The comparable form without apostrophes, for rejoining pieces.
  std::string bare;
  /// As written, for messages.
  std::string original;
  /// Characters (code points) of the original.
  std::size_t length = 0;
  bool rightToLeft = false;
  /// A line break lies between this word and the one before.
  bool lineBefore = false;
};

/// Every apostrophe and single quotation mark becomes U+0027, every double one U+0022, so
/// straight and typographic quotes compare equal.
char16_t foldQuote(char16_t c) {
  switch (c) {
  case u'\u2018':
  case u'\u2019':
  case u'\u201A':
  case u'\u201B':
  case u'\u02BC':
  case u'\u2032':
  case u'\uFF07':
    return u'\'';
  case u'\u201C':
  case u'\u201D':
  case u'\u201E':
  case u'\u201F':
  case u'\u2033':
  case u'\uFF02':
    return u'"';
  default:
    return c;
  }
}

bool isRightToLeft(UChar32 c) {
  const UCharDirection direction = u_charDirection(c);
  return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

/// The word break iterator is costly to build; each thread keeps one. Null only when ICU's
/// data is missing.
icu::BreakIterator* wordBreaks() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return iterator.get();
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  for (int32_t i = 0; i < source.length(); ++i) {
    const char16_t c = source.charAt(i);
    const char16_t folded = foldQuote(c);
    if (folded != c)
      source.setCharAt(i, folded);
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
  if (U_FAILURE(status))
    return tokens;

  icu::BreakIterator* iterator = wordBreaks();
  if (!iterator)
    return tokens;
  icu::BreakIterator& breaks = *iterator;
  breaks.setText(source);
  int32_t previousEnd = 0;
  for (int32_t start = breaks.first(), end = breaks.next(); end != icu::BreakIterator::DONE;
       start = end, end = breaks.next()) {
    if (breaks.getRuleStatus() < UBRK_WORD_NONE_LIMIT)
      continue;
    const icu::UnicodeString word = source.tempSubStringBetween(start, end);
    Token token;
    for (int32_t j = previousEnd; j < start && !token.lineBefore; ++j) {
      const char16_t c = source.charAt(j);
      token.lineBefore = c == u'\n' || c == u'\r' || c == u'\f' || c == u'\u2028';
    }
    previousEnd = end;
    word.toUTF8String(token.original);
    token.length = static_cast<std::size_t>(word.countChar32());
    token.rightToLeft = isRightToLeft(word.char32At(0));
    UErrorCode normalized = U_ZERO_ERROR;
    fold->normalize(word, normalized).toUTF8String(token.key);
    if (U_FAILURE(normalized) || token.key.empty())
      continue;
    if (token.rightToLeft) {
      // Readers give a ligature's letters in either order (lam-alef comes back as alef-lam), so
      // a right-to-left word compares by its letters, as its paragraph compares by its words.
      icu::UnicodeString folded = icu::UnicodeString::fromUTF8(token.key);
      std::vector<UChar32> letters;
      for (int32_t j = 0; j < folded.length(); j = folded.moveIndex32(j, 1))
        letters.push_back(folded.char32At(j));
      std::sort(letters.begin(), letters.end());
      icu::UnicodeString sorted;
      for (UChar32 letter : letters)
        sorted.append(letter);
      token.key.clear();
      sorted.toUTF8String(token.key);
    }
    std::remove_copy(token.key.begin(), token.key.end(), std::back_inserter(token.bare), '\'');
    tokens.push_back(std::move(token));
  }
  return tokens;
}

/// Right-to-left words align by position only; which word is which is settled per paragraph.
constexpr std::string_view kRightToLeft = "\x01";

std::string_view alignmentKey(const Token& token) {
  return token.rightToLeft ? kRightToLeft : std::string_view(token.key);
}

struct BookToken {
  Token token;
  std::size_t unit = 0;
  /// Paragraph number across the whole book.
  std::size_t paragraph = 0;
};

/// Two neighbouring pieces of output may be one book word when print set them apart: a line
/// end between them (a hyphenated or wrapped word), or one of them a letter or two (a drop cap,
/// or letter spacing read back as spaces in uneven places: "PA RT").
bool joinable(const Token& left, const Token& right) {
  return right.lineBefore || left.length <= 2 || right.length <= 2;
}

constexpr std::size_t kMaxPieces = 24;
/// How far past a line end the rest of a word broken across pages may sit (running head and
/// page number between).
constexpr std::size_t kPageTurnReach = 12;

constexpr std::size_t kMendableHunk = 4'000'000;
/// Pins of the alignment are runs of this many words.
constexpr std::size_t kGram = 4;
/// Equal stretches up to this many words long join the hunks on either side for mending.
constexpr std::size_t kBridge = 4;

class HunkMatcher {
public:
  /// `anchored[k]`: output word k was paired by the diff with a book word. A book word may
  /// take it, but may not skip past it to pieces further on: that would be reordering.
  HunkMatcher(const std::vector<Token>& output, const std::vector<bool>& anchored, std::size_t from,
              std::size_t to)
      : output_(output), anchored_(anchored), next_(from), end_(to) {}

  /// How many of the book words from `at` (up to `end`) the pieces at or after the current
  /// position make up, consuming those pieces; 0 when the word at `at` is not found.
  std::size_t match(const std::vector<BookToken>& book, std::size_t at, std::size_t end) {
    const std::string& key = book[at].token.bare;
    for (std::size_t k = next_; k < end_; ++k) {
      if (const std::size_t used = piecesFrom(k, key); used > 0) {
        next_ = k + used;
        return 1;
      }
      if (brokenAcrossPage(k, key))
        return 1;
      if (const std::size_t words = wordsInPiece(k, book, at, end); words > 0) {
        next_ = k + 1;
        return words;
      }
      if (anchored_[k])
        return 0;
    }
    return 0;
  }

private:
  // Pieces compare without apostrophes: a drop cap sets "O" apart from "'clock", and the
  // apostrophe then starts no word of its own.
  std::size_t piecesFrom(std::size_t k, const std::string& key) const {
    std::string joined;
    for (std::size_t n = 0; n < kMaxPieces && k + n < end_; ++n) {
      const Token& piece = output_[k + n];
      if (n > 0 && (!joinable(output_[k + n - 1], piece) || anchored_[k + n]))
        return 0;
      joined += piece.bare;
      if (joined.size() > key.size() || key.compare(0, joined.size(), joined) != 0)
        return 0;
      if (joined.size() == key.size())
        return n + 1;
    }
    return 0;
  }

  /// "foo-" at the foot of one page, "bar" after the next page's head.
  bool brokenAcrossPage(std::size_t k, const std::string& key) {
    const std::string& head = output_[k].bare;
    if (head.size() >= key.size() || key.compare(0, head.size(), head) != 0)
      return false;
    for (std::size_t j = k + 1; j < end_ && j <= k + kPageTurnReach && !anchored_[j]; ++j) {
      const Token& rest = output_[j];
      if (rest.lineBefore && head.size() + rest.bare.size() == key.size() &&
          key.compare(head.size(), std::string::npos, rest.bare) == 0) {
        next_ = j + 1;
        return true;
      }
    }
    return false;
  }

  /// A reader that rejoins a compound broken at its hyphen ("well-" and "known" read back as
  /// "wellknown") makes one piece of several book words.
  std::size_t wordsInPiece(std::size_t k, const std::vector<BookToken>& book, std::size_t at,
                           std::size_t end) const {
    const std::string& piece = output_[k].bare;
    std::string joined = book[at].token.bare;
    for (std::size_t n = 1; n < kMaxPieces && at + n < end; ++n) {
      if (joined.size() >= piece.size() || piece.compare(0, joined.size(), joined) != 0)
        return 0;
      joined += book[at + n].token.bare;
      if (joined == piece)
        return n + 1;
    }
    return 0;
  }

  const std::vector<Token>& output_;
  const std::vector<bool>& anchored_;
  std::size_t next_;
  std::size_t end_;
};

std::string joinOriginals(const std::vector<BookToken>& book, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from)
      out += ' ';
    out += book[i].token.original;
  }
  return out;
}

/// Runs of `count` words seen together, as one hashable value.
std::uint64_t gramHash(const std::vector<std::string_view>& words, std::size_t at) {
  std::uint64_t hash = 1469598103934665603ull;
  for (std::size_t i = at; i < at + kGram; ++i) {
    for (char c : words[i])
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    hash = (hash ^ 0xFFu) * 1099511628211ull;
  }
  return hash;
}

/// The diff of `a` against `b`, pinned first at runs of words that occur once on each side
/// (their longest common order), then by the O(ND) diff between the pins. A book that lost
/// most of its text would otherwise cost the diff time in proportion to length times loss.
std::vector<content::DiffRun> anchoredDiff(const std::vector<std::string_view>& a,
                                           const std::vector<std::string_view>& b) {
  struct Seen {
    std::size_t inA = 0, inB = 0, atA = 0, atB = 0;
  };
  std::unordered_map<std::uint64_t, Seen> grams;
  if (a.size() >= kGram && b.size() >= kGram) {
    grams.reserve(a.size() + b.size());
    for (std::size_t i = 0; i + kGram <= a.size(); ++i) {
      Seen& seen = grams[gramHash(a, i)];
      ++seen.inA;
      seen.atA = i;
    }
    for (std::size_t j = 0; j + kGram <= b.size(); ++j) {
      auto found = grams.find(gramHash(b, j));
      if (found != grams.end()) {
        ++found->second.inB;
        found->second.atB = j;
      }
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> unique;
  for (const auto& [hash, seen] : grams) {
    if (seen.inA == 1 && seen.inB == 1 &&
        std::equal(a.begin() + static_cast<std::ptrdiff_t>(seen.atA),
                   a.begin() + static_cast<std::ptrdiff_t>(seen.atA + kGram),
                   b.begin() + static_cast<std::ptrdiff_t>(seen.atB)))
      unique.emplace_back(seen.atA, seen.atB);
  }
  std::sort(unique.begin(), unique.end());
  // Longest chain increasing on both sides (patience sorting).
  std::vector<std::size_t> tails, previous(unique.size(), SIZE_MAX);
  for (std::size_t i = 0; i < unique.size(); ++i) {
    auto at = std::lower_bound(
        tails.begin(), tails.end(), unique[i].second,
        [&](std::size_t t, std::size_t value) { return unique[t].second < value; });
    if (at != tails.begin())
      previous[i] = *(at - 1);
    if (at == tails.end())
      tails.push_back(i);
    else
      *at = i;
  }
  std::vector<std::pair<std::size_t, std::size_t>> pins;
  for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i])
    pins.push_back(unique[i]);
  std::reverse(pins.begin(), pins.end());

  std::vector<content::DiffRun> runs;
  auto add = [&runs](content::DiffKind kind, std::size_t count) {
    if (count == 0)
      return;
    if (!runs.empty() && runs.back().kind == kind)
      runs.back().count += count;
    else
      runs.push_back({kind, count});
  };
  std::size_t ia = 0, ib = 0;
  auto between = [&](std::size_t aTo, std::size_t bTo) {
    const std::vector<std::string_view> subA(a.begin() + static_cast<std::ptrdiff_t>(ia),
                                             a.begin() + static_cast<std::ptrdiff_t>(aTo));
    const std::vector<std::string_view> subB(b.begin() + static_cast<std::ptrdiff_t>(ib),
                                             b.begin() + static_cast<std::ptrdiff_t>(bTo));
    for (const content::DiffRun& run : content::diffTokens(subA, subB))
      add(run.kind, run.count);
    ia = aTo;
    ib = bTo;
  };
  for (const auto& [pa, pb] : pins) {
    if (pa < ia || pb < ib)
      continue; // overlaps the pin before
    between(pa, pb);
    add(content::DiffKind::Equal, kGram);
    ia += kGram;
    ib += kGram;
  }
  between(a.size(), b.size());
  return runs;
}

} // namespace

std::vector<std::string> comparableWords(std::string_view text) {
  std::vector<std::string> words;
  for (Token& token : tokenize(text))
    words.push_back(std::move(token.key));
  return words;
}

WordCheck checkWords(const std::vector<WordUnit>& units, std::string_view exported) {
  std::vector<BookToken> book;
  std::size_t paragraph = 0;
  for (std::size_t u = 0; u < units.size(); ++u) {
    for (const std::string& text : units[u].paragraphs) {
      for (Token& token : tokenize(text))
        book.push_back({std::move(token), u, paragraph});
      ++paragraph;
    }
  }
  const std::vector<Token> output = tokenize(exported);

  std::vector<std::string_view> a, b;
  a.reserve(book.size());
  b.reserve(output.size());
  for (const BookToken& t : book)
    a.push_back(alignmentKey(t.token));
  for (const Token& t : output)
    b.push_back(alignmentKey(t));

  // The edit script as spans: equal stretches and hunks (every run between two equal ones).
  struct Span {
    bool equal;
    std::size_t aFrom, aTo, bFrom, bTo;
  };
  std::vector<Span> spans;
  std::size_t ia = 0, ib = 0;
  for (const content::DiffRun& run : anchoredDiff(a, b)) {
    const bool equal = run.kind == content::DiffKind::Equal;
    if (spans.empty() || spans.back().equal || equal)
      spans.push_back({equal, ia, ia, ib, ib});
    ia += run.kind == content::DiffKind::Insert ? 0 : run.count;
    ib += run.kind == content::DiffKind::Delete ? 0 : run.count;
    spans.back().aTo = ia;
    spans.back().bTo = ib;
  }

  std::vector<bool> anchored(output.size(), false);
  for (const Span& span : spans) {
    if (span.equal)
      std::fill(anchored.begin() + static_cast<std::ptrdiff_t>(span.bFrom),
                anchored.begin() + static_cast<std::ptrdiff_t>(span.bTo), true);
  }

  std::vector<bool> lost(book.size(), false);
  // Settled by rejoining rather than by position, so not compared again as a multiset.
  std::vector<bool> settled(book.size(), false);
  // Paragraph → the right-to-left words of the output that took its positions.
  std::map<std::size_t, std::map<std::string, std::size_t>> rightToLeftSeen;
  for (std::size_t s = 0; s < spans.size();) {
    if (spans[s].equal) {
      for (std::size_t i = spans[s].aFrom, j = spans[s].bFrom; i < spans[s].aTo; ++i, ++j) {
        if (book[i].token.rightToLeft)
          ++rightToLeftSeen[book[i].paragraph][output[j].key];
      }
      ++s;
      continue;
    }
    // Hunks a few equal words apart may need mending together: a drop-cap letter set apart,
    // for one, can let the diff pair the rest of its word with the next word and leave that
    // one over in the next hunk. Each hunk alone is tried first; the window as a whole only
    // when it loses fewer words.
    std::size_t last = s;
    while (last + 2 < spans.size() && spans[last + 1].aTo - spans[last + 1].aFrom <= kBridge)
      last += 2;
    // The words of `range` the output pieces in it leave unmatched, written into `into`.
    auto mend = [&](const Span& range, std::vector<bool>& into) {
      // Rejoining looks at every output piece for every book word; past this size the hunk is
      // a wholesale loss, not a broken word, and is taken as lost.
      const bool mendable = (range.aTo - range.aFrom) * (range.bTo - range.bFrom) <= kMendableHunk;
      HunkMatcher matcher(output, anchored, range.bFrom, range.bTo);
      std::size_t missed = 0;
      for (std::size_t i = range.aFrom; i < range.aTo;) {
        const std::size_t used = mendable ? matcher.match(book, i, range.aTo) : 0;
        for (std::size_t n = 0; n < std::max<std::size_t>(used, 1); ++n)
          into[i - spans[s].aFrom + n] = used == 0;
        missed += used == 0 ? 1 : 0;
        i += std::max<std::size_t>(used, 1);
      }
      return missed;
    };
    const std::size_t aFrom = spans[s].aFrom, aTo = spans[last].aTo;
    std::vector<bool> alone(aTo - aFrom, false), together(aTo - aFrom, false);
    std::size_t missedAlone = 0;
    for (std::size_t h = s; h <= last; h += 2)
      missedAlone += mend(spans[h], alone);
    const bool merge =
        last > s && missedAlone > 0 &&
        mend(Span{false, aFrom, aTo, spans[s].bFrom, spans[last].bTo}, together) < missedAlone;
    for (std::size_t h = s; h <= last; ++h) {
      const Span& span = spans[h];
      for (std::size_t i = span.aFrom, j = span.bFrom; i < span.aTo; ++i, ++j) {
        if (span.equal && !merge) {
          if (book[i].token.rightToLeft)
            ++rightToLeftSeen[book[i].paragraph][output[j].key];
          continue;
        }
        lost[i] = (merge ? together : alone)[i - aFrom];
        settled[i] = true;
      }
    }
    s = last + 1;
  }
  for (std::size_t i = 0; i < book.size(); ++i) {
    if (!book[i].token.rightToLeft || settled[i])
      continue;
    auto& seen = rightToLeftSeen[book[i].paragraph];
    auto found = seen.find(book[i].token.key);
    if (found != seen.end() && found->second > 0) {
      --found->second;
    } else {
      lost[i] = true;
    }
  }

  WordCheck check;
  check.bookWords = book.size();
  for (std::size_t i = 0; i < book.size();) {
    if (!lost[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < book.size() && lost[end] && book[end].unit == book[i].unit)
      ++end;
    WordLoss loss;
    loss.unit = units[book[i].unit].name;
    loss.count = end - i;
    loss.words = joinOriginals(book, i, std::min(book.size(), i + 10));
    const std::size_t before = i >= 10 ? i - 10 : 0;
    const std::size_t after = std::min(book.size(), end + 10);
    loss.context = joinOriginals(book, before, i);
    loss.context += (loss.context.empty() ? "[" : " [") + joinOriginals(book, i, end) + "]";
    if (end < after)
      loss.context += " " + joinOriginals(book, end, after);
    check.missing += loss.count;
    check.losses.push_back(std::move(loss));
    i = end;
  }
  return check;
}

std::string describeWordCheck(const WordCheck& check, std::string_view format) {
  if (check.complete())
    return fmt::format("Every one of the book's {} words is in the {}.", check.bookWords, format);
  const WordLoss& first = check.losses.front();
  return fmt::format("The {} is missing {} of the book's {} words. First missing, in \"{}\": "
                     "\"{}\". The file was written.",
                     format, check.missing, check.bookWords, first.unit, first.words);
}

} // namespace folio::exporting
