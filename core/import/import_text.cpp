/*
 * Scans text byte by byte on ASCII rules for trimming, case changes, splitting and spotting scene
 * break and heading lines. Nothing is kept between calls. The trim functions and splitWords return
 * views into the caller's text, which must outlive them, while the case and line functions build
 * new strings. Bytes outside ASCII pass through unchanged, so UTF-8 sequences survive.
 */
#include "import/import_text.h"

namespace folio::importing::text {

std::string_view trimStart(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i]))
    ++i;
  return s.substr(i);
}

std::string_view trimEnd(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && isSpace(s[n - 1]))
    --n;
  return s.substr(0, n);
}

std::string_view trim(std::string_view s) { return trimEnd(trimStart(s)); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = toLower(c);
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = toUpper(c);
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  // The size test has to come first: the subtraction is unsigned and would wrap when the suffix is
  // longer than the text.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (toLower(s[i]) != toLower(prefix[i]))
      return false;
  }
  return true;
}

bool isBlank(std::string_view s) { return trim(s).empty(); }

std::vector<std::string> splitLines(std::string_view s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = s.find('\n', start);
    // What follows the last newline is added even when empty, so "a\n" gives "a" and "", and
    // joinLines restores the same text.
    if (nl == std::string_view::npos) {
      lines.emplace_back(s.substr(start));
      break;
    }
    lines.emplace_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i)
      out += '\n';
    out += lines[i];
  }
  return out;
}

std::vector<std::string_view> splitWords(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i]))
      ++i;
    const std::size_t start = i;
    while (i < s.size() && !isSpace(s[i]))
      ++i;
    if (i > start)
      words.push_back(s.substr(start, i - start));
  }
  return words;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty())
    return;
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Going on after the inserted text keeps a replacement that itself contains `from` from being
    // matched again; turning "a" into "aa" would otherwise never end.
    pos += to.size();
  }
}

namespace {
bool isRunOf(std::string_view s, char c, std::size_t min) {
  if (s.size() < min)
    return false;
  for (char x : s) {
    if (x != c)
      return false;
  }
  return true;
}
} // namespace

bool isSceneBreakLine(std::string_view line) {
  const std::string_view t = trim(line);
  return isRunOf(t, '-', 3) || isRunOf(t, '*', 3) || isRunOf(t, '~', 3) || t == "* * *" ||
         t == "# # #";
}

bool isMarkdownHeading(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == '#')
    ++n;
  // The size test guards the read of line[n]: a line of nothing but "#" has no blank after it and
  // is no heading.
  return n >= 1 && n <= 6 && n < line.size() && isBlankChar(line[n]);
}

} // namespace folio::importing::text
