/*
 * Turns plain text, CSS font values and numbers into pieces of Typst source. Text takes one of two
 * paths that must not be mixed: appendMarkupText for running markup, where the position of a
 * character decides whether it needs a backslash, and typstString for literals in code. The font
 * and weight helpers return code with the quotes already in place. No state is kept between calls,
 * so a caller that writes text in pieces has to tell appendMarkupText what stands before each
 * piece.
 */
#include "export/typst_escape.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <vector>

namespace folio::exporting::typst {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

/// Characters that open markup wherever they stand.
bool alwaysEscaped(char c) {
  switch (c) {
  case '#':
  case '$':
  case '*':
  case '@':
  case '[':
  case ']':
  case '_':
  case '`':
  case '<':
  case '~':
  case '\\':
    return true;
  default:
    return false;
  }
}

} // namespace

// Works byte by byte, which is sound for UTF-8 because every character tested is ASCII and never
// occurs inside a longer sequence. Line breaks and tabs become spaces, so the text cannot start a
// new line or paragraph of its own.
void appendMarkupText(std::string& out, std::string_view text, bool atLineStart,
                      bool afterExpression) {
  bool lineStart = atLineStart;
  std::size_t i = 0;
  // After #emph[a] an opening parenthesis would start call arguments, a dot a field access, and a
  // semicolon would end the expression and vanish. "(b)" is therefore written as "\(b)".
  if (afterExpression && !text.empty() && (text[0] == '(' || text[0] == '.' || text[0] == ';')) {
    out += '\\';
    out += text[0];
    i = 1;
    lineStart = false;
  }
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r' || c == '\t')
      c = ' ';
    // Spaces leave lineStart as it is, since Typst still accepts a marker after leading blanks.
    if (c == ' ') {
      out += c;
      continue;
    }
    if (lineStart) {
      lineStart = false;
      if (c == '-' || c == '+' || c == '=' || c == '/') {
        out += '\\';
        out += c;
        continue;
      }
      if (isAsciiDigit(c)) {
        // "12. " opens a numbered list: the dot is what must not be read as a marker.
        std::size_t j = i;
        while (j < text.size() && isAsciiDigit(text[j]))
          ++j;
        out.append(text.substr(i, j - i));
        // "12.5" keeps its dot, as a marker needs a blank after it. A dot at the end of the text
        // is escaped too, because the next piece may begin with a space.
        if (j < text.size() && text[j] == '.' && (j + 1 == text.size() || isBlank(text[j + 1]))) {
          out += "\\.";
          ++j;
        }
        // The loop's own increment then lands on the first character not yet copied: for "12. x",
        // j is 3 and i becomes 2.
        i = j - 1;
        continue;
      }
    }
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // Escaping the first character is enough to break a shorthand: "--" becomes "\--" and "..."
    // becomes "\...". Quotes are escaped so that Typst does not replace them with typographic
    // ones.
    if (alwaysEscaped(c) || c == '"' || c == '\'' ||
        // Shorthands: "--", "---", "-?", "-1" (a minus sign) and "...".
        (c == '-' && (next == '-' || next == '?' || isAsciiDigit(next))) ||
        (c == '.' && next == '.' && i + 2 < text.size() && text[i + 2] == '.')) {
      out += '\\';
      out += c;
    } else if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
      out += "\\/"; // "//" and "/*" would open a comment
    } else {
      out += c;
    }
  }
}

// Treats the text as the start of a line. If it ends up elsewhere, the additional backslash does
// not show in print.
std::string escapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  appendMarkupText(out, text, true);
  return out;
}

// One pass over the input, so the backslashes it adds are not escaped again.
std::string escapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += c;
      break;
    }
  }
  return out;
}

std::string typstString(std::string_view text) {
  std::string out = "\"";
  out += escapeString(text);
  out += '"';
  return out;
}

// Splits at commas and strips blanks and quotes from each name; empty names are dropped. If none
// is left the result is empty, which markOpener takes as no font at all.
std::string cssFontToTypst(std::string_view family) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  // The "<=" lets the loop look at the empty piece after a trailing comma; start then passes the
  // size and the loop ends.
  while (start <= family.size()) {
    std::size_t comma = family.find(',', start);
    if (comma == std::string_view::npos)
      comma = family.size();
    std::string_view name = trim(family.substr(start, comma - start));
    while (!name.empty() && (name.front() == '"' || name.front() == '\''))
      name.remove_prefix(1);
    while (!name.empty() && (name.back() == '"' || name.back() == '\''))
      name.remove_suffix(1);
    name = trim(name);
    if (!name.empty())
      names.push_back(name);
    start = comma + 1;
  }
  if (names.empty())
    return {};
  // A generic family is expanded only when it stands alone. In a list it stays an ordinary name,
  // so "A, serif" gives ("A", "serif").
  if (names.size() == 1) {
    std::string lower = lowerCase(names.front());
    if (lower == "serif")
      return "(\"Georgia\", \"Times New Roman\", \"serif\")";
    if (lower == "monospace")
      return "(\"Courier New\", \"Menlo\", \"monospace\")";
    if (lower == "sans-serif")
      return "(\"Helvetica Neue\", \"Avenir\", \"Arial\", \"sans-serif\")";
    return typstString(names.front());
  }
  std::string out = "(";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i)
      out += ", ";
    out += typstString(names[i]);
  }
  out += ")";
  return out;
}

// CSS defines "lighter" and "bolder" relative to the parent; no parent weight is known here, so
// they map to fixed weights.
std::string cssWeightToTypst(std::string_view weight) {
  if (weight == "100")
    return "\"thin\"";
  if (weight == "200")
    return "\"extralight\"";
  if (weight == "300" || weight == "lighter")
    return "\"light\"";
  if (weight == "400" || weight == "normal")
    return "\"regular\"";
  if (weight == "500")
    return "\"medium\"";
  if (weight == "600")
    return "\"semibold\"";
  if (weight == "700" || weight == "bold")
    return "\"bold\"";
  if (weight == "800" || weight == "900" || weight == "bolder")
    return "\"black\"";
  return typstString(weight);
}

// Keeps trailing zeros: 1.5 with two decimals gives "1.50".
std::string fixed(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

std::string shortest(double value) { return fmt::format("{}", value); }

// The whole text must be a number apart from blanks around it: " 12.5 " passes, "12pt" and "+5"
// fail. `value` is left untouched on failure.
bool parseNumber(std::string_view text, double& value) {
  text = trim(text);
  if (text.empty())
    return false;
  double parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars also accepts "inf" and "nan", hence the finite check.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
    return false;
  value = parsed;
  return true;
}

// The root locale keeps the result the same on every system, such as for the Turkish dotted i. The
// length may change: "ß" becomes "SS".
std::string upperCase(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// Uses the root locale as well, so cssFontToTypst recognises "SERIF" under any system language.
std::string lowerCase(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

} // namespace folio::exporting::typst
