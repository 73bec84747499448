/*
 * Joins several sets of import records into one, moving most of them out of the inputs.
 * mergeImportData first pools everything, holding each chapter with its scenes in a
 * ChapterWithScenes so that reordering chapters carries the scenes along. The passes over that
 * list depend on their order: sorting by number needs the title prefix that a later pass strips,
 * and parts are inherited before special chapters move to the ends. Only then are scenes numbered
 * and both lists written to the result.
 */
#include "import/merge.h"

#include "content/html_parser.h"
#include "content/plain_text.h"
#include "import/import_text.h"
#include "import/mapping.h"
#include "import/normalize.h"

#include <algorithm>
#include <array>
#include <set>

namespace folio::importing {

using namespace text;

namespace {

constexpr std::array<const char*, 8> kFrontOrder{"title-page", "copyright",         "dedication",
                                                 "epigraph",   "table-of-contents", "foreword",
                                                 "preface",    "acknowledgments"};
constexpr std::array<const char*, 7> kBackOrder{"afterword",   "authors-note", "acknowledgments",
                                                "notes",       "bibliography", "appendices",
                                                "about-author"};

// Sections are ranked by the position of their type in `order`; a type not listed gets rank N and
// goes last. The sort is stable, so sections of the same type stay in the order they were read.
template <std::size_t N>
void sortSections(std::vector<model::Section>& sections, const std::array<const char*, N>& order) {
  const auto rank = [&](const model::Section& s) {
    for (std::size_t i = 0; i < N; ++i) {
      if (s.type == order[i])
        return i;
    }
    return N;
  };
  std::stable_sort(
      sections.begin(), sections.end(),
      [&](const model::Section& a, const model::Section& b) { return rank(a) < rank(b); });
  for (std::size_t i = 0; i < sections.size(); ++i)
    sections[i].order = static_cast<int>(i);
}

/// The text of the first heading element of a fragment.
std::optional<std::string> firstHeadingText(const std::string& html) {
  const content::Document doc = content::parseHtml(html);
  for (const content::Node& block : doc.blocks) {
    if (block.type != content::NodeType::Heading)
      continue;
    // plainText takes a document, so the heading is wrapped in one of its own. A heading without
    // text is passed over and the search goes on.
    content::Document one;
    one.blocks.push_back(block);
    std::string text(trim(content::plainText(one)));
    if (!text.empty())
      return text;
  }
  return std::nullopt;
}

struct ChapterWithScenes {
  model::Chapter chapter;
  std::vector<model::Scene> scenes;
};

// What the scene already has wins: a location or a date is filled in only where none is set.
void giveLocationAndDate(storage::ImportData& data, model::Scene& scene, const LocationDate& ld) {
  if (!data.sceneLocationNames.count(scene.id))
    data.sceneLocationNames[scene.id] = ld.location;
  if (!scene.timelineDate)
    scene.timelineDate = ld.date;
}

} // namespace

storage::ImportData mergeImportData(std::vector<storage::ImportData> files) {
  storage::ImportData merged;
  std::vector<ChapterWithScenes> chapters;
  for (storage::ImportData& file : files) {
    for (model::Part& p : file.parts)
      merged.parts.push_back(std::move(p));
    for (model::Chapter& c : file.chapters)
      chapters.push_back({std::move(c), {}});
    // Scenes follow their chapter.
    for (model::Scene& s : file.scenes) {
      // The search runs from the back because this file's chapters were just appended there.
      for (auto it = chapters.rbegin(); it != chapters.rend(); ++it) {
        if (it->chapter.id == s.chapterId) {
          it->scenes.push_back(std::move(s));
          break;
        }
      }
    }
    merged.sceneLocationNames.merge(file.sceneLocationNames);
    for (model::Section& s : file.frontMatter)
      merged.frontMatter.push_back(std::move(s));
    for (model::Section& s : file.backMatter)
      merged.backMatter.push_back(std::move(s));
    // For the single-valued fields below, the first file that has a value decides.
    if (!merged.author && file.author)
      merged.author = file.author;
    if (!merged.subtitle && file.subtitle)
      merged.subtitle = file.subtitle;
    if (!merged.genre && file.genre)
      merged.genre = file.genre;
    if (!merged.suggestedTitle && file.suggestedTitle)
      merged.suggestedTitle = file.suggestedTitle;
    for (std::string& w : file.warnings)
      merged.warnings.push_back(std::move(w));
    for (storage::ImportImage& image : file.images)
      merged.images.push_back(std::move(image));
  }
  for (std::size_t i = 0; i < merged.parts.size(); ++i)
    merged.parts[i].order = static_cast<int>(i);

  sortSections(merged.frontMatter, kFrontOrder);
  sortSections(merged.backMatter, kBackOrder);

  // Numbered chapters take the places numbered chapters hold, in number order. When numbers
  // repeat (numbering restarts in every part) a book-wide sort would interleave the parts, so
  // the order is kept as found.
  {
    std::vector<std::size_t> slots;
    std::vector<std::pair<int, std::size_t>> numbered;
    std::set<int> seen;
    bool unique = true;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      if (auto n = extractChapterNumber(chapters[i].chapter.title)) {
        slots.push_back(i);
        numbered.emplace_back(*n, i);
        unique = unique && seen.insert(*n).second;
      }
    }
    if (unique && numbered.size() > 1) {
      std::stable_sort(numbered.begin(), numbered.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      // Starting from a copy leaves unnumbered chapters at their index. With chapters 3,
      // unnumbered, 1, 2, slots is {0, 2, 3} and the result reads 1, unnumbered, 2, 3.
      std::vector<ChapterWithScenes> reordered = chapters;
      for (std::size_t k = 0; k < slots.size(); ++k)
        reordered[slots[k]] = std::move(chapters[numbered[k].second]);
      chapters = std::move(reordered);
    }
  }

  // A heading that only names a place and a time belongs to the chapter before it.
  {
    std::vector<ChapterWithScenes> kept;
    for (ChapterWithScenes& c : chapters) {
      const std::string& title = c.chapter.title;
      // A title opening with the word "chapter" keeps its chapter even when a place and a date
      // follow; the title pass further down then clears only the title.
      const bool chapterWord =
          startsWithIgnoreCase(title, "chapter") && title.size() > 7 && isSpace(title[7]);
      const std::optional<LocationDate> ld =
          chapterWord ? std::nullopt : matchLocationDateLine(title);
      if (!ld) {
        kept.push_back(std::move(c));
        continue;
      }
      for (model::Scene& s : c.scenes)
        giveLocationAndDate(merged, s, *ld);
      // With no chapter before it there is nothing to fold into, so this one stays, without a
      // title.
      if (kept.empty()) {
        c.chapter.title.clear();
        kept.push_back(std::move(c));
        continue;
      }
      ChapterWithScenes& previous = kept.back();
      if (!previous.scenes.empty())
        giveLocationAndDate(merged, previous.scenes.front(), *ld);
      // The scenes go behind those of the previous chapter and must take its id, because their own
      // chapter record is not kept.
      for (model::Scene& s : c.scenes) {
        s.chapterId = previous.chapter.id;
        previous.scenes.push_back(std::move(s));
      }
    }
    chapters = std::move(kept);
  }

  for (ChapterWithScenes& c : chapters) {
    c.chapter.title = stripInlineMarkup(stripChapterPrefix(c.chapter.title));
    // The prefix is already stripped here, so "Chapter 3: GILMER, TEXAS - JANUARY 1983" is tested
    // as the bare place and date.
    if (auto ld = matchLocationDateLine(c.chapter.title)) {
      if (!c.scenes.empty())
        giveLocationAndDate(merged, c.scenes.front(), *ld);
      c.chapter.title.clear();
    }
  }
  for (model::Part& p : merged.parts)
    p.title = stripInlineMarkup(stripPartPrefix(p.title));

  if (!merged.parts.empty()) {
    std::optional<std::string> lastPart;
    for (ChapterWithScenes& c : chapters) {
      // A chapter without a part joins the part of the nearest earlier chapter that has one.
      // Chapters ahead of the first such chapter stay outside the parts.
      if (c.chapter.partId) {
        lastPart = c.chapter.partId;
      } else if (lastPart) {
        c.chapter.partId = lastPart;
      }
    }
  }

  {
    // Opening chapters sort as 0, the body as 1 and closing chapters as 2; the stable sort keeps
    // the order of the earlier passes within each group.
    const auto group = [](const model::Chapter& c) {
      const std::string& t = c.chapterType;
      if (t == "prelude" || t == "prologue")
        return 0;
      if (t == "epilogue" || t == "conclusion" || t == "postlude" || t == "coda")
        return 2;
      return 1;
    };
    std::stable_sort(chapters.begin(), chapters.end(),
                     [&](const ChapterWithScenes& a, const ChapterWithScenes& b) {
                       return group(a.chapter) < group(b.chapter);
                     });
  }

  for (ChapterWithScenes& c : chapters) {
    for (std::size_t i = 0; i < c.scenes.size(); ++i) {
      // Scene order restarts at 0 in each chapter, which also renumbers scenes folded in from
      // another one.
      c.scenes[i].order = static_cast<int>(i);
      merged.scenes.push_back(std::move(c.scenes[i]));
    }
    merged.chapters.push_back(std::move(c.chapter));
  }

  // A metadata block's title comes first; otherwise the title page's first heading.
  for (const model::Section& s : merged.frontMatter) {
    // Only the first title page is tried; if it has no heading with text, the suggestion stays
    // empty.
    if (merged.suggestedTitle)
      break;
    if (s.type != "title-page")
      continue;
    merged.suggestedTitle = firstHeadingText(s.content);
    break;
  }
  return merged;
}

} // namespace folio::importing
