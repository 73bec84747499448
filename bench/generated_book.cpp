/*
 * Turns generated chapters into the book record that the benchmarks work on. generatedBook sets up
 * fixed styles and the ornament they name, then goes through the chapters in order, numbering
 * chapters and their scenes from 1. Where letters are asked for, oneParagraph and letter reshape a
 * scene while it is still HTML text, before parseHtml builds its content. Both helpers search for
 * literal tags, so they depend on the plain markup the generator writes.
 */
#include "generated_book.h"

#include "content/html_parser.h"

#include <string>
#include <string_view>

namespace folio::bench {

namespace {

/// The scene's paragraphs joined into one.
std::string oneParagraph(const std::string& html) {
  std::string out = "<p>";
  std::size_t at = 0;
  while (true) {
    const std::size_t open = html.find("<p", at);
    if (open == std::string::npos)
      break;
    const std::size_t body = html.find('>', open) + 1;
    const std::size_t close = html.find("</p>", body);
    // The opening tag is three characters long, so a longer result already holds text and needs a
    // space before the next paragraph.
    if (out.size() > 3)
      out += ' ';
    // Only what stands inside paragraph tags is copied: quotation and list tags around it fall
    // away, inline emphasis stays.
    out += html.substr(body, close - body);
    at = close + 4;
  }
  return out + "</p>";
}

/// The scene's blocks as one quotation signed by its writer; a quotation inside it would nest.
std::string letter(std::string html) {
  for (const char* tag : {"<blockquote>", "</blockquote>"})
    for (std::size_t at = html.find(tag); at != std::string::npos; at = html.find(tag))
      html.erase(at, std::string_view(tag).size());
  return "<blockquote>" + html + "<p>\xE2\x80\x94 M.</p></blockquote>";
}

} // namespace

exporting::BookData generatedBook(const GeneratedManuscript& manuscript,
                                  const GeneratedBookOptions& options) {
  using exporting::Json;
  exporting::BookData book;
  book.title = "Generated";
  book.author = "Bench";
  Json opening = {
      {"dropCapEnabled", true}, {"textTransformType", "smallCaps"}, {"indentSuppression", true}};
  // When no height is given the key is left out altogether, not written as zero or null.
  if (options.dropCapLines)
    opening["dropCapLines"] = *options.dropCapLines;
  book.styles["first_paragraph"] = exporting::ResolvedStyle(Json{{"openingScene", opening}});
  book.styles["scene_break"] =
      exporting::ResolvedStyle(Json{{"ornamentation", {{"ornament", "util-diamond"}}}});
  book.styles["running_header"] = exporting::ResolvedStyle(
      Json{{"runningContent", {{"leftPage", "%title%"}, {"rightPage", "%chapter_title%"}}}});
  exporting::OrnamentData diamond;
  diamond.type = "glyph";
  diamond.value = "\u25C6";
  // Must stay the same name as the ornament in the scene_break style above.
  book.ornamentLibrary["util-diamond"] = diamond;
  int number = 0;
  for (const GeneratedChapter& generated : manuscript.chapters) {
    exporting::ChapterData chapter;
    chapter.id = "c" + std::to_string(++number);
    chapter.headingLabel = "Chapter " + std::to_string(number);
    chapter.headingTitle = generated.title;
    chapter.title = chapter.headingLabel + ": " + chapter.headingTitle;
    // The chapter number was raised above, so this picks chapters 5, 10, 15 and so on.
    const bool special = options.letters && number % 5 == 0;
    int sceneNumber = 0;
    for (const GeneratedScene& scene : generated.scenes) {
      exporting::BookScene bookScene;
      bookScene.header.number = ++sceneNumber;
      bookScene.header.lines.push_back({model::HeaderField::Title, scene.title});
      std::string html = scene.html;
      if (special && sceneNumber == 1)
        html = oneParagraph(html);
      else if (special && sceneNumber == 2)
        html = letter(html);
      bookScene.content = content::parseHtml(html);
      chapter.scenes.push_back(std::move(bookScene));
    }
    book.chapters.push_back(std::move(chapter));
  }
  return book;
}

} // namespace folio::bench
