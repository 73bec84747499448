/*
 * Turns a parsed manuscript structure into the project records that are stored: parts, chapters,
 * scenes and front and back matter sections. mapToProjectData drives the work, creating parts
 * first so that chapters can refer to their ids. Each scene text goes through detectSceneMetadata,
 * which lifts title, place and date lines off its top, and what remains becomes HTML through
 * textToHtml. Sections take a similar path without the metadata search, and the first title page
 * also supplies author and subtitle. The line matchers are plain functions without shared state,
 * and they return nothing when a line does not fit.
 */
#include "import/mapping.h"

#include "content/content.h"
#include "import/import_text.h"
#include "import/normalize.h"
#include "model/ids.h"

#include <array>

namespace folio::importing {

using namespace text;

namespace {

constexpr std::array<const char*, 12> kMonthNames{"january",   "february", "march",    "april",
                                                  "may",       "june",     "july",     "august",
                                                  "september", "october",  "november", "december"};
// "may" is missing because the full names already cover it. Entries here must be lower case, as
// dateWords lowers the words before they are compared.
constexpr std::array<const char*, 12> kMonthAbbreviations{
    "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec"};
constexpr std::array<const char*, 5> kSeasons{"spring", "summer", "autumn", "fall", "winter"};

bool isMonth(std::string_view w) {
  for (const char* m : kMonthNames) {
    if (w == m)
      return true;
  }
  for (const char* m : kMonthAbbreviations) {
    if (w == m)
      return true;
  }
  return false;
}

bool isSeason(std::string_view w) {
  for (const char* s : kSeasons) {
    if (w == s)
      return true;
  }
  return false;
}

// Checks length and characters together, so a word that passes with a small `max` is also short
// enough to convert to an int.
bool allDigits(std::string_view w, std::size_t min, std::size_t max) {
  if (w.size() < min || w.size() > max)
    return false;
  for (char c : w) {
    if (!isDigit(c))
      return false;
  }
  return true;
}

bool isYear(std::string_view w) { return allDigits(w, 4, 4); }
bool isDay(std::string_view w) { return allDigits(w, 1, 2); }

/// Words of a date line; a comma may follow the second-to-last word only.
bool dateWords(std::string_view line, std::vector<std::string>& words) {
  for (std::string_view w : splitWords(line))
    words.push_back(lower(w));
  if (words.size() >= 2) {
    // In "May 3, 1920" the comma after "3" is dropped and the words become may, 3, 1920. A comma
    // anywhere else makes the line fail below, and so does a comma standing alone before the year,
    // which leaves an empty word.
    std::string& beforeYear = words[words.size() - 2];
    if (endsWith(beforeYear, ","))
      beforeYear.pop_back();
  }
  for (const std::string& w : words) {
    if (w.empty() || w.find(',') != std::string::npos)
      return false;
  }
  return true;
}

std::string_view headingText(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == '#')
    ++i;
  return trim(t.substr(i));
}

// Each input character is looked at once, so the "&" of an entity just written is not escaped
// again. Quotes stay as they are, which is enough for text between tags but not for attribute
// values.
std::string escapeText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// A single lower-case ASCII letter means the text has deliberate casing and is returned untouched.
// Otherwise "JANE DOE" becomes "Jane Doe"; only white space starts a new word.
std::string titleCaseWhenShouting(const std::string& s) {
  bool hasLetter = false;
  for (char c : s) {
    if (isLower(c))
      return s;
    if (isUpper(c))
      hasLetter = true;
  }
  if (!hasLetter)
    return s;
  std::string out = lower(s);
  bool wordStart = true;
  for (char& c : out) {
    if (isSpace(c)) {
      wordStart = true;
    } else {
      if (wordStart)
        c = toUpper(c);
      wordStart = false;
    }
  }
  return out;
}

} // namespace

// The whole line must be a date, so prose that merely mentions one does not match. The result is
// the trimmed line as typed, with its own case and comma, not a normalised date.
std::optional<std::string> matchDateLine(std::string_view raw) {
  const std::string_view line = trim(raw);
  if (line.empty() || line.size() > 80)
    return std::nullopt;
  std::vector<std::string> w;
  if (!dateWords(line, w))
    return std::nullopt;
  bool match = false;
  if (w.size() == 1) {
    if (isYear(w[0])) {
      const int year = std::stoi(w[0]);
      // A number alone is weak evidence of a date, so a bare year must lie in this range. A year
      // beside a month or season is not limited this way.
      match = year >= 1000 && year <= 2200;
    }
  } else if (w.size() == 2) {
    match = (isMonth(w[0]) || isSeason(w[0])) && isYear(w[1]);
  } else if (w.size() == 3) {
    // Accepts "May 3, 1920", "3 May 1920" and "Summer of 1969".
    match = (isMonth(w[0]) && isDay(w[1]) && isYear(w[2])) ||
            (isDay(w[0]) && isMonth(w[1]) && isYear(w[2])) ||
            (isSeason(w[0]) && w[1] == "of" && isYear(w[2]));
  }
  if (!match)
    return std::nullopt;
  return std::string(line);
}

// Splits a line such as "Paris - May 1920" and accepts the date on either side. A hyphen within a
// word is no separator: "Saint-Denis - 1920" splits at the second one.
std::optional<LocationDate> matchLocationDateLine(std::string_view raw) {
  const std::string_view line = trim(raw);
  if (line.empty() || line.size() > 120)
    return std::nullopt;
  // The first separator with whitespace on both sides.
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (!isSpace(line[i - 1]))
      continue;
    std::size_t sepLength = 0;
    for (std::string_view sep : {"\u2014", "\u2013", "-"}) {
      if (line.substr(i, sep.size()) == sep) {
        sepLength = sep.size();
        break;
      }
    }
    // A separator at the very end has nothing after it, and the bounds test also protects the read
    // that follows. The dashes take several bytes in UTF-8, hence sepLength rather than 1.
    if (sepLength == 0 || i + sepLength >= line.size() || !isSpace(line[i + sepLength]))
      continue;
    const std::string_view left = trim(line.substr(0, i));
    const std::string_view right = trim(line.substr(i + sepLength));
    if (left.empty() || right.empty())
      return std::nullopt;
    // The right side is tried first, so with dates on both sides the left one becomes the place:
    // "1920 - 1921" gives place 1920 and date 1921.
    if (matchDateLine(right))
      return LocationDate{std::string(left), std::string(right)};
    if (matchDateLine(left))
      return LocationDate{std::string(right), std::string(left)};
    // The first separator decides. With "Rome - Trastevere - 1920" the right side is "Trastevere -
    // 1920", which is no date, so the line is refused rather than split again.
    return std::nullopt;
  }
  return std::nullopt;
}

// Looks at no more than the first three lines that are not blank, marking those it uses in
// `removed`. The text is rebuilt at the end, so indexes stay in step with `lines` during the
// search.
SceneMetadata detectSceneMetadata(std::string_view sceneText, Format) {
  SceneMetadata meta;
  std::vector<std::string> lines = splitLines(sceneText);
  std::vector<bool> removed(lines.size(), false);
  int examined = 0;
  for (std::size_t i = 0; i < lines.size() && examined < 3; ++i) {
    const std::string_view t = trim(lines[i]);
    if (t.empty())
      continue;
    ++examined;
    // For a line of "#" alone the result is npos, which is neither 2 nor 3, so t[hashes] is not
    // read out of range.
    const std::size_t hashes = t.find_first_not_of('#');
    const bool subheading = (hashes == 2 || hashes == 3) && isSpace(t[hashes]);
    if (subheading && meta.title.empty()) {
      const std::string h = stripInlineMarkup(headingText(t));
      // The most specific reading comes first: place with date, then date alone, then title. A
      // title test placed earlier would swallow "## Paris - May 1920".
      if (!meta.timelineDate && !meta.locationName && matchLocationDateLine(h)) {
        const LocationDate ld = *matchLocationDateLine(h);
        meta.locationName = ld.location;
        meta.timelineDate = ld.date;
      } else if (!meta.timelineDate && matchDateLine(h)) {
        meta.timelineDate = *matchDateLine(h);
      } else {
        meta.title = h;
      }
      removed[i] = true;
      continue;
    }
    if (!meta.timelineDate) {
      if (auto date = matchDateLine(t)) {
        meta.timelineDate = *date;
        removed[i] = true;
        continue;
      }
      if (!meta.locationName) {
        if (auto ld = matchLocationDateLine(t)) {
          meta.locationName = ld->location;
          meta.timelineDate = ld->date;
          removed[i] = true;
          continue;
        }
      }
    }
    // A short line in brackets adds to a date already found: "May 1920" followed by "(that night)"
    // gives "May 1920 (that night)". Without one it becomes the date by itself.
    if (t.size() < 60 && t.size() >= 2 && t.front() == '(' && t.back() == ')') {
      meta.timelineDate =
          meta.timelineDate ? *meta.timelineDate + " " + std::string(t) : std::string(t);
      removed[i] = true;
      continue;
    }
    // A long line, or one ending like a sentence or clause, is taken as the start of the prose and
    // ends the search. Any other unmatched line stays in the text, and the next one is still
    // examined.
    const char last = t.back();
    if (t.size() > 100 || last == '.' || last == '!' || last == '?' || last == ',' || last == ';')
      break;
  }
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (removed[i])
      continue;
    // Removed lines leave blank ones behind at the top; these go, while blank lines after the
    // first kept line remain as paragraph breaks.
    if (kept.empty() && isBlank(lines[i]))
      continue;
    kept.push_back(std::move(lines[i]));
  }
  // Has to follow the removal, so that it works on the opening of the prose and not on a heading
  // or date line.
  meta.cleanedContent = convertOpeningCaps(joinLines(kept)).text;
  return meta;
}

std::string textToHtml(std::string_view text, Format format) {
  std::string html;
  if (format == Format::Plaintext) {
    std::string block;
    // Ends the paragraph gathered in `block`. Several blank lines in a row produce no empty
    // paragraphs, because an empty block writes nothing.
    const auto flush = [&] {
      const std::string_view t = trim(block);
      if (!t.empty())
        html += "<p>" + escapeText(t) + "</p>";
      block.clear();
    };
    for (const std::string& line : splitLines(text)) {
      if (isBlank(line)) {
        flush();
      } else {
        if (!block.empty())
          block += '\n';
        block += line;
      }
    }
    // The last paragraph has no blank line after it and would be lost without this call.
    flush();
  } else {
    html = content::markdownToHtml(text);
  }
  return content::stripInlineStyles(html);
}

bool isDisplayPage(std::string_view type) {
  return type == "title-page" || type == "copyright" || type == "dedication" || type == "epigraph";
}

// Reduces the page to its non-empty lines without heading and emphasis marks, then uses the "by"
// line as an anchor. From "THE SEA", "A NOVEL", "by", "JANE DOE" it takes the author "Jane Doe"
// and the subtitle "A Novel".
TitlePageCredits readTitlePageCredits(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string& raw : splitLines(text)) {
    std::string_view t = trim(raw);
    while (!t.empty() && t[0] == '#')
      t.remove_prefix(1);
    std::string cleaned;
    for (char c : t) {
      if (c != '*' && c != '_')
        cleaned += c;
    }
    cleaned = std::string(trim(cleaned));
    if (!cleaned.empty())
      lines.push_back(std::move(cleaned));
  }
  TitlePageCredits credits;
  std::optional<std::size_t> byIndex;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string l = lower(lines[i]);
    if (l == "by") {
      if (i + 1 < lines.size())
        credits.author = lines[i + 1];
      // Set even when no author follows, since the subtitle search needs only the position.
      byIndex = i;
      break;
    }
    // The white space after "by" keeps a line such as "Byron" from matching. The name is cut from
    // the original line, not the lowered copy, to keep its case.
    if (startsWith(l, "by") && l.size() > 2 && isSpace(l[2])) {
      credits.author = std::string(trim(std::string_view(lines[i]).substr(2)));
      byIndex = i;
      break;
    }
  }
  // An index of at least 2 means that a line stands between the title at 0 and the "by" line. It
  // counts as a subtitle unless it is a year or a rights notice.
  if (byIndex && *byIndex >= 2) {
    const std::string& candidate = lines[1];
    const std::string l = lower(candidate);
    const bool year = allDigits(candidate, 4, 4);
    if (!year && !startsWith(l, "copyright") && !startsWith(l, "\u00a9") &&
        !startsWith(l, "all rights reserved")) {
      credits.subtitle = candidate;
    }
  }
  if (credits.author)
    credits.author = titleCaseWhenShouting(*credits.author);
  if (credits.subtitle)
    credits.subtitle = titleCaseWhenShouting(*credits.subtitle);
  return credits;
}

storage::ImportData mapToProjectData(const ParsedStructure& structure, Format format,
                                     const std::string& timestamp) {
  storage::ImportData data;
  data.warnings = structure.warnings;

  // Runs parallel to structure.parts, so a chapter's partIndex can be used directly. An index
  // outside it leaves the chapter without a part.
  std::vector<std::string> partIds;
  for (std::size_t i = 0; i < structure.parts.size(); ++i) {
    model::Part part;
    part.id = model::newId();
    part.title = structure.parts[i].title.empty() ? "Part " + std::to_string(i + 1)
                                                  : structure.parts[i].title;
    part.order = static_cast<int>(i);
    part.createdAt = part.modifiedAt = timestamp;
    partIds.push_back(part.id);
    data.parts.push_back(std::move(part));
  }

  for (const ParsedChapter& parsed : structure.chapters) {
    model::Chapter chapter;
    chapter.id = model::newId();
    if (parsed.partIndex && *parsed.partIndex < partIds.size())
      chapter.partId = partIds[*parsed.partIndex];
    chapter.title = parsed.title;
    if (parsed.chapterType)
      chapter.chapterType = *parsed.chapterType;
    chapter.createdAt = chapter.modifiedAt = timestamp;

    std::vector<model::Scene> scenes;
    for (const std::string& text : parsed.scenes) {
      SceneMetadata meta = detectSceneMetadata(text, format);
      model::Scene scene;
      scene.content = textToHtml(meta.cleanedContent, format);
      scene.wordCount = content::countWordsInHtml(scene.content);
      // A scene without words is dropped, unless it holds a picture: that would be lost.
      if (scene.wordCount == 0 && scene.content.find("<img") == std::string::npos)
        continue;
      scene.id = model::newId();
      scene.chapterId = chapter.id;
      scene.title = meta.title;
      scene.timelineDate = meta.timelineDate;
      // Uses the count of scenes kept so far, so dropped scenes leave no gaps in the order.
      scene.order = static_cast<int>(scenes.size());
      scene.createdAt = scene.modifiedAt = timestamp;
      if (meta.locationName)
        data.sceneLocationNames[scene.id] = *meta.locationName;
      scenes.push_back(std::move(scene));
    }
    if (scenes.empty()) {
      // A chapter left without scenes is dropped unless the parser gave it a type. A typed one is
      // kept with a single empty scene, so no chapter is stored without any.
      if (!parsed.chapterType)
        continue;
      model::Scene empty;
      empty.id = model::newId();
      empty.chapterId = chapter.id;
      empty.createdAt = empty.modifiedAt = timestamp;
      scenes.push_back(std::move(empty));
    }
    data.chapters.push_back(std::move(chapter));
    for (model::Scene& s : scenes)
      data.scenes.push_back(std::move(s));
  }

  // Serves front and back matter alike. Order starts at 0 in each list, because it comes from the
  // size of the list being filled.
  const auto mapSections = [&](const std::vector<ParsedSection>& parsed,
                               model::SectionCategory category, std::vector<model::Section>& into) {
    for (const ParsedSection& p : parsed) {
      model::Section section;
      section.id = model::newId();
      section.type = p.type;
      section.category = category;
      // Display pages are set as written: a title page in capitals stays in capitals.
      const bool display = isDisplayPage(p.type);
      const std::string text = display ? p.content : convertOpeningCaps(p.content).text;
      section.content = textToHtml(text, format);
      if (!display)
        section.content = content::normalizeSectionHtml(section.content);
      section.wordCount = content::countWordsInHtml(section.content);
      section.order = static_cast<int>(into.size());
      section.createdAt = section.modifiedAt = timestamp;
      into.push_back(std::move(section));
    }
  };
  mapSections(structure.frontMatter, model::SectionCategory::Front, data.frontMatter);
  mapSections(structure.backMatter, model::SectionCategory::Back, data.backMatter);

  // Only the first title page is read, and from its original text rather than the HTML, because
  // readTitlePageCredits works on lines.
  for (const ParsedSection& s : structure.frontMatter) {
    if (s.type != "title-page")
      continue;
    const TitlePageCredits credits = readTitlePageCredits(s.content);
    data.author = credits.author;
    data.subtitle = credits.subtitle;
    break;
  }
  return data;
}

} // namespace folio::importing
