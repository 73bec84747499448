/*
 * Compiles a search into a PCRE2 pattern, runs it over UTF-8 text to get byte ranges, and builds
 * the text that replaces one of them. compile fills an Impl with the code, limits, JIT stack and
 * match data, and findAll and replacement then share that one set, including the ICU state that
 * tests grapheme edges. Edges are tested inside the engine through a callout where the pattern can
 * carry one, and after the match otherwise. replacement matches again at the range it is given,
 * because findAll hands out positions without groups. Subjects must already be valid UTF-8, as the
 * engine is told not to check them.
 */
#include "editing/find_pattern.h"

#include "content/utf8.h"
#include "editing/text_runs.h"

// Must come before the PCRE2 header: it makes the unsuffixed pcre2_ names stand for the 8-bit
// library, which reads the UTF-8 bytes used here.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace folio::editing {
namespace {

// Per attempt: enough for any sane pattern over a paragraph, small enough that a pattern that
// backtracks exponentially stops within milliseconds.
constexpr std::uint32_t kMatchLimit = 2'000'000;
constexpr std::uint32_t kDepthLimit = 200'000;
constexpr std::uint32_t kHeapLimitKiB = 16 * 1024;
constexpr std::size_t kJitStackMax = 1024 * 1024;

/// The code point ending just before byte `pos` (> 0) of valid UTF-8 `s`.
char32_t codePointBefore(std::string_view s, std::size_t pos) {
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
    --start;
  return content::utf8::next(s, start);
}

char32_t codePointAt(std::string_view s, std::size_t pos) { return content::utf8::next(s, pos); }

std::size_t nextCodePoint(std::string_view s, std::size_t pos) {
  // One past the size, not the size itself, so that findAll's loop, which still runs at from ==
  // size, comes to an end.
  if (pos >= s.size())
    return s.size() + 1;
  ++pos;
  while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
    ++pos;
  return pos;
}

/// Grapheme boundaries for one subject at a time: ICU's character break rules, asked only
/// where a match edge is not between two plain ASCII characters.
class GraphemeEdges {
public:
  bool isBoundary(std::string_view text, std::size_t pos) {
    if (pos == 0 || pos >= text.size())
      return true;
    const auto before = static_cast<unsigned char>(text[pos - 1]);
    const auto at = static_cast<unsigned char>(text[pos]);
    if (before < 0x80 && at < 0x80)
      return !(before == '\r' && at == '\n');
    if (!iterator_)
      return true; // no ICU data: every code point edge counts
    // Compares address and length, not content, so stepping through one subject sets the ICU text
    // once; forget covers a different text at the same address.
    if (text.data() != current_.data() || text.size() != current_.size()) {
      UErrorCode status = U_ZERO_ERROR;
      utext_ = utext_openUTF8(utext_, text.data(), static_cast<int64_t>(text.size()), &status);
      if (U_FAILURE(status))
        return true;
      iterator_->setText(utext_, status);
      if (U_FAILURE(status))
        return true;
      current_ = text;
    }
    return iterator_->isBoundary(static_cast<int32_t>(pos));
  }

  /// A new subject may reuse an old one's memory: the next edge sets the text again.
  void forget() { current_ = {}; }

  GraphemeEdges() {
    UErrorCode status = U_ZERO_ERROR;
    iterator_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
      iterator_.reset();
  }
  ~GraphemeEdges() {
    if (utext_)
      utext_close(utext_);
  }
  GraphemeEdges(const GraphemeEdges&) = delete;
  GraphemeEdges& operator=(const GraphemeEdges&) = delete;

private:
  std::unique_ptr<icu::BreakIterator> iterator_;
  UText* utext_ = nullptr;
  std::string_view current_;
};

struct EdgeCheck {
  bool wholeWord = false;
  GraphemeEdges graphemes;

  /// Whether [start, end) of `s` may be a match.
  bool accepts(std::string_view s, std::size_t start, std::size_t end) {
    // An empty range is refused, which in a callout sends the engine looking for another way to
    // match.
    if (end <= start)
      return false;
    if (wholeWord) {
      // Only an edge whose own character is a word character can fail: cat in cats ends with t
      // touching s and is refused, while a match that begins with a non-word character may follow
      // a letter.
      if (start > 0 && isWordCharacter(codePointAt(s, start)) &&
          isWordCharacter(codePointBefore(s, start))) {
        return false;
      }
      if (end < s.size() && isWordCharacter(codePointBefore(s, end)) &&
          isWordCharacter(codePointAt(s, end))) {
        return false;
      }
    }
    // NFC has no single code point for x with a combining acute, so a search for x there would end
    // inside a grapheme and is refused here.
    return graphemes.isBoundary(s, start) && graphemes.isBoundary(s, end);
  }
};

int edgeCallout(pcre2_callout_block* block, void* data) {
  if (block->callout_number != 1)
    return 0;
  auto* check = static_cast<EdgeCheck*>(data);
  const std::string_view subject(reinterpret_cast<const char*>(block->subject),
                                 block->subject_length);
  // Non-zero makes the engine backtrack and try the pattern's other ways to match here.
  return check->accepts(subject, block->start_match, block->current_position) ? 0 : 1;
}

std::string compileError(int code) {
  PCRE2_UCHAR buffer[256];
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
    return "The pattern is not valid.";
  return std::string(reinterpret_cast<const char*>(buffer));
}

pcre2_code* compileCode(const std::string& source, std::uint32_t flags, std::string& error) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                       flags, &code, &offset, nullptr);
  if (!compiled)
    error = compileError(code);
  return compiled;
}

icu::UnicodeString fromUtf8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

bool isAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

} // namespace

struct FindPattern::Impl {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  pcre2_match_data* data = nullptr;
  /// The edges are checked inside the engine (a callout at the end of the pattern), so an
  /// alternative that fails them gives way to one that passes; literal patterns have one
  /// length and are checked after the match.
  bool calloutChecksEdges = false;
  // Mutable because findAll and replacement are const yet reset and refill the ICU state; this,
  // like the shared match data, rules out two searches at once.
  mutable EdgeCheck edges;

  ~Impl() {
    if (data)
      pcre2_match_data_free(data);
    if (context)
      pcre2_match_context_free(context);
    if (jitStack)
      pcre2_jit_stack_free(jitStack);
    if (code)
      pcre2_code_free(code);
  }

  /// pcre2_match's answer for one attempt from `offset`.
  int match(std::string_view subject, std::size_t offset, std::uint32_t flags) const {
    // Skipping PCRE2's own UTF check saves a scan of the subject on each attempt, but then invalid
    // UTF-8, or an offset inside a code point, is undefined behaviour.
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset,
                       flags | PCRE2_NO_UTF_CHECK, data, context);
  }
};

FindPattern::~FindPattern() = default;

std::unique_ptr<FindPattern> FindPattern::compile(std::string_view text, const FindOptions& options,
                                                  std::string& error) {
  error.clear();
  if (text.empty()) {
    error = "The search is empty.";
    return nullptr;
  }
  if (!content::utf8::isValid(text)) {
    error = "The search is not valid text.";
    return nullptr;
  }
  std::unique_ptr<FindPattern> pattern(new FindPattern());
  pattern->text_ = toNfc(text);
  pattern->options_ = options;
  auto impl = std::make_unique<Impl>();
  impl->edges.wholeWord = options.wholeWord;

  std::uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if (!options.caseSensitive)
    flags |= PCRE2_CASELESS;
  if (!options.useRegex) {
    // A literal has no classes or \b for UCP to change (and PCRE2 refuses the pair); in UTF
    // mode caseless literals still fold by Unicode.
    impl->code = compileCode(pattern->text_, (flags & ~PCRE2_UCP) | PCRE2_LITERAL, error);
  } else {
    // The author's pattern alone decides whether it is valid and what the message says; the
    // wrapped form only adds the edge check.
    pcre2_code* plain = compileCode(pattern->text_, flags, error);
    if (!plain)
      return nullptr;
    std::string ignored;
    // The group keeps the callout behind the whole pattern: in a|b without it, only the b branch
    // would reach (?C1). With whole word on, cat|cats over cats first ends at 3, is refused, and
    // then matches 0 to 4.
    impl->code = compileCode("(?:" + pattern->text_ + ")(?C1)", flags, ignored);
    if (impl->code) {
      pcre2_code_free(plain);
      impl->calloutChecksEdges = true;
    } else {
      impl->code = plain; // a pattern the wrapper cannot hold (a trailing comment): post-check
    }
  }
  if (!impl->code)
    return nullptr;
  pcre2_jit_compile(impl->code, PCRE2_JIT_COMPLETE); // the interpreter runs when JIT cannot
  impl->context = pcre2_match_context_create(nullptr);
  impl->jitStack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
  if (!impl->context || !impl->jitStack) {
    error = "The pattern could not be prepared.";
    return nullptr;
  }
  pcre2_jit_stack_assign(impl->context, nullptr, impl->jitStack);
  pcre2_set_match_limit(impl->context, kMatchLimit);
  pcre2_set_depth_limit(impl->context, kDepthLimit);
  pcre2_set_heap_limit(impl->context, kHeapLimitKiB);
  // The callout keeps a raw pointer to edges, so Impl must stay at its address; moving the
  // unique_ptr does not move the object.
  pcre2_set_callout(impl->context, edgeCallout, &impl->edges);
  impl->data = pcre2_match_data_create_from_pattern(impl->code, nullptr);
  if (!impl->data) {
    error = "The pattern could not be prepared.";
    return nullptr;
  }
  pattern->impl_ = std::move(impl);
  return pattern;
}

SearchStatus FindPattern::findAll(std::string_view subject, std::vector<ByteRange>& out,
                                  Deadline deadline) const {
  Impl& impl = *impl_;
  impl.edges.graphemes.forget();
  std::size_t from = 0;
  int attempts = 0;
  while (from <= subject.size()) {
    // The clock is read on every 64th pass, with refused candidates counted too; within a single
    // attempt the match limit is what stops the engine.
    if ((++attempts & 0x3F) == 0 && std::chrono::steady_clock::now() > deadline)
      return SearchStatus::TooSlow;
    // The whole subject goes in with an offset rather than a tail, so lookbehind and word
    // boundaries see the text before from.
    const int rc = impl.match(subject, from, 0);
    if (rc == PCRE2_ERROR_NOMATCH)
      break;
    if (rc < 0)
      return SearchStatus::TooSlow; // match, depth or heap limit: never a partial count shown
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(impl.data);
    const std::size_t start = ovector[0];
    const std::size_t end = ovector[1];
    if (end <= start || end < from) {
      // Moves on by a code point so the same empty match is not found for ever; at the end of the
      // text this gives size + 1 and the loop stops.
      from = nextCodePoint(subject, std::max(start, from));
      continue;
    }
    if (!impl.calloutChecksEdges && !impl.edges.accepts(subject, start, end)) {
      // Restarts just after the refused start, not at its end: whole-word "a a" in "ba a a" is
      // refused at 1 to 4 and still found at 3 to 6, which overlaps it.
      from = nextCodePoint(subject, start);
      continue;
    }
    out.push_back({start, end});
    // Going on from the end keeps matches apart: aa in aaa is found once.
    from = end;
  }
  return SearchStatus::Ok;
}

std::string FindPattern::replacement(std::string_view subject, ByteRange match,
                                     std::string_view templ, bool preserveCase) const {
  std::string result;
  if (!options_.useRegex) {
    result = std::string(templ);
  } else {
    const Impl& impl = *impl_;
    impl.edges.graphemes.forget();
    // Matches again, held to the known start, to recover the groups; a failed attempt leaves
    // groups at 0, and each reference then expands to nothing.
    const int rc = impl.match(subject, match.start, PCRE2_ANCHORED);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(impl.data);
    const int groups = rc > 0 ? rc : 0;
    auto group = [&](int n) -> std::string_view {
      if (n < 0 || n >= groups || ovector[2 * n] == PCRE2_UNSET)
        return {};
      return subject.substr(ovector[2 * n], ovector[2 * n + 1] - ovector[2 * n]);
    };
    for (std::size_t i = 0; i < templ.size(); ++i) {
      const char c = templ[i];
      if (c != '$' || i + 1 >= templ.size()) {
        result += c;
        continue;
      }
      const char n = templ[i + 1];
      if (n == '$') {
        result += '$';
        ++i;
      } else if (n >= '1' && n <= '9') {
        // Takes a single digit, so $12 is group 1 followed by the character 2, and $0 is copied as
        // typed; ${0} gives the whole match.
        result += group(n - '0');
        ++i;
      } else if (n == '{') {
        const std::size_t close = templ.find('}', i + 2);
        if (close == std::string_view::npos) {
          result += c;
          continue;
        }
        const std::string name(templ.substr(i + 2, close - i - 2));
        int number = -1;
        // Three digits at most keep stoi in range; longer numbers go to the name lookup, which
        // finds nothing since group names cannot start with a digit.
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
            name.size() < 4) {
          number = std::stoi(name);
        } else if (!name.empty()) {
          number = pcre2_substring_number_from_name(impl.code,
                                                    reinterpret_cast<PCRE2_SPTR>(name.c_str()));
        }
        if (number < 0) {
          result += c; // not a group: the text stays as typed
          continue;
        }
        result += group(number);
        i = close;
      } else {
        result += c;
      }
    }
  }
  if (preserveCase)
    result = preserveCaseOf(subject.substr(match.start, match.end - match.start), result);
  return result;
}

std::string toNfc(std::string_view text) {
  if (isAscii(text))
    return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status))
    return std::string(text);
  const icu::UnicodeString source = fromUtf8(text);
  if (nfc->isNormalized(source, status) && U_SUCCESS(status))
    return std::string(text);
  // ICU calls do nothing when handed a failed status, so an error from isNormalized is cleared
  // before normalize.
  status = U_ZERO_ERROR;
  const icu::UnicodeString normal = nfc->normalize(source, status);
  return U_SUCCESS(status) ? toUtf8(normal) : std::string(text);
}

std::string preserveCaseOf(std::string_view match, std::string_view replacement) {
  const icu::Locale& root = icu::Locale::getRoot();
  const icu::UnicodeString m = fromUtf8(match);
  // toUpper and toLower change the string they are called on, hence the copies; the root locale
  // keeps Turkish and similar rules out.
  const icu::UnicodeString upper = icu::UnicodeString(m).toUpper(root);
  const icu::UnicodeString lower = icu::UnicodeString(m).toLower(root);
  const icu::UnicodeString r = fromUtf8(replacement);
  // Tested before the initial capital, so a match of a lone capital A turns "the" into "THE". The
  // second half keeps text without case, such as 123, out of this branch.
  if (m == upper && m != lower)
    return toUtf8(icu::UnicodeString(r).toUpper(root));
  if (m.isEmpty())
    return std::string(replacement);
  const int32_t firstLength = U16_LENGTH(m.char32At(0));
  const UChar32 first = m.char32At(0);
  const icu::UnicodeString rest = m.tempSubString(firstLength);
  // Cat with DOG gives Dog; CaT fails here since its rest is not lower case, and leaves the
  // replacement as typed.
  if ((u_isupper(first) || u_istitle(first)) && rest == icu::UnicodeString(rest).toLower(root)) {
    if (r.isEmpty())
      return std::string(replacement);
    const int32_t rFirst = U16_LENGTH(r.char32At(0));
    icu::UnicodeString head = r.tempSubString(0, rFirst);
    icu::UnicodeString tail = r.tempSubString(rFirst);
    return toUtf8(head.toUpper(root) + tail.toLower(root));
  }
  if (m == lower)
    return toUtf8(icu::UnicodeString(r).toLower(root));
  return std::string(replacement);
}

bool isGraphemeBoundary(std::string_view text, std::size_t pos) {
  GraphemeEdges edges;
  return edges.isBoundary(text, pos);
}

} // namespace folio::editing
