// An exported document read back by the importer gives the book's structure again: its parts,
// its chapters in order with their titles, and each chapter's scenes.

#include "content/plain_text.h"
#include "docx_test_support.h"
#include "import/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace folio::exporting {
namespace {

using namespace docx_test;
namespace fs = std::filesystem;

// The chapter_title style turns headings into capitals, so titles are compared in lower case on
// both sides. The lambda takes unsigned char because std::tolower is undefined for negative
// values, which plain char can hold for bytes above 127.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Adds to sampleBook() the structures an importer could mistake for one another: ornaments above
// and below a heading, a scene header, an ornament inside a scene, a stacked heading and part
// pages. The finished chapters hold 3, 1 and 2 scenes.
BookData roundTripBook(bool facing) {
  BookData b = sampleBook();
  b.facingPages = facing;
  b.ornamentLibrary["wide"] =
      OrnamentData{"image", "x.png", "~", 1.0, readFixture("ornament-wide.png"), "png"};
  // Replaces the whole scene_break entry of classicStyles(), its margins included. The id "wide"
  // has to match the key put in ornamentLibrary above.
  b.styles["scene_break"] = style({{"ornamentation", {{"ornament", "wide"}}}});
  b.chapters[0].ornamentOverrides.ornamentAbove = "wide";
  b.chapters[0].ornamentOverrides.ornamentBelow = "wide";
  SceneHeader header;
  header.lines = {{model::HeaderField::Title, "At the Gate"}};
  b.chapters[0].scenes[1].header = header;
  // The ornament block in the middle of this scene has the same id as the scene break ornament,
  // yet chapter 1 must come back with three scenes, not four.
  b.chapters[0].scenes.push_back(
      scene("<p>Third scene with a <em>turn</em>.</p><blockquote><p>Quoted.</p><p>\xE2\x80\x94 "
            "Someone</p>"
            "</blockquote><div class=\"ornament-block\" data-ornament-id=\"wide\"></div><p>After "
            "it.</p>"));
  b.chapters[1].headingLayout = "stacked";
  b.chapters.push_back(chapter("c3", "Chapter 3", "Homecoming",
                               {scene("<p>Lanterns glowed.</p>"), scene("<p>Morning again.</p>")}));
  b.parts = {PartData{"p1", "Part One: Roads", "Part One", "Roads", "stacked", ""},
             PartData{"p2", "Part Two: Gates", "Part Two", "Gates", "stacked", ""}};
  // Parts are linked by id, so these strings must equal the ids in b.parts. Index 2 exists only
  // because c3 was appended above.
  b.chapters[0].partId = "p1";
  b.chapters[1].partId = "p1";
  b.chapters[2].partId = "p2";
  b.backMatter.push_back(SectionData{"a", "About the Author", "about-author",
                                     content::parseHtml("<p>Ada lives by the sea.</p>")});
  return b;
}

TEST(DocxRoundTrip, ImportGivesBackPartsChaptersAndScenes) {
  for (bool facing : {false, true}) {
    SCOPED_TRACE(facing ? "facing pages" : "one section");
    const BookData book = roundTripBook(facing);
    Result<DocxDocument> r = generateDocx(book);
    ASSERT_TRUE(r.ok()) << r.error().message;
    // The process id keeps test programs that run side by side out of each other's folder. Both
    // passes of the loop use the same name, which works because the folder is removed before the
    // next pass.
    const fs::path dir =
        fs::temp_directory_path() / ("docx-roundtrip-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "book.docx";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the importer opens it.
    std::ofstream(file, std::ios::binary) << r.value().bytes;
    Result<importing::ImportOutcome> imported = importing::importFiles({file});
    // Comes before the assertion because a failed ASSERT returns from the test at once and would
    // leave the folder behind.
    fs::remove_all(dir);
    ASSERT_TRUE(imported.ok()) << imported.error().message;
    const storage::ImportData& data = imported.value().data;
    for (const std::string& w : data.warnings)
      ADD_FAILURE() << "import warning: " << w;

    EXPECT_EQ(data.parts.size(), book.parts.size());
    // Fatal on a mismatch, since the loop below indexes data.chapters by the book's positions.
    ASSERT_EQ(data.chapters.size(), book.chapters.size());
    // The opening paragraph of every chapter carries a drop cap.
    const char* firstWords[] = {"Morning ", "The ", "Lanterns "};
    ASSERT_EQ(std::size(firstWords), book.chapters.size());
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
      const model::Chapter& c = data.chapters[i];
      // Imported scenes form one flat list; a scene belongs to its chapter through chapterId, and
      // order 0 marks the opening one.
      const auto opening =
          std::find_if(data.scenes.begin(), data.scenes.end(),
                       [&](const model::Scene& s) { return s.chapterId == c.id && s.order == 0; });
      ASSERT_NE(opening, data.scenes.end()) << i;
      const std::string text = content::plainText(content::parseHtml(opening->content));
      // rfind with position 0 can match only at the start, so this is a prefix test. The trailing
      // space in "Morning " also shows that the drop cap's letter was joined to its word and the
      // next word kept apart.
      EXPECT_EQ(text.rfind(firstWords[i], 0), 0u) << "the first word comes back whole: " << text;
      EXPECT_EQ(
          lower(c.title),
          lower(book.chapters[i].headingLayout == "stacked" ? "" : book.chapters[i].headingTitle))
          << i;
      const auto scenes = std::count_if(data.scenes.begin(), data.scenes.end(),
                                        [&](const model::Scene& s) { return s.chapterId == c.id; });
      EXPECT_EQ(std::size_t(scenes), book.chapters[i].scenes.size()) << i;
      // Chapters keep their parts.
      const std::size_t part = book.chapters[i].partId == "p1" ? 0 : 1;
      ASSERT_TRUE(c.partId.has_value()) << i;
      // Compares with the id the importer gave its own part, so "p1" itself need not survive the
      // trip.
      EXPECT_EQ(*c.partId, data.parts[part].id) << i;
    }
    EXPECT_EQ(data.backMatter.size(), 1u);
    // roundTripBook() adds no front matter, so the single section expected here stems from the
    // title page written by the exporter.
    EXPECT_EQ(data.frontMatter.size(), 1u) << "the title page";
    EXPECT_EQ(data.author.value_or(""), "Ada Quill");
  }
}

} // namespace
} // namespace folio::exporting
