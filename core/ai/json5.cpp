/*
 * Recursive-descent parser that turns JSON text, strict or relaxed to JSON5, into an ordered JSON
 * value. Both entry points go through one reader, whose strict flag switches off the relaxed forms
 * at each place they could appear. The reader walks the text by byte position, decoding a code
 * point whenever it has to look ahead, and containers recurse through the value dispatcher with a
 * depth count. The first problem throws a private failure holding a byte position, which is caught
 * at the entry and returned as an error with line and column.
 */
#include "ai/json5.h"

#include "content/utf8.h"

#include <unicode/uchar.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace folio::ai {

namespace {

using OJson = nlohmann::ordered_json;

// The same limit as strict extraction: what walks the value later recurses.
constexpr int kMaxDepth = 512;
// Lies above U+10FFFF, so the end of input can't be confused with a decoded character, not even a
// NUL byte in the text.
constexpr char32_t kEnd = 0xFFFFFFFF;

// Ends a `//` comment. Strings are stricter about this: only an unescaped \n or \r stops them,
// while U+2028 and U+2029 may stand in them as they are.
bool isLineTerminator(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

bool isJson5Space(char32_t c) {
  if (c == '\t' || c == '\n' || c == 0x0B || c == 0x0C || c == '\r' || c == ' ' || c == 0xA0 ||
      c == 0x2028 || c == 0x2029 || c == 0xFEFF)
    return true;
  return c > 0x7F && u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// ASCII is settled without a Unicode lookup; beyond it, letters and letter numbers may open an
// unquoted key.
bool isIdStart(char32_t c) {
  if (c == '$' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
    return true;
  if (c < 0x80)
    return false;
  switch (u_charType(static_cast<UChar32>(c))) {
  case U_UPPERCASE_LETTER:
  case U_LOWERCASE_LETTER:
  case U_TITLECASE_LETTER:
  case U_MODIFIER_LETTER:
  case U_OTHER_LETTER:
  case U_LETTER_NUMBER:
    return true;
  default:
    return false;
  }
}

// Adds digits, combining marks, connector punctuation and the two zero-width joiners, which are
// allowed after the first character but not as the first.
bool isIdContinue(char32_t c) {
  if (isIdStart(c) || (c >= '0' && c <= '9') || c == 0x200C || c == 0x200D)
    return true;
  if (c < 0x80)
    return false;
  switch (u_charType(static_cast<UChar32>(c))) {
  case U_NON_SPACING_MARK:
  case U_COMBINING_SPACING_MARK:
  case U_DECIMAL_DIGIT_NUMBER:
  case U_CONNECTOR_PUNCTUATION:
    return true;
  default:
    return false;
  }
}

// Gives -1 for anything that is not a hex digit, the end marker included, so loops can use the
// sign as their stop test.
int hexValue(char32_t c) {
  if (c >= '0' && c <= '9')
    return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f')
    return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// `at` is a byte offset into the text; it becomes line and column only when the failure is caught.
struct Failure {
  std::size_t at;
  std::string what;
};

class Reader {
public:
  Reader(std::string_view text, bool strict) : s_(text), strict_(strict) {}

  // Exactly one value may stand in the text: after it only blanks (and comments, when relaxed) are
  // accepted, so `{} x` fails at the x.
  OJson document() {
    skipSpace();
    OJson v = value(0);
    skipSpace();
    if (pos_ < s_.size())
      fail(invalidHere());
    return v;
  }

  const std::string_view& text() const { return s_; }

private:
  /// The code point at the reading position and its length in bytes; ill-formed bytes read as
  /// U+FFFD one at a time, so any input can be walked.
  char32_t peek(std::size_t* len = nullptr, std::size_t at = std::string_view::npos) const {
    if (at == std::string_view::npos)
      at = pos_;
    if (at >= s_.size()) {
      if (len)
        *len = 0;
      return kEnd;
    }
    const auto b = static_cast<unsigned char>(s_[at]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, hence two bytes. 0 marks a byte
    // that can't start a character.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // The whole sequence is checked before decoding, so one cut off by the end of the text is
    // never read past its last byte.
    if (n == 0 || at + n > s_.size() || !content::utf8::isValid(s_.substr(at, n))) {
      if (len)
        *len = 1;
      return b < 0x80 ? b : 0xFFFD;
    }
    std::size_t i = at;
    const char32_t c = content::utf8::next(s_, i);
    if (len)
      *len = n;
    return c;
  }

  // At the end of input the length is 0, so the position stays put. Elsewhere a bare `++pos_` is
  // enough only because the character just seen was ASCII.
  char32_t take() {
    std::size_t len = 0;
    const char32_t c = peek(&len);
    pos_ += len;
    return c;
  }

  // Reports the current position, so callers that want to point at a later character move `pos_`
  // first.
  [[noreturn]] void fail(std::string what) { throw Failure{pos_, std::move(what)}; }

  std::string invalidHere() const {
    const char32_t c = peek();
    if (c == kEnd)
      return "invalid end of input";
    std::string shown;
    content::utf8::append(shown, c);
    return "invalid character '" + shown + "'";
  }

  void skipSpace() {
    // Strict JSON knows just these four blanks. A slash is left in place for the caller to refuse.
    if (strict_) {
      while (pos_ < s_.size() &&
             (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
        ++pos_;
      return;
    }
    for (;;) {
      std::size_t len = 0;
      const char32_t c = peek(&len);
      if (c == kEnd)
        return;
      if (isJson5Space(c)) {
        pos_ += len;
        continue;
      }
      if (c != '/')
        return;
      const char32_t n = peek(nullptr, pos_ + 1);
      if (n == '/') {
        pos_ += 2;
        // Stops before the line terminator, which the next turn of the outer loop skips as a
        // blank.
        while (pos_ < s_.size() && !isLineTerminator(peek()))
          take();
      } else if (n == '*') {
        const std::size_t close = s_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) {
          pos_ = s_.size();
          fail("invalid end of input");
        }
        pos_ = close + 2;
      } else {
        ++pos_;
        fail(invalidHere());
      }
    }
  }

  // Expects blanks to be skipped already. `depth` is the number of containers around this value;
  // each nested container passes one more, which bounds the recursion.
  OJson value(int depth) {
    if (depth > kMaxDepth)
      fail("too deeply nested");
    const char32_t c = peek();
    switch (c) {
    case '{':
      return object(depth + 1);
    case '[':
      return array(depth + 1);
    case '\'':
      if (strict_)
        fail(invalidHere());
      return OJson(string());
    case '"':
      return OJson(string());
    case 't':
      literal("true");
      return OJson(true);
    case 'f':
      literal("false");
      return OJson(false);
    case 'n':
      literal("null");
      return OJson(nullptr);
    default:
      if (c == '-' || isDigit(c) || (!strict_ && (c == '+' || c == '.' || c == 'I' || c == 'N')))
        return number();
      fail(invalidHere());
    }
  }

  void literal(std::string_view word) {
    for (char w : word) {
      if (peek() != static_cast<unsigned char>(w))
        fail(invalidHere());
      ++pos_;
    }
  }

  OJson number() {
    bool negative = false;
    if (peek() == '-' || (!strict_ && peek() == '+')) {
      negative = take() == '-';
    }
    // Refuses a lone minus, and also `-Infinity`, `-NaN` and `-.5`, before the relaxed branches
    // below can see them.
    if (strict_ && !isDigit(peek()))
      fail(invalidHere());
    const double sign = negative ? -1.0 : 1.0;
    if (peek() == 'I') {
      literal("Infinity");
      return OJson(sign * std::numeric_limits<double>::infinity());
    }
    if (peek() == 'N') {
      literal("NaN");
      return OJson(std::numeric_limits<double>::quiet_NaN());
    }
    const std::size_t start = pos_;
    if (!strict_ && peek() == '0' &&
        (peek(nullptr, pos_ + 1) == 'x' || peek(nullptr, pos_ + 1) == 'X')) {
      pos_ += 2;
      if (hexValue(peek()) < 0)
        fail(invalidHere());
      // The value is built twice: as a double that can grow without wrapping, and as an exact
      // integer used only if it fits.
      double value = 0;
      std::uint64_t exact = 0;
      bool fits = true;
      while (hexValue(peek()) >= 0) {
        const int d = hexValue(take());
        value = value * 16 + d;
        // Above this bound, multiplying by 16 would push out the top bits. `fits` then stays
        // false, and the double is returned.
        if (exact > (std::numeric_limits<std::uint64_t>::max() >> 4))
          fits = false;
        exact = exact * 16 + static_cast<std::uint64_t>(d);
      }
      if (fits && exact <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return OJson(negative ? -static_cast<std::int64_t>(exact)
                              : static_cast<std::int64_t>(exact));
      return OJson(sign * value);
    }
    bool integral = true;
    bool intDigits = false;
    // A leading zero must stand alone in the integer part: `0.5` passes, `012` fails at the 1.
    if (peek() == '0') {
      ++pos_;
      intDigits = true;
      if (isDigit(peek()))
        fail(invalidHere());
    } else {
      while (isDigit(peek())) {
        ++pos_;
        intDigits = true;
      }
    }
    if (peek() == '.') {
      integral = false;
      ++pos_;
      bool fracDigits = false;
      while (isDigit(peek())) {
        ++pos_;
        fracDigits = true;
      }
      // Relaxed input may leave out one side of the point, so `5.` and `.5` pass but `.` doesn't.
      // Strict input needs digits after it.
      if ((!intDigits && !fracDigits) || (strict_ && !fracDigits))
        fail(invalidHere());
    } else if (!intDigits) {
      fail(invalidHere());
    }
    if (peek() == 'e' || peek() == 'E') {
      integral = false;
      ++pos_;
      if (peek() == '+' || peek() == '-')
        ++pos_;
      if (!isDigit(peek()))
        fail(invalidHere());
      while (isDigit(peek()))
        ++pos_;
    }
    const std::string digits(s_.substr(start, pos_ - start));
    // Eighteen digits stay below 10^18 and so always fit a signed 64-bit integer, with no overflow
    // check needed. Longer integers become doubles.
    if (integral && digits.size() <= 18) {
      const long long v = std::strtoll(digits.c_str(), nullptr, 10);
      // An integer has no negative zero, so `-0` falls through and becomes the double -0.0.
      if (!(negative && v == 0))
        return OJson(negative ? -v : v);
    }
    return OJson(sign * std::strtod(digits.c_str(), nullptr));
  }

  unsigned hexDigits(int count) {
    unsigned v = 0;
    for (int k = 0; k < count; ++k) {
      const int d = hexValue(peek());
      if (d < 0)
        fail(invalidHere());
      ++pos_;
      v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
  }

  /// One escape after its backslash, appended to `out`; a line continuation adds nothing.
  void escape(std::string& out) {
    const char32_t c = peek();
    if (strict_ && c != '"' && c != '\\' && c != '/' && c != 'b' && c != 'f' && c != 'n' &&
        c != 'r' && c != 't' && c != 'u')
      fail(invalidHere());
    switch (c) {
    case 'b':
      ++pos_, out += '\b';
      return;
    case 'f':
      ++pos_, out += '\f';
      return;
    case 'n':
      ++pos_, out += '\n';
      return;
    case 'r':
      ++pos_, out += '\r';
      return;
    case 't':
      ++pos_, out += '\t';
      return;
    case 'v':
      ++pos_, out += '\v';
      return;
    case '0':
      ++pos_;
      if (isDigit(peek()))
        fail(invalidHere());
      out += '\0';
      return;
    case 'x':
      ++pos_;
      // The two digits are a code point, not a raw byte: `\xE9` adds the two UTF-8 bytes of
      // U+00E9.
      content::utf8::append(out, hexDigits(2));
      return;
    case 'u': {
      ++pos_;
      char32_t unit = hexDigits(4);
      // A high surrogate is joined with a low one escaped right after it: D83D and DE00 give
      // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      if (unit >= 0xD800 && unit <= 0xDBFF && peek() == '\\' && peek(nullptr, pos_ + 1) == 'u') {
        const std::size_t back = pos_;
        pos_ += 2;
        const char32_t low = hexDigits(4);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          content::utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          return;
        }
        pos_ = back;
      }
      // A lone surrogate has no UTF-8 form.
      if (unit >= 0xD800 && unit <= 0xDFFF)
        unit = 0xFFFD;
      content::utf8::append(out, unit);
      return;
    }
    // A backslash before CR LF swallows both, so the pair counts as one line continuation.
    case '\r':
      ++pos_;
      if (peek() == '\n')
        ++pos_;
      return;
    case '\n':
    case 0x2028:
    case 0x2029:
      take();
      return;
    case kEnd:
      fail(invalidHere());
    default:
      // Digits 1 to 9 are refused; any other character stands for itself, so `\'` gives a plain
      // quote.
      if (c >= '1' && c <= '9')
        fail(invalidHere());
      content::utf8::append(out, take());
    }
  }

  // Whichever quote opened the string must close it; the other kind is ordinary text. Plain
  // stretches are copied in one append, and only the byte that stops a run is looked at singly.
  std::string string() {
    const char32_t quote = take();
    std::string out;
    for (;;) {
      const std::size_t runStart = pos_;
      while (pos_ < s_.size()) {
        const char b = s_[pos_];
        const auto u = static_cast<unsigned char>(b);
        if (u >= 0x80) {
          // A well-formed character is copied with the run; anything else is read below.
          const std::size_t n = (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : (u >> 3) == 30 ? 4 : 0;
          if (n == 0 || pos_ + n > s_.size() || !content::utf8::isValid(s_.substr(pos_, n)))
            break;
          pos_ += n;
          continue;
        }
        if (b == '\\' || b == '\n' || b == '\r' || static_cast<char32_t>(b) == quote ||
            (strict_ && u < 0x20))
          break;
        ++pos_;
      }
      out.append(s_.substr(runStart, pos_ - runStart));
      const char32_t c = peek();
      if (c == quote) {
        ++pos_;
        return out;
      }
      if (c == kEnd || c == '\n' || c == '\r' || (strict_ && c < 0x20))
        fail(invalidHere());
      if (c == '\\') {
        ++pos_;
        escape(out);
        continue;
      }
      // Only an ill-formed byte gets here. It becomes U+FFFD and the reader moves on by one byte,
      // so the result stays valid UTF-8.
      content::utf8::append(out, take());
    }
  }

  // Reads an unquoted key, reached only in relaxed mode. It stops at the first character that
  // can't continue the name, and fails if there was none, as in `{,}`.
  std::string identifier() {
    std::string out;
    bool first = true;
    for (;;) {
      char32_t c = peek();
      std::size_t len = 0;
      if (c == '\\') {
        if (peek(nullptr, pos_ + 1) != 'u') {
          ++pos_;
          fail(invalidHere());
        }
        pos_ += 2;
        c = hexDigits(4);
        // An escaped character must meet the same rule as a literal one, so an escape can't bring
        // a blank or a colon into a key.
        if (!(first ? isIdStart(c) : isIdContinue(c)))
          fail("invalid identifier character");
        content::utf8::append(out, c);
        first = false;
        continue;
      }
      peek(&len);
      if (first ? !isIdStart(c) : !isIdContinue(c))
        break;
      pos_ += len;
      content::utf8::append(out, c);
      first = false;
    }
    if (first)
      fail(invalidHere());
    return out;
  }

  OJson object(int depth) {
    ++pos_;
    OJson obj = OJson::object();
    skipSpace();
    if (peek() == '}') {
      ++pos_;
      return obj;
    }
    for (;;) {
      const char32_t c = peek();
      if (strict_ && c != '"')
        fail(invalidHere());
      std::string key = (c == '"' || c == '\'') ? string() : identifier();
      skipSpace();
      if (peek() != ':')
        fail(invalidHere());
      ++pos_;
      skipSpace();
      // A repeated key keeps its first place and takes the later value: `{"a":1,"b":2,"a":3}`
      // gives a = 3, then b = 2.
      obj[key] = value(depth);
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        skipSpace();
        // One comma before the brace is accepted when relaxed. In strict mode the loop starts
        // again and fails, because the brace is not a double quote.
        if (!strict_ && peek() == '}') {
          ++pos_;
          return obj;
        }
        continue;
      }
      if (peek() == '}') {
        ++pos_;
        return obj;
      }
      fail(invalidHere());
    }
  }

  OJson array(int depth) {
    ++pos_;
    OJson arr = OJson::array();
    skipSpace();
    if (peek() == ']') {
      ++pos_;
      return arr;
    }
    for (;;) {
      // An element is required here, so `[,]` and `[1,,2]` fail at the comma instead of leaving a
      // hole.
      arr.push_back(value(depth));
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        skipSpace();
        if (!strict_ && peek() == ']') {
          ++pos_;
          return arr;
        }
        continue;
      }
      if (peek() == ']') {
        ++pos_;
        return arr;
      }
      fail(invalidHere());
    }
  }

  // A view, not a copy: the text must outlive the reader.
  std::string_view s_;
  std::size_t pos_ = 0;
  bool strict_ = false;
};

// Both numbers start at 1. UTF-8 continuation bytes are skipped, so a column is one code point: in
// "[1,\n x]" the x at byte 5 is 2:2.
std::string where(std::string_view text, std::size_t at) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

} // namespace

namespace {

// Each call makes its own reader, so no state is carried between parses. Just the reader's own
// failure becomes an error result; other exceptions, such as running out of memory, pass through.
Result<nlohmann::ordered_json> read(std::string_view text, bool strict) {
  Reader reader(text, strict);
  try {
    return reader.document();
  } catch (const Failure& f) {
    return Error{"parse_error", "The answer is not readable JSON.",
                 f.what + " at " + where(text, f.at)};
  }
}

} // namespace

// Accepts, for example, `{a: 'x', b: +.5,}`, which the strict form refuses with "invalid character
// 'a' at 1:2".
Result<nlohmann::ordered_json> parseJson5(std::string_view text) { return read(text, false); }

Result<nlohmann::ordered_json> parseStrictJson(std::string_view text) { return read(text, true); }

} // namespace folio::ai
