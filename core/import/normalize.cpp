/*
 * Cleans imported text, turns openings set in capitals into sentence case, and reads or removes
 * the numbers in titles. normalizeImportedText runs the text steps in a fixed order, each on the
 * output of the one before. Steps that must respect Markdown ask classifyLines which lines are
 * code or table rows, and the punctuation steps go through editLines, which also shields links and
 * inline code within a line. Titles take another path: afterPrefixWord finds the word,
 * leadingNumber reads what follows, and extractNumber and stripPrefix use the value or the length
 * of that match.
 */
#include "import/normalize.h"

#include "import/import_text.h"

#include <algorithm>
#include <array>
#include <functional>

namespace folio::importing {

using namespace text;

// Keys are lower case, and std::less<> allows lookup by string_view without building a string.
// Compound numbers are not listed; parseEnglishNumber adds them from a ten and a unit, so 99 is
// the highest it can return.
const std::map<std::string, int, std::less<>> ENGLISH_NUMBERS = {
    {"one", 1},      {"two", 2},        {"three", 3},     {"four", 4},      {"five", 5},
    {"six", 6},      {"seven", 7},      {"eight", 8},     {"nine", 9},      {"ten", 10},
    {"eleven", 11},  {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15},
    {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20},
    {"thirty", 30},  {"forty", 40},     {"fifty", 50},    {"sixty", 60},    {"seventy", 70},
    {"eighty", 80},  {"ninety", 90}};

namespace {

// ---- Which Markdown lines carry meaning in their exact characters.

enum class LineKind { Prose, FenceMark, FencedCode, IndentedCode, Table };

// Whatever follows the three backticks is ignored, so an opening line that names a language counts
// too.
bool isFenceMark(std::string_view line) { return startsWith(trimStart(line), "```"); }

// Expects a line already trimmed. The mark must be followed by whitespace: "12. Bread" is an item,
// "12.5 miles" is not.
bool isListItem(std::string_view trimmed) {
  if (trimmed.size() >= 2 && (trimmed[0] == '-' || trimmed[0] == '*' || trimmed[0] == '+') &&
      isSpace(trimmed[1]))
    return true;
  std::size_t i = 0;
  while (i < trimmed.size() && isDigit(trimmed[i]))
    ++i;
  return i > 0 && i + 1 < trimmed.size() && trimmed[i] == '.' && isSpace(trimmed[i + 1]);
}

bool isIndented(std::string_view line) {
  return startsWith(line, "    ") || startsWith(line, "\t");
}

bool isTableDelimiterRow(std::string_view line) {
  // A pipe is required as well as a dash, so that a plain "---" is not taken for part of a table.
  const std::string_view t = trim(line);
  if (t.find('|') == std::string_view::npos || t.find('-') == std::string_view::npos)
    return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return c == '|' || c == '-' || c == ':' || c == ' ' || c == '\t';
  });
}

// Gives one kind per line, at the same index. Blank lines outside fences stay Prose, so callers
// test for them separately. The first pass follows fences, lists and indented code; the second
// finds tables among the lines still marked Prose.
std::vector<LineKind> classifyLines(const std::vector<std::string>& lines) {
  std::vector<LineKind> kinds(lines.size(), LineKind::Prose);
  bool inFence = false;
  bool inList = false;
  bool inIndentedCode = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Tested first, so a fence inside a list is recognised as well. Each mark flips the state, and
    // a fence left open makes the lines after it code.
    if (isFenceMark(line)) {
      kinds[i] = LineKind::FenceMark;
      inFence = !inFence;
      continue;
    }
    if (inFence) {
      kinds[i] = LineKind::FencedCode;
      continue;
    }
    if (isBlank(line))
      continue;
    const std::string_view t = trim(line);
    const bool previousBlank = i == 0 || isBlank(lines[i - 1]);
    // Indented text is code only after a blank line or another code line, and not within a list,
    // where indentation continues an item.
    if (isIndented(line) && !inList && (inIndentedCode || previousBlank)) {
      kinds[i] = LineKind::IndentedCode;
      inIndentedCode = true;
      continue;
    }
    inIndentedCode = false;
    if (isListItem(t)) {
      inList = true;
    } else if (!isIndented(line) && previousBlank) {
      // An unindented line after a blank one ends the list; without the blank line it still
      // belongs to the item above.
      inList = false;
    }
  }
  // Tables: a header row with a pipe, its delimiter row, and the rows with pipes that follow.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (kinds[i] != LineKind::Prose || !isTableDelimiterRow(lines[i]))
      continue;
    // A delimiter row makes a table only under a prose line that has a pipe too; otherwise it
    // stays prose.
    if (kinds[i - 1] != LineKind::Prose || lines[i - 1].find('|') == std::string::npos)
      continue;
    kinds[i - 1] = kinds[i] = LineKind::Table;
    for (std::size_t j = i + 1; j < lines.size() && kinds[j] == LineKind::Prose &&
                                !isBlank(lines[j]) && lines[j].find('|') != std::string::npos;
         ++j) {
      kinds[j] = LineKind::Table;
    }
  }
  return kinds;
}

bool isVerbatim(LineKind kind) { return kind != LineKind::Prose; }

/// A Markdown hard line break: two trailing spaces or a backslash at the end.
bool endsWithHardBreak(std::string_view line) {
  if (isBlank(line))
    return false;
  return endsWith(line, "  ") || endsWith(line, "\\");
}

// ---- Spans inside a line that must keep their exact characters: inline code, URLs, link
// destinations, autolinks and tags.

std::size_t protectedEnd(std::string_view line, std::size_t i) {
  // Returns the index just past the protected span that starts at `i`. It returns `i` itself when
  // no span starts there or the closing mark is missing, and the caller tells the cases apart by
  // that.
  const char c = line[i];
  if (c == '`') {
    std::size_t run = i;
    while (run < line.size() && line[run] == '`')
      ++run;
    const std::string_view ticks = line.substr(i, run - i);
    // The closing mark is sought as the same run of ticks that opened the span, so a span in
    // double ticks may contain a single one.
    const std::size_t close = line.find(ticks, run);
    return close == std::string_view::npos ? i : close + ticks.size();
  }
  // The match begins at the bracket that ends the link text, so the text stays editable and only
  // the destination is held back.
  if (c == ']' && i + 1 < line.size() && line[i + 1] == '(') {
    const std::size_t close = line.find(')', i + 2);
    return close == std::string_view::npos ? i : close + 1;
  }
  // The character after "<" must be one that can open a tag or autolink, which leaves "a < b" as
  // ordinary text.
  if (c == '<' && i + 1 < line.size() &&
      (isAsciiLetter(line[i + 1]) || line[i + 1] == '/' || line[i + 1] == '!')) {
    const std::size_t close = line.find('>', i + 1);
    return close == std::string_view::npos ? i : close + 1;
  }
  const bool tokenStart =
      i == 0 || isSpace(line[i - 1]) || line[i - 1] == '(' || line[i - 1] == '"';
  // Bare addresses are looked for only where a word begins. ")" and ">" end the token, so a
  // closing bracket stays outside the span.
  if (tokenStart && isAsciiLetter(c)) {
    std::size_t end = i;
    while (end < line.size() && !isSpace(line[end]) && line[end] != ')' && line[end] != '>')
      ++end;
    const std::string_view token = line.substr(i, end - i);
    if (token.find("://") != std::string_view::npos || startsWithIgnoreCase(token, "www.") ||
        startsWithIgnoreCase(token, "mailto:")) {
      return end;
    }
  }
  return i;
}

/// Applies `edit` to the parts of `line` outside protected spans.
std::string editOutsideProtected(std::string_view line,
                                 const std::function<std::string(std::string_view)>& edit) {
  // A reference-link definition's destination is a URL.
  std::size_t limit = line.size();
  {
    const std::string_view t = trimStart(line);
    if (startsWith(t, "[")) {
      // Edits may touch the line only up to the colon; the destination behind it is appended as it
      // stands.
      const std::size_t close = line.find("]:");
      if (close != std::string_view::npos)
        limit = close + 2;
    }
  }
  std::string out;
  std::size_t plainStart = 0;
  std::size_t i = 0;
  while (i < limit) {
    const std::size_t end = protectedEnd(line, i);
    if (end == i) {
      ++i;
      continue;
    }
    // Each stretch between spans goes to `edit` in a call of its own, so an edit cannot match a
    // pattern that reaches across a span.
    out += edit(line.substr(plainStart, i - plainStart));
    out += line.substr(i, end - i);
    i = plainStart = end;
  }
  out += edit(line.substr(plainStart, limit - plainStart));
  out += line.substr(limit);
  return out;
}

/// Runs `edit` over each editable line of `input`: code and table rows are left alone.
std::string editLines(std::string_view input,
                      const std::function<std::string(std::string_view)>& edit,
                      const std::function<bool(std::string_view)>& skipLine = {}) {
  std::vector<std::string> lines = splitLines(input);
  // Kinds are settled on the unedited lines before the loop, so changing one line cannot alter how
  // a later one is classed.
  const std::vector<LineKind> kinds = classifyLines(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (isVerbatim(kinds[i]) || (skipLine && skipLine(lines[i])))
      continue;
    lines[i] = editOutsideProtected(lines[i], edit);
  }
  return joinLines(lines);
}

std::size_t countDoubleStars(std::string_view s) {
  std::size_t count = 0;
  // Matches do not overlap: "****" counts as two.
  for (std::size_t pos = s.find("**"); pos != std::string_view::npos; pos = s.find("**", pos + 2))
    ++count;
  return count;
}

// Expects trimmed text. Looking at the second character from each end rules out bold: "_Dawn_"
// passes, "**Dawn**" does not.
bool isItalicLine(std::string_view t) {
  if (t.size() <= 2)
    return false;
  const char m = t.front();
  if (m != '_' && m != '*')
    return false;
  return t.back() == m && t[1] != m && t[t.size() - 2] != m;
}

// Whitespace does not count, so "* * *" is judged as "***". One character has to fill the line, so
// "*-*" fails. With `min` of at least 1, the size test also makes sure that compact[0] exists.
bool lineOfOnly(std::string_view line, std::string_view chars, std::size_t min) {
  std::string compact;
  for (char c : line) {
    if (!isSpace(c))
      compact += c;
  }
  if (compact.size() < min || chars.find(compact[0]) == std::string_view::npos)
    return false;
  return std::all_of(compact.begin(), compact.end(), [&](char c) { return c == compact[0]; });
}

// ---- Numbers in titles.

struct NumberMatch {
  int value = 0;
  std::size_t length = 0; // characters of the rest that made the number
};

std::size_t wordRunEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && isAsciiLetter(s[i]))
    ++i;
  return i;
}

// The end of the text counts as a boundary too.
bool boundaryAt(std::string_view s, std::size_t i) { return i >= s.size() || !isWordChar(s[i]); }

std::optional<NumberMatch> leadingNumber(std::string_view rest) {
  if (rest.empty())
    return std::nullopt;
  if (isDigit(rest[0])) {
    std::size_t n = 0;
    long long value = 0;
    while (n < rest.size() && isDigit(rest[n])) {
      // The value stops growing once it reaches 100000000, so it stays below 1000000000 however
      // long the run is, and the cast to int cannot overflow. `n` still counts the remaining
      // digits.
      if (value < 100000000)
        value = value * 10 + (rest[n] - '0');
      ++n;
    }
    if (value > 100000000)
      return std::nullopt;
    return NumberMatch{static_cast<int>(value), n};
  }
  // Roman: a run of numeral letters ending at a word boundary, and spelled the standard way,
  // so that words such as "Civil" or "Did" are not read as numbers.
  {
    std::size_t n = 0;
    while (n < rest.size() &&
           std::string_view("IVXLCDMivxlcdm").find(rest[n]) != std::string_view::npos)
      ++n;
    if (n > 0 && boundaryAt(rest, n)) {
      const std::string_view run = rest.substr(0, n);
      // Writing the value back and comparing exposes words made of numeral letters: "Did" adds up
      // to 999, which is spelled CMXCIX, so it is refused.
      if (auto value = parseRomanNumeral(run); value && toRomanNumeral(*value) == upper(run)) {
        return NumberMatch{*value, n};
      }
    }
  }
  // Two English words joined by a hyphen or whitespace, then one word.
  const std::size_t first = wordRunEnd(rest, 0);
  if (first == 0)
    return std::nullopt;
  {
    std::size_t sep = first;
    while (sep < rest.size() && (rest[sep] == '-' || isSpace(rest[sep])))
      ++sep;
    // The pair is tried before the single word, so "Twenty-One" gives 21 and not 20. In "Two
    // Rivers" the pair is no number, and the code below falls back to "Two".
    if (sep > first) {
      const std::size_t second = wordRunEnd(rest, sep);
      if (second > sep && boundaryAt(rest, second)) {
        if (auto value = parseEnglishNumber(rest.substr(0, second)))
          return NumberMatch{*value, second};
      }
    }
  }
  if (boundaryAt(rest, first)) {
    if (auto value = parseEnglishNumber(rest.substr(0, first)))
      return NumberMatch{*value, first};
  }
  return std::nullopt;
}

/// The text after "<word><whitespace>" when the title has that form.
std::optional<std::string_view> afterPrefixWord(std::string_view title, std::string_view word) {
  const std::string_view t = trimStart(title);
  // Whitespace must follow the word, so "Partings" does not count as "part". The result is a view
  // into `title` and must not outlive it.
  if (!startsWithIgnoreCase(t, word) || t.size() <= word.size() || !isSpace(t[word.size()]))
    return std::nullopt;
  std::string_view rest = trim(t.substr(word.size()));
  if (rest.empty())
    return std::nullopt;
  return rest;
}

std::optional<int> extractNumber(std::string_view title, std::string_view word) {
  const auto rest = afterPrefixWord(title, word);
  if (!rest)
    return std::nullopt;
  const auto match = leadingNumber(*rest);
  if (!match)
    return std::nullopt;
  return match->value;
}

// A title without a readable number comes back as it was, such as "Part of the Plan". For "Chapter
// 12: The Road" the match has length 2, and cleanSubtitle turns ": The Road" into "The Road". A
// title that is only word and number becomes empty.
std::string stripPrefix(std::string_view title, std::string_view word) {
  const auto rest = afterPrefixWord(title, word);
  if (!rest)
    return std::string(title);
  const auto match = leadingNumber(*rest);
  if (!match)
    return std::string(title);
  return cleanSubtitle(rest->substr(match->length));
}

} // namespace

// ---- Whitespace.

std::string reflowPlaintextParagraphs(std::string_view input) {
  std::vector<std::string> paragraphs;
  std::string current;
  // Splitting into words and joining them with one space removes line wraps and repeated blanks at
  // once. A paragraph without words is dropped.
  const auto flush = [&] {
    std::string collapsed;
    for (std::string_view word : splitWords(current)) {
      if (!collapsed.empty())
        collapsed += ' ';
      collapsed += word;
    }
    if (!collapsed.empty())
      paragraphs.push_back(std::move(collapsed));
    current.clear();
  };
  const std::vector<std::string> lines = splitLines(input);
  std::size_t newlines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Paragraphs are separated by two or more line breaks, not by lines holding blanks.
    if (lines[i].empty() && i > 0) {
      // An empty line is only counted; the paragraph is closed when the next line with characters
      // arrives, so several empty lines in a row still make one break.
      ++newlines;
      continue;
    }
    if (newlines >= 1)
      flush();
    newlines = 0;
    current += ' ';
    current += lines[i];
  }
  // The last paragraph has no later line to close it.
  flush();
  std::string out;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i)
      out += "\n\n";
    out += paragraphs[i];
  }
  return out;
}

// Works in three steps: trims lines and runs of blank lines, rejoins split bold, then trims the
// ends. Plaintext is also reflowed, which gives up the line breaks inside its paragraphs; the
// other formats keep theirs.
std::string normalizeContent(std::string_view input, Format format) {
  if (input.empty())
    return std::string(input);
  const bool markdown = format != Format::Plaintext;
  std::string noCr;
  noCr.reserve(input.size());
  for (char c : input) {
    if (c != '\r')
      noCr += c;
  }
  std::vector<std::string> lines = splitLines(noCr);
  // Plain text has no Markdown code or tables, so an indented line there is prose like the rest.
  const std::vector<LineKind> kinds =
      markdown ? classifyLines(lines) : std::vector<LineKind>(lines.size(), LineKind::Prose);

  // `kept` and `keptKinds` run in parallel: a line that is dropped or joined must leave both.
  std::vector<std::string> kept;
  std::vector<LineKind> keptKinds;
  kept.reserve(lines.size());
  int blankRun = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = std::move(lines[i]);
    const bool code = kinds[i] == LineKind::FencedCode;
    if (!code) {
      // A hard break has to be noticed before trimming removes its spaces. Exactly two are put
      // back, however many there were.
      const bool hardBreak = markdown && endsWith(line, "  ") && !isBlank(line);
      std::size_t n = line.size();
      while (n > 0 && isBlankChar(line[n - 1]))
        --n;
      line.resize(n);
      if (hardBreak)
        line += "  ";
      if (line.empty()) {
        // The first empty line of a run is kept and the others are skipped. Fenced code does not
        // come through here and keeps all of its empty lines.
        if (++blankRun > 1)
          continue;
      } else {
        blankRun = 0;
      }
      // A reference-link definition: tabs right after the colon become one space.
      if (markdown && startsWith(line, "[")) {
        const std::size_t close = line.find("]:");
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == '\t') {
          std::size_t end = close + 2;
          while (end < line.size() && line[end] == '\t')
            ++end;
          line = line.substr(0, close + 2) + " " + line.substr(end);
        }
      }
    } else {
      blankRun = 0;
    }
    kept.push_back(std::move(line));
    keptKinds.push_back(kinds[i]);
  }

  // A bold run split over two lines: the opening "**" ends one line, the closing one ends the
  // next non-blank line.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (isVerbatim(keptKinds[i]))
      continue;
    const std::string_view line = trimEnd(kept[i]);
    // An odd count of "**" means that the one at the end opens a run this line does not close.
    if (!endsWith(line, "**") || countDoubleStars(line) % 2 == 0)
      continue;
    std::size_t j = i + 1;
    while (j < kept.size() && isBlank(kept[j]))
      ++j;
    if (j >= kept.size() || isVerbatim(keptKinds[j]) || !endsWith(trimEnd(kept[j]), "**"))
      continue;
    // `line` points into kept[i], so the joined text is built in full before it is assigned. No
    // space is added: "He said **" and "stop**" become "He said **stop**".
    kept[i] = std::string(line) + std::string(trimStart(kept[j]));
    // Removes the line just joined together with the blank lines before it, over the same range in
    // both lists.
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i) + 1,
               kept.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    keptKinds.erase(keptKinds.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    keptKinds.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    // The joined line is examined again, as it may end by opening another run. At i = 0 the
    // unsigned index wraps, and the loop's ++i brings it back to 0.
    --i;
  }

  std::string out = joinLines(kept);
  if (format == Format::Plaintext)
    out = reflowPlaintextParagraphs(out);
  if (!markdown)
    return std::string(trim(out));
  // Leading indentation of the first line may be an indented code block.
  std::size_t start = 0;
  // Whole blank lines are skipped, but the blanks before the first text are not: without them a
  // code block would turn into prose.
  while (start < out.size()) {
    std::size_t nl = out.find('\n', start);
    if (nl == std::string::npos || !isBlank(std::string_view(out).substr(start, nl - start)))
      break;
    start = nl + 1;
  }
  if (start < out.size() && isBlank(std::string_view(out).substr(start)))
    start = out.size();
  std::string_view rest = std::string_view(out).substr(start);
  // Trailing blanks go, except that nothing follows a final hard break anyway.
  return std::string(trimEnd(rest));
}

// A line that is italic as a whole is set apart wherever text touches it, since Markdown would
// otherwise run it into the neighbouring paragraph. A hard break at the end of the upper line of a
// pair keeps the two together.
std::string preserveItalicParagraphs(std::string_view input) {
  const std::vector<std::string> lines = splitLines(input);
  const std::vector<LineKind> kinds = classifyLines(lines);
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool italic = !isVerbatim(kinds[i]) && isItalicLine(trim(lines[i]));
    if (italic && i > 0 && !isBlank(lines[i - 1]) && !endsWithHardBreak(lines[i - 1]))
      out.emplace_back();
    out.push_back(lines[i]);
    if (italic && i + 1 < lines.size() && !isBlank(lines[i + 1]) && !endsWithHardBreak(lines[i]))
      out.emplace_back();
  }
  return joinLines(out);
}

namespace {
// Tells whether a line may be parted from its neighbour by a blank line. Headings, list items,
// quotations and scene breaks have a structure of their own, so they are left as they stand.
bool isProseLine(const std::string& line, LineKind kind) {
  if (isVerbatim(kind))
    return false;
  const std::string_view t = trim(line);
  if (isMarkdownHeading(t) || isListItem(t) || startsWith(t, ">") || startsWith(t, "```") ||
      isSceneBreakLine(t)) {
    return false;
  }
  // A setext heading's underline.
  if (t.size() >= 2 && std::all_of(t.begin(), t.end(), [](char c) { return c == '='; }))
    return false;
  return true;
}
} // namespace

std::string ensureMarkdownParagraphBreaks(std::string_view input, Format format) {
  if (format == Format::Plaintext)
    return std::string(input);
  const std::vector<std::string> lines = splitLines(input);
  const std::vector<LineKind> kinds = classifyLines(lines);
  std::vector<std::string> out;
  out.reserve(lines.size() * 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Touching prose lines are parted because Markdown would join them into one paragraph. The
    // test reads `lines` and not `out`, so a blank line just inserted does not influence the next
    // pair.
    if (i > 0 && !isBlank(lines[i - 1]) && !isBlank(lines[i]) &&
        isProseLine(lines[i - 1], kinds[i - 1]) && isProseLine(lines[i], kinds[i]) &&
        !endsWithHardBreak(lines[i - 1])) {
      out.emplace_back();
    }
    out.push_back(lines[i]);
  }
  return joinLines(out);
}

// ---- Punctuation.

std::string normalizeEmDashes(std::string_view input) {
  return editLines(input, [](std::string_view s) {
    std::string out;
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < s.size()) {
      if (s[i] != '-') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < s.size() && s[j] == '-')
        ++j;
      // Exactly two hyphens count; a single hyphen and runs of three or more stay as typed.
      if (j - i == 2) {
        // The blanks around the hyphens go too: for "a -- b", left becomes 1 and right 5, which
        // gives "a", the dash and "b". `copied` stops the walk to the left, so text already dealt
        // with is not taken again.
        std::size_t left = i;
        while (left > copied && isBlankChar(s[left - 1]))
          --left;
        std::size_t right = j;
        while (right < s.size() && isBlankChar(s[right]))
          ++right;
        // A word character is needed on both sides, so a "--" at the start or end of the stretch
        // is left alone.
        if (left > 0 && isWordChar(s[left - 1]) && right < s.size() && isWordChar(s[right])) {
          out += s.substr(copied, left - copied);
          out += "\u2014";
          copied = right;
        }
      }
      i = j;
    }
    out += s.substr(copied);
    return out;
  });
}

std::string normalizeEllipses(std::string_view input) {
  return editLines(input, [](std::string_view s) {
    std::string spaced;
    for (std::size_t i = 0; i < s.size();) {
      // The spaced form has a pass of its own; the size test makes sure that all five characters
      // exist.
      if (i + 4 < s.size() && s[i] == '.' && isSpace(s[i + 1]) && s[i + 2] == '.' &&
          isSpace(s[i + 3]) && s[i + 4] == '.') {
        spaced += "\u2026";
        i += 5;
      } else {
        spaced += s[i++];
      }
    }
    std::string out;
    for (std::size_t i = 0; i < spaced.size();) {
      // Near the end compare() looks at the shorter remainder, which then does not match. Of four
      // full stops, the first three become the ellipsis and the fourth stays.
      if (spaced.compare(i, 3, "...") == 0) {
        out += "\u2026";
        i += 3;
      } else {
        out += spaced[i++];
      }
    }
    return out;
  });
}

std::string cleanStrayPunctuation(std::string_view input) {
  return editLines(
      input,
      [](std::string_view s) {
        std::string out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
          const char c = s[i];
          // A comma or semicolon equal to the character just written is dropped: "yes,, no" gives
          // "yes, no". Full stops, exclamation and question marks may repeat.
          if ((c == ',' || c == ';') && !out.empty() && out.back() == c)
            continue;
          if (c == '.' || c == '!' || c == '?' || c == ',' || c == ';') {
            // Blanks already written before the mark are taken back, so "Wait !" becomes "Wait!".
            while (!out.empty() && isBlankChar(out.back()))
              out.pop_back();
          }
          out += c;
        }
        return out;
      },
      [](std::string_view line) { return lineOfOnly(line, "*#~-", 3); });
}

std::string normalizeTitle(std::string_view title) {
  std::string out;
  for (std::string_view word : splitWords(title)) {
    if (!out.empty())
      out += ' ';
    out += word;
  }
  // splitWords treats "\r" as whitespace, so carriage returns are gone too.
  return out;
}

std::string normalizeImportedText(std::string_view input, Format format) {
  if (input.empty())
    return "";
  // This goes first so that the later steps meet lines free of carriage returns and stray trailing
  // blanks.
  std::string out = normalizeContent(input, format);
  out = preserveItalicParagraphs(out);
  if (format != Format::Plaintext)
    out = ensureMarkdownParagraphBreaks(out, format);
  out = normalizeEmDashes(out);
  // Ellipses must be converted before cleanStrayPunctuation, which closes ". . ." up to three bare
  // full stops that no later step would turn into an ellipsis.
  out = normalizeEllipses(out);
  return cleanStrayPunctuation(out);
}

// ---- Opening capitals.

std::set<std::string> detectProperNouns(std::string_view input) {
  std::set<std::string> nouns;
  std::vector<std::string_view> sentence;
  const auto finish = [&] {
    // The first word is skipped, because the capital that opens a sentence does not show a name.
    // From "Then Mary left." only "mary" is kept.
    for (std::size_t w = 1; w < sentence.size(); ++w) {
      std::string_view word = sentence[w];
      while (!word.empty() && (word[0] == '"' || word[0] == '\'' || word[0] == '('))
        word.remove_prefix(1);
      // Only the leading letters are stored, so "Mary's" gives "mary". The next test refuses
      // single letters and words set wholly in capitals.
      const std::size_t run = wordRunEnd(word, 0);
      if (run > 1 && isUpper(word[0]) && isLower(word[1]))
        nouns.insert(lower(word.substr(0, run)));
    }
    sentence.clear();
  };
  std::size_t i = 0;
  while (i < input.size()) {
    // A line break ends a sentence as a full stop does, so the first word of a line is skipped as
    // well.
    if (input[i] == '\n') {
      finish();
      ++i;
      continue;
    }
    if (isSpace(input[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < input.size() && !isSpace(input[i]))
      ++i;
    const std::string_view word = input.substr(start, i - start);
    sentence.push_back(word);
    const char last = word.back();
    if (last == '.' || last == '!' || last == '?')
      finish();
  }
  finish();
  return nouns;
}

// Looks only at the first line that is not blank. Its leading tokens are collected until one
// contains a lower-case letter; that run is rewritten and the rest of the text is copied
// unchanged. "THE RAIN FELL on us" becomes "The rain fell on us". The flag in the result tells
// whether a run was rewritten.
OpeningCaps convertOpeningCaps(std::string_view input) {
  OpeningCaps unchanged{std::string(input), false};
  std::size_t lineStart = 0;
  while (lineStart < input.size()) {
    const std::size_t nl = input.find('\n', lineStart);
    const std::size_t end = nl == std::string_view::npos ? input.size() : nl;
    if (!isBlank(input.substr(lineStart, end - lineStart)))
      break;
    if (nl == std::string_view::npos)
      return unchanged;
    lineStart = nl + 1;
  }
  if (lineStart >= input.size())
    return unchanged;
  std::size_t lineEnd = input.find('\n', lineStart);
  if (lineEnd == std::string_view::npos)
    lineEnd = input.size();
  const std::string_view line = input.substr(lineStart, lineEnd - lineStart);
  const std::string_view trimmedLine = trim(line);
  if (isMarkdownHeading(trimmedLine))
    return unchanged;

  // The distance between the two view pointers is the number of leading blanks, which turns the
  // trimmed start back into an offset in `input`.
  const std::size_t runStart = lineStart + (trimStart(line).data() - line.data());
  struct Token {
    std::string_view text; // with its trailing whitespace
    std::string letters;
  };
  std::vector<Token> tokens;
  int significant = 0;
  std::size_t i = runStart;
  // Blanks at the end of the line lie beyond this point, so a Markdown hard break there is not
  // touched.
  const std::size_t contentEnd = runStart + trimmedLine.size();
  while (i < contentEnd) {
    const std::size_t start = i;
    while (i < contentEnd && !isSpace(input[i]))
      ++i;
    while (i < contentEnd && isSpace(input[i]))
      ++i;
    Token token{input.substr(start, i - start), {}};
    for (char c : token.text) {
      if (isAsciiLetter(c))
        token.letters += c;
    }
    const bool allUpper = std::all_of(token.letters.begin(), token.letters.end(), isUpper);
    // Numbers, dashes and single capitals such as "I" or "A" belong to the run but do not count as
    // evidence for it, since they look the same in ordinary text.
    if (token.letters.empty() || (token.letters.size() == 1 && allUpper)) {
      tokens.push_back(std::move(token));
    } else if (allUpper) {
      ++significant;
      tokens.push_back(std::move(token));
    } else {
      // Steps back to the start of this token, so that it belongs to the unchanged rest.
      i = start;
      break;
    }
  }
  // One word in capitals is not enough: an abbreviation such as "NASA" can open an ordinary
  // sentence.
  if (significant < 2)
    return unchanged;
  const std::size_t runEnd = i;
  // Names are sought only behind the run, since within it capitals distinguish nothing. In "MARY
  // AND JOHN ran. Then John fell." the later "John" makes the opening "Mary and John".
  const std::set<std::string> nouns = detectProperNouns(input.substr(runEnd));

  std::string rewritten;
  bool firstWord = true;
  for (const Token& token : tokens) {
    // firstWord stays set here, so after a lone dash or number the next word still gets the
    // capital.
    if (token.letters.empty()) {
      rewritten += token.text;
      continue;
    }
    if (token.letters == "I") {
      rewritten += token.text;
    } else if (token.letters.size() == 1) {
      std::string t(token.text);
      for (char& c : t)
        c = firstWord ? toUpper(c) : toLower(c);
      rewritten += t;
    } else {
      std::string t = lower(token.text);
      if (firstWord || nouns.count(lower(token.letters))) {
        // Raises the first letter and not simply the first character, so an opening quotation mark
        // does not get in the way.
        for (char& c : t) {
          if (isLower(c)) {
            c = toUpper(c);
            break;
          }
        }
      }
      rewritten += t;
    }
    firstWord = false;
  }
  std::string out;
  out.reserve(input.size());
  // The offsets refer to `input`, so the text around the run goes back byte for byte.
  out += input.substr(0, runStart);
  out += rewritten;
  out += input.substr(runEnd);
  return {std::move(out), true};
}

// ---- Numbers and titles.

std::optional<int> parseRomanNumeral(std::string_view input) {
  if (input.empty())
    return std::nullopt;
  const auto valueOf = [](char c) -> int {
    switch (toUpper(c)) {
    case 'I':
      return 1;
    case 'V':
      return 5;
    case 'X':
      return 10;
    case 'L':
      return 50;
    case 'C':
      return 100;
    case 'D':
      return 500;
    case 'M':
      return 1000;
    default:
      return 0;
    }
  };
  long long total = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const int v = valueOf(input[i]);
    if (v == 0)
      return std::nullopt;
    // A letter before a larger one is subtracted: XIV is 10 - 1 + 5 = 14. The spelling itself is
    // not checked, so "IIX" gives 10; leadingNumber relies on toRomanNumeral for that.
    const int next = i + 1 < input.size() ? valueOf(input[i + 1]) : 0;
    total += next > v ? -v : v;
    // Checked at each step, so a very long run of letters ends here before the sum leaves the
    // range of int.
    if (total > 1000000000 || total < -1000000000)
      return std::nullopt;
  }
  if (total <= 0)
    return std::nullopt;
  return static_cast<int>(total);
}

std::string toRomanNumeral(int value) {
  if (value < 1)
    return "";
  // The values fall and include the subtractive pairs, so taking the largest that fits each time
  // gives the standard spelling: 1954 becomes M, CM, L, IV.
  static constexpr std::array<std::pair<int, const char*>, 13> kParts = {{{1000, "M"},
                                                                          {900, "CM"},
                                                                          {500, "D"},
                                                                          {400, "CD"},
                                                                          {100, "C"},
                                                                          {90, "XC"},
                                                                          {50, "L"},
                                                                          {40, "XL"},
                                                                          {10, "X"},
                                                                          {9, "IX"},
                                                                          {5, "V"},
                                                                          {4, "IV"},
                                                                          {1, "I"}}};
  std::string out;
  for (const auto& [v, s] : kParts) {
    while (value >= v) {
      out += s;
      value -= v;
    }
  }
  return out;
}

std::optional<int> parseEnglishNumber(std::string_view input) {
  const std::string s = lower(trim(input));
  if (s.empty())
    return std::nullopt;
  if (auto it = ENGLISH_NUMBERS.find(s); it != ENGLISH_NUMBERS.end())
    return it->second;
  const std::size_t first = wordRunEnd(s, 0);
  if (first == 0)
    return std::nullopt;
  std::size_t sep = first;
  while (sep < s.size() && (s[sep] == '-' || isSpace(s[sep])))
    ++sep;
  if (sep == first)
    return std::nullopt;
  const std::size_t second = wordRunEnd(s, sep);
  // The second word must reach the end of the text, so a third word or a trailing mark makes the
  // input no number.
  if (second == sep || second != s.size())
    return std::nullopt;
  const auto tens = ENGLISH_NUMBERS.find(std::string_view(s).substr(0, first));
  const auto units = ENGLISH_NUMBERS.find(std::string_view(s).substr(sep));
  if (tens == ENGLISH_NUMBERS.end() || units == ENGLISH_NUMBERS.end())
    return std::nullopt;
  // Only a ten from 20 to 90 may be followed by a unit from 1 to 9: "forty-two" is 42, while
  // "twenty-ten" and "ten-two" are refused.
  if (tens->second < 20 || tens->second % 10 != 0 || units->second < 1 || units->second > 9)
    return std::nullopt;
  return tens->second + units->second;
}

std::optional<int> extractChapterNumber(std::string_view title) {
  return extractNumber(title, "chapter");
}
std::optional<int> extractPartNumber(std::string_view title) {
  return extractNumber(title, "part");
}
std::string stripChapterPrefix(std::string_view title) { return stripPrefix(title, "chapter"); }
std::string stripPartPrefix(std::string_view title) { return stripPrefix(title, "part"); }

std::string cleanSubtitle(std::string_view input) {
  std::string_view s = trimStart(input);
  // One full stop and then one separator are removed, so ". - Dawn" and ": Dawn" both become
  // "Dawn". The separators are strings because the two long dashes take several bytes in UTF-8.
  if (startsWith(s, "."))
    s = trimStart(s.substr(1));
  for (std::string_view sep : {":", "\u2013", "\u2014", "-"}) {
    if (startsWith(s, sep)) {
      s = s.substr(sep.size());
      break;
    }
  }
  return stripInlineMarkup(trim(s));
}

std::string stripInlineMarkup(std::string_view input) {
  std::string_view s = trim(input);
  if (s.size() >= 3 && (s[0] == '*' || s[0] == '_')) {
    const char m = s[0];
    std::size_t lead = 0;
    while (lead < s.size() && s[lead] == m)
      ++lead;
    std::size_t trail = 0;
    while (trail < s.size() && s[s.size() - 1 - trail] == m)
      ++trail;
    const std::size_t run = std::min(lead, trail);
    // Marks go only when both ends carry the same number, at most three, with text between them:
    // "**Dawn**" loses two on each side, while "*Dawn**" and a bare "***" stay.
    if (run >= 1 && run <= 3 && lead + trail < s.size() && lead == trail) {
      return std::string(trim(s.substr(run, s.size() - 2 * run)));
    }
  }
  return std::string(s);
}

} // namespace folio::importing
