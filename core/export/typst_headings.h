#pragma once
// Chapter headings, part pages and front- and back-matter pages of the Typst document.

#include "export/book_data.h"
#include "export/typst_ornaments.h"
#include "export/typst_style.h"

#include <optional>
#include <string>

namespace folio::exporting::typst {

/// The four ornaments around a chapter heading, as Typst expressions.
struct HeadingOrnaments {
  std::optional<std::string> above, below, left, right;
  bool operator==(const HeadingOrnaments&) const = default;
};

/// The book's chapter_title ornaments, with a chapter's own ids laid over them when given.
HeadingOrnaments chapterHeadingOrnaments(const BookData& book,
                                         const ChapterOrnamentOverrides* overrides);

/// The below-ornament definition, the stacked-title states and the level-1 heading rule.
void writeChapterHeadingPreamble(std::string& out, const BookData& book);

/// A chapter: its heading (with its own heading rule when its ornaments differ from the
/// book's), subtitle, title-page break and content.
void writeChapter(std::string& out, const ChapterData& chapter, const BookData& book,
                  bool openingTreatments);

void writePartPage(std::string& out, const PartData& part, const BookData& book);

void writeSection(std::string& out, const SectionData& section, bool frontMatter,
                  const BookData& book);

/// The half-title page the book gets when its front matter has none.
void writeHalfTitlePage(std::string& out, const BookData& book);

} // namespace folio::exporting::typst
