#pragma once
// Small ASCII string helpers shared by the import stages. Manuscript rules here are defined on
// ASCII character classes, so none of these consult a locale.

#include <string>
#include <string_view>
#include <vector>

namespace folio::importing::text {

inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
inline bool isBlankChar(char c) { return c == ' ' || c == '\t'; }
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool isLower(char c) { return c >= 'a' && c <= 'z'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isWordChar(char c) { return isAsciiLetter(c) || isDigit(c) || c == '_'; }
inline char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
inline char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trim(std::string_view s);
std::string_view trimStart(std::string_view s);
std::string_view trimEnd(std::string_view s);
std::string lower(std::string_view s);
std::string upper(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix);
bool isBlank(std::string_view s);
/// Lines without their "\n"; "" gives one empty line.
std::vector<std::string> splitLines(std::string_view s);
std::string joinLines(const std::vector<std::string>& lines);
/// Words split at whitespace.
std::vector<std::string_view> splitWords(std::string_view s);
void replaceAll(std::string& s, std::string_view from, std::string_view to);

/// A line of three or more hyphens, three or more asterisks, "* * *", "# # #" or three or
/// more tildes, apart from surrounding whitespace.
bool isSceneBreakLine(std::string_view line);
/// One to six "#" followed by whitespace (the line already trimmed at its start).
bool isMarkdownHeading(std::string_view trimmedLine);

} // namespace folio::importing::text
