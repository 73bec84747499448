/*
 * Recovers a JSON object or array from a language model's answer that may be wrapped in prose,
 * fenced or slightly malformed. The text is first cleaned, then passed through strategies of
 * growing liberty: strict parse, fenced block, bracket span, textual repair, swapped closers,
 * ASCII-only text and finally a JSON5 reader. The first to yield an object or array wins. Attempts
 * carries the parsed value and files each parse error under its label in the diagnostics, so a
 * failure can be explained afterwards. The cleaning and repair passes return new strings and keep
 * no state; the warning sink is the one global.
 */
#include "ai/extraction.h"

#include "ai/json5.h"
#include "content/utf8.h"

#include <atomic>
#include <cstdio>

namespace folio::ai {

namespace {

using OJson = nlohmann::ordered_json;

void stderrWarning(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

// Atomic so that the sink can be replaced while another thread is writing a warning.
std::atomic<WarningSink> gWarningSink{&stderrWarning};

bool isFormatCharacter(char32_t c) {
  return c == 0x00AD || (c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F ||
         c == 0x08E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         c == 0x2028 || c == 0x2029;
}

/// The white space of the trim the page's strings use.
bool isTrimSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::string_view trimmed(std::string_view s) {
  // Every character that can be trimmed here is ASCII once the text has been cleaned, except
  // the wide spaces, which are decoded.
  std::size_t b = 0;
  while (b < s.size()) {
    std::size_t i = b;
    if (!isTrimSpace(content::utf8::next(s, i)))
      break;
    b = i;
  }
  std::size_t e = s.size();
  // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a wide space is tested
  // whole: U+3000 is E3 80 80 and takes two steps back.
  while (e > b) {
    std::size_t start = e - 1;
    while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    std::size_t i = start;
    if (!isTrimSpace(content::utf8::next(s, i)))
      break;
    e = start;
  }
  return s.substr(b, e - b);
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

class Attempts {
public:
  explicit Attempts(ExtractionDiagnostics& d) : d_(d) {}

  /// Strict JSON; only an object or an array counts. The reader refuses values nested more
  /// than 512 levels deep, which whatever walks the value later could not handle.
  bool parse(std::string_view text, const std::string& label) {
    auto v = parseStrictJson(text);
    if (!v) {
      record(label, v.error().detail);
      return false;
    }
    // A bare number, string, boolean or null is valid JSON but no answer. It fails without an
    // entry in the errors.
    if (!v.value().is_object() && !v.value().is_array())
      return false;
    result = std::move(v.value());
    return true;
  }

  // Keeps one message per label, in order of first appearance; a later failure under the same
  // label replaces the text.
  void record(const std::string& label, std::string message) {
    for (auto& [l, m] : d_.errors) {
      if (l == label) {
        m = std::move(message);
        return;
      }
    }
    d_.errors.emplace_back(label, std::move(message));
  }

  /// The brace rule: the outermost list when it encloses the first object, else the span from
  /// the first "{" to the last "}", else the outermost list.
  bool brace(std::string_view text, const std::string& label) {
    const std::size_t firstObj = text.find('{');
    const std::size_t lastObj = text.rfind('}');
    if (firstObj != std::string_view::npos && lastObj != std::string_view::npos &&
        lastObj > firstObj) {
      const std::size_t firstArr = text.find('[');
      // The list comes first because the object span of [{"a":1},{"b":2}] would be
      // {"a":1},{"b":2}, which is not JSON. If the list does not parse, as in [note] {"a":1}, the
      // object span is still tried.
      if (firstArr != std::string_view::npos && firstArr < firstObj) {
        const std::size_t lastArr = text.rfind(']');
        if (lastArr != std::string_view::npos && lastArr > firstArr &&
            parse(text.substr(firstArr, lastArr - firstArr + 1), label + "-arr"))
          return true;
      }
      return parse(text.substr(firstObj, lastObj - firstObj + 1), label);
    }
    const std::size_t firstArr = text.find('[');
    const std::size_t lastArr = text.rfind(']');
    if (firstArr != std::string_view::npos && lastArr != std::string_view::npos &&
        lastArr > firstArr)
      return parse(text.substr(firstArr, lastArr - firstArr + 1), label + "-arr");
    return false;
  }

  OJson result;

private:
  ExtractionDiagnostics& d_;
};

/// The inner text of the first fenced block (from the first three backticks, past an optional
/// "json" tag and white space, to the last three backticks), trimmed; none without a fence.
std::optional<std::string_view> fencedInner(std::string_view text) {
  const std::size_t open = text.find("```");
  if (open == std::string_view::npos)
    return std::nullopt;
  std::size_t p = open + 3;
  // Only a lower-case tag is skipped. Another tag stays in the inner text, where the strict parse
  // fails and the brace step cuts it away.
  if (text.substr(p, 4) == "json")
    p += 4;
  while (p < text.size() && isAsciiSpace(text[p]))
    ++p;
  const std::size_t close = text.rfind("```");
  // With a single fence, rfind finds the opening one again, which lies before `p`, so an unclosed
  // block counts as no fence.
  if (close == std::string_view::npos || close < p)
    return std::nullopt;
  return trimmed(text.substr(p, close - p));
}

bool fenceAttempts(Attempts& a, std::string_view text, const std::string& prefix) {
  const auto inner = fencedInner(text);
  if (!inner)
    return false;
  return a.parse(*inner, prefix + "fence") || a.brace(*inner, prefix + "fence-brace");
}

void appendUnicodeEscape(std::string& out, unsigned unit) {
  static const char* hex = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += hex[(unit >> shift) & 0xF];
}

void appendUtf16Escapes(std::string& out, char32_t cp) {
  if (cp >= 0x10000) {
    const char32_t v = cp - 0x10000;
    appendUnicodeEscape(out, 0xD800 + (v >> 10));
    appendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
  } else {
    appendUnicodeEscape(out, cp);
  }
}

// Expects the first byte of a character; a continuation byte would count as 4.
std::size_t utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
}

// Repairs only from the first "{" to the last "}", leaving prose around it alone. Escapes are
// fixed first because the two later passes step over a backslash together with the character after
// it. A backslash before a raw line break, for instance, is dropped first, so the break itself can
// then become \n.
std::string repairSpan(std::string_view text) {
  const std::size_t first = text.find('{');
  const std::size_t last = text.rfind('}');
  if (first == std::string_view::npos || last == std::string_view::npos || last < first)
    return std::string(text);
  std::string span = removeTrailingCommas(text.substr(first, last - first + 1));
  span = fixInvalidEscapes(span);
  span = escapeControlCharacters(span);
  span = escapeInteriorQuotes(span);
  std::string out;
  out.reserve(text.size() + span.size() - (last - first + 1));
  out.append(text.substr(0, first));
  out += span;
  out.append(text.substr(last + 1));
  return out;
}

char swapped(char c) { return c == ']' ? '}' : ']'; }

/// The end of the run from `i` holding no byte `special` cares about; the passes copy such runs
/// whole instead of byte by byte.
template <class Special> std::size_t plainEnd(std::string_view t, std::size_t i, Special special) {
  // Returns `i` itself when that byte is already special, which tells the callers to handle it
  // singly.
  while (i < t.size() && !special(static_cast<unsigned char>(t[i])))
    ++i;
  return i;
}

bool quoteOrBackslash(unsigned char c) { return c == '"' || c == '\\'; }

/// Copies `text`, handing each byte inside a JSON string that `special` picks to `inString`.
/// It appends what stands for that byte (it may take more bytes by moving `i` on) and answers
/// whether the string closed there. Everything else is copied as it is, in runs.
template <class Special, class InString>
std::string rewriteStrings(std::string_view text, std::size_t extra, Special special,
                           InString inString) {
  std::string out;
  out.reserve(text.size() + extra);
  bool in = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Outside strings only a quote ends a run. Inside, `special` decides, so it must pick the
    // quote too, or the string would never close.
    if (const std::size_t end = in ? plainEnd(text, i, special)
                                   : plainEnd(text, i, [](unsigned char b) { return b == '"'; });
        end > i) {
      out.append(text.substr(i, end - i));
      // One short of the end, because the loop's increment moves on to the special byte.
      i = end - 1;
      continue;
    }
    const char c = text[i];
    if (!in) {
      out += c;
      in = c == '"';
      continue;
    }
    in = !inString(text, i, out);
  }
  return out;
}

} // namespace

// A null sink restores the one that writes to stderr.
void setAIWarningSink(WarningSink sink) { gWarningSink.store(sink ? sink : &stderrWarning); }
void aiWarning(std::string_view text) { gWarningSink.load()(text); }

OJson ExtractionDiagnostics::toJson() const {
  OJson errs = OJson::object();
  for (const auto& [label, message] : errors)
    errs[label] = message;
  OJson structural = nullptr;
  if (structural_error)
    structural = OJson{{"error", structural_error->error}, {"pos", structural_error->pos}};
  return OJson{{"strategies_tried", strategies_tried}, {"errors", std::move(errs)},
               {"response_length", response_length},   {"structural_error", std::move(structural)},
               {"repair_changed", repair_changed},     {"nuclear_changed", nuclear_changed}};
}

// Counts positions as UTF-16 does: continuation bytes add nothing, and a four-byte character adds
// two units. In "é😀x" the x is at byte 6 but at unit 3.
std::size_t utf16Offset(std::string_view text, std::size_t byteOffset) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < byteOffset && i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80)
      units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string cleanResponseText(std::string_view raw) {
  std::string sanitized;
  if (!content::utf8::isValid(raw)) {
    // `raw` is pointed at this copy, so `sanitized` has to live as long as the loop reads from it.
    sanitized = content::utf8::sanitize(raw);
    raw = sanitized;
  }
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    // Answers are mostly ASCII: copy each run at once.
    std::size_t run = i;
    while (run < raw.size() && static_cast<unsigned char>(raw[run]) < 0x80)
      ++run;
    out.append(raw.data() + i, run - i);
    i = run;
    if (i >= raw.size())
      break;
    const std::size_t start = i;
    const char32_t c = content::utf8::next(raw, i);
    // Invisible characters are dropped, not replaced, since a byte order mark or zero-width space
    // between tokens would make the strict parse fail.
    if (isFormatCharacter(c))
      continue;
    switch (c) {
    case 0x00A0:
      out += ' ';
      break;
    // Typographic quotes become straight ones wherever they stand, so they can serve as JSON
    // delimiters. Inside a string this can leave bare quotes: he said “hi” now turns into he said
    // "hi" now, which escapeInteriorQuotes later escapes.
    case 0x201C:
    case 0x201D:
    case 0x201F:
    case 0x2033:
    case 0x2036:
      out += '"';
      break;
    case 0x2018:
    case 0x2019:
    case 0x201B:
    case 0x2032:
    case 0x2035:
      out += '\'';
      break;
    default:
      out.append(raw.data() + start, i - start);
    }
  }
  const std::string_view t = trimmed(out);
  if (t.size() == out.size())
    return out;
  return std::string(t);
}

// Finds the first closer that does not fit, or else the innermost opener left unclosed. In
// {"a":[1} the "}" at 7 meets the "[" at 5 and is reported. The returned offset is in bytes, for
// indexing, while positions in the message are in UTF-16 units. Scanning by byte works because
// quotes and brackets never occur inside a multi-byte UTF-8 character.
std::optional<BracketScan> findBracketProblem(std::string_view text) {
  std::vector<std::size_t> open;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      open.push_back(i);
    } else if (c == '}' || c == ']') {
      if (open.empty())
        return BracketScan{std::string("Unexpected '") + c + "' with no matching opener", i};
      const char opener = text[open.back()];
      const char expected = opener == '{' ? '}' : ']';
      if (c != expected)
        return BracketScan{std::string("Mismatched closer: found '") + c + "' but expected '" +
                               expected + "' to close '" + opener + "' at " +
                               std::to_string(utf16Offset(text, open.back())),
                           i};
      open.pop_back();
    }
  }
  if (open.empty())
    return std::nullopt;
  return BracketScan{std::string("Unclosed '") + text[open.back()] + "' opened at position " +
                         std::to_string(utf16Offset(text, open.back())),
                     open.back()};
}

std::string removeTrailingCommas(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t comma = text.find(',', i);
    if (comma == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, comma - i));
    i = comma;
    if (text[i] == ',') {
      std::size_t j = i + 1;
      while (j < text.size() && isAsciiSpace(text[j]))
        ++j;
      if (j < text.size() && (text[j] == '}' || text[j] == ']')) {
        // Drops the comma and the white space after it; the loop's increment then lands on the
        // bracket. [1, 2, ] becomes [1, 2].
        i = j - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string fixInvalidEscapes(std::string_view text) {
  return rewriteStrings(text, 0, quoteOrBackslash,
                        [](std::string_view t, std::size_t& i, std::string& out) {
                          const char c = t[i];
                          if (c == '"') {
                            out += c;
                            return true;
                          }
                          // A backslash at the very end is dropped.
                          if (i + 1 >= t.size())
                            return false;
                          const char n = t[i + 1];
                          switch (n) {
                          case '"':
                          case '\\':
                          case '/':
                          case 'b':
                          case 'f':
                          case 'n':
                          case 'r':
                          case 't':
                            out += c;
                            out += n;
                            ++i;
                            break;
                          case 'u': {
                            // Takes up to four characters after the u without checking that they
                            // are hex digits. The test above ensures i + 2 is within the size, so
                            // the subtraction cannot wrap.
                            const std::size_t take = std::min<std::size_t>(4, t.size() - (i + 2));
                            out.append(t.substr(i, 2 + take));
                            i += 1 + take;
                            break;
                          }
                          default:
                            // The backslash goes; the character after it is read as usual.
                            break;
                          }
                          return false;
                        });
}

std::string escapeControlCharacters(std::string_view text) {
  // 0xE2 is picked as the lead byte of U+2028 and U+2029 (E2 80 A8 and E2 80 A9). Other characters
  // that start with it fall through to the last branch and are copied unchanged.
  return rewriteStrings(
      text, 0, [](unsigned char b) { return b == '"' || b == '\\' || b < 0x20 || b == 0xE2; },
      [](std::string_view t, std::size_t& i, std::string& out) {
        const char c = t[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
          // The escaped character is copied with all its bytes, so it is not split; at the end of
          // the text there is none to copy.
          const std::size_t n =
              i + 1 < t.size() ? utf8Length(static_cast<unsigned char>(t[i + 1])) : 0;
          out.append(t.substr(i, 1 + n));
          i += n;
        } else if (c == '"') {
          out += c;
          return true;
        } else if (c == '\n') {
          out += "\\n";
        } else if (c == '\r') {
          out += "\\r";
        } else if (c == '\t') {
          out += "\\t";
        } else if (u < 0x20) {
          appendUnicodeEscape(out, u);
        } else if (u == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(t[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(t[i + 2]) == 0xA9)) {
          appendUnicodeEscape(out, 0x2000 + (static_cast<unsigned char>(t[i + 2]) - 0x80));
          i += 2;
        } else {
          out += c;
        }
        return false;
      });
}

std::string escapeInteriorQuotes(std::string_view text) {
  return rewriteStrings(
      text, 16, quoteOrBackslash, [](std::string_view t, std::size_t& i, std::string& out) {
        const char c = t[i];
        if (c == '\\') {
          out += c;
          if (i + 1 < t.size())
            out += t[++i];
          return false;
        }
        // A quote ends the string only where JSON can go on after one.
        std::size_t j = i + 1;
        // Looks past white space to judge the quote. In {"a":"the "b" c"} the quotes around b are
        // followed by b and c and get escaped; the last one is followed by "}" and closes the
        // string.
        while (j < t.size() && (t[j] == ' ' || t[j] == '\t' || t[j] == '\n' || t[j] == '\r'))
          ++j;
        if (j >= t.size() || t[j] == ',' || t[j] == ':' || t[j] == '}' || t[j] == ']') {
          out += c;
          return true;
        }
        out += "\\\"";
        return false;
      });
}

std::string asciiOnlyJson(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end =
        inString
            ? plainEnd(text, i, [](unsigned char b) { return b >= 0x7F || b == '"' || b == '\\'; })
            : plainEnd(text, i, [](unsigned char b) { return b >= 0x7F || b == '"'; });
    if (end > i) {
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x7F) {
      const char c = text[i++];
      if (!inString) {
        out += c;
        inString = c == '"';
      } else if (c == '\\') {
        out += c;
        if (i < text.size()) {
          // What follows a backslash is copied whole and unescaped, because another backslash here
          // would change the meaning of the first.
          const std::size_t n = utf8Length(static_cast<unsigned char>(text[i]));
          out.append(text.substr(i, n));
          i += n;
        }
      } else {
        out += c;
        inString = c != '"';
      }
      continue;
    }
    // 0x7F is a single byte and is stepped over by hand; anything higher is decoded, which moves
    // `i` past the character.
    const char32_t cp = b == 0x7F ? (++i, char32_t{0x7F}) : content::utf8::next(text, i);
    if (inString)
      appendUtf16Escapes(out, cp);
  }
  return out;
}

// The order runs from least to most altered text, so an answer that is already valid is never
// rewritten by a repair. Errors of failed attempts stay in the diagnostics even when a later
// strategy succeeds. Empty input returns at once with no strategy tried.
Extraction extractJSONWithDiagnostics(std::string_view raw) {
  Extraction x;
  if (raw.empty())
    return x;
  ExtractionDiagnostics& d = x.diagnostics;
  const std::string cleaned = cleanResponseText(raw);
  d.response_length = utf16Offset(cleaned, cleaned.size());
  Attempts a(d);
  // Moves the value out of the attempts, so it may only be the last step before returning.
  auto succeed = [&](const char* strategy) {
    x.result = std::move(a.result);
    x.strategy = strategy;
    return x;
  };

  d.strategies_tried.push_back("direct");
  if (a.parse(cleaned, "direct"))
    return succeed("direct");

  if (fencedInner(cleaned)) {
    d.strategies_tried.push_back("fence");
    if (fenceAttempts(a, cleaned, ""))
      return succeed("fence");
  }

  d.strategies_tried.push_back("brace");
  if (a.brace(cleaned, "brace"))
    return succeed("brace");

  const std::string repaired = repairSpan(cleaned);
  d.repair_changed = repaired != cleaned;
  // An unchanged text would only fail the same attempts again, so the strategy is neither run nor
  // listed.
  if (d.repair_changed) {
    d.strategies_tried.push_back("repair");
    if (a.parse(repaired, "repair-direct") || fenceAttempts(a, repaired, "repair-") ||
        a.brace(repaired, "repair-brace"))
      return succeed("repair");
  }

  d.strategies_tried.push_back("structural");
  // Measured on the whole cleaned text, so the reported position does not depend on which
  // candidate below is being mended.
  std::optional<BracketProblem> wholeProblem;
  if (auto p = findBracketProblem(cleaned))
    wholeProblem = BracketProblem{p->error, utf16Offset(cleaned, p->byteOffset)};
  {
    std::vector<std::pair<std::string_view, std::string>> candidates;
    candidates.emplace_back(cleaned, "");
    if (auto inner = fencedInner(cleaned))
      candidates.emplace_back(*inner, "-fence");
    const std::size_t first = cleaned.find('{');
    const std::size_t last = cleaned.rfind('}');
    if (first != std::string::npos && last != std::string::npos && last > first)
      candidates.emplace_back(std::string_view(cleaned).substr(first, last - first + 1), "-brace");
    for (const auto& [candidate, suffix] : candidates) {
      const auto problem = findBracketProblem(candidate);
      if (!problem)
        continue;
      // Only a wrong closer can be mended by swapping. For an unclosed bracket the offset points
      // at the opener, and the candidate is passed over.
      const char at = candidate[problem->byteOffset];
      if (at != ']' && at != '}')
        continue;
      std::string fixed(candidate);
      // In {"a":[1,2}} the "}" at 9 should close the list; swapping it gives {"a":[1,2]}, which
      // parses.
      fixed[problem->byteOffset] = swapped(at);
      const std::string label = "struct-fix" + suffix;
      if (a.parse(fixed, label) || fenceAttempts(a, fixed, label + "-") ||
          a.brace(fixed, label + "-brace")) {
        d.structural_error = wholeProblem;
        return succeed("structural");
      }
      // One more swap is allowed per candidate: {"a":[1},"b":[2}} needs both. A third wrong closer
      // is left to the strategies below.
      const auto second = findBracketProblem(fixed);
      if (!second)
        continue;
      const char at2 = fixed[second->byteOffset];
      if (at2 != ']' && at2 != '}')
        continue;
      fixed[second->byteOffset] = swapped(at2);
      const std::string label2 = "struct-fix-2" + suffix;
      if (a.parse(fixed, label2) || a.brace(fixed, label2 + "-brace")) {
        d.structural_error = wholeProblem;
        return succeed("structural");
      }
    }
  }

  // Builds on the repaired text, so the earlier fixes are kept.
  const std::string ascii = asciiOnlyJson(repaired);
  d.nuclear_changed = ascii != repaired;
  if (d.nuclear_changed) {
    d.strategies_tried.push_back("nuclear");
    if (a.parse(ascii, "nuclear-direct") || a.brace(ascii, "nuclear-brace"))
      return succeed("nuclear");
  }

  d.strategies_tried.push_back("eval");
  // The JSON5 reader gets the cleaned text, not the repaired one. A scalar result is refused here
  // as well, without an error entry.
  auto lenient = parseJson5(cleaned);
  if (lenient && (lenient.value().is_object() || lenient.value().is_array())) {
    aiWarning("[extractJSON] Function() eval succeeded (valid JS but not valid JSON).");
    x.result = std::move(lenient.value());
    x.strategy = "eval";
    return x;
  }
  if (!lenient)
    a.record("eval", lenient.error().detail);

  // Apart from a structural success, this is the only place that reports the bracket problem.
  d.structural_error = wholeProblem;
  std::string warning = "[extractJSON] All strategies failed:";
  for (const auto& [label, message] : d.errors)
    warning += "\n  " + label + ": " + message;
  aiWarning(warning);
  x.result = nullptr;
  return x;
}

// A failure shows only as JSON null; callers that need the reason use the version with
// diagnostics.
nlohmann::ordered_json extractJSON(std::string_view raw) {
  return extractJSONWithDiagnostics(raw).result;
}

} // namespace folio::ai
