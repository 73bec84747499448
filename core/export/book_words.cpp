/*
 * Flattens a built book into named units of plain-text paragraphs, and finds which units hold a
 * given character. Each section, chapter or part page becomes one unit, filled by a recursive walk
 * that splits content into blocks and joins the inline text within each block. Empty texts are
 * dropped on the way, so a unit may have a name and no paragraphs. Unit order follows the book's
 * layout, which takes extra work once there are two or more parts.
 */
#include "export/book_words.h"

#include <set>

namespace folio::exporting {

namespace {

/// The inline text of a text block; a line break reads as a space.
void inlineText(const content::Node& node, std::string& out) {
  switch (node.type) {
  case content::NodeType::Text:
    out += node.text;
    break;
  case content::NodeType::HardBreak:
    out += ' ';
    break;
  default:
    // Marks, links and other inline wrappers add no text of their own, so only their children
    // count.
    for (const content::Node& child : node.children)
      inlineText(child, out);
  }
}

/// Paragraphs of the content in reading order. Pictures add no words: the page shows the
/// picture, and its alternative text appears only where a picture could not be placed.
void blockTexts(const content::Node& node, std::vector<std::string>& out) {
  switch (node.type) {
  case content::NodeType::Paragraph:
  case content::NodeType::Heading: {
    std::string text;
    for (const content::Node& child : node.children) {
      if (child.type != content::NodeType::Image)
        inlineText(child, text);
    }
    // A paragraph holding only a picture ends up empty here and adds no entry.
    if (!text.empty())
      out.push_back(std::move(text));
    break;
  }
  case content::NodeType::CodeBlock:
    if (!node.text.empty())
      out.push_back(node.text);
    break;
  case content::NodeType::Image:
  case content::NodeType::OrnamentBlock:
  case content::NodeType::HorizontalRule:
    break;
  default:
    // Containers such as quotations and lists are walked down to their paragraphs, so each inner
    // paragraph stays a separate entry.
    for (const content::Node& child : node.children)
      blockTexts(child, out);
  }
}

void documentTexts(const content::Document& document, std::vector<std::string>& out) {
  for (const content::Node& block : document.blocks)
    blockTexts(block, out);
}

void addLine(std::vector<std::string>& out, const std::string& line) {
  if (!line.empty())
    out.push_back(line);
}

WordUnit sectionUnit(const SectionData& section) {
  // The label only names the unit and is not added to its paragraphs; an unlabelled section goes
  // by its type.
  WordUnit unit{section.label.empty() ? section.sectionType : section.label, {}};
  documentTexts(section.content, unit.paragraphs);
  return unit;
}

} // namespace

std::vector<WordUnit> bookWords(const BookData& book) {
  std::vector<WordUnit> units;
  for (const SectionData& section : book.frontMatter)
    units.push_back(sectionUnit(section));

  auto chapterUnit = [&units](const ChapterData& chapter) {
    WordUnit unit{chapter.title, {}};
    // With label "Chapter 3" and title "The Dark Forest" this gives two paragraphs; without a
    // label, the composed title stands in for it.
    addLine(unit.paragraphs, chapter.headingLabel.empty() ? chapter.title : chapter.headingLabel);
    addLine(unit.paragraphs, chapter.headingTitle);
    addLine(unit.paragraphs, chapter.subtitle);
    for (const BookScene& scene : chapter.scenes) {
      for (const model::HeaderLine& line : scene.header.lines)
        addLine(unit.paragraphs, line.value);
      documentTexts(scene.content, unit.paragraphs);
    }
    units.push_back(std::move(unit));
  };

  // Part pages exist only in a book of two or more parts; each part's page comes before its
  // chapters, and a chapter outside every part keeps its place before the first part whose
  // chapters all come after it.
  if (book.parts.size() < 2) {
    for (const ChapterData& chapter : book.chapters)
      chapterUnit(chapter);
  } else {
    // The views point into the ids held by `book.parts`, which must stay unchanged while the set
    // is in use.
    std::set<std::string_view> partIds;
    for (const PartData& part : book.parts)
      partIds.insert(part.id);
    auto belongsTo = [](const ChapterData& chapter, const PartData& part) {
      return chapter.partId.value_or(std::string()) == part.id;
    };
    std::size_t nextLoose = 0;
    // Emits the loose chapters before index `end`, including those whose part id matches no listed
    // part. The cursor only moves forward, so no loose chapter is emitted twice. With chapters
    // loose, A, loose, B, part A calls this with 1 and part B with 3: the result is loose, page A,
    // its chapter, loose, page B, its chapter.
    auto looseBefore = [&](std::size_t end) {
      for (; nextLoose < end && nextLoose < book.chapters.size(); ++nextLoose) {
        const ChapterData& chapter = book.chapters[nextLoose];
        if (!chapter.partId || partIds.count(*chapter.partId) == 0)
          chapterUnit(chapter);
      }
    };
    for (const PartData& part : book.parts) {
      for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        if (belongsTo(book.chapters[i], part)) {
          looseBefore(i);
          break;
        }
      }
      WordUnit unit{part.title, {}};
      addLine(unit.paragraphs, part.headingLabel.empty() ? part.title : part.headingLabel);
      addLine(unit.paragraphs, part.headingTitle);
      units.push_back(std::move(unit));
      for (const ChapterData& chapter : book.chapters) {
        if (belongsTo(chapter, part))
          chapterUnit(chapter);
      }
    }
    // Picks up loose chapters after the last part's first chapter; they follow all the part pages.
    looseBefore(book.chapters.size());
  }

  for (const SectionData& section : book.backMatter)
    units.push_back(sectionUnit(section));
  return units;
}

std::vector<std::string> unitsContaining(const std::vector<WordUnit>& units,
                                         std::string_view character) {
  std::vector<std::string> names;
  for (const WordUnit& unit : units) {
    bool found = unit.name.find(character) != std::string::npos;
    // Stops at the first hit, so a unit is listed once however often the character occurs; two
    // units sharing a name are both listed.
    for (std::size_t i = 0; !found && i < unit.paragraphs.size(); ++i)
      found = unit.paragraphs[i].find(character) != std::string::npos;
    if (found)
      names.push_back(unit.name);
  }
  return names;
}

} // namespace folio::exporting
