/*
 * Guesses a text's format from its file extension and from marks in the text, and removes inline
 * annotations. One scanner finds a doubled mark, some inner text and the same doubled mark on one
 * line; the yes-or-no test and the stripping both use it, so they agree on what an annotation is.
 * The extension is consulted first, and the content settles what it leaves open.
 */
#include "import/detect.h"

#include "import/import_text.h"
#include "import/ingest.h"

namespace folio::importing {

using namespace text;

namespace {

/// Finds "<m><m>inner<m><m>" on one line with a non-empty inner text free of `m`; answers the
/// position of the opening mark and the inner text's length.
bool findAnnotation(std::string_view s, char m, std::size_t from, std::size_t& open,
                    std::size_t& innerLength) {
  // The search restarts one character on, not two, so "|||a||" fails at 0 but matches at 1 with an
  // inner length of 1.
  for (std::size_t i = s.find(std::string(2, m), from); i != std::string_view::npos;
       i = s.find(std::string(2, m), i + 1)) {
    std::size_t j = i + 2;
    while (j < s.size() && s[j] != m && s[j] != '\n')
      ++j;
    if (j > i + 2 && j + 1 < s.size() && s[j] == m && s[j + 1] == m) {
      open = i;
      innerLength = j - i - 2;
      return true;
    }
  }
  return false;
}

} // namespace

const char* formatName(Format format) {
  switch (format) {
  case Format::Markdown:
    return "markdown";
  case Format::Plaintext:
    return "plaintext";
  case Format::Ulysses:
    return "ulysses";
  }
  return "markdown";
}

bool hasUlyssesAnnotation(std::string_view content) {
  std::size_t open = 0;
  std::size_t length = 0;
  return findAnnotation(content, '|', 0, open, length) ||
         findAnnotation(content, '%', 0, open, length) ||
         findAnnotation(content, ':', 0, open, length);
}

bool hasMarkdownSign(std::string_view content) {
  for (const std::string& raw : splitLines(content)) {
    const std::string_view line = raw;
    if (isMarkdownHeading(line))
      return true;
    if (line.size() >= 2 && line[0] == '>' && isSpace(line[1]))
      return true;
    if (line.size() >= 2 && (line[0] == '-' || line[0] == '*' || line[0] == '+') &&
        isSpace(line[1]))
      return true;
    // Starting the second search at bold + 3 demands text between the marks: "**a**" counts,
    // "****" does not.
    const std::size_t bold = line.find("**");
    if (bold != std::string_view::npos && line.find("**", bold + 3) != std::string_view::npos)
      return true;
    // With close + 3 the target must hold a character, so "[a](b)" counts and "[a]()" does not.
    const std::size_t close = line.find("](");
    if (close != std::string_view::npos && line.rfind('[', close) != std::string_view::npos &&
        line.find(')', close + 3) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::string stripUlyssesAnnotations(std::string_view content) {
  std::string out(content);
  for (char m : {'|', '%', ':'}) {
    std::string next;
    std::size_t from = 0;
    std::size_t open = 0;
    std::size_t length = 0;
    while (findAnnotation(out, m, from, open, length)) {
      next.append(out, from, open - from);
      if (m != '|')
        next.append(out, open + 2, length);
      // Resuming past the closing pair keeps it from opening another annotation: "::a::b::"
      // becomes "ab::".
      from = open + 2 + length + 2;
    }
    next.append(out, from, std::string::npos);
    out = std::move(next);
  }
  return out;
}

Format detectFormat(std::string_view extension, std::string_view content) {
  // A "txt" file stays plain text even when it is full of Markdown signs.
  if (extension == "txt")
    return Format::Plaintext;
  const bool markdownFile = extension == "md" || extension == "markdown";
  if (!markdownFile && !hasMarkdownSign(content))
    return Format::Plaintext;
  return hasUlyssesAnnotation(content) ? Format::Ulysses : Format::Markdown;
}

Format detectFormat(const IngestedFile& file) { return detectFormat(file.extension, file.content); }

} // namespace folio::importing
