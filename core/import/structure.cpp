/*
 * Cuts text into parts, chapters with scenes, and front- or back-matter sections in two passes.
 * The first opens a new segment at each part or chapter heading; the second walks the segments in
 * order and files each by its kind, the keyword in its title and what has been filed before it.
 * Text ahead of the first heading has no title to go by, so it is judged by its content, and goes
 * into an untitled chapter with a warning if that fails. Normalising is a separate call on the
 * finished structure, so the heading and scene-break tests see lines that are not yet normalised.
 */
#include "import/structure.h"

#include "import/import_text.h"
#include "import/normalize.h"

#include <array>

namespace folio::importing {

using namespace text;

namespace {

struct Keyword {
  const char* keyword;
  const char* type;
};

// Keywords must be lower case, because they are compared with lower-cased text. Several spellings
// may share one type. Headings match these by prefix, while extractKeywordSections wants the whole
// line to be equal.
constexpr std::array kFrontKeywords{Keyword{"title page", "title-page"},
                                    Keyword{"copyright", "copyright"},
                                    Keyword{"dedication", "dedication"},
                                    Keyword{"epigraph", "epigraph"},
                                    Keyword{"preface", "preface"},
                                    Keyword{"foreword", "foreword"},
                                    Keyword{"acknowledgments", "acknowledgments"},
                                    Keyword{"acknowledgements", "acknowledgments"},
                                    Keyword{"table of contents", "table-of-contents"}};

// Matched by prefix, so "Appendix B" is filed as "appendices". The first entry that fits wins.
constexpr std::array kBackKeywords{Keyword{"afterword", "afterword"},
                                   Keyword{"about the author", "about-author"},
                                   Keyword{"about author", "about-author"},
                                   Keyword{"notes", "notes"},
                                   Keyword{"endnotes", "notes"},
                                   Keyword{"bibliography", "bibliography"},
                                   Keyword{"references", "bibliography"},
                                   Keyword{"appendix", "appendices"},
                                   Keyword{"appendices", "appendices"}};

// A heading that matches here still becomes a chapter; it only gains a type and loses the keyword
// from its title.
constexpr std::array kChapterTypes{Keyword{"prelude", "prelude"},
                                   Keyword{"prologue", "prologue"},
                                   Keyword{"interlude", "interlude"},
                                   Keyword{"epilogue", "epilogue"},
                                   Keyword{"conclusion", "conclusion"},
                                   Keyword{"postlude", "postlude"},
                                   Keyword{"coda", "coda"}};

std::string_view withoutHashes(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == '#')
    ++i;
  return trim(line.substr(i));
}

std::size_t hashCount(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == '#')
    ++i;
  return i;
}

/// "<WORD><whitespace><word character>…" in capitals, as plain text writes headings.
bool isCapitalHeading(std::string_view t, std::string_view word) {
  // The size test comes before t[word.size()] is read, so a bare "PART" is rejected without
  // reading past its end.
  if (!startsWith(t, word) || t.size() <= word.size() || !isSpace(t[word.size()]))
    return false;
  const std::string_view rest = trimStart(t.substr(word.size()));
  return !rest.empty() && isWordChar(rest[0]);
}

/// "#"s, whitespace and then `word` in any case.
bool isHashedWordHeading(std::string_view t, std::size_t maxHashes, std::string_view word) {
  const std::size_t hashes = hashCount(t);
  // A line of nothing but "#"s has no character at t[hashes], so it is ruled out before that index
  // is read. With a limit of 3, "### Chapter 4" passes and "#### Chapter 4" does not.
  if (hashes == 0 || hashes > maxHashes || hashes >= t.size() || !isSpace(t[hashes]))
    return false;
  return startsWithIgnoreCase(trimStart(t.substr(hashes)), word);
}

// Plain text is held to the capital form; the other formats also accept one or two "#"s before the
// word in any case.
std::optional<std::string> partHeadingTitle(std::string_view t, Format format) {
  std::optional<std::string> title;
  if (isCapitalHeading(t, "PART")) {
    title = std::string(t);
  } else if (format != Format::Plaintext && isHashedWordHeading(t, 2, "part")) {
    title = std::string(withoutHashes(t));
  }
  // The word alone is not enough: without a number the line is no part heading, and the caller
  // goes on to try it as a chapter heading.
  if (title && !extractPartNumber(*title))
    return std::nullopt;
  return title;
}

// Tries the strictest form first and the loosest last. Plain text leaves after the capital form,
// because "#" has no meaning there and a sentence may well begin with "Chapter".
std::optional<std::string> chapterHeadingTitle(std::string_view t, Format format) {
  if (isCapitalHeading(t, "CHAPTER"))
    return std::string(format == Format::Plaintext ? t : withoutHashes(t));
  if (format == Format::Plaintext)
    return std::nullopt;
  if (isHashedWordHeading(t, 3, "chapter"))
    return std::string(withoutHashes(t));
  // A single "#" makes a chapter whatever its words are, which is how "# Dedication" or "#
  // Prologue" reaches the keyword tables in parseStructure.
  if (hashCount(t) == 1 && t.size() > 1 && isSpace(t[1]))
    return std::string(withoutHashes(t));
  // Without "#"s or capitals a digit has to follow: "Chapter 12" is a heading, while "Chapter one
  // was hard to write" stays body text. The 7 is the length of "chapter".
  if (startsWithIgnoreCase(t, "chapter") && t.size() > 7 && isSpace(t[7])) {
    const std::string_view rest = trimStart(t.substr(7));
    if (!rest.empty() && isDigit(rest[0]))
      return std::string(t);
  }
  return std::nullopt;
}

enum class HeadingKind { None, Part, Chapter };

// A heading with the lines below it, up to the next heading. The kind None belongs to the text
// before the first heading, which has no title.
struct Segment {
  HeadingKind kind = HeadingKind::None;
  std::string title;
  std::vector<std::string> body;

  std::string text() const { return joinLines(body); }
};

std::string keywordKey(std::string_view title) {
  std::string_view t = trimStart(title);
  while (!t.empty() && t[0] == '#')
    t.remove_prefix(1);
  return lower(trim(t));
}

// Returns the keyword along with the type, because titleAfterKeyword needs its length to cut it
// from the title.
template <class Table>
std::optional<KeywordMatch> findKeyword(const Table& table, std::string_view title) {
  const std::string key = keywordKey(title);
  for (const Keyword& k : table) {
    if (startsWith(key, k.keyword))
      return KeywordMatch{k.keyword, k.type};
  }
  return std::nullopt;
}

/// The title without its leading chapter-type keyword and the separator after it.
std::string titleAfterKeyword(std::string_view title, std::string_view keyword) {
  // Strips the title just as keywordKey does, so that the keyword sits at the very front and can
  // be cut off by length. "# Prologue: The Storm" becomes "Prologue: The Storm", then ": The
  // Storm", then "The Storm"; a bare "Prologue" leaves an empty title.
  std::string_view t = trimStart(title);
  while (!t.empty() && t[0] == '#')
    t.remove_prefix(1);
  t = trimStart(t);
  t = trimStart(t.substr(std::min(keyword.size(), t.size())));
  for (std::string_view sep : {"-", "\u2013", "\u2014", ":"}) {
    if (startsWith(t, sep)) {
      t = trimStart(t.substr(sep.size()));
      // Only one separator is removed; a second one is taken as part of the title.
      break;
    }
  }
  return std::string(trim(t));
}

// Drops Markdown signs before counting, so that a lone "##" or "***" is not a word: "## The End"
// counts as 2.
int countLooseWords(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (char c : text) {
    if (std::string_view("#>_*[]()").find(c) == std::string_view::npos)
      cleaned += c;
  }
  return static_cast<int>(splitWords(cleaned).size());
}

struct KeywordSplit {
  std::vector<ParsedSection> sections;
  std::string remaining;
};

// Looks for front-matter keywords standing alone on a line in text without recognised headings.
// Lines before the first keyword go to `remaining`; from then on each line belongs to the latest
// keyword, until the next one or the end of the text.
KeywordSplit extractKeywordSections(std::string_view text) {
  KeywordSplit split;
  std::vector<std::string> remaining;
  std::vector<std::string>* target = &remaining;
  // Runs parallel to split.sections: bodies[i] holds the lines of sections[i], so both must grow
  // together.
  std::vector<std::vector<std::string>> bodies;
  for (const std::string& line : splitLines(text)) {
    const std::string key = lower(trim(line));
    const Keyword* hit = nullptr;
    for (const Keyword& k : kFrontKeywords) {
      if (key == k.keyword) {
        hit = &k;
        break;
      }
    }
    if (hit) {
      split.sections.push_back({hit->type, {}});
      bodies.emplace_back();
      // Taken anew after each emplace_back, because growing `bodies` may move its elements and
      // leave the old pointer dangling.
      target = &bodies.back();
      continue;
    }
    target->push_back(line);
  }
  for (std::size_t i = 0; i < split.sections.size(); ++i) {
    split.sections[i].content = std::string(trim(joinLines(bodies[i])));
  }
  split.remaining = std::string(trim(joinLines(remaining)));
  return split;
}

} // namespace

std::optional<KeywordMatch> matchKeyword(KeywordTable table, std::string_view title) {
  switch (table) {
  case KeywordTable::FrontMatter:
    return findKeyword(kFrontKeywords, title);
  case KeywordTable::BackMatter:
    return findKeyword(kBackKeywords, title);
  case KeywordTable::ChapterType:
    return findKeyword(kChapterTypes, title);
  }
  return std::nullopt;
}

std::optional<ClassifiedSection> classifyContent(std::string_view text) {
  const int words = countLooseWords(text);
  // Long text is more likely story than a notice, even if one of the phrases occurs in it.
  if (words > 200)
    return std::nullopt;
  std::vector<std::string> sampleLines;
  bool hasHeading = false;
  for (const std::string& raw : splitLines(text)) {
    std::string_view line = trim(raw);
    // Tested before the skip below, so a heading counts wherever it stands, while only the first
    // five non-blank lines enter the sample.
    if (isMarkdownHeading(line))
      hasHeading = true;
    if (line.empty() || sampleLines.size() >= 5)
      continue;
    while (!line.empty() && (line[0] == '#' || line[0] == '>'))
      line.remove_prefix(1);
    sampleLines.push_back(lower(trim(line)));
  }
  std::string sample;
  for (const std::string& line : sampleLines) {
    if (!sample.empty())
      sample += ' ';
    sample += line;
  }
  const auto has = [&](std::string_view needle) {
    return sample.find(needle) != std::string::npos;
  };
  if (has("copyright") || has("\u00a9") || has("all rights reserved"))
    return ClassifiedSection{false, "copyright"};
  if (has("dedicated to"))
    return ClassifiedSection{false, "dedication"};
  if (has("about the author") || has("learn more about"))
    return ClassifiedSection{true, "about-author"};
  // A letter to the reader: "Dear Reader" leaves " reader" after the 4 letters, and the whitespace
  // is what sets it apart from "dearest", where nothing is trimmed.
  if (!sampleLines.empty() && startsWith(sampleLines[0], "dear")) {
    const std::string_view rest = std::string_view(sampleLines[0]).substr(4);
    const std::string_view word = trimStart(rest);
    if (rest.size() > word.size() && !word.empty() && isWordChar(word[0]))
      return ClassifiedSection{true, "authors-note"};
  }
  if (words < 20 && hasHeading)
    return ClassifiedSection{false, "title-page"};
  return std::nullopt;
}

std::vector<std::string> splitIntoScenes(std::string_view body) {
  std::vector<std::string> scenes;
  std::vector<std::string> current;
  const auto flush = [&] {
    // Trimming comes before the empty test, so two break lines in a row, or one at either end of
    // the body, add no scene.
    std::string scene(trim(joinLines(current)));
    if (!scene.empty())
      scenes.push_back(std::move(scene));
    current.clear();
  };
  for (std::string& line : splitLines(body)) {
    if (isSceneBreakLine(line)) {
      flush();
    } else {
      current.push_back(std::move(line));
    }
  }
  flush();
  if (scenes.empty())
    scenes.emplace_back();
  return scenes;
}

ParsedStructure parseStructure(std::string_view rawContent, Format format) {
  const std::string content =
      format == Format::Ulysses ? stripUlyssesAnnotations(rawContent) : std::string(rawContent);
  ParsedStructure out;

  std::vector<Segment> segments(1);
  for (std::string& line : splitLines(content)) {
    const std::string_view t = trim(line);
    // Parts are tried first because "# Part 2" would also pass as a chapter, by the single "#"
    // rule.
    if (auto title = partHeadingTitle(t, format)) {
      segments.push_back({HeadingKind::Part, std::move(*title), {}});
    } else if (auto chapter = chapterHeadingTitle(t, format)) {
      segments.push_back({HeadingKind::Chapter, std::move(*chapter), {}});
    } else {
      // `t` views into `line`, so the line may be moved only after both heading tests are done
      // with it.
      segments.back().body.push_back(std::move(line));
    }
  }

  // The latest part seen, as an index into out.parts; each chapter takes a copy. Chapters before
  // the first part heading have none.
  std::optional<std::size_t> partIndex;
  bool inBackMatter = false;
  const auto addUntitled = [&](std::string_view body, const std::string& warning) {
    out.chapters.push_back({"", splitIntoScenes(body), partIndex, std::nullopt});
    out.warnings.push_back(warning);
  };
  for (const Segment& segment : segments) {
    const std::string body = segment.text();
    switch (segment.kind) {
    case HeadingKind::Part:
      out.parts.push_back({segment.title});
      partIndex = out.parts.size() - 1;
      if (!isBlank(body)) {
        addUntitled(body, "Content under part heading \"" + segment.title +
                              "\" was placed in an untitled chapter.");
      }
      break;
    case HeadingKind::Chapter:
      // Back matter is recognised anywhere, front matter only before the first chapter and outside
      // back matter. A "Preface" heading after chapter one is therefore an ordinary chapter.
      if (auto back = matchKeyword(KeywordTable::BackMatter, segment.title)) {
        out.backMatter.push_back({back->type, std::string(trim(body))});
        inBackMatter = true;
      } else if (auto front = out.chapters.empty() && !inBackMatter
                                  ? matchKeyword(KeywordTable::FrontMatter, segment.title)
                                  : std::nullopt) {
        out.frontMatter.push_back({front->type, std::string(trim(body))});
      } else {
        // An ordinary heading after a back-matter section ends the back matter, so chapters may
        // follow it.
        inBackMatter = false;
        ParsedChapter chapter{segment.title, splitIntoScenes(body), partIndex, std::nullopt};
        if (auto type = matchKeyword(KeywordTable::ChapterType, segment.title)) {
          chapter.chapterType = type->type;
          chapter.title = titleAfterKeyword(segment.title, type->keyword);
        }
        out.chapters.push_back(std::move(chapter));
      }
      break;
    case HeadingKind::None:
      if (isBlank(body))
        break;
      // The text as a whole is judged first; only when it is not one recognisable section is it
      // searched for keyword lines.
      if (auto section = classifyContent(body)) {
        (section->back ? out.backMatter : out.frontMatter)
            .push_back({section->type, std::string(trim(body))});
      } else if (out.chapters.empty() && !inBackMatter) {
        KeywordSplit split = extractKeywordSections(body);
        if (!split.sections.empty()) {
          for (ParsedSection& s : split.sections)
            out.frontMatter.push_back(std::move(s));
          if (!split.remaining.empty()) {
            addUntitled(split.remaining,
                        "Some content before the first chapter heading could not be classified and "
                        "was placed in an untitled chapter.");
          }
        } else {
          addUntitled(
              body, "Content before the first chapter heading was placed in an untitled chapter.");
        }
      } else {
        addUntitled(body, "Unclassified content was placed in an untitled chapter.");
      }
      break;
    }
  }

  // Ensures that even a file without any usable text gives one chapter. Parts do not count here,
  // so a file with only a part heading ends up here too, and its heading line becomes scene text.
  if (out.chapters.empty() && out.frontMatter.empty() && out.backMatter.empty()) {
    out.chapters.push_back({"", splitIntoScenes(content), std::nullopt, std::nullopt});
    out.warnings.push_back(
        "No chapter headings were detected. All content was placed in a single untitled chapter.");
  }
  return out;
}

// Changes titles and texts only. Warnings were worded during parsing and keep quoting the titles
// as they stood in the file.
ParsedStructure normalizeStructure(ParsedStructure structure, Format format) {
  for (ParsedSection& s : structure.frontMatter)
    s.content = normalizeImportedText(s.content, format);
  for (ParsedSection& s : structure.backMatter)
    s.content = normalizeImportedText(s.content, format);
  for (ParsedPart& p : structure.parts)
    p.title = normalizeTitle(p.title);
  for (ParsedChapter& c : structure.chapters) {
    c.title = normalizeTitle(c.title);
    for (std::string& scene : c.scenes)
      scene = normalizeImportedText(scene, format);
  }
  return structure;
}

} // namespace folio::importing
